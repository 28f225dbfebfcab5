#include "replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/play_view.h"
#include "app/scene_flow.h"
#include "app/session_log.h"
#include "tools/scratch_dir.h"
#include "board/board.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "level/level_parser.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/storage.h"
#include "progress/booster_catalog.h"
#include "progress/game_data.h"
#include "scenes/play_scene.h"
#include "scenes/scripted_player.h"
#include "services/ad_network.h"
#include "services/demo_ads.h"

namespace crumble {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr float kMaxWaitSeconds = 3600.0f;
// How far a playback's game clock may read past a recorded frame's time. The runs step the real-time
// clock to the frame exactly; an entry due within the world's deadline slack past the end of a frame
// moves game time that hair ahead of it, so the two can differ by a rounding from then on.
constexpr double kClockHair = 1e-6;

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

struct ScriptedBooster {
    BOOSTER_TYPE type = BOOSTER_TYPE::NONE;
    std::vector<std::pair<int, int>> cells;
    std::string text;
};

std::optional<ScriptedBooster> ParseBooster(const std::string& text, std::string& error) {
    static constexpr std::pair<std::string_view, BOOSTER_TYPE> kKinds[] = {
        {"single", BOOSTER_TYPE::SINGLE_BREAKER},
        {"row", BOOSTER_TYPE::ROW_BREAKER},
        {"column", BOOSTER_TYPE::COLUMN_BREAKER},
        {"rainbow", BOOSTER_TYPE::RAINBOW_BREAKER},
        {"oven", BOOSTER_TYPE::OVEN_BREAKER}};
    const auto parts = SplitCommaList(text);
    ScriptedBooster booster;
    booster.text = text;
    for (const auto& [name, type] : kKinds)
        if (!parts.empty() && parts[0] == name) booster.type = type;
    if (booster.type == BOOSTER_TYPE::NONE) {
        error = "--booster " + text + ": KIND must be single, row, column, rainbow or oven";
        return std::nullopt;
    }
    const size_t numbers = booster.type == BOOSTER_TYPE::OVEN_BREAKER ? 4 : 2;
    if (parts.size() != numbers + 1) {
        error = "--booster " + text + ": expected " +
                (numbers == 4 ? std::string("oven,I,J,I2,J2") : parts[0] + ",I,J");
        return std::nullopt;
    }
    for (size_t k = 1; k < parts.size(); k += 2) {
        auto i = ParseInt(parts[k]);
        auto j = ParseInt(parts[k + 1]);
        if (!i || !j) {
            error = "--booster " + text + ": I and J must be whole numbers";
            return std::nullopt;
        }
        booster.cells.emplace_back(*i, *j);
    }
    return booster;
}

struct BeginBoosters {
    bool fiveMoves = false;
    bool rainbow = false;
    bool bomb = false;
};

std::optional<BeginBoosters> ParseBegin(const std::string& text, std::string& error) {
    BeginBoosters begin;
    if (text.empty()) return begin;
    for (const std::string& name : SplitCommaList(text)) {
        if (name == "five_moves") {
            begin.fiveMoves = true;
        } else if (name == "rainbow") {
            begin.rainbow = true;
        } else if (name == "bomb") {
            begin.bomb = true;
        } else {
            error = "--begin " + text + ": each must be five_moves, rainbow or bomb";
            return std::nullopt;
        }
    }
    return begin;
}

constexpr std::string_view kTempPrefix = "crumble-replay-";
// A replay's own folder is gone within seconds; one this old was left by a replay that was killed.
constexpr auto kStaleTempAge = std::chrono::minutes(10);

// Whether the temporary folder is due a look for stale folders: reading a crowded one costs more
// than the rest of a replay, and a folder is stale only after kStaleTempAge, so once in that time is
// enough. The look leaves a stamp; without one that can be read and written, every replay looks.
bool SweepDue(const fs::path& base) {
    const std::string stamp = (base / (std::string(kTempPrefix) + "swept")).string();
    struct stat st {};
    if (::lstat(stamp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
        if (age >= std::chrono::seconds(0) && age < kStaleTempAge) return false;
    }
    const int fd = ::open(stamp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::futimens(fd, nullptr);
        ::close(fd);
    }
    return true;
}

// Empty folders of our naming that killed replays left behind (a live replay's folder is young or
// holds its files, so it is never touched).
void RemoveStaleTempDirs(const fs::path& base) {
    if (!SweepDue(base)) return;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kTempPrefix, 0) != 0 || !entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        const auto written = fs::last_write_time(entry.path(), ec);
        if (ec || now - written < kStaleTempAge || !fs::is_empty(entry.path(), ec) || ec) continue;
        fs::remove(entry.path(), ec);
    }
}

