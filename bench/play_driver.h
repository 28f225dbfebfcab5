// What the play benchmarks share: the plain 9 x 9 level, the first-line player for 30 swaps
// (counting the heap calls of each turn), and one timed headless play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "alloc_count.h"
#include "level/level_parser.h"
#include "scenes/headless_play.h"

namespace crumble::bench {

inline constexpr int kSwaps = 30;
// Turns before a play counts as steady: the first swaps still meet things for the first time.
inline constexpr std::size_t kWarmTurns = 3;
// Plays take the seeds 1..kSeeds in turn.
inline constexpr std::uint64_t kSeeds = 8;

// Level 1's grid with all six colours, more moves than the play needs and a score target out of
// reach, so the level never ends before the last swap.
std::optional<LevelParseResult> PlainLevel();
// The level number the plain level is played under: one without a tutorial, so the plays measure the
// rules alone, as before the first level had one.
inline constexpr int kPlainLevelNumber = 2;

// This thread set up for headless plays while it lives: a data folder of the benchmarks' own and a
// silent log.
class PlayThread {
  public:
    PlayThread();
    ~PlayThread();
    PlayThread(const PlayThread&) = delete;
    PlayThread& operator=(const PlayThread&) = delete;
};

// Heap calls of steady turns: one turn runs from the moment the player has chosen its swap to the
// moment it is asked for the next one (the drag, the resolve, the settling), so the player's own
// search is not in it.
struct TurnAllocs {
    AllocCount total;
    std::uint64_t turns = 0;
};

// The first line in reading order, for `swaps` swaps. Counts the heap calls of turns kWarmTurns and
// later; only the turns of plays on this thread.
class CountingPlayer {
  public:
    explicit CountingPlayer(int swaps = kSwaps);
    CountingPlayer(const CountingPlayer&) = delete;
    CountingPlayer& operator=(const CountingPlayer&) = delete;

    const HeadlessPlay::Chooser& chooser() const { return chooser_; }
    const TurnAllocs& steady() const { return steady_; }

  private:
    std::optional<PlaySwap> Choose(Board& board, std::size_t made);

    int swaps_;
    std::optional<std::size_t> lastMade_;  // the swap last chosen in this play
    AllocCount chosenAt_;
    TurnAllocs steady_;
    HeadlessPlay::Chooser chooser_;
};

struct PlayOutcome {
    PlayStop stop = PlayStop::Played;
    std::size_t swapsMade = 0;
};

// One play as the benchmarks time it, its result dropped before it returns. Never inlined, so an
// instruction count can be taken around it (tools/measure/instructions.sh).
[[gnu::noinline]] PlayOutcome TimedPlay(HeadlessPlay& play, std::uint64_t seed,
                                        const HeadlessPlay::Chooser& choose, bool log);

// Plays seeds 1..kSeeds with and without the log, untimed: each must play every swap, keep every
// one, and end on the same board either way. Empty when they do, else what went wrong.
std::string CheckPlays(HeadlessPlay& play, const HeadlessPlay::Chooser& choose);

// CPU time this thread has used, in nanoseconds.
std::int64_t ThreadCpuNanos();

// The median of `v` (reordered); 0 when empty.
double Median(std::vector<double>& v);

}  // namespace crumble::bench
