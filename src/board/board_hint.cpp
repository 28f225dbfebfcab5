// Hints and dead-board handling.
#include "board/board.h"
#include "board/board_util.h"
#include "board/item.h"
#include "level/configure.h"
#include "platform/tween.h"

namespace crumble {

using namespace board_util;

namespace {
constexpr const char* kHintAnimation = "HintAnimation";
}

void Board::Hint() { StartRoutine(CheckHint()); }

// placeholder: hints and dead-board detection complete this. It keeps the routine's entry and exit
// bookkeeping and waits for the board as the real search will, but searches nothing, so no hint is
// shown and a board without moves is not regenerated yet.
Routine Board::CheckHint() {
    checkHintCall += 1;
    if (checkHintCall > 1) {
        checkHintCall -= 1;
        co_return;
    }
    if (!Config() || !Config()->showHint || moveLeft < 1) {
        checkHintCall -= 1;
        co_return;
    }
    HideHint();
    while (state != GAME_STATE::WAITING_USER_SWAP) co_await Wait(0.1f);
    while (lockSwap) co_await Wait(0.1f);
    checkHintCall -= 1;
}

// placeholder: hints complete this (delay, wiggle of hintItems, then a new CheckHint).
Routine Board::ShowHint() {
    showHintCall += 1;
    if (showHintCall > 1) {
        showHintCall -= 1;
        co_return;
    }
    showHintCall -= 1;
    co_return;
}

void Board::HideHint() {
    for (const Ref<Item>& item : hintItems) {
        if (!item) continue;
        Tweens::Stop(item->gameObject(), kHintAnimation);
        TweenOptions options;
        options.duration = 0.2f;
        options.ease = Ease::Linear;
        Tweens::RotateTo(item->gameObject(), Vec3{}, options);
    }
    hintItems.clear();
}

void Board::OnCompleteShowHint(const TweenParams& args) {
    const Ref<GameObject>* item = GetParam<Ref<GameObject>>(args, "item");
    if (!item || !*item) return;
    TweenOptions options;
    options.duration = 0.2f;
    options.ease = Ease::Linear;
    Tweens::RotateTo(item->get(), Vec3{}, options);
}

}  // namespace crumble
