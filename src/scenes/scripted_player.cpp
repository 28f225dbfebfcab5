#include "scenes/scripted_player.h"

#include <algorithm>

#include "board/board.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/level_loader.h"
#include "platform/frame_driver.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/booster.h"
#include "progress/booster_catalog.h"
#include "progress/game_data.h"

namespace crumble {

using json = nlohmann::ordered_json;

namespace {

constexpr float kQuietSeconds = 0.3f;
constexpr float kFrame = 1.0f / 60.0f;

}  // namespace

bool TakesInput(const Board& board) {
    return board.state == GAME_STATE::WAITING_USER_SWAP && board.IsQuiet() && board.moveLeft >= 1;
}

namespace {

// SettleBoard for any stop test: the scripted player's own is called straight, not through a
// std::function, at every rule moment it settles through.
template <class Stop>
bool SettleUntil(FrameDriver& driver, const Board& board, const Stop& stop, float maxSeconds) {
    // A scene just built starts in a first frame, as the window's first frame starts it.
    if (driver.world().clock().frameCount == 0) driver.Step(kFrame);
    const auto now = [&driver] { return driver.world().clock().time; };
    const double limit = now() + static_cast<double>(std::max(0.0f, maxSeconds));
    // Nobody watches these stretches and no input falls in them: the rules' deadlines run moment by
    // moment with no frames, so nothing a screen times moves the next swap.
    for (;;) {
        if (stop()) return true;
        if (!TakesInput(board)) {
            if (!driver.RunMoments(limit, [&] { return stop() || TakesInput(board); })) return false;
            continue;
        }
        // Quiet from this moment: the window ends exactly 0.3 s on, unless the board stops taking input.
        const double until = now() + static_cast<double>(kQuietSeconds);
        if (until > limit) return false;
        if (!driver.RunMoments(until, [&] { return stop() || !TakesInput(board); })) return true;
    }
}

}  // namespace

bool SettleBoard(FrameDriver& driver, const Board& board, const std::function<bool()>& stop,
                 float maxSeconds) {
    return SettleUntil(driver, board, stop, maxSeconds);
}

namespace {

using Finger = FrameDriver::PointerKind;

// The finger's next event at `at`: the deadlines up to it run first, then the board takes it at that
// moment as its frame would, with no frame. Where the moment needs a frame (a component to start, a UI
// element under the finger), a frame of its own takes it, as the window's would, and so does the rest
// of the gesture, so what the frame's pointer began it also ends.
void FingerAt(FrameDriver& driver, Board& board, double at, Finger kind, Vec2 screen, bool& inFrames) {
    driver.RunMoments(at);
    const BoardInput input{.screen = Vec3{screen.x, screen.y, 0.0f},
                           .press = kind == Finger::Down,
                           .release = kind == Finger::Up};
    if (!inFrames && driver.TakeWithoutFrame(kind, screen, [&] { board.TakeInput(input); })) return;
    inFrames = true;
    switch (kind) {
        case Finger::Down:
            driver.Press(screen);
            break;
        case Finger::Move:
            driver.MoveTo(screen);
            break;
        case Finger::Up:
            driver.Release();
            break;
    }
    driver.Step(0.0f);
}

}  // namespace

const char* DragCell(FrameDriver& driver, Board& board, int i, int j, int di, int dj) {
    Node* node = board.GetNode(i, j);
    Item* item = node ? node->item.get() : nullptr;
    const char* reason = !node                                 ? "no_cell"
                         : !item                               ? "no_item"
                         : !item->Movable()                    ? "not_movable"
                         : board.booster != BOOSTER_TYPE::NONE ? "booster_armed"
                                                               : "busy";
    if (!item) return reason;
    const Vec3 start = item->Position();
    const Vec3 offset{static_cast<float>(dj) * Board::NodeSize(), static_cast<float>(-di) * Board::NodeSize(),
                      0};
    const Vec2 end = driver.ScreenPointOf(start + offset);
    // A press now, then the drag's half way, its end and the release 1/60 s apart, as a finger at 60
    // frames a second gives them.
    bool inFrames = false;
    double at = driver.world().clock().time;
    FingerAt(driver, board, at, Finger::Down, driver.ScreenPointOf(start), inFrames);
    at += static_cast<double>(kFrame);
    FingerAt(driver, board, at, Finger::Move, driver.ScreenPointOf(start + offset * 0.5f), inFrames);
    at += static_cast<double>(kFrame);
    FingerAt(driver, board, at, Finger::Move, end, inFrames);
    at += static_cast<double>(kFrame);
    FingerAt(driver, board, at, Finger::Up, end, inFrames);
    return reason;
}

void ScriptedWatch::See(const Event& event) {
    if (event.name() == "swap") ++swaps;
    end.See(event);
}

bool SettleScripted(FrameDriver& driver, const Board& board, const ScriptedWatch& watch) {
    return SettleUntil(
        driver, board, [&] { return watch.end.ended || board.noMoveLeft; }, kScriptedSettleSeconds);
}

SwapStep MakeScriptedSwap(FrameDriver& driver, Board& board, const ScriptedWatch& watch, int i, int j, int di,
                          int dj) {
    if (!SettleScripted(driver, board, watch)) return SwapStep::NotSettledBefore;
    // A level that ended while settling gets past this check, and the drag is still made.
    if (board.noMoveLeft && !watch.end.ended) return SwapStep::NoMoveLeft;
    // The watch counts swaps over the whole play, so only a change from this value says that the
    // board took this drag.
    const int before = watch.swaps;
    const char* reason = DragCell(driver, board, i, j, di, dj);
    // A swap the board takes shows as a swap event, at once or a moment later; one it ignores leaves
    // no trace, so it is reported once the board has settled again.
    const bool settled = SettleScripted(driver, board, watch);
    if (watch.swaps == before) {
        GameEvents::Emit(
            "swap", {{"from", {i, j}}, {"to", {i + di, j + dj}}, {"result", "refused"}, {"reason", reason}});
    }
    return settled ? SwapStep::Made : SwapStep::NotSettledAfter;
}

namespace {

// A press and a release on a UI object, at the middle of where the screen shows it (the canvas is in
// screen pixels).
void TapUi(FrameDriver& driver, GameObject& ui) {
    const auto* rect = ui.GetComponent<RectTransform>();
    if (!rect) return;
    const auto corners = rect->GetWorldCorners();
    const Vec3 centre = (corners[0] + corners[2]) * 0.5f;
    driver.Press(Vec2{centre.x, centre.y});
    driver.Step(kFrame);
    driver.Release();
    driver.Step(kFrame);
}

void TapCell(FrameDriver& driver, Board& board, int i, int j) {
    const Vec2 at = driver.ScreenPointOf(board.gameObject()->TransformPoint(board.NodeLocalPosition(i, j)));
    driver.Press(at);
    driver.Step(kFrame);
    driver.Release();
    driver.Step(kFrame);
}

}  // namespace

BoosterStep MakeScriptedBooster(FrameDriver& driver, Board& board, const ScriptedWatch& watch,
                                BOOSTER_TYPE type, const std::vector<std::pair<int, int>>& cells,
                                std::string& why) {
    if (!SettleScripted(driver, board, watch)) return BoosterStep::NotSettledBefore;
    if (board.noMoveLeft && !watch.end.ended) return BoosterStep::NoMoveLeft;
    Booster* bar = Booster::instance;
    Booster::Slot* slot = bar ? bar->SlotOf(type) : nullptr;
    if (!slot || !slot->button || !GameData::instance) {
        why = "the play screen has no booster bar";
        return BoosterStep::Refused;
    }
    const int level = LevelLoader::instance ? LevelLoader::instance->level : 0;
    const BoosterKindInfo* info = BoosterInfo(type);
    if (!slot->button->activeInHierarchy() || (info && info->firstLevel > level)) {
        why = "locked until level " + std::to_string(info ? info->firstLevel : 0);
        return BoosterStep::Refused;
    }
    if (BoosterStock(*GameData::instance, type) < 1) {
        why = "no stock";
        return BoosterStep::Refused;
    }
    TapUi(driver, *slot->button);
    if (board.booster != type) {
        why = "the board did not arm it";
        return BoosterStep::Refused;
    }
    for (size_t k = 0; k < cells.size(); ++k) {
        TapCell(driver, board, cells[k].first, cells[k].second);
        // The oven marks its first piece in a step of its own; the second tap comes once it is done.
        if (k + 1 < cells.size() && !SettleScripted(driver, board, watch))
            return BoosterStep::NotSettledAfter;
    }
    if (!SettleScripted(driver, board, watch)) return BoosterStep::NotSettledAfter;
    if (board.booster == BOOSTER_TYPE::NONE) return BoosterStep::Used;
    // Not taken on those cells: put back as a player would, so the swaps after it are not refused.
    TapUi(driver, *slot->button);
    why = "the board took no touch on the cell";
    if (!SettleScripted(driver, board, watch)) return BoosterStep::NotSettledAfter;
    return BoosterStep::Refused;
}

void LevelEndWatch::See(const Event& event) {
    if (event.name() != "level_end") return;
    ended = true;
    lost = event.fields().value("result", "") == "lose";
}

namespace {

// A json array of n values, room made for them first.
json ArrayOf(int n, const auto& value) {
    json array = json::array();
    auto& values = array.get_ref<json::array_t&>();
    values.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int k = 0; k < n; ++k) values.push_back(value(k));
    return array;
}

}  // namespace

