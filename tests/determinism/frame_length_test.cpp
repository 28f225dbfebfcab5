// The same level, seed and input must give the same game whatever the frame length: fixed frames of
// 1/30, 1/60, 1/120 and 1/144 s and fast-forward (frames that jump to the next deadline) must produce
// the same event stream, hints included, at the same moments, and the same final board.
//
// The player lives on a clock of its own, off every frame grid: it looks at the board every kLook
// seconds, thinks for a while once the board takes a swap (some pauses outlast the hint delay, so
// hints show mid-game) and then drags, one pointer event every kDragStep seconds. The world takes each
// of these events at its moment, after the deadlines up to it, so every run sees the same input at the
// same moments, and any event that still comes at another moment or in another order is a wait that
// ends with a frame instead of its deadline. A second check plays each case again without pauses: the
// hints change, nothing of the game may. The last cases press at every moment around the one at which
// the board takes input again, in frames of 0.1 ms to 250 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/board.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "level/level_parser.h"
#include "platform/headless/headless.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "scenes/play_scene.h"

namespace crumble::test {
namespace {

constexpr double kFirstFrame = 1.0 / 60.0;
// Not a multiple of any frame length, so looks and drags mostly fall between a run's frames.
constexpr double kLook = 0.0937;
constexpr double kDragStep = 0.0213;
constexpr float kMaxSettleSeconds = 120.0f;
// Event times are floats of game time; this is well under the shortest wait of the game.
constexpr double kTimeTolerance = 1e-3;

struct Swap {
    int i = 0;
    int j = 0;
    int di = 0;
    int dj = 0;
};

struct Event {
    std::string line;  // name and fields
    double time = 0.0;
};

struct Game {
    std::vector<Event> events;
    std::string summary;  // state, moves, score, targets and board at the end
    int swapsMade = 0;
};

// 0 means fast-forward.
std::string FrameName(double frame) {
    if (frame == 0.0) return "fast-forward";
    std::ostringstream out;
    out << "1/" << std::lround(1.0 / frame) << " s";
    return out.str();
}

bool IsRainbow(const Item* item) {
    return item->type == ITEM_TYPE::COOKIE_RAINBOW;
}

// Swaps the board keeps, in scan order: a rainbow with any movable piece, two breakers, or two pieces
// whose exchange makes a line of three.
std::vector<Swap> LegalSwaps(const Board& board) {
    const int rows = board.Rows();
    const int columns = board.Columns();
    auto itemAt = [&](int i, int j) -> Item* {
        if (i < 0 || j < 0 || i >= rows || j >= columns) return nullptr;
        Node* node = board.GetNode(i, j);
        return node ? node->GetItem() : nullptr;
    };
    std::vector<Swap> out;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
                Item* a = itemAt(i, j);
                Item* b = itemAt(i + di, j + dj);
                if (!a || !b || !a->Movable() || !b->Movable()) continue;
                if (IsRainbow(a) || IsRainbow(b) || (Item::IsBreaker(a->type) && Item::IsBreaker(b->type))) {
                    out.push_back({i, j, di, dj});
                    continue;
                }
                // The colour each cell would show after the exchange (-1: takes part in no line).
                auto colourAt = [&](int r, int c) -> int {
                    Item* it = itemAt(r, c);
                    if (r == i && c == j) it = b;
                    if (r == i + di && c == j + dj) it = a;
                    return it && it->Matchable() ? it->color : -1;
                };
                auto makesLine = [&](int r, int c) {
                    const int colour = colourAt(r, c);
                    if (colour < 0) return false;
                    for (auto [sr, sc] : {std::pair{0, 1}, std::pair{1, 0}}) {
                        int n = 1;
                        for (int s : {1, -1}) {
                            for (int k = 1; colourAt(r + s * sr * k, c + s * sc * k) == colour; ++k) ++n;
                        }
                        if (n >= 3) return true;
                    }
                    return false;
                };
                if (makesLine(i, j) || makesLine(i + di, j + dj)) out.push_back({i, j, di, dj});
            }
        }
    }
    return out;
}

