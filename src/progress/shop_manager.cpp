/*
 * Runs the coin shop popup, where a press asks for a rewarded video and the pay-out comes back
 * later through separate calls. On each frame the watch button and the status text are set from
 * whether a video is loaded. A press only starts the video and grants no coins itself. After a
 * reward, UpdateCoinAmountLabel refreshes the lose popup's balance and RewardGranted gives the
 * board its turn back and closes the shop.
 */
#include "progress/shop_manager.h"

#include <functional>
#include <string>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/game_data.h"

namespace crumble {

void ShopManager::Awake() {
    // A live shop keeps its place; a second one is only a popup without the instance.
    if (instance) return;
    ClaimInstance();
}

void ShopManager::ShowAvailability() {
    const bool available = VideoAvailable();
    if (watch) {
        if (auto* button = watch->GetComponent<UIButton>()) button->interactable = available;
    }
    if (status) {
        if (auto* text = status->GetComponent<UIText>()) text->text = available ? "" : kNoVideo;
    }
}

void ShopManager::Update() {
    ShowAvailability();
}

Routine ShopManager::ClearClicking() {
    // The flag drops one second after the press whether or not a video was shown, so a press that
    // found none also holds back the next.
    co_await Wait(1.0f);
    clicking = false;
}

bool ShopManager::WatchVideoForCoinButtonClick() {
    if (clicking) return false;
    clicking = true;
    StartRoutine(ClearClicking());
    AudioManager::Current().ButtonClickAudio();
    if (!VideoAvailable()) {
        // The video may have gone since the last frame, so the button and the text are corrected
        // now instead of at the next Update.
        ShowAvailability();
        return false;
    }
    ads->ShowRewardAdd();
    return true;
}

void ShopManager::CloseButtonClick() {
    AudioManager::Current().ButtonClickAudio();
    GameObject* obj = World::Find("Board");
    Board* board = obj ? obj->GetComponent<Board>() : nullptr;
    if (board && board->playerPopup == PlayerPopup::Shop) board->Command({.kind = BoardCommandKind::ClosePopup});
}

void ShopManager::RewardGranted() {
    GameObject* obj = World::Find("Board");
    Board* board = obj ? obj->GetComponent<Board>() : nullptr;
    // As the close button does: the board takes its turn back (when it opened the shop), then the
    // popup goes.
    if (board && board->playerPopup == PlayerPopup::Shop) board->Command({.kind = BoardCommandKind::ClosePopup});
    if (auto* popup = gameObject()->GetComponent<ClosablePopup>()) popup->Close();
}

void ShopManager::UpdateCoinAmountLabel() {
    GameObject* popup = World::Find("LosePopup(Clone)");
    if (!popup || !GameData::instance) return;
    // Depth first: a child's whole subtree is searched before its next sibling, and the first
    // match wins.
    std::function<GameObject*(GameObject*)> find = [&](GameObject* g) -> GameObject* {
        for (GameObject* child : g->children()) {
            if (child->name() == "CoinText") return child;
            if (GameObject* found = find(child)) return found;
        }
        return nullptr;
    };
    if (GameObject* text = find(popup)) {
        if (auto* label = text->GetComponent<UIText>())
            label->text = std::to_string(GameData::instance->GetPlayerCoin());
    }
}

}  // namespace crumble
