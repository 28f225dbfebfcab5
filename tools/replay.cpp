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
    std::vector<ScriptedSwap> swaps;
    for (const auto& s : options.swaps) {
        std::string error;
        auto swap = ParseSwap(s, error);
        if (!swap) {
            err << "replay: " << error << "\n";
            return 2;
        }
        swaps.push_back(*swap);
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
    for (const auto& swap : swaps) {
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
    auto record = [&](std::string_view name, const json& fields, float time) {
        if (name == "swap") ++swapEvents;
        if (name == "level_end") sawLevelEnd = true;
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

        auto settle = [&] {
            return backend.RunUntil(
                [&] { return !boardRef || LevelEnded(*boardRef, sawLevelEnd) || TakesInput(*boardRef); },
                kMaxSettleSeconds, RunMode::FastForward);
        };
        auto step = [&] { backend.Step(1.0f / 60.0f); };

        if (!settle()) {
            err << "replay: the board never became ready for a swap\n";
            status = 1;
        }
        for (size_t k = 0; status == 0 && k < swaps.size(); ++k) {
            const ScriptedSwap& swap = swaps[k];
            if (!boardRef || LevelEnded(*boardRef, sawLevelEnd)) {
                err << "replay: --swap " << swap.text << " not made: the level has ended\n";
                break;
            }
            const int before = swapEvents;
            Node* node = boardRef->GetNode(swap.i, swap.j);
            Item* item = node ? node->item.get() : nullptr;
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
            // Why the board ignored the drag, read before it: the board says why for the refusals it sees.
            const char* reason = !node                                     ? "no_cell"
                                 : !item                                   ? "no_item"
                                 : !item->Movable()                        ? "not_movable"
                                 : boardRef->booster != BOOSTER_TYPE::NONE ? "booster_armed"
                                                                           : "busy";
            auto refuseIfIgnored = [&] {
                // Nothing to pick up, or the board ignored the drag: the swap did not happen.
                if (swapEvents != before) return;
                GameEvents::Emit("swap", {{"from", {swap.i, swap.j}},
                                          {"to", {swap.i + swap.di, swap.j + swap.dj}},
                                          {"result", "refused"},
                                          {"reason", reason}});
            };
            // A swap the board takes locks input at once; one it ignores leaves the board open.
            step();
            if (boardRef && !boardRef->lockSwap) refuseIfIgnored();
            if (!settle()) {
                err << "replay: the board did not settle after --swap " << swap.text << "\n";
                status = 1;
            }
            refuseIfIgnored();
        }
        // After the last swap: until the board is quiet or the level has ended (the win or lose popup).
        if (status == 0) {
            backend.RunUntil(
                [&] {
                    return !boardRef || sawLevelEnd ||
                           (boardRef->IsQuiet() && boardRef->state != GAME_STATE::PRE_WIN_AUTO_PLAYING &&
                            boardRef->state != GAME_STATE::PREPARING_LEVEL);
                },
                kMaxSettleSeconds, RunMode::FastForward);
        }

        if (status == 0 && boardRef) {
            json result;
            result["level"] = loader->level;
            result["seed"] = options.seed;
            result["state"] = ToString(boardRef->state);
            result["moves_left"] = boardRef->moveLeft;
            result["score"] = boardRef->score;
            result["targets_left"] = {boardRef->target1Left, boardRef->target2Left, boardRef->target3Left,
                                      boardRef->target4Left};
            const int rows = boardRef->Rows();
            const int columns = boardRef->Columns();
            result["rows"] = rows;
            result["columns"] = columns;
            json cells = json::array();
            for (int i = 0; i < rows; ++i) {
                json row = json::array();
                for (int j = 0; j < columns; ++j) {
                    Node* node = boardRef->GetNode(i, j);
                    Item* item = node ? node->item.get() : nullptr;
                    if (item) {
                        row.push_back(static_cast<int>(item->type));
                    } else {
                        row.push_back(nullptr);
                    }
                }
                cells.push_back(std::move(row));
            }
            result["board"] = std::move(cells);
            out << result.dump() << "\n";
        }
        GameEvents::ClearSink();
    }
    Storage::SetDataDir({});
    return status;
}

}  // namespace crumble
