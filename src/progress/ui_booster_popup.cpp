#include "progress/ui_booster_popup.h"

#include "audio/audio_manager.h"
#include "board/board.h"
#include "platform/scene.h"
#include "platform/world.h"

namespace crumble {

void UIBoosterPopup::CloseButtonClick() {
    if (SceneManager::activeSceneBuildIndex() == 2) return;
    AudioManager::Current().ButtonClickAudio();
    if (GameObject* obj = World::Find("Board")) {
        if (auto* b = obj->GetComponent<Board>()) b->Command({.kind = BoardCommandKind::ClosePopup});
    }
}

}  // namespace crumble
