// The simulated players of `crumble sim`, and one whole play of a level by one of them. Every bot
// reads the board only through its const state (cells, pieces, counters) and answers with a swap;
// the play goes through HeadlessPlay, the core and player path `crumble replay` uses, so a play's
// seed and swaps given to `crumble replay` play the same game again.
//
//   random   a legal swap chosen uniformly: one that makes a line, or one the board's hint counts
//            as a move without a line (a rainbow piece beside another piece, two specials side by
//            side).
//   greedy   the legal swap whose immediate effect is worth most, compared in this order: target
//            pieces and obstacles hit, specials made, pieces cleared (points). Read from the grid
//            as it stands, without playing the move or its cascade.
//   targets  greedy's effect weighed by how much of each target is still to do (a met target counts
//            nothing), with extra weight on specials and on swapping two specials together.
//   mcts     Monte Carlo search over copies of the play: the `targets` bot's best few swaps are the
//            candidates, R rollouts a move shared among them by UCB1, each rollout the candidate and
//            then greedy swaps for a few moves, scored by targets done (a win scores most). The
//            rollouts draw fresh refills (the copy's random stream reseeded), so the search does not
//            see the pieces the real game will bring.
// On a tutorial level every bot first makes the swap the tutorial allows (help_swaps.h), as a player
// must. All break ties with the play's own seeded engine, so a play is fixed by its seed alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/level_data.h"
#include "scenes/headless_play.h"

namespace crumble {

class Board;

enum class SimBot { Random, Greedy, Targets, Mcts };

// "random", "greedy", "targets", "mcts"; none for another name.
std::optional<SimBot> SimBotNamed(const std::string& name);
const char* SimBotName(SimBot bot);

struct SimBotOptions {
    SimBot bot = SimBot::Greedy;
    int rollouts = 32;   // mcts: rollouts a move
    int candidates = 6;  // mcts: swaps searched a move
    int depth = 4;       // mcts: greedy swaps a rollout plays after its candidate
};

// One cell as the bots read it.
struct SimCell {
    bool exists = false;     // a cell that can hold a piece
    ITEM_TYPE type = ITEM_TYPE::NONE;
    int colour = 0;          // of a piece that lines up, else 0
    bool movable = false;
    int waffle = 0;          // layers of waffle under the piece
    bool cage = false;
};

// The board's cells, row by row, read for one choice.
struct SimGrid {
    int rows = 0, columns = 0;
    std::vector<SimCell> cells;
    const SimCell& at(int i, int j) const;  // a cell that does not exist off the grid
    static SimGrid Of(const Board& board);
};

// What a bot knows of the level: its targets and how much of each is left.
struct SimTargets {
    std::array<TARGET_TYPE, 4> type{};
    std::array<int, 4> colour{};
    std::array<int, 4> amount{};
    std::array<int, 4> left{};
    static SimTargets Of(const LevelData& level, const Board& board);
};

// Every legal swap on the grid (the right neighbour before the lower one, in reading order).
std::vector<PlaySwap> LegalSwaps(const SimGrid& grid);

// What a swap does at once, read from the grid.
struct SwapEffect {
    int targetHits = 0;     // target pieces, waffles, cages and target obstacles it takes
    int obstacleHits = 0;   // obstacles beside what it clears, whether a target or not
    int specialsMade = 0;   // striped, bomb or rainbow pieces a line makes
    int specialsUsed = 0;   // specials it sets off
    int cleared = 0;        // pieces it clears
    bool combination = false;  // two specials, or a rainbow with a special
    std::array<int, 4> hitsBySlot{};
};
SwapEffect EffectOf(const SimGrid& grid, const SimTargets& targets, const PlaySwap& swap);

// One play's outcome, as `crumble sim` counts it.
struct SimPlayResult {
    PlayStop stop = PlayStop::Played;
    bool won = false;
    int stars = 0;
    int movesLeft = 0;  // on a win: the moves left when the last swap was made
    int score = 0;
    std::array<int, 4> targetsLeft{};
    std::vector<PlaySwap> swaps;  // every swap the bot gave, in order (`crumble replay --swap`)
    std::uint64_t rollouts = 0;   // mcts: rollouts played
};

// Plays the level once with this seed; `tieSeed` seeds the bot's engine. The thread must be set up
// for headless plays (a data folder) and hold no other play.
SimPlayResult PlayWithBot(HeadlessPlay& play, const LevelData& level, std::uint64_t seed, std::uint64_t tieSeed,
                          const SimBotOptions& options);

}  // namespace crumble
