/*
 * Runs the bar of booster buttons: it shows which boosters the level has unlocked and their stock,
 * and turns a click into arming, cancelling or offering a purchase. What is armed lives in the
 * board's booster field and changes here only through board commands; the stock lives in GameData.
 * shownArmed_ remembers what the bar last displayed, so Update can bring the buttons in line when
 * the board changes by itself. BoosterComplete ends a use by disarming and taking one from the
 * stock.
 */
#include "progress/booster.h"

#include <string>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "level/level_loader.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/booster_catalog.h"
#include "progress/game_data.h"
#include "progress/ui_booster_popup.h"

namespace crumble {

namespace {

void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetTouchable(const Ref<GameObject>& object, bool touchable) {
    if (!object) return;
    if (auto* button = object->GetComponent<UIButton>()) button->interactable = touchable;
}

}  // namespace

// An assigned board wins over the global instance; the result can still be null, so callers check
// it.
Board* Booster::TheBoard() const {
    return board ? board.get() : Board::Instance;
}

// Null for a type without a place on the bar. The loops over kBarBoosters dereference the result
// unchecked, so each type in that list must have a slot.
Booster::Slot* Booster::SlotOf(BOOSTER_TYPE type) {
    const auto k = BarSlot(type);
    return k ? &slots[static_cast<size_t>(*k)] : nullptr;
}

void Booster::SetUp() {
    // Without a loader the level counts as 0, so a booster whose firstLevel is 1 or more shows its
    // lock.
    const int level = LevelLoader::instance ? LevelLoader::instance->level : 0;
    for (BOOSTER_TYPE type : kBarBoosters) {
        Slot& slot = *SlotOf(type);
        const bool unlocked = BoosterInfo(type)->firstLevel <= level;
        SetShown(slot.button, unlocked);
        SetShown(slot.lock, !unlocked);
        SetShown(slot.active, false);
        if (unlocked) ShowStock(type);
    }
    // The level that brings a booster teaches it: the tutorial's hand goes where that button is.
    for (BOOSTER_TYPE type : kBarBoosters) {
        const BoosterKindInfo& info = *BoosterInfo(type);
        // Exact match, unlike the unlock test above: with firstLevel 5, level 5 unlocks the
        // booster and moves the hand, while level 6 only unlocks it.
        if (info.firstLevel != level) continue;
        Board* b = TheBoard();
        GameObject* help = b && b->host.tutorial ? b->host.tutorial->gameObject() : World::Find("Help");
        if (help) {
            help->SetParent(gameObject(), true);
            help->SetSiblingIndex(info.tutorialSlot);
        }
        break;
    }
    shownArmed_ = BOOSTER_TYPE::NONE;
}

void Booster::ShowStock(BOOSTER_TYPE type) {
    Slot* slot = SlotOf(type);
    if (!slot || !slot->amount || !GameData::instance) return;
    if (auto* text = slot->amount->GetComponent<UIText>())
        text->text = std::to_string(BoosterStock(*GameData::instance, type));
}

void Booster::BoosterClick(BOOSTER_TYPE type) {
    Board* b = TheBoard();
    // Nothing while pieces move, a popup covers the board or the level is over.
    if (!b || !b->IsIdle() || !IsBarBooster(type)) return;
    AudioManager::Current().ButtonClickAudio();
    const int stock = GameData::instance ? BoosterStock(*GameData::instance, type) : 0;
    if (stock > 0) {
        // With anything armed, a click puts it back, even if the clicked type is another one; it
        // never switches straight to the new type.
        if (b->booster != BOOSTER_TYPE::NONE) {
            CancelBooster(type);
        } else {
            ActiveBooster(type);
        }
    } else {
        ShowPopup(type);
    }
}

bool Booster::ActiveBooster(BOOSTER_TYPE type) {
    Board* b = TheBoard();
    if (!b || !IsBarBooster(type)) return false;
    // An empty stock is never armed: a purchase is offered instead.
    if (!GameData::instance || BoosterStock(*GameData::instance, type) < 1) return false;
    // The board may refuse the command; the bar is changed only after it accepts.
    if (!b->Command({.kind = BoardCommandKind::ArmBooster, .booster = type})) return false;
    ShowArmed(type);
    return true;
}

void Booster::CancelBooster(BOOSTER_TYPE type) {
    (void)type;  // whichever is armed is put back
    Board* b = TheBoard();
    if (b && b->booster != BOOSTER_TYPE::NONE) b->Command({.kind = BoardCommandKind::CancelBooster});
    ShowArmed(BOOSTER_TYPE::NONE);
}

void Booster::ShowArmed(BOOSTER_TYPE type) {
    for (BOOSTER_TYPE kind : kBarBoosters) {
        Slot& slot = *SlotOf(kind);
        SetShown(slot.active, kind == type);
        // While one booster is armed only its own button stays touchable, so the next click on the
        // bar can only cancel it; NONE frees them all.
        SetTouchable(slot.button, type == BOOSTER_TYPE::NONE || kind == type);
    }
    shownArmed_ = type;
}

void Booster::Update() {
    Board* b = TheBoard();
    const BOOSTER_TYPE armed = b ? b->booster : BOOSTER_TYPE::NONE;
    // Acts only on a difference from what was last shown, which catches a booster armed or put
    // back without going through this class.
    if (armed != shownArmed_) ShowArmed(IsBarBooster(armed) ? armed : BOOSTER_TYPE::NONE);
}

bool Booster::ShowPopup(BOOSTER_TYPE type) {
    Board* b = TheBoard();
    Slot* slot = SlotOf(type);
    // A popup the player could not dismiss is never opened: the board would wait behind nothing.
    if (!b || !slot || !slot->popup || !slot->popup->CanOpen()) return false;
    // The board is told before the popup is opened, so a refusal leaves nothing on screen; if
    // opening then fails, ClosePopup takes the board out of that state again.
    if (!b->Command({.kind = BoardCommandKind::OpenBoosterPurchase})) return false;
    GameObject* popup = slot->popup->OpenPopup();
    if (!popup) {
        b->Command({.kind = BoardCommandKind::ClosePopup});
        return false;
    }
    if (auto* purchase = popup->GetComponent<UIBoosterPopup>()) {
        purchase->booster = type;
        purchase->shopPopup = shopPopup;
        purchase->rewardedVideo = rewardedVideo;
        purchase->ShowPrices();
    }
    return true;
}

void Booster::BoosterComplete() {
    Board* b = TheBoard();
    // Read before CancelBooster, which clears the armed type that the stock update below still
    // needs.
    const BOOSTER_TYPE type = b ? b->booster : BOOSTER_TYPE::NONE;
    if (!IsBarBooster(type)) return;
    CancelBooster(type);
    if (!GameData::instance) return;
    // Never below 0: a stock that is already empty stays so.
    const int stock = BoosterStock(*GameData::instance, type);
    if (stock >= 1) {
        SetBoosterStock(*GameData::instance, type, stock - 1);
        ShowStock(type);
    }
}

}  // namespace crumble