// A temporary data folder that is removed again, so a replay never touches the player's profile; the
// folders of replays that were killed before they could remove theirs are swept first.
class TempDir : public ScratchDir {
  public:
    TempDir() : ScratchDir((Sweep(), kTempPrefix)) {}

  private:
    static int Sweep() {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (!ec) RemoveStaleTempDirs(base);
        return 0;
    }
};

// Text that is meant as a level number: digits with an optional sign and blanks around, however
// large (so "2147483648" is a level that does not exist, not a file name).
bool LooksLikeNumber(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t");
    if (a == std::string::npos) return false;
    if (s[a] == '+' || s[a] == '-') ++a;
    if (a > b) return false;
    for (size_t k = a; k <= b; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
    }
    return true;
}

bool IsNumber(const std::string& s) {
    return !s.empty() && ParseInt(s).has_value();
}

}  // namespace

bool LooksLikeLevelNumber(const std::string& text) {
    return LooksLikeNumber(text);
}

int LevelNumberOf(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return 0;
    std::string digits = text.substr(a, text.find_last_not_of(" \t") + 1 - a);
    if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
    return ParseInt(digits).value_or(0);
}

std::string LevelNumbersText() {
    std::vector<long> numbers;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Resources::AssetsDir() / "data" / "levels", ec)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".json" && IsNumber(stem) && *ParseInt(stem) > 0)
            numbers.push_back(*ParseInt(stem));
    }
    std::sort(numbers.begin(), numbers.end());
    std::string text;
    for (size_t k = 0; k < numbers.size();) {
        size_t end = k;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[k]);
        if (end > k) text += " to " + std::to_string(numbers[end]);
        k = end + 1;
    }
    return text.empty() ? "none" : text;
}

namespace {

struct ReplayLevel {
    LevelParseResult parsed;
    int number = 0;  // 0 for a file whose name is not a number
    fs::path file;   // the file it was read from, which no output of the run may replace
    bool designerFile = false;  // given as a file, not as one of the game's level numbers
};

// Level text: a number names the game's own level, anything else is a file. Returns 0, or the exit
// status after one error line.
int LoadReplayLevel(const std::string& level, ReplayLevel& loaded, std::ostream& err) {
    std::string source;
    std::string text;
    if (LooksLikeLevelNumber(level)) {
        const int parsedNumber = LevelNumberOf(level);
        const std::optional<int> number = parsedNumber > 0 ? std::optional<int>(parsedNumber) : std::nullopt;
        if (!number || *number <= 0 || !Resources::LoadText("levels/" + std::to_string(*number))) {
            err << "replay: --level " << level << ": no such level; the game has levels "
                << LevelNumbersText() << " (or give a level file)\n";
            return 2;
        }
        loaded.number = *number;
        source = "levels/" + std::to_string(loaded.number);
        text = *Resources::LoadText(source);
    } else {
        // Opened without blocking and checked first: a pipe or a device is refused, not waited on.
        std::string why;
        std::optional<std::string> read = Storage::ReadText(fs::absolute(level), why);
        if (!read) {
            err << "replay: " << level << ": cannot be read: " << why << "\n";
            return 1;
        }
        text = std::move(*read);
        source = level;
        loaded.designerFile = true;
        loaded.file = fs::absolute(level);
        auto stem = fs::path(level).stem().string();
        if (IsNumber(stem)) loaded.number = *ParseInt(stem);
    }
    loaded.parsed = ParseLevel(text, source);
    if (!loaded.parsed.ok()) {
        err << "replay: " << loaded.parsed.error << "\n";
        return 1;
    }
    if (loaded.parsed.level.moves < 1) {
        err << "replay: " << source << ": the level has no moves, so nothing can be played\n";
        return 1;
    }
    return 0;
}

std::string Shortened(const std::string& line) {
    constexpr size_t kMax = 160;
    return line.size() <= kMax ? line : line.substr(0, kMax) + "...";
}

// A level played headlessly for a replay, with its data folder, event log, backend and board.
class ReplayGame {
  public:
    ~ReplayGame() {
        GameEvents::ClearSink();
        backend_.reset();
        GameData::SetWritesSave(false);
        if (dataDirSet_) Storage::SetDataDir({});
    }

