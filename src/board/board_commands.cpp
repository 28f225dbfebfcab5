// The screens' requests to the board: popups the player opens and closes, the booster bar, keeping
// on after a loss. Each is checked against the board's own state here, so no screen has to know
// when the board may be interrupted, and none writes the board's fields.
#include "board/board_commands.h"

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_util.h"
#include "board/game_events.h"

namespace crumble {

std::string_view CommandName(BoardCommandKind kind) {
    switch (kind) {
        case BoardCommandKind::OpenSettings:
            return "open_settings";
        case BoardCommandKind::OpenBoosterPurchase:
            return "open_booster_purchase";
        case BoardCommandKind::OpenShop:
            return "open_shop";
        case BoardCommandKind::ClosePopup:
            return "close_popup";
        case BoardCommandKind::ArmBooster:
            return "arm_booster";
        case BoardCommandKind::CancelBooster:
            return "cancel_booster";
        case BoardCommandKind::KeepPlaying:
            return "keep_playing";
        case BoardCommandKind::SkipLevel:
            return "skip_level";
        case BoardCommandKind::StartHints:
            return "start_hints";
    }
    return "unknown";
}

bool Board::IsIdle() const {
    return state == GAME_STATE::WAITING_USER_SWAP && IsQuiet() && !autoFinishing && moveLeft >= 1 &&
           playerPopup == PlayerPopup::None;
}

namespace {

bool InPlayBooster(BOOSTER_TYPE type) {
    const auto k = static_cast<std::int32_t>(type);
    return k >= static_cast<std::int32_t>(BOOSTER_TYPE::SINGLE_BREAKER) &&
           k <= static_cast<std::int32_t>(BOOSTER_TYPE::OVEN_BREAKER);
}

}  // namespace

bool Board::Command(const BoardCommand& command) {
    // Why a command is refused; empty when it is taken.
    std::string_view refused;
    const auto openPopup = [&](PlayerPopup popup) {
        if (!IsIdle()) {
            refused = "busy";
            return;
        }
        playerPopup = popup;
        SetState(GAME_STATE::OPENING_POPUP);
    };
    // The level was lost and its lose popup is up: the only moment to keep playing or skip.
    const bool lost = state == GAME_STATE::OPENING_POPUP && moveLeft <= 0 && !levelWon && !autoFinishing &&
                      !IsLevelCompleted() && playerPopup == PlayerPopup::None;
    switch (command.kind) {
        case BoardCommandKind::OpenSettings:
            openPopup(PlayerPopup::Settings);
            break;
        case BoardCommandKind::OpenBoosterPurchase:
            openPopup(PlayerPopup::BoosterPurchase);
            break;
        case BoardCommandKind::OpenShop:
            openPopup(PlayerPopup::Shop);
            break;
        case BoardCommandKind::ClosePopup:
            if (playerPopup == PlayerPopup::None) {
                refused = "no_popup";
                break;
            }
            playerPopup = PlayerPopup::None;
            SetState(GAME_STATE::WAITING_USER_SWAP);
            break;
        case BoardCommandKind::ArmBooster:
            if (!InPlayBooster(command.booster)) {
                refused = "not_a_booster";
            } else if (!IsIdle()) {
                refused = "busy";
            } else {
                booster = command.booster;
                // The oven's exchange is no cascade of a move; the others score as a first wave.
                dropTime = command.booster == BOOSTER_TYPE::OVEN_BREAKER ? 0 : 1;
            }
            break;
        case BoardCommandKind::CancelBooster:
            if (booster == BOOSTER_TYPE::NONE) {
                refused = "none_armed";
            } else {
                booster = BOOSTER_TYPE::NONE;
            }
            break;
        case BoardCommandKind::KeepPlaying:
            if (!lost) {
                refused = "not_lost";
            } else if (command.moves < 1) {
                refused = "no_moves";
            } else {
                moveLeft = command.moves;
                SetState(GAME_STATE::WAITING_USER_SWAP);
                // The hint's run-once guard releases itself when its check ends, so starting a check is
                // enough; clearing the counter under a live check would leave it below zero for good.
                Hint();
            }
            break;
        case BoardCommandKind::SkipLevel:
            if (!lost) {
                refused = "not_lost";
            } else {
                SaveLevelInfo();
                board_util::AudioMgr().PopupLevelSkippedAudio();
            }
            break;
        case BoardCommandKind::StartHints:
            if (moveLeft < 1 || levelWon) {
                refused = "level_over";
            } else {
                Hint();
            }
            break;
    }
    if (GameEvents::Wants("command")) {
        EventFields fields;
        fields.Add("kind", CommandName(command.kind));
        if (command.kind == BoardCommandKind::ArmBooster) fields.Add("booster", ToString(command.booster));
        if (command.kind == BoardCommandKind::KeepPlaying) fields.Add("moves", command.moves);
        fields.Add("result", refused.empty() ? "taken" : "refused");
        if (!refused.empty()) fields.Add("reason", refused);
        GameEvents::Emit("command", fields.Take());
    }
    return refused.empty();
}

}  // namespace crumble
