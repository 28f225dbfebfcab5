#include "ui/ui_settings.h"

#include "audio/audio_manager.h"
#include "board/board.h"
#include "platform/world.h"
#include "ui/popup.h"

namespace crumble {

void UISettings::SettingsClick() {
    Board* b = board ? board.get() : Board::Instance;
    // A popup that cannot be shown is never opened: the board would wait behind nothing for good.
    if (!b || !settingsPopup || !settingsPopup->CanOpen()) return;
    // The board says whether it may be interrupted now (not while pieces fall or a popup is up).
    if (!b->Command({.kind = BoardCommandKind::OpenSettings})) return;
    AudioManager::Current().ButtonClickAudio();
    if (!settingsPopup->OpenPopup()) b->Command({.kind = BoardCommandKind::ClosePopup});
}

void UISettingsPopup::CloseButtonClick() {
    AudioManager::Current().ButtonClickAudio();
    if (GameObject* obj = World::Find("Board")) {
        if (auto* b = obj->GetComponent<Board>()) b->Command({.kind = BoardCommandKind::ClosePopup});
    }
}

}  // namespace crumble