    // Builds the play scene on a screen of that size (0: the backend's default). False after one
    // error line.
    bool Open(const ReplayOptions& options, const ReplayLevel& level, std::uint64_t seed, int width,
              int height, std::ostream& err, const SessionLog* session = nullptr) {
        fs::path dataDir = options.dataDir;
        if (dataDir.empty()) {
            temp_.emplace();
            if (temp_->path().empty()) {
                err << "replay: cannot create a temporary data folder: " << temp_->error() << "\n";
                return false;
            }
            dataDir = temp_->path();
        }
        Storage::SetDataDir(dataDir);
        // The save in the data folder is the player's, as the window's would be.
        GameData::SetWritesSave(true);
        dataDirSet_ = true;
        if (!options.eventsFile.empty()) {
            // Never over what this run reads: the level file, the recording played.
            std::vector<fs::path> inputs;
            if (!level.file.empty()) inputs.push_back(level.file);
            if (!options.fromEvents.empty()) inputs.emplace_back(options.fromEvents);
            std::string why;
            events_ = OutputFile::Open(options.eventsFile, inputs, why);
            if (!events_) {
                err << "replay: --events " << options.eventsFile << ": cannot be written: " << why << "\n";
                return false;
            }
        }
        seed_ = seed;
        backend_.emplace(seed);
        // A replay plays no sound; what would sound is in its event log.
        backend_->world().SetAudio(nullptr);
        if (width > 0 && height > 0) backend_->SetScreenSize(width, height);
        GameEvents::SetEventSink([this](const Event& event) {
            watch_.See(event);
            std::string line = event.Line();
            if (events_) *events_ << line << "\n";
            // A window that logged no effects yet: its games are compared without them.
            if (recorded_ && !recordedSounds_ && event.name() == "sound") return;
            // Checked against the recording as it comes and not kept: a playback to a far time makes
            // a hint line every few seconds of it.
            if (recorded_) {
                if (!difference_ && (played_ >= recorded_->size() || line != (*recorded_)[played_].text))
                    difference_ = Difference{played_, Shortened(line)};
            }
            ++played_;
        });
        EnsureGameServices(backend_->world());
        LevelLoader* loader = LevelLoader::instance;
        static_cast<LevelData&>(*loader) = level.parsed.level;
        loader->names = level.parsed.names;
        loader->designerFile = level.designerFile;
        loader->level = level.number > 0 ? level.number : LevelLoader::kDebugLevel;
        level_ = loader->level;
        if (!session || session->scene.empty()) {
            board_ = Ref<Board>(BuildPlayScene(backend_->world()));
            // A replay draws nothing: the pieces get no pictures.
            if (board_) board_->drawPieces = false;
            return true;
        }
        // A session through several screens: the same screens from the same save and lives, and the
        // board of whichever play screen is up.
        const std::optional<std::string> scene = SceneOfEventName(session->scene);
        if (!scene) {
            err << "replay: the session starts on a screen this game does not have: " << session->scene << "\n";
            return false;
        }
        if (session->progress && GameData::instance) {
            GameData::instance->SaveGameData(session->progress->dump());
            GameData::instance->LoadGameData();
        }
        if (session->life) Prefs::SetInt(Configure::stringLife, *session->life);
        // Before the play screen the map chooses the level; until then none is loaded.
        if (*scene != "Play") loader->level = 0;
        scenes_ = true;
        RegisterGameScenes([](Board& board) { board.drawPieces = false; });
        OpenFirstScene(backend_->world(), *scene);
        return true;
    }

