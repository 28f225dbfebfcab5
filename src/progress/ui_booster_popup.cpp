/*
 * Sells booster packages for coins and carries the purchase through to where the booster is used.
 * A press looks up the package, compares its price with the balance, and either opens the shop or
 * writes the new coins and stock together. A start booster then updates the level popup on the map
 * and gets selected there, while an in-game booster gives the board back its turn and is armed on
 * the booster bar. The press lock is set before these checks, so a refused press holds it for the
 * second too.
 */
#include "progress/ui_booster_popup.h"

#include <functional>
#include <string>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "level/configure.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/booster.h"
#include "progress/booster_catalog.h"
#include "progress/game_data.h"
#include "progress/shop_manager.h"

namespace crumble {

namespace {

void SetLabel(const Ref<GameObject>& object, const std::string& text) {
    if (!object) return;
    if (auto* label = object->GetComponent<UIText>()) label->text = text;
}

// Searches depth first below root without testing root itself; among objects of the same name the
// first one reached wins.
GameObject* FindBelow(GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    std::function<GameObject*(GameObject*)> walk = [&](GameObject* g) -> GameObject* {
        for (GameObject* child : g->children()) {
            if (child->name() == name) return child;
            if (GameObject* found = walk(child)) return found;
        }
        return nullptr;
    };
    return walk(root);
}

Board* SceneBoard() {
    if (GameObject* obj = World::Find("Board")) return obj->GetComponent<Board>();
    return nullptr;
}

}  // namespace

void ShowBoughtBeginBooster(int slot, int amount) {
    GameObject* popup = World::Find("LevelPopup(Clone)");
    if (!popup) return;
    const std::string n = std::to_string(slot);
    if (GameObject* number = FindBelow(popup, "Number" + n)) {
        if (auto* label = number->GetComponent<UIText>()) label->text = std::to_string(amount);
    }
    // The number is written and the plus hidden before the click, so whatever the click runs finds
    // the slot already showing its stock.
    if (GameObject* add = FindBelow(popup, "Add" + n)) add->SetActive(false);
    if (GameObject* select = FindBelow(popup, "BeginBooster" + n)) {
        if (auto* button = select->GetComponent<UIButton>()) button->Click();
    }
}

void UIBoosterPopup::ShowPrices() {
    const Configure& config = Configure::Current();
    const auto p1 = BoosterPackageOf(config, booster, 1);
    const auto p2 = BoosterPackageOf(config, booster, 2);
    // Both packages must exist before either text is written, so a new price never stands beside
    // an old one.
    if (!p1 || !p2) return;
    SetLabel(cost1, std::to_string(p1->cost));
    SetLabel(cost2, std::to_string(p2->cost));
}

Routine UIBoosterPopup::ClearClicking() {
    co_await Wait(1.0f);
    clicking = false;
}

bool UIBoosterPopup::BuyButtonClick(int package) {
    if (clicking) return false;
    clicking = true;
    StartRoutine(ClearClicking());
    const auto offer = BoosterPackageOf(Configure::Current(), booster, package);
    GameData* data = GameData::instance;
    // A press that names no package of this kind buys nothing (it would arm an empty booster).
    if (!offer || !data) return false;
    // A balance equal to the price is enough: 100 coins pay a cost of 100 and leave 0.
    if (offer->cost > data->GetPlayerCoin()) {
        if (shopPopup && shopPopup->CanOpen()) {
            if (GameObject* shop = shopPopup->OpenPopup()) {
                // A shop without a video source reports that none is available, so the one just
                // opened is handed this popup's source.
                if (auto* manager = shop->GetComponent<ShopManager>()) manager->ads = rewardedVideo;
            }
        } else {
            Log("Not enough coins, and no shop to show");
        }
        return false;
    }
    // The package is added to what is already held, as SetBoosterStock takes the new total: 2 in
    // stock and a package of 3 store 5.
    const int stock = BoosterStock(*data, booster) + offer->amount;
    {
        // Coins and stock go into one save: a crash never keeps the coins paid without the boosters.
        GameData::SaveBatch batch(*data);
        data->SavePlayerCoin(data->GetPlayerCoin() - offer->cost);
        SetBoosterStock(*data, booster, stock);
    }
    AudioManager::Current().CoinPayAudio();
    if (IsBeginBooster(booster)) {
        // Slots 1 to 3 come from the enum's numbers, so the start boosters must keep the values 6
        // to 8: value 7 gives slot 2.
        ShowBoughtBeginBooster(static_cast<int>(booster) - 5, stock);
        CloseSelf();
        return true;
    }
    // Play resumes first: the board arms a booster only while it waits for a swap.
    CloseSelf();
    if (Board* b = SceneBoard()) b->Command({.kind = BoardCommandKind::ClosePopup});
    if (Booster* bar = Booster::instance) {
        bar->ShowStock(booster);
        bar->ActiveBooster(booster);
    }
    return true;
}

void UIBoosterPopup::CloseSelf() {
    if (auto* popup = gameObject()->GetComponent<ClosablePopup>()) popup->Close();
}

void UIBoosterPopup::CloseButtonClick() {
    // The map scene leaves before the click sound as well as before the board command.
    if (SceneManager::activeSceneBuildIndex() == 2) return;
    AudioManager::Current().ButtonClickAudio();
    if (Board* b = SceneBoard()) b->Command({.kind = BoardCommandKind::ClosePopup});
}

void UIBoosterPopup::ButtonClickAudio() {
    AudioManager::Current().ButtonClickAudio();
}

}  // namespace crumble
