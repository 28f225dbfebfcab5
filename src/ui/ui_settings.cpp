#include "ui/ui_settings.h"

#include "audio/audio_manager.h"
#include "board/board.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/world.h"
#include "ui/popup.h"
#include "ui/result_popups.h"

namespace crumble {

void UISettings::SettingsClick() {
    Board* b = board ? board.get() : Board::Instance;
    // A popup that cannot be shown is never opened: the board would wait behind nothing for good.
    if (!b || !settingsPopup || !settingsPopup->CanOpen()) return;
    // One settings popup at a time: while the last one is on its way out, a press waits for it.
    if (World::Find(PopupOpener::InstanceName(settingsPopup->popupPrefab))) return;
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

void UISettingsPopup::GoToMap() {
    ButtonClickAudio();
    LeavePlay("map");
}

void UISettingsPopup::Replay() {
    ButtonClickAudio();
    if (Configure* config = Configure::instance)
        config->autoPopup = LevelLoader::instance ? LevelLoader::instance->level : 0;
    LeavePlay("replay");
}

void UISettingsPopup::ButtonClickAudio() {
    AudioManager::Current().ButtonClickAudio();
}

}  // namespace crumble