    HeadlessBackend& backend() { return *backend_; }
    Board* board() { return scenes_ ? Board::Instance : board_.get(); }
    // A popup's button started the level again: the play scene is built anew, as the window does.
    void StartAgainAs(Board* board) {
        board_ = Ref<Board>(board);
        watch_.end = LevelEndWatch{};
        if (board_) board_->drawPieces = false;
    }
    // The win or lose popup is up: nothing more can be played. (OPENING_POPUP alone is not the end:
    // the target popup opens the level too.)
    bool Ended() const { return !board_ || watch_.end.ended; }
    // Recolouring found no board with a move and the level goes on: only a booster could help.
    bool Stuck() const { return board_ && board_->noMoveLeft && !watch_.end.ended; }
    const ScriptedWatch& watch() const { return watch_; }
    // Compare every game event from now on with these, in order (they must outlive the game).
    void CheckAgainst(const std::vector<RecordedEvent>& recorded) {
        recorded_ = &recorded;
        recordedSounds_ = std::any_of(recorded.begin(), recorded.end(), [](const RecordedEvent& e) {
            return e.text.find("\"ev\":\"sound\"") != std::string::npos;
        });
    }
    // The first game event that is not the recorded one at its place: its index and what was played.
    struct Difference {
        std::size_t index = 0;
        std::string played;
    };
    const std::optional<Difference>& difference() const { return difference_; }
    std::size_t played() const { return played_; }  // game events so far, as compared

    // Runs until the board has waited for a swap, with nothing moving, for a moment; or the
    // level has ended; or recolouring found no board with a move.
    bool Settle() { return !board() || SettleScripted(backend_->driver(), *board(), watch_); }

    json Summary() {
        if (scenes_) {
            // The level the play screen shows; none once the session has left it.
            if (!board()) return json();
            level_ = LevelLoader::instance ? LevelLoader::instance->level : level_;
        }
        return ReplaySummary(*board(), level_, seed_, watch_.end);
    }

    // The event log written whole: false after one error line when a write failed (a full disk).
    bool CloseEvents(const std::string& file, std::ostream& err) {
        if (!events_) return true;
        std::string why;
        const bool ok = events_->Close(why);
        events_.reset();
        if (!ok) err << "replay: --events " << file << ": write failed: " << why << "\n";
        return ok;
    }

  private:
    std::optional<TempDir> temp_;
    bool dataDirSet_ = false;
    std::unique_ptr<OutputFile> events_;
    ScriptedWatch watch_;
    const std::vector<RecordedEvent>* recorded_ = nullptr;
    bool recordedSounds_ = false;
    std::optional<Difference> difference_;
    std::size_t played_ = 0;
    std::optional<HeadlessBackend> backend_;
    Ref<Board> board_;
    bool scenes_ = false;  // the session goes through several screens
    int level_ = 0;
    std::uint64_t seed_ = 0;
};

// Scripted swaps and waits on a level and seed.
int RunScript(const ReplayOptions& options, std::ostream& out, std::ostream& err) {
    struct Step {
        std::optional<ScriptedSwap> swap;  // neither swap nor booster: a wait
        float wait = 0.0f;
        std::optional<ScriptedBooster> booster;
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
            steps.push_back({std::nullopt, seconds, std::nullopt});
            continue;
        }
        std::string error;
        if (given.kind == ReplayStep::Kind::Booster) {
            auto booster = ParseBooster(given.text, error);
            if (!booster) {
                err << "replay: " << error << "\n";
                return 2;
            }
            steps.push_back({std::nullopt, 0.0f, std::move(booster)});
            continue;
        }
        auto swap = ParseSwap(given.text, error);
        if (!swap) {
            err << "replay: " << error << "\n";
            return 2;
        }
        steps.push_back({swap, 0.0f, std::nullopt});
    }
    std::string beginError;
    const std::optional<BeginBoosters> begin = ParseBegin(options.begin, beginError);
    if (!begin) {
        err << "replay: " << beginError << "\n";
        return 2;
    }

    ReplayLevel level;
    if (const int status = LoadReplayLevel(options.level, level, err)) return status;
    for (const Step& step : steps) {
        if (step.booster) {
            for (const auto& [i, j] : step.booster->cells) {
                if (i < 0 || j < 0 || i >= level.parsed.level.row || j >= level.parsed.level.column) {
                    err << "replay: --booster " << step.booster->text << ": cell is outside the "
                        << level.parsed.level.row << " x " << level.parsed.level.column << " board\n";
                    return 2;
                }
            }
        }
        if (!step.swap) continue;
        const ScriptedSwap& swap = *step.swap;
        if (swap.i < 0 || swap.j < 0 || swap.i >= level.parsed.level.row ||
            swap.j >= level.parsed.level.column) {
            err << "replay: --swap " << swap.text << ": cell is outside the " << level.parsed.level.row
                << " x " << level.parsed.level.column << " board\n";
            return 2;
        }
    }

