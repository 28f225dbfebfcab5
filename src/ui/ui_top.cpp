#include "ui/ui_top.h"

#include "board/board.h"
#include "platform/world.h"

namespace crumble {

void UITop::Awake() {
    if (!movesText) {
        GameObject* text = World::Current().CreateObject("MovesText", gameObject());
        movesText = Ref<GameObject>(text);
    }
}

void UITop::DecreaseMoves(bool effect) {
    (void)effect;
    decreaseCalls += 1;
    if (Board::Instance) shownMoves = Board::Instance->moveLeft;
}

void UITop::UpdateProgressBar(int score) {
    progressScore = score;
}

void UITop::UpdateScoreAmount(int score) {
    shownScore = score;
}

}  // namespace crumble
