// What `crumble replay`, the reusable headless play and the window's summary share: when a board
// takes the next swap, how a scripted finger drags, why a drag was refused, and the summary a replay
// prints. One place, so every headless player plays the same game from the same input.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace crumble {

class Board;
class FrameDriver;

// The board waits for a swap with nothing moving and moves left.
bool TakesInput(const Board& board);

// Runs fast-forward until stop() holds, or until the board has taken input without anything moving
// for 0.3 s: a second resolve (after a gingerbread climb) can release the input a moment after the
// first, and a swap given in between would land in the middle of the turn. False after maxSeconds.
bool SettleBoard(FrameDriver& driver, const Board& board, const std::function<bool()>& stop,
                 float maxSeconds);

// Presses on the item of cell (i, j), drags one cell towards (i + di, j + dj) and releases, a frame
// each, as a player's finger does. Returns why the board would refuse the drag, read before it:
// "no_cell", "no_item", "not_movable", "booster_armed", or "busy" when nothing should stop it (the
// board itself reports the refusals it sees, such as a neighbour that cannot move).
const char* DragCell(FrameDriver& driver, Board& board, int i, int j, int di, int dj);

// What the events say about the end of the level, for the summary.
struct LevelEndWatch {
    bool ended = false;
    bool lost = false;
    void See(std::string_view name, const nlohmann::ordered_json& fields);
};

// The summary a replay prints: state, moves, score, stars, targets and every layer of the board.
nlohmann::ordered_json ReplaySummary(Board& board, int level, std::uint64_t seed, const LevelEndWatch& end);

}  // namespace crumble