    ReplayGame game;
    if (!game.Open(options, level, options.seed, 0, 0, err)) return 2;
    HeadlessBackend& backend = game.backend();
    // Chosen as on the level's start popup, before the board is built: only those with stock.
    if (Configure::instance && GameData::instance) {
        const GameData& data = *GameData::instance;
        const std::pair<bool, BOOSTER_TYPE> chosen[] = {{begin->fiveMoves, BOOSTER_TYPE::BEGIN_FIVE_MOVES},
                                                        {begin->rainbow, BOOSTER_TYPE::BEGIN_RAINBOW_BREAKER},
                                                        {begin->bomb, BOOSTER_TYPE::BEGIN_BOMB_BREAKER}};
        Configure& config = *Configure::instance;
        bool* flags[] = {&config.beginFiveMoves, &config.beginRainbow, &config.beginBombBreaker};
        const char* names[] = {"five_moves", "rainbow", "bomb"};
        for (size_t k = 0; k < 3; ++k) {
            if (!chosen[k].first) continue;
            if (BoosterStock(data, chosen[k].second) < 1) {
                err << "replay: --begin " << names[k] << ": no stock in the save; not applied\n";
                continue;
            }
            *flags[k] = true;
        }
    }

    int status = 0;
    if (!game.Settle()) {
        err << "replay: the board never became ready for a swap\n";
        status = 1;
    }
    for (size_t k = 0; status == 0 && k < steps.size() && !game.Stuck(); ++k) {
        if (steps[k].booster) {
            const ScriptedBooster& booster = *steps[k].booster;
            if (game.Ended()) {
                err << "replay: --booster " << booster.text << " not used: the level has ended\n";
                break;
            }
            std::string why;
            const BoosterStep made = MakeScriptedBooster(backend.driver(), *game.board(), game.watch(),
                                                         booster.type, booster.cells, why);
            if (made == BoosterStep::NoMoveLeft) break;
            if (made == BoosterStep::Refused)
                err << "replay: --booster " << booster.text << " refused: " << why << "\n";
            if (made == BoosterStep::NotSettledBefore || made == BoosterStep::NotSettledAfter) {
                err << "replay: the board did not settle "
                    << (made == BoosterStep::NotSettledBefore ? "before" : "after") << " --booster "
                    << booster.text << "\n";
                status = 1;
            }
            continue;
        }
        if (!steps[k].swap) {
            if (!game.Ended()) backend.RunFastForward(steps[k].wait);
            continue;
        }
        const ScriptedSwap& swap = *steps[k].swap;
        if (game.Ended()) {
            err << "replay: --swap " << swap.text << " not made: the level has ended\n";
            break;
        }
        const SwapStep made =
            MakeScriptedSwap(backend.driver(), *game.board(), game.watch(), swap.i, swap.j, swap.di, swap.dj);
        if (made == SwapStep::NoMoveLeft) break;
        if (made == SwapStep::NotSettledBefore || made == SwapStep::NotSettledAfter) {
            err << "replay: the board did not settle "
                << (made == SwapStep::NotSettledBefore ? "before" : "after") << " --swap " << swap.text
                << "\n";
            status = 1;
        }
    }
    // The summary is of a board at rest after the last step.
    if (status == 0 && !game.Settle()) {
        err << "replay: the board did not settle after the last step\n";
        status = 1;
    }
    if (status == 0 && game.Stuck()) {
        err << "replay: no swap on this board makes a line and recolouring found none; the replay "
               "ends here\n";
    }
    if (status == 0 && game.board()) out << game.Summary().dump() << "\n";
    if (!game.CloseEvents(options.eventsFile, err) && status == 0) status = 1;
    return status;
}

