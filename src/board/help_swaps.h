// The swaps each tutorial step allows: the board refuses every other drag, and `crumble check` makes
// sure each is a real move of its level's board.
#pragma once

#include "kinds/item_type.h"

namespace crumble {

// In `level` at help step `step`, the mover in cell cellA dragged dirA, or the one in cellB dragged
// dirB (the same pair of pieces seen from either side). Cells are order numbers.
struct HelpSwap {
    int level;
    int step;
    int cellA;
    SWAP_DIRECTION dirA;
    int cellB;
    SWAP_DIRECTION dirB;
};

inline constexpr HelpSwap kHelpSwaps[] = {
    {1, 2, 5, SWAP_DIRECTION::BOTTOM, 14, SWAP_DIRECTION::TOP},
    {2, 1, 10, SWAP_DIRECTION::BOTTOM, 17, SWAP_DIRECTION::TOP},
    {2, 2, 19, SWAP_DIRECTION::BOTTOM, 26, SWAP_DIRECTION::TOP},
    {3, 1, 14, SWAP_DIRECTION::BOTTOM, 22, SWAP_DIRECTION::TOP},
    {3, 2, 38, SWAP_DIRECTION::BOTTOM, 46, SWAP_DIRECTION::TOP},
    {3, 3, 18, SWAP_DIRECTION::BOTTOM, 26, SWAP_DIRECTION::TOP},
    {3, 4, 26, SWAP_DIRECTION::BOTTOM, 34, SWAP_DIRECTION::TOP},
    {4, 1, 36, SWAP_DIRECTION::RIGHT, 37, SWAP_DIRECTION::LEFT},
    {4, 2, 52, SWAP_DIRECTION::RIGHT, 53, SWAP_DIRECTION::LEFT},
    {5, 1, 42, SWAP_DIRECTION::RIGHT, 43, SWAP_DIRECTION::LEFT},
    {6, 1, 45, SWAP_DIRECTION::RIGHT, 46, SWAP_DIRECTION::LEFT},
};

}  // namespace crumble
