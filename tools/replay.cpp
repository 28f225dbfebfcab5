#include "replay.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "board/board.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/level_loader.h"
#include "level/level_parser.h"
#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "scenes/play_scene.h"

namespace crumble {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// A whole replay is bounded in virtual time, so a board that never settles ends with an error
// instead of spinning.
constexpr float kMaxSettleSeconds = 600.0f;
constexpr float kMaxWaitSeconds = 3600.0f;
// The board takes the next swap only after it has waited for one this long without anything
// moving: a second resolve (after a gingerbread climb) can release the input a moment after the
// first, and a swap in between would land in the middle of the turn.
constexpr float kQuietSeconds = 0.3f;

struct ScriptedSwap {
    int i = 0;
    int j = 0;
    int di = 0;  // row step: up is -1
    int dj = 0;
    std::string text;
};

std::optional<int> ParseInt(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<ScriptedSwap> ParseSwap(const std::string& text, std::string& error) {
    auto parts = SplitCommaList(text);
    if (parts.size() != 3) {
        error = "--swap " + text + ": expected I,J,DIR";
        return std::nullopt;
    }
    ScriptedSwap swap;
    swap.text = text;
    auto i = ParseInt(parts[0]);
    auto j = ParseInt(parts[1]);
    if (!i || !j) {
        error = "--swap " + text + ": I and J must be whole numbers";
        return std::nullopt;
    }
    swap.i = *i;
    swap.j = *j;
    const std::string& dir = parts[2];
    if (dir == "up") {
        swap.di = -1;
    } else if (dir == "down") {
        swap.di = 1;
    } else if (dir == "left") {
        swap.dj = -1;
    } else if (dir == "right") {
        swap.dj = 1;
    } else {
        error = "--swap " + text + ": DIR must be up, down, left or right";
        return std::nullopt;
    }
    return swap;
}

// A temporary data folder that is removed again, so a replay never touches the player's profile.
class TempDir {
  public:
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "crumble-replay-XXXXXX").string();
        if (char* made = mkdtemp(templ.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

bool IsNumber(const std::string& s) {
    return !s.empty() && ParseInt(s).has_value();
}

// The win or lose popup is up: nothing more can be played. (OPENING_POPUP alone is not the end: the
// target popup opens the level too.)
bool LevelEnded(const Board&, bool sawLevelEnd) {
    return sawLevelEnd;
}

bool TakesInput(const Board& board) {
    return board.state == GAME_STATE::WAITING_USER_SWAP && board.IsQuiet() && board.moveLeft >= 1;
}

}  // namespace

int RunReplay(const ReplayOptions& options, std::ostream& out, std::ostream& err) {
    struct Step {
        std::optional<ScriptedSwap> swap;  // empty: a wait
        float wait = 0.0f;
    };
    std::vector<Step> steps;
    for (const ReplayStep& given : options.steps) {
        if (given.kind == ReplayStep::Kind::Wait) {
            char* end = nullptr;
            const float seconds = std::strtof(given.text.c_str(), &end);
            if (given.text.empty() || *end != '\0' || !(seconds >= 0.0f) || seconds > kMaxWaitSeconds) {
                err << "replay: --wait " << given.text << ": expected seconds from 0 to " << kMaxWaitSeconds
                    << "\n";
                return 2;
            }
            steps.push_back({std::nullopt, seconds});
            continue;
        }
        std::string error;
        auto swap = ParseSwap(given.text, error);
        if (!swap) {
            err << "replay: " << error << "\n";
            return 2;
        }
        steps.push_back({swap, 0.0f});
    }

    // Level text: a number names the game's own level, anything else is a file.
    std::string source;
    std::string text;
    int levelNumber = 0;
    if (IsNumber(options.level)) {
        levelNumber = *ParseInt(options.level);
        if (levelNumber <= 0) {
            err << "replay: --level " << options.level << ": level numbers start at 1\n";
            return 2;
        }
        source = "levels/" + std::to_string(levelNumber);
        auto loaded = Resources::LoadText(source);
        if (!loaded) {
            err << "replay: " << source << ": no such level in " << Resources::AssetsDir().string() << "\n";
            return 1;
        }
        text = std::move(*loaded);
    } else {
        std::ifstream in(options.level, std::ios::binary);
        if (!in) {
            err << "replay: " << options.level << ": cannot be read\n";
            return 1;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
        source = options.level;
        auto stem = fs::path(options.level).stem().string();
        if (IsNumber(stem)) levelNumber = *ParseInt(stem);
    }
    LevelParseResult parsed = ParseLevel(text, source);
    if (!parsed.ok()) {
        err << "replay: " << parsed.error << "\n";
        return 1;
    }
    for (const Step& step : steps) {
        if (!step.swap) continue;
        const ScriptedSwap& swap = *step.swap;
        if (swap.i < 0 || swap.j < 0 || swap.i >= parsed.level.row || swap.j >= parsed.level.column) {
            err << "replay: --swap " << swap.text << ": cell is outside the " << parsed.level.row << " x "
                << parsed.level.column << " board\n";
            return 2;
        }
    }

    std::optional<TempDir> temp;
    fs::path dataDir = options.dataDir;
    if (dataDir.empty()) {
        temp.emplace();
        if (temp->path().empty()) {
            err << "replay: cannot create a temporary data folder\n";
            return 1;
        }
        dataDir = temp->path();
    }
    Storage::SetDataDir(dataDir);

    std::ofstream events;
    if (!options.eventsFile.empty()) {
        events.open(options.eventsFile, std::ios::binary | std::ios::trunc);
        if (!events) {
            err << "replay: --events " << options.eventsFile << ": cannot be written\n";
            return 1;
        }
    }

    // Log lines would mix with the JSON result; keep them on stderr.
    int swapEvents = 0;
    bool sawLevelEnd = false;
    bool lost = false;
    auto record = [&](std::string_view name, const json& fields, float time) {
        if (name == "swap") ++swapEvents;
        if (name == "level_end") {
            sawLevelEnd = true;
            lost = fields.value("result", "") == "lose";
        }
        if (events) {
            json line;
            line["t"] = time;
            line["ev"] = name;
            for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
            events << line.dump() << "\n";
        }
    };

    int status = 0;
    {
        HeadlessBackend backend(options.seed);
        GameEvents::SetSink(record);
        EnsureGameServices(backend.world());
        LevelLoader* loader = LevelLoader::instance;
        static_cast<LevelData&>(*loader) = parsed.level;
        loader->names = parsed.names;
        loader->level = levelNumber > 0 ? levelNumber : LevelLoader::kDebugLevel;
        Board* board = BuildPlayScene(backend.world());
        Ref<Board> boardRef(board);

        // Runs until the board has waited for a swap, with nothing moving, for kQuietSeconds; or the
        // level has ended; or recolouring found no board with a move.
        auto settle = [&] {
            double quietSince = -1.0;
            return backend.RunUntil(
                [&] {
                    if (!boardRef || LevelEnded(*boardRef, sawLevelEnd) || boardRef->noMoveLeft) return true;
                    const double now = backend.world().clock().time;
                    if (!TakesInput(*boardRef)) {
                        quietSince = -1.0;
                        return false;
                    }
                    if (quietSince < 0.0) quietSince = now;
                    return now - quietSince >= kQuietSeconds - 1e-6;
                },
                kMaxSettleSeconds, RunMode::FastForward);
        };
        auto step = [&] { backend.Step(1.0f / 60.0f); };
        auto stuck = [&] { return boardRef && boardRef->noMoveLeft && !sawLevelEnd; };

        if (!settle()) {
            err << "replay: the board never became ready for a swap\n";
            status = 1;
        }
        for (size_t k = 0; status == 0 && k < steps.size() && !stuck(); ++k) {
            if (!steps[k].swap) {
                if (boardRef && !LevelEnded(*boardRef, sawLevelEnd)) backend.RunFastForward(steps[k].wait);
                continue;
            }
            const ScriptedSwap& swap = *steps[k].swap;
            if (!boardRef || LevelEnded(*boardRef, sawLevelEnd)) {
                err << "replay: --swap " << swap.text << " not made: the level has ended\n";
                break;
            }
            if (!settle()) {
                err << "replay: the board did not settle before --swap " << swap.text << "\n";
                status = 1;
                break;
            }
            if (stuck()) break;
            const int before = swapEvents;
            Node* node = boardRef->GetNode(swap.i, swap.j);
            Item* item = node ? node->item.get() : nullptr;
            // Why the board would ignore the drag, read before it; the board itself says why for the
            // refusals it sees (a neighbour that cannot move, a tutorial step).
            const char* reason = !node                                     ? "no_cell"
                                 : !item                                   ? "no_item"
                                 : !item->Movable()                        ? "not_movable"
                                 : boardRef->booster != BOOSTER_TYPE::NONE ? "booster_armed"
                                                                           : "busy";
            if (item) {
                // The finger moves one cell towards the neighbour, as a player drags.
                const Vec3 start = item->gameObject()->position();
                const Vec3 offset{static_cast<float>(swap.dj) * Board::NodeSize(),
                                  static_cast<float>(-swap.di) * Board::NodeSize(), 0};
                backend.Press(backend.ScreenPointOf(start));
                step();
                backend.MoveTo(backend.ScreenPointOf(start + offset * 0.5f));
                step();
                backend.MoveTo(backend.ScreenPointOf(start + offset));
                step();
                backend.Release();
                step();
            }
            // A swap the board takes shows as a swap event, at once or a moment later; one it ignores
            // leaves no trace, so the replay reports it once the board has settled again.
            if (!settle()) {
                err << "replay: the board did not settle after --swap " << swap.text << "\n";
                status = 1;
            }
            if (swapEvents == before) {
                GameEvents::Emit("swap", {{"from", {swap.i, swap.j}},
                                          {"to", {swap.i + swap.di, swap.j + swap.dj}},
                                          {"result", "refused"},
                                          {"reason", reason}});
            }
        }
        // The summary is of a board at rest after the last step.
        if (status == 0 && !settle()) {
            err << "replay: the board did not settle after the last step\n";
            status = 1;
        }
        if (status == 0 && stuck()) {
            err << "replay: no swap on this board makes a line and recolouring found none; the replay "
                   "ends here\n";
        }

        if (status == 0 && boardRef) {
            json result;
            result["level"] = loader->level;
            result["seed"] = options.seed;
            // NO_MOVES: a board that only a booster could take further.
            result["state"] = stuck() ? std::string("NO_MOVES") : ToString(boardRef->state);
            result["moves_left"] = boardRef->moveLeft;
            result["score"] = boardRef->score;
            result["stars"] = lost ? 0 : boardRef->StarsForScore();
            result["targets_left"] = {boardRef->target1Left, boardRef->target2Left, boardRef->target3Left,
                                      boardRef->target4Left};
            const int rows = boardRef->Rows();
            const int columns = boardRef->Columns();
            result["rows"] = rows;
            result["columns"] = columns;
            // One grid per layer, each rows x columns, null where the board has no cell.
            json cells = json::array();
            json waffles = json::array();
            json cages = json::array();
            for (int i = 0; i < rows; ++i) {
                json itemRow = json::array();
                json waffleRow = json::array();
                json cageRow = json::array();
                for (int j = 0; j < columns; ++j) {
                    Node* node = boardRef->GetNode(i, j);
                    Item* item = node ? node->item.get() : nullptr;
                    itemRow.push_back(item ? json(static_cast<int>(item->type)) : json(nullptr));
                    waffleRow.push_back(!node            ? json(nullptr)
                                        : node->waffle   ? json(static_cast<int>(node->waffle->type))
                                                         : json(0));
                    cageRow.push_back(!node ? json(nullptr) : json(node->cage ? 1 : 0));
                }
                cells.push_back(std::move(itemRow));
                waffles.push_back(std::move(waffleRow));
                cages.push_back(std::move(cageRow));
            }
            result["board"] = std::move(cells);
            result["waffle"] = std::move(waffles);
            result["cage"] = std::move(cages);
            out << result.dump() << "\n";
        }
        GameEvents::ClearSink();
    }
    Storage::SetDataDir({});
    return status;
}

}  // namespace crumble