// A window's game again, from its event log: the same level, seed and screen, and every input in a
// frame that ends at the same time and is as long as the window's. The world takes a frame's input at
// its end, each event in a frame of its own, as the window did.
int RunPlayback(const ReplayOptions& options, std::ostream& out, std::ostream& err) {
    const std::string where = "replay: --from-events " + options.fromEvents + ": ";
    // Read as level files are: a regular file of bounded size, never waited on (a FIFO, /dev/zero).
    std::string why;
    const std::optional<std::string> text = Storage::ReadText(fs::absolute(options.fromEvents), why);
    if (!text) {
        err << where << "cannot be read: " << why << "\n";
        return 2;
    }
    std::string error;
    const std::optional<SessionLog> log = ReadSessionLog(*text, error);
    if (!log) {
        err << where << error << "\n";
        return 2;
    }
    if (!log->cutShort.empty()) err << where << log->cutShort << "\n";
    ReplayLevel level;
    const std::string levelName = log->levelFile.empty() ? std::to_string(log->level) : log->levelFile;
    if (const int status = LoadReplayLevel(levelName, level, err)) return status;

    // The window's house ads took touches and paid coins: the playback runs the same provider.
    AdNetworks::Scope ads(log->ads == "demo" ? std::make_shared<DemoAdNetwork>() : nullptr);
    ReplayGame game;
    if (!game.Open(options, level, log->seed, log->width, log->height, err, &*log)) return 2;
    if (log->scene.empty()) {
        // An older log of one play screen: a popup's button that started the level again built it anew.
        if (game.board()) AttachPlayView(*game.board());
        SceneManager::RegisterScene(std::string(PlaySceneName()), 1, [&game](World& w) {
            Board* board = BuildPlayScene(w, PlayTemplates::AlreadyRegistered);
            game.StartAgainAs(board);
            AttachPlayView(*board);
        });
    }
    game.CheckAgainst(log->gameEvents);
    HeadlessBackend& backend = game.backend();
    World& world = backend.world();
    InputState& input = world.input();
    for (const RecordedFrame& frame : log->frames) {
        backend.RunFastForwardTo(frame.time - frame.length);
        if (frame.width > 0) backend.SetScreenSize(frame.width, frame.height);
        for (const RecordedInput& step : frame.input) {
            switch (step.kind) {
                case RecordedInput::Kind::Press:
                    input.QueuePointerDown(step.position);
                    break;
                case RecordedInput::Kind::Move:
                    input.QueuePointerMove(step.position);
                    break;
                case RecordedInput::Kind::Release:
                    input.QueuePointerUp(step.position);
                    break;
                case RecordedInput::Kind::Back:
                    input.QueueBackKey();
                    break;
                case RecordedInput::Kind::Wheel:
                    input.QueueWheel(step.notches);
                    break;
            }
        }
        world.TickSeconds(frame.length);
        if (std::fabs(world.clock().time - frame.time) > kClockHair) {
            err << where << "line " << frame.line << ": its frame cannot end at t = " << frame.time
                << " after the one before\n";
            return 2;
        }
    }
    if (log->endTime) {
        backend.RunFastForwardTo(*log->endTime);
    } else {
        // The window stopped without closing its log; show the board once it has come to rest.
        backend.RunFastForwardTo(log->lastTime);
        err << "replay: the log has no session_end line (the window did not close normally); the summary is "
               "of "
               "the board once it has settled\n";
        if (!game.Settle()) {
            err << "replay: the board did not settle after the last input\n";
            return 1;
        }
    }
    if (!game.board() && log->scene.empty()) {
        err << "replay: the board is gone\n";
        return 1;
    }
    const json summary = game.Summary();
    out << summary.dump() << "\n";
    if (!game.CloseEvents(options.eventsFile, err)) return 1;

    // A playback that leaves the recorded game says where: a change of the rules since the recording,
    // or a fault of the playback itself.
    const std::size_t recorded = log->gameEvents.size();
    const std::optional<ReplayGame::Difference>& differs = game.difference();
    if ((differs && differs->index < recorded) || game.played() < recorded) {
        const size_t at = differs && differs->index < recorded ? differs->index : game.played();
        err << "replay: the playback leaves the recorded game at line " << log->gameEvents[at].line
            << ": recorded " << Shortened(log->gameEvents[at].text) << ", played "
            << (at < game.played() ? differs->played : std::string("nothing")) << "\n";
        return 1;
    }
    if (log->endTime && game.played() != recorded) {
        err << "replay: the playback gives " << game.played() - recorded
            << " game events more than the recording\n";
        return 1;
    }
    if (log->summary && log->summary->dump() != summary.dump()) {
        err << "replay: the board at the end differs from the recorded one: recorded "
            << Shortened(log->summary->dump()) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int RunReplay(const ReplayOptions& options, std::ostream& out, std::ostream& err) {
    return options.fromEvents.empty() ? RunScript(options, out, err) : RunPlayback(options, out, err);
}

}  // namespace crumble
