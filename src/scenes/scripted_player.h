// What `crumble replay`, the reusable headless play and the window's summary share: when a board
// takes the next swap, how a scripted finger drags, why a drag was refused, and the summary a replay
// prints. One place, so every headless player plays the same game from the same input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kinds/board_types.h"

namespace crumble {

class Board;
class Event;
class FrameDriver;

// The board waits for a swap with nothing moving and moves left.
bool TakesInput(const Board& board);

// Runs the deadlines, with no frames, until stop() holds, or until the board has taken input without
// anything moving for 0.3 s: a second resolve (after a gingerbread climb) can release the input a
// moment after the first, and a swap given in between would land in the middle of the turn. The
// window ends exactly 0.3 s after the rule moment at which the board began to take input. False after
// maxSeconds.
bool SettleBoard(FrameDriver& driver, const Board& board, const std::function<bool()>& stop,
                 float maxSeconds);

// Presses on the item of cell (i, j) now, drags one cell towards (i + di, j + dj) and releases, 1/60 s
// apart, each at its moment, as a player's finger does: the board takes each as its frame would
// (Board::TakeInput) with no frame, unless the moment needs one (FrameDriver::TakeWithoutFrame). Returns why
// the board would refuse the drag, read before it: "no_cell", "no_item", "not_movable", "booster_armed", or
// "busy" when nothing should stop it (the board itself reports the refusals it sees, such as a neighbour that
// cannot move).
const char* DragCell(FrameDriver& driver, Board& board, int i, int j, int di, int dj);

// What the events say about the end of the level, for the summary.
struct LevelEndWatch {
    bool ended = false;
    bool lost = false;
    void See(const Event& event);
};

// What a scripted player follows of the board's events (fed by its event sink): the swaps the board
// took or undid, and the end of the level.
struct ScriptedWatch {
    static constexpr const char* kWatched[] = {"swap", "level_end"};  // the events See needs
    int swaps = 0;
    LevelEndWatch end;
    void See(const Event& event);
};

// A scripted play is bounded in virtual time, so a board that never settles ends it instead of
// spinning.
inline constexpr float kScriptedSettleSeconds = 600.0f;

// SettleBoard that also stops once the level has ended or recolouring found no board with a move.
bool SettleScripted(FrameDriver& driver, const Board& board, const ScriptedWatch& watch);

enum class SwapStep {
    Made,              // dragged, and the board settled again
    NoMoveLeft,        // the board settled with no move left and the level going on: no drag
    NotSettledBefore,  // the board did not settle before the drag, which was not made
    NotSettledAfter,   // dragged, and the board did not settle after
};

// One scripted swap as `crumble replay` makes it. The board settles first, with a quiet window of its
// own even when it has just settled after the last swap (so swaps come at the same times whoever
// plays them), then the finger drags (DragCell) and the board settles again. A drag that brought no
// "swap" event by then is reported as a refused one, with DragCell's reason.
SwapStep MakeScriptedSwap(FrameDriver& driver, Board& board, const ScriptedWatch& watch, int i, int j, int di,
                          int dj);

enum class BoosterStep {
    Used,        // armed from the bar and used on the cell(s); the board settled again
    Refused,     // not used (`why` says so): the board is as it was, no booster armed
    NoMoveLeft,  // as for a swap
    NotSettledBefore,
    NotSettledAfter,
};

// One in-play booster as a player uses it: the board settles as before a swap, the finger presses the
// booster's button on the bar where the screen shows it, then taps each cell (the oven takes two).
// A booster that is locked or has no stock is refused without a press (a press would offer a
// purchase); one the board does not take on the cell is put back with a second press on its button.
BoosterStep MakeScriptedBooster(FrameDriver& driver, Board& board, const ScriptedWatch& watch,
                                BOOSTER_TYPE type, const std::vector<std::pair<int, int>>& cells,
                                std::string& why);

// The summary a replay prints: state, moves, score, stars, targets and every layer of the board.
nlohmann::ordered_json ReplaySummary(Board& board, int level, std::uint64_t seed, const LevelEndWatch& end);

}  // namespace crumble
