// Plays of one level without a window, one after another on this thread, as `crumble replay` plays
// them (the same event log and summary from the same seed and swaps): the board built by the play
// scene, a dragged finger for each swap (MakeScriptedSwap), the clock jumping from one deadline to
// the next in between. What does not change between plays is set up once: the
// level is parsed once by the caller, the templates are registered once, and between plays the
// world is reset (every object destroyed, clock and random engine reseeded) instead of made anew,
// so a play on a reused world is the play of a new one.
//
// The game reaches its services and screen parts through per-thread instances, so a play's objects
// must be the only ones on their thread: a play clears its world when it ends, and other worlds of
// the game on the same thread must be empty while it runs.
//
// The data folder is the caller's (Storage::SetDataDir on this thread): a play reads the player's
// preferences from it. The board's event sink (GameEvents) is this play's while it runs and empty
// after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/board_state.h"
#include "level/level_parser.h"
#include "platform/render.h"

namespace crumble {

class Board;
class FrameDriver;
class World;

// A drag from cell (i, j) one cell towards its neighbour.
struct PlaySwap {
    int i = 0;
    int j = 0;
    int di = 0;  // row step: up is -1
    int dj = 0;  // column step: right is +1
};

enum class PlayStop {
    Played,        // every swap was made, or the level ended first (swapsMade says how many were)
    NeverReady,    // the board never became ready for the first swap
    DidNotSettle,  // the board did not settle around the last swap, or before the summary
};

struct PlayResult {
    PlayStop stop = PlayStop::Played;
    std::size_t swapsMade = 0;  // drags made, whether the board kept, undid or refused them
    bool levelEnded = false;    // the win or lose popup came up
    // The board's events, one JSON object a line ({"t":..,"ev":..,fields}), as replay writes them.
    std::vector<std::string> events;
    // The final board as replay prints it (ReplaySummary: state, moves, score, stars, the layers);
    // null unless the play ended as Played (and always null when HeadlessPlay::KeepSummary(false)).
    nlohmann::ordered_json summary;
};

// A play as it stands at rest: the rules' state. `hud` is what a play screen would show of it; a
// headless play shows none (its timers decide nothing), so a copy leaves it empty.
struct PlayCopy {
    RulesState rules;
    struct Hud {
        bool greeted[3] = {};  // the stars the top bar has turned gold
        int scoreFrom = 0;     // the score its count-up runs from
        int moves = 0;
        float progress = 0.0f;
        std::string targetLeft[4];  // the slots' labels
        bool targetMet[4] = {};     // a tick in place of the label
    } hud;
};

class HeadlessPlay {
  public:
    // The swap to make next on a board that takes input (the number of swaps made so far), or none
    // to stop.
    using Chooser = std::function<std::optional<PlaySwap>(Board& board, std::size_t made)>;

    // `levelNumber` is what the board is told it plays (0 or less: the debug level).
    HeadlessPlay(LevelParseResult level, int levelNumber);
    ~HeadlessPlay();
    HeadlessPlay(const HeadlessPlay&) = delete;
    HeadlessPlay& operator=(const HeadlessPlay&) = delete;

    // One play from the level's start with this seed: the swaps in order, until the level ends.
    PlayResult Play(std::uint64_t seed, const std::vector<PlaySwap>& swaps, bool recordEvents = true);
    // The same with swaps chosen as the game goes (a simulated player).
    PlayResult Play(std::uint64_t seed, const Chooser& choose, bool recordEvents = true);
    // The running play at rest, from a chooser (the board takes input): false when it cannot be copied.
    bool Copy(PlayCopy& out) const;
    // A play that goes on from a copy taken after `made` swaps of a play with this seed: the level
    // starts as usual, the clock runs without input to the copy's moment, the copy goes in, and the
    // swaps go on from there. The events are those after the copy went in; NeverReady when it could
    // not go in.
    PlayResult PlayFrom(std::uint64_t seed, const PlayCopy& from, std::size_t made, const Chooser& choose,
                        bool recordEvents = true);
    // The events the running play has recorded so far (for a chooser that copies the board).
    std::size_t eventsSoFar() const { return recording_ ? recording_->size() : 0; }

    int plays() const { return plays_; }
    // Whether the plays build their summary (they do unless told not to): a caller that never reads
    // it saves building it at every play's end.
    void KeepSummary(bool keep) { keepSummary_ = keep; }

  private:
    // Takes every frame as drawn without drawing: the frame phases run as under the headless
    // backend, and nothing is collected unless someone asks the world for its draw list.
    class QuietRenderer : public Renderer {
      public:
        void BeginFrame(const FrameInfo&) override {}
        void Draw(const DrawList&) override {}
        void EndFrame() override {}
        bool SaveScreenshot(const std::string&) override { return false; }
        bool drawsEveryFrame() const override { return false; }
    };

    void Begin(std::uint64_t seed);
    PlayResult Run(std::uint64_t seed, const Chooser& choose, bool recordEvents, const PlayCopy* from,
                   std::size_t made);

    LevelParseResult level_;
    // The level's data as the last play's loader held it, moved out before the loader went: the next
    // loader takes it back instead of a copy of level_ (no play changes it).
    struct LoadedLevel {
        LevelData level;
        TileNameTable names;
    };
    std::optional<LoadedLevel> loadedLevel_;
    int levelNumber_;
    QuietRenderer renderer_;  // before the world, which may draw while it is torn down
    // The board's cells, spare pieces and lists between plays; before the world, whose board leaves
    // them here as it goes.
    std::unique_ptr<Board::Storage> boardStorage_;
    std::unique_ptr<World> world_;
    std::unique_ptr<FrameDriver> driver_;
    int plays_ = 0;
    bool keepSummary_ = true;
    const std::vector<std::string>* recording_ = nullptr;
    Board* board_ = nullptr;  // the running play's
};

// A simple player: the first swap in reading order that puts a cookie in a line of three of its
// colour, or none.
std::optional<PlaySwap> FirstLineSwap(Board& board);

// The same player on any grid of colours: `colour(i, j)` is 0 where there is no piece and off the
// grid. Cells in reading order, the right neighbour before the lower one.
template <class ColourAt>
std::optional<PlaySwap> FirstLineSwapIn(int rows, int columns, const ColourAt& colour) {
    // Whether (i, j) would stand in a line of three once it holds colour c, with (skipI, skipJ)
    // (the cell it came from) not counting.
    const auto makesLine = [&colour](int i, int j, int c, int skipI, int skipJ) {
        for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
            int n = 1;
            for (int s : {1, -1})
                for (int k = 1;; ++k) {
                    const int r = i + s * di * k, q = j + s * dj * k;
                    if ((r == skipI && q == skipJ) || colour(r, q) != c) break;
                    ++n;
                }
            if (n >= 3) return true;
        }
        return false;
    };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
                const int a = colour(i, j), c = colour(i + di, j + dj);
                if (a == 0 || c == 0 || a == c) continue;
                if (makesLine(i, j, c, i + di, j + dj) || makesLine(i + di, j + dj, a, i, j))
                    return PlaySwap{i, j, di, dj};
            }
    return std::nullopt;
}

}  // namespace crumble