json ReplaySummary(Board& board, int level, std::uint64_t seed, const LevelEndWatch& end) {
    const int rows = board.Rows();
    const int columns = board.Columns();
    // One grid per layer, each rows x columns, null where the board has no cell.
    const auto grid = [&](const auto& cell) {
        return ArrayOf(rows, [&](int i) { return ArrayOf(columns, [&](int j) { return cell(board.GetNode(i, j)); }); });
    };
    json result = json::object();
    // The members in their order, placed at the end one by one: none is there twice.
    auto& members = result.get_ref<json::object_t&>();
    members.reserve(12);
    members.emplace_back("level", level);
    members.emplace_back("seed", seed);
    // NO_MOVES: a board that only a booster could take further.
    members.emplace_back("state", board.noMoveLeft && !end.ended ? std::string_view("NO_MOVES")
                                                                  : std::string_view(ToString(board.state)));
    members.emplace_back("moves_left", board.moveLeft);
    members.emplace_back("score", board.score);
    members.emplace_back("stars", end.lost ? 0 : board.StarsForScore());
    members.emplace_back("targets_left",
                         json{board.target1Left, board.target2Left, board.target3Left, board.target4Left});
    members.emplace_back("rows", rows);
    members.emplace_back("columns", columns);
    members.emplace_back("board", grid([](const Node* node) {
        const Item* item = node ? node->item.get() : nullptr;
        return item ? json(static_cast<int>(item->type)) : json(nullptr);
    }));
    // A hole in the level's shape is no cell: it has no layers to count.
    const auto isCell = [](const Node* node) { return node && node->CanGoThrough(); };
    members.emplace_back("waffle", grid([&](const Node* node) {
        return !isCell(node) ? json(nullptr) : node->waffle ? json(static_cast<int>(node->waffle->type)) : json(0);
    }));
    members.emplace_back("cage", grid([&](const Node* node) {
        return !isCell(node) ? json(nullptr) : json(node->cage ? 1 : 0);
    }));
    return result;
}

}  // namespace crumble
