#include "progress/booster.h"

#include "board/board.h"

namespace crumble {

thread_local Booster* Booster::instance = nullptr;

void Booster::Awake() {
    instance = this;
}

void Booster::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Booster::BoosterComplete() {
    if (Board::Instance) Board::Instance->booster = BOOSTER_TYPE::NONE;
}

}  // namespace crumble