class TempDir {
  public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "crumble-determinism-XXXXXX").string();
        if (char* made = mkdtemp(templ.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Where the moves come from: a fixed list, or the board itself (a seeded pick among the legal swaps,
// the same pick for the same board); and how long the player thinks before each (cycling).
struct Player {
    std::vector<Swap> script;
    bool bot = false;
    int maxMoves = 0;
    std::vector<double> pauses;
    std::optional<float> hintDelay;  // the configured one when unset
};

// Sets the hint delay for one game; the configuration outlives the world.
class HintDelay {
  public:
    explicit HintDelay(std::optional<float> delay) {
        if (!delay || !Configure::instance) return;
        saved_ = Configure::instance->hintDelay;
        restore_ = true;
        Configure::instance->hintDelay = *delay;
    }
    ~HintDelay() {
        if (restore_ && Configure::instance) Configure::instance->hintDelay = saved_;
    }
    HintDelay(const HintDelay&) = delete;
    HintDelay& operator=(const HintDelay&) = delete;

  private:
    // A flag and a value rather than an optional: an optimising build warned (wrongly) that the
    // optional's value might be read unset.
    bool restore_ = false;
    float saved_ = 0.0f;
};

// The first sample level as it was before it got its tutorial: plain random cookies on a 9 x 9 board,
// played under a level number without a tutorial. The scripts and moments below were found on it.
constexpr const char* kPlainLevel = "plain";
constexpr int kPlainLevelNumber = 2;

std::optional<std::string> LevelText(const std::string& level) {
    if (level != kPlainLevel) return Resources::LoadText("levels/" + level);
    std::ifstream in(std::string(CRUMBLE_SOURCE_DATA) + "/tests/support/plain_level.json");
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<LevelParseResult> ParseSampleLevel(const std::string& level) {
    auto text = LevelText(level);
    if (!text) {
        ADD_FAILURE() << "no level " << level;
        return std::nullopt;
    }
    LevelParseResult parsed = ParseLevel(*text, "levels/" + level);
    if (!parsed.ok()) {
        ADD_FAILURE() << parsed.error;
        return std::nullopt;
    }
    return parsed;
}

// The play scene of the level, started in the same first frame in every run.
Ref<Board> StartLevel(HeadlessBackend& backend, const LevelParseResult& parsed, const std::string& level) {
    EnsureGameServices(backend.world());
    LevelLoader* loader = LevelLoader::instance;
    static_cast<LevelData&>(*loader) = parsed.level;
    loader->names = parsed.names;
    loader->level = level == kPlainLevel ? kPlainLevelNumber : std::stoi(level);
    Ref<Board> board(BuildPlayScene(backend.world()));
    backend.Step(static_cast<float>(kFirstFrame));
    return board;
}

// State, moves, score, targets and the board: what two games must agree on at the end.
std::string Summary(const Board& board) {
    nlohmann::ordered_json out;
    out["state"] = ToString(board.state);
    out["moves_left"] = board.moveLeft;
    out["score"] = board.score;
    out["targets_left"] = {board.target1Left, board.target2Left, board.target3Left, board.target4Left};
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (int i = 0; i < board.Rows(); ++i) {
        for (int j = 0; j < board.Columns(); ++j) {
            Node* node = board.GetNode(i, j);
            Item* item = node ? node->GetItem() : nullptr;
            cells.push_back(item ? static_cast<int>(item->type) : -1);
        }
    }
    out["board"] = std::move(cells);
    return out.dump();
}

// Takes every frame as drawn, so the looks someone watching would see are made.
class WatchingRenderer : public Renderer {
  public:
    void BeginFrame(const FrameInfo&) override {}
    void Draw(const DrawList& items) override { drawn += items.size(); }
    void EndFrame() override {}
    bool SaveScreenshot(const std::string&) override { return false; }
    std::size_t drawn = 0;
};

class Runner {
  public:
    // `watched`: every frame is drawn (bursts, wiggles and count-ups are made); otherwise nothing is
    // drawn, as nothing of the rules reads what is.
    Runner(std::uint64_t seed, double frame, bool watched = false)
        : frame_(frame), seed_(seed), backend_(seed) {
        backend_.world().SetRenderer(watched ? static_cast<Renderer*>(&watching_) : nullptr);
    }
    std::size_t itemsDrawn() const { return watching_.drawn; }

    std::optional<Game> Play(const std::string& level, const Player& player) {
        std::optional<LevelParseResult> parsed = ParseSampleLevel(level);
        if (!parsed) return std::nullopt;
        TempDir data;
        Storage::SetDataDir(data.path());
        Game game;
        GameEvents::SetSink([&](std::string_view name, const nlohmann::ordered_json& fields, float time) {
            if (name == "level_end") ended_ = true;
            if (name == "swap") ++game.swapsMade;
            game.events.push_back({std::string(name) + " " + fields.dump(), static_cast<double>(time)});
        });
        EnsureGameServices(backend_.world());
        HintDelay delay(player.hintDelay);
        board_ = StartLevel(backend_, *parsed, level);

        bool ok = Settle();
        const int moves = player.bot ? player.maxMoves : static_cast<int>(player.script.size());
        for (int k = 0; ok && k < moves && board_ && !ended_; ++k) {
            if (!player.pauses.empty())
                RunTo(Now() + player.pauses[static_cast<std::size_t>(k) % player.pauses.size()]);
            if (!board_ || ended_) break;
            Swap swap;
            if (player.bot) {
                const std::vector<Swap> legal = LegalSwaps(*board_);
                if (legal.empty()) break;
                swap = legal[(seed_ * 7 + static_cast<std::uint64_t>(k) * 13) % legal.size()];
            } else {
                swap = player.script[static_cast<std::size_t>(k)];
            }
            MakeSwap(swap, game.swapsMade);
            ok = Settle();
        }
        if (ok && board_ && !ended_) {
            ok = Look([&] {
                return !board_ || ended_ ||
                       (board_->IsQuiet() && board_->state != GAME_STATE::PRE_WIN_AUTO_PLAYING &&
                        board_->state != GAME_STATE::PREPARING_LEVEL);
            });
        }
        if (!ok)
            ADD_FAILURE() << "level " << level << " at " << FrameName(frame_) << ": the board never settled";
        if (board_) game.summary = Summary(*board_);
        GameEvents::ClearSink();
        Storage::SetDataDir({});
        return game;
    }

  private:
    bool TakesInput() const {
        return board_->state == GAME_STATE::WAITING_USER_SWAP && board_->IsQuiet() && board_->moveLeft >= 1;
    }

    double Now() { return backend_.world().clock().unscaledTime; }

    // Frames of this run's length (or fast-forward frames) up to exactly `time`.
    void RunTo(double time) {
        backend_.driver().RunTo(time, frame_ == 0.0 ? RunMode::FastForward : RunMode::Fixed,
                                static_cast<float>(frame_));
    }

    // The player looks at the board at every multiple of kLook until pred() holds.
    bool Look(const std::function<bool()>& pred) {
        const double end = Now() + kMaxSettleSeconds;
        for (double k = std::floor(Now() / kLook) + 1.0; k * kLook < end; k += 1.0) {
            RunTo(k * kLook);
            if (pred()) return true;
        }
        return false;
    }

    bool Settle() {
        return Look([&] { return !board_ || ended_ || TakesInput(); });
    }

    // The finger goes down on the piece and moves one cell towards the neighbour, a step apart.
    void MakeSwap(const Swap& swap, const int& swapsMade) {
        const int before = swapsMade;
        const double start = Now();
        Node* node = board_->GetNode(swap.i, swap.j);
        if (Item* item = node ? node->GetItem() : nullptr) {
            const Vec3 from = item->Position();
            const Vec3 offset{static_cast<float>(swap.dj) * Board::NodeSize(),
                              static_cast<float>(-swap.di) * Board::NodeSize(), 0};
            FrameDriver& driver = backend_.driver();
            driver.PressAt(start + kDragStep, backend_.ScreenPointOf(from));
            driver.MoveToAt(start + 2 * kDragStep, backend_.ScreenPointOf(from + offset * 0.5f));
            driver.MoveToAt(start + 3 * kDragStep, backend_.ScreenPointOf(from + offset));
            driver.ReleaseAt(start + 4 * kDragStep);
        }
        RunTo(start + 5 * kDragStep);
        // A drag the board ignored still shows in the log, so two runs that disagree on it differ.
        if (swapsMade == before && board_ && !board_->lockSwap) {
            GameEvents::Emit("swap", {{"from", {swap.i, swap.j}},
                                      {"to", {swap.i + swap.di, swap.j + swap.dj}},
                                      {"result", "ignored"}});
        }
    }

    double frame_;
    std::uint64_t seed_;
    WatchingRenderer watching_;  // before the backend, whose world may draw while it goes
    HeadlessBackend backend_;
    Ref<Board> board_;
    bool ended_ = false;
};

bool IsHint(const Event& e) {
    return e.line.rfind("hint ", 0) == 0;
}

// A cheer shows for a while after a cascade: whether the next swap comes before it goes is the
// player's pace, not a rule.
bool IsHintOrPopup(const Event& e) {
    return IsHint(e) || e.line.rfind("popup ", 0) == 0;
}

int Count(const Game& game, const std::function<bool(const Event&)>& pred) {
    return static_cast<int>(std::count_if(game.events.begin(), game.events.end(), pred));
}

// The first place two games part, as a readable message; empty when they agree.
std::string FirstDifference(const Game& want, const Game& got, bool compareTimes) {
    const std::size_t n = std::min(want.events.size(), got.events.size());
    for (std::size_t k = 0; k < n; ++k) {
        const Event& a = want.events[k];
        const Event& b = got.events[k];
        if (a.line != b.line || (compareTimes && std::fabs(a.time - b.time) > kTimeTolerance)) {
            std::ostringstream out;
            out << "event " << k << ":\n  want t=" << a.time << " " << a.line << "\n  got  t=" << b.time
                << " " << b.line;
            return out.str();
        }
    }
    if (want.events.size() != got.events.size()) {
        return "event counts " + std::to_string(want.events.size()) + " and " +
               std::to_string(got.events.size());
    }
    if (want.summary != got.summary)
        return "final boards:\n  want " + want.summary + "\n  got  " + got.summary;
    return {};
}

struct GameCase {
    const char* name;
    const char* level;
    std::uint64_t seed;
    Player player;
};

void PrintTo(const GameCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameLength : public ::testing::TestWithParam<GameCase> {};

TEST_P(FrameLength, GivesTheSameGame) {
    const GameCase& c = GetParam();
    std::optional<Game> reference = Runner(c.seed, 0.0).Play(c.level, c.player);
    ASSERT_TRUE(reference);
    // A game of refused swaps, or one that never shows a hint, would agree too easily.
    EXPECT_GE(Count(*reference,
                    [](const Event& e) { return e.line.find("\"result\":\"kept\"") != std::string::npos; }),
              3)
        << "the case keeps too few swaps to show anything";
    EXPECT_GE(Count(*reference, IsHint), 2) << "the case shows too few hints to show anything";
    for (double frame : {1.0 / 30.0, 1.0 / 60.0, 1.0 / 120.0, 1.0 / 144.0}) {
        std::optional<Game> game = Runner(c.seed, frame).Play(c.level, c.player);
        ASSERT_TRUE(game);
        EXPECT_EQ(FirstDifference(*reference, *game, true), "")
            << "fast-forward and " << FrameName(frame) << " frames part";
    }
}

// Looks decide nothing: a game drawn every 1/60 s, with every burst, wiggle and count-up made, is the
// game nobody watches, times included.
TEST_P(FrameLength, LooksChangeNothing) {
    const GameCase& c = GetParam();
    std::optional<Game> unwatched = Runner(c.seed, 1.0 / 60.0).Play(c.level, c.player);
    Runner watching(c.seed, 1.0 / 60.0, true);
    std::optional<Game> watched = watching.Play(c.level, c.player);
    ASSERT_TRUE(unwatched && watched);
    EXPECT_GT(watching.itemsDrawn(), 0u);
    EXPECT_EQ(FirstDifference(*unwatched, *watched, true), "");
}

// Hints (and how long a popup stays against the player's pace) are looks only: the same swaps given without pauses (so at other moments, and with other
// hints or none) make the same game.
TEST_P(FrameLength, PausesChangeNoRule) {
    const GameCase& c = GetParam();
    Player hurried = c.player;
    hurried.pauses.clear();
    std::optional<Game> paused = Runner(c.seed, 0.0).Play(c.level, c.player);
    std::optional<Game> quick = Runner(c.seed, 0.0).Play(c.level, hurried);
    ASSERT_TRUE(paused && quick);
    for (Game* g : {&*paused, &*quick}) std::erase_if(g->events, IsHintOrPopup);
    EXPECT_EQ(FirstDifference(*paused, *quick, false), "");
}

// Think times, one per move in turn: quick ones, and one past the hint delay.
const std::vector<double> kPauses = {0.0, 0.31, 5.87, 1.04};

Player Bot(int moves, std::optional<float> hintDelay = std::nullopt) {
    return Player{{}, true, moves, kPauses, hintDelay};
}

// Scripted swaps: kept or refused, whatever the board does with them.
Player Script(std::vector<Swap> swaps) {
    return Player{std::move(swaps), false, 0, kPauses, std::nullopt};
}

const std::vector<Swap> kLevel1Swaps = {{6, 2, 0, 1}, {7, 4, 0, 1}, {2, 1, 1, 0}, {0, 0, 0, 1},
                                        {4, 3, 1, 0}, {4, 2, 1, 0}, {5, 3, 1, 0}};
const std::vector<Swap> kLevel3Swaps = {{0, 5, 0, 1}, {6, 1, 0, 1}, {2, 0, 1, 0}, {6, 3, 1, 0}, {2, 5, 1, 0},
                                        {2, 0, 1, 0}, {2, 2, 1, 0}, {2, 0, 0, 1}, {4, 4, 1, 0}, {6, 4, 0, 1},
                                        {3, 0, 0, 1}, {1, 3, 0, 1}, {4, 1, 1, 0}, {3, 2, 1, 0}, {7, 2, 0, 1},
                                        {3, 3, 1, 0}, {0, 4, 1, 0}, {4, 4, 0, 1}, {5, 0, 1, 0}, {5, 2, 1, 0}};

// Level 4 is won early, so its case also plays the automatic end of the remaining moves. Without a
// hint delay the hint shows the moment the board takes a swap.
INSTANTIATE_TEST_SUITE_P(Levels, FrameLength,
                         ::testing::Values(GameCase{"level1_script", kPlainLevel, 1, Script(kLevel1Swaps)},
                                           GameCase{"level2_bot_seed7", "2", 7, Bot(30)},
                                           GameCase{"level3_script", "3", 7, Script(kLevel3Swaps)},
                                           GameCase{"level4_bot_seed1", "4", 1, Bot(30)},
                                           GameCase{"level5_bot_seed3", "5", 3, Bot(30)},
                                           GameCase{"level999_bot_seed11", "999", 11, Bot(20)},
                                           GameCase{"level2_bot_seed5_no_hint_delay", "2", 5, Bot(20, 0.0f)}),
                         [](const ::testing::TestParamInfo<GameCase>& p) {
                             return std::string(p.param.name);
                         });

// A hint's wiggle is looks only: a press inside a piece grabs that piece while it wiggles too, at every
// frame length (the board picks by the cell under the finger, not by the collider the wiggle turns).
TEST(HintWiggle, APressInsideTheHintedPieceGrabsIt) {
    std::optional<LevelParseResult> parsed = ParseSampleLevel(kPlainLevel);
    ASSERT_TRUE(parsed);
    const Vec3 points[] = {
        {0.4f, 0.4f, 0}, {-0.4f, 0.4f, 0}, {0.4f, -0.4f, 0}, {-0.4f, -0.4f, 0}, {0.44f, 0.2f, 0}};
    for (double frame : {0.0, 1.0 / 30.0, 1.0 / 60.0, 1.0 / 144.0}) {
        for (double into : {0.1, 0.15}) {
            for (Vec3 point : points) {
                HeadlessBackend backend(1);
                backend.world().SetRenderer(nullptr);
                TempDir data;
                Storage::SetDataDir(data.path());
                std::optional<double> hintAt;
                std::pair<int, int> cell;
                GameEvents::SetSink(
                    [&](std::string_view name, const nlohmann::ordered_json& fields, float time) {
                        if (name != "hint" || hintAt) return;
                        hintAt = time;
                        cell = {fields["cells"][0][0].get<int>(), fields["cells"][0][1].get<int>()};
                    });
                Ref<Board> board = StartLevel(backend, *parsed, kPlainLevel);
                const RunMode mode = frame == 0.0 ? RunMode::FastForward : RunMode::Fixed;
                FrameDriver& driver = backend.driver();
                for (double k = 1.0; !hintAt && k * kLook < kMaxSettleSeconds; k += 1.0)
                    driver.RunTo(k * kLook, mode, static_cast<float>(frame));
                GameEvents::ClearSink();
                ASSERT_TRUE(hintAt && board);
                Item* hinted = board->GetNode(cell.first, cell.second)->GetItem();
                const double moment = *hintAt + into;
                driver.PressAt(moment, backend.ScreenPointOf(hinted->Position() + point));
                driver.RunTo(moment, mode, static_cast<float>(frame));
                EXPECT_EQ(board->pressedItem.get(), hinted)
                    << FrameName(frame) << ", " << into << " s into the wiggle, at " << point.x << ", "
                    << point.y;
                Storage::SetDataDir({});
            }
        }
    }
}

// ---- Presses around the moment the board takes input again ----
//
// Level 1, seed 3: a drag pressed at 2.5 s, then a second one pressed near the moment the board takes
// input again after the first. A frame that began before that moment must not lose a press after it:
// each press counts at its moment, whatever the frames. Every millisecond across 50 ms either side
// of the moment, and exactly at it, frames of 0.1 ms to 250 ms give the game fast-forward frames
// give; a press before the moment finds the board busy, one at it or after makes the second swap.

struct TimedDrag {
    Swap swap;
    double press = 0.0;
};

const Swap kUnlockFirst{1, 3, 1, 0};   // 80 points
const Swap kUnlockSecond{4, 2, 1, 0};  // 300 more
constexpr double kUnlockFirstPress = 2.5;
// The finger's steps: half a cell, a cell, the release.
constexpr double kFingerStep = 1.0 / 60.0;
// After the second drag, the game runs on this long (the second swap resolves).
constexpr double kUnlockAfter = 3.0;

class DragGame {
  public:
    // `frame`: the length of the frames from `framesFrom` until the last drag has been released
    // (fast-forward frames elsewhere); 0: fast-forward throughout.
    DragGame(double frame, double framesFrom = 0.0) : frame_(frame), framesFrom_(framesFrom), backend_(3) {
        backend_.world().SetRenderer(nullptr);
    }

    std::optional<Game> Play(const std::vector<TimedDrag>& drags) {
        const std::optional<LevelParseResult>& parsed = Level();
        if (!parsed) return std::nullopt;
        TempDir data;
        Storage::SetDataDir(data.path());
        Game game;
        GameEvents::SetSink([&](std::string_view name, const nlohmann::ordered_json& fields, float time) {
            if (name == "swap" && fields.value("result", "") == "kept") ++game.swapsMade;
            game.events.push_back({std::string(name) + " " + fields.dump(), static_cast<double>(time)});
        });
        board_ = StartLevel(backend_, *parsed, kPlainLevel);
        if (board_) board_->drawPieces = false;  // nothing here is drawn
        FrameDriver& driver = backend_.driver();
        double released = 0.0;
        for (const TimedDrag& drag : drags) {
            const Vec3 from = board_->NodeLocalPosition(drag.swap.i, drag.swap.j);
            const Vec3 offset{static_cast<float>(drag.swap.dj) * Board::NodeSize(),
                              static_cast<float>(-drag.swap.di) * Board::NodeSize(), 0};
            driver.PressAt(drag.press, backend_.ScreenPointOf(from));
            driver.MoveToAt(drag.press + kFingerStep, backend_.ScreenPointOf(from + offset * 0.5f));
            driver.MoveToAt(drag.press + 2 * kFingerStep, backend_.ScreenPointOf(from + offset));
            released = drag.press + 3 * kFingerStep;
            driver.ReleaseAt(released);
        }
        const bool fixed = frame_ > 0.0;
        if (fixed) {
            driver.RunTo(framesFrom_, RunMode::FastForward);
            driver.RunTo(released, RunMode::Fixed, static_cast<float>(frame_));
        }
        driver.RunTo(released + kUnlockAfter, RunMode::FastForward);
        if (board_) game.summary = Summary(*board_);
        GameEvents::ClearSink();
        Storage::SetDataDir({});
        return game;
    }

    // The first drag, then deadline after deadline until the board takes input: the exact moment.
    std::optional<double> MomentOfTheUnlock(const TimedDrag& first) {
        const std::optional<LevelParseResult>& parsed = Level();
        if (!parsed) return std::nullopt;
        TempDir data;
        Storage::SetDataDir(data.path());
        board_ = StartLevel(backend_, *parsed, kPlainLevel);
        FrameDriver& driver = backend_.driver();
        const Vec3 from = board_->NodeLocalPosition(first.swap.i, first.swap.j);
        const Vec3 offset{static_cast<float>(first.swap.dj) * Board::NodeSize(),
                          static_cast<float>(-first.swap.di) * Board::NodeSize(), 0};
        driver.PressAt(first.press, backend_.ScreenPointOf(from));
        driver.MoveToAt(first.press + kFingerStep, backend_.ScreenPointOf(from + offset * 0.5f));
        driver.MoveToAt(first.press + 2 * kFingerStep, backend_.ScreenPointOf(from + offset));
        driver.ReleaseAt(first.press + 3 * kFingerStep);
        driver.RunTo(first.press + 3 * kFingerStep, RunMode::FastForward);
        std::optional<double> moment;
        for (int k = 0; k < 100000 && board_ && !moment; ++k) {
            if (board_->state == GAME_STATE::WAITING_USER_SWAP && board_->IsQuiet() &&
                board_->moveLeft >= 1) {
                moment = backend_.world().clock().time;
            } else {
                driver.RunTo(backend_.world().NextDeadline(), RunMode::FastForward);
            }
        }
        Storage::SetDataDir({});
        return moment;
    }

  private:
    // Read once: the cases play it hundreds of times.
    static const std::optional<LevelParseResult>& Level() {
        static const std::optional<LevelParseResult> level = ParseSampleLevel(kPlainLevel);
        return level;
    }

    double frame_;
    double framesFrom_;
    HeadlessBackend backend_;
    Ref<Board> board_;
};

int Score(const Game& game) {
    int score = 0;
    for (const Event& e : game.events)
        if (e.line.rfind("score ", 0) == 0)
            score = nlohmann::json::parse(e.line.substr(6)).value("total", score);
    return score;
}

// The case that lost its second press in frames of 4 ms and longer.
TEST(PressAfterTheUnlock, CountsAtEveryFrameLength) {
    const std::vector<TimedDrag> drags = {{kUnlockFirst, kUnlockFirstPress}, {kUnlockSecond, 3.218}};
    for (double frame : {0.0, 0.0001, 0.004, 1.0 / 60.0, 0.05, 0.25}) {
        SCOPED_TRACE(frame == 0.0 ? std::string("fast-forward") : std::to_string(frame) + " s frames");
        std::optional<Game> game = DragGame(frame).Play(drags);
        ASSERT_TRUE(game);
        EXPECT_EQ(game->swapsMade, 2);
        EXPECT_EQ(Score(*game), 380);
    }
}

class PressNearTheUnlock : public ::testing::TestWithParam<double> {};

TEST_P(PressNearTheUnlock, GivesTheSameGameAsFastForward) {
    const double frame = GetParam();
    const TimedDrag first{kUnlockFirst, kUnlockFirstPress};
    const std::optional<double> unlock = DragGame(0.0).MomentOfTheUnlock(first);
    ASSERT_TRUE(unlock);
    // The frames start off every grid of the moments, well before the first drag.
    const double framesFrom = kUnlockFirstPress - 0.1137;
    for (int ms = -50; ms <= 50; ++ms) {
        const double press = *unlock + ms * 1e-3;
        SCOPED_TRACE("second press " + std::to_string(ms) + " ms from the moment the board takes input");
        const std::vector<TimedDrag> drags = {first, {kUnlockSecond, press}};
        std::optional<Game> reference = DragGame(0.0).Play(drags);
        std::optional<Game> game = DragGame(frame, framesFrom).Play(drags);
        ASSERT_TRUE(reference && game);
        EXPECT_EQ(reference->swapsMade, ms < 0 ? 1 : 2);
        EXPECT_EQ(FirstDifference(*reference, *game, true), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, PressNearTheUnlock, ::testing::Values(0.0001, 0.004, 1.0 / 60.0, 0.05, 0.25),
                         [](const ::testing::TestParamInfo<double>& p) {
                             std::string name = std::to_string(p.param * 1000.0);
                             name.erase(name.find_last_not_of('0') + 1);
                             if (name.back() == '.') name.pop_back();
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name + "ms";
                         });

}  // namespace
}  // namespace crumble::test
