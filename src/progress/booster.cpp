#include "progress/booster.h"

#include "board/board.h"

namespace crumble {

void Booster::BoosterComplete() {
    if (Board::Instance) Board::Instance->Command({.kind = BoardCommandKind::CancelBooster});
}

}  // namespace crumble
