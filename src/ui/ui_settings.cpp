/*
 * Uses the board's state as the gate for the settings popup: opening needs a board waiting for a
 * swap, and the close button returns it to that state.
 */
#include "ui/ui_settings.h"

#include "audio/audio_manager.h"
#include "board/board.h"
#include "platform/world.h"
#include "ui/popup.h"

namespace crumble {

void UISettings::SettingsClick() {
    Board* b = board ? board.get() : Board::Instance;
    if (!b || b->state != GAME_STATE::WAITING_USER_SWAP) return;
    AudioManager::Current().ButtonClickAudio();
    // Set before the popup opens, so a second click fails the check above.
    b->SetState(GAME_STATE::OPENING_POPUP);
    if (settingsPopup) settingsPopup->OpenPopup();
}

void UISettingsPopup::CloseButtonClick() {
    AudioManager::Current().ButtonClickAudio();
    if (GameObject* obj = World::Find("Board")) {
        if (auto* b = obj->GetComponent<Board>()) b->SetState(GAME_STATE::WAITING_USER_SWAP);
    }
}

}  // namespace crumble
