/*
 * Builds the popup shown before a level and handles its buttons. The registered template creates
 * the object tree, binds the fields of UILevelPopup and wires the presses; SetUp then fills in the
 * level, stars, target and booster slots. SetUp must come before booster presses count, because it
 * decides which slots are available. The chosen boosters live as flags in the current Configure,
 * not in the popup, and Play either spends a life and shows the loading object or turns to the
 * lives popup.
 */
#include "ui/level_popup.h"

#include <string>

#include "audio/audio_manager.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/help.h"
#include "ui/hud_widgets.h"
#include "ui/map.h"
#include "ui/map_widgets.h"
#include "ui/popup.h"

namespace crumble {

namespace {

constexpr Color kBody = Color::Hex(0x5a2d12);
constexpr Color kWhite = Color::Hex(0xffffff);
constexpr Color kLocked = Color::Hex(0x8c7a6b, 0.9f);

// Returns a reference into the current Configure, so assigning to the result changes the setting
// itself. Slots count from 1, and any number other than 1 or 2 lands on the bomb breaker, so
// callers keep to 1 to 3.
bool& SelectionFlag(int slot) {
    Configure& config = Configure::Current();
    return slot == 1 ? config.beginFiveMoves : slot == 2 ? config.beginRainbow : config.beginBombBreaker;
}

// Uses the same slot order as SelectionFlag and kSlotPictures; the three must change together or a
// slot would show one booster and select another.
int UnlockLevel(int slot) {
    const Configure& config = Configure::Current();
    return slot == 1 ? config.beginFiveMovesLevel : slot == 2 ? config.beginRainbowLevel : config.beginBombBreakerLevel;
}

void Show(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

PopupOpener* Opener(GameObject* holder, const std::string& templatePath) {
    // The name is what follows the first slash: "Popups/BeginBooster1Popup" gives
    // "BeginBooster1PopupOpener". With no slash, npos + 1 wraps to 0 and the whole path is used.
    GameObject* obj = holder->world().CreateObject(templatePath.substr(templatePath.find('/') + 1) + "Opener", holder);
    auto* opener = obj->AddComponent<PopupOpener>();
    opener->popupPrefab = templatePath;
    return opener;
}

constexpr const char* kSlotPictures[3] = {"ui/booster_five_moves", "ui/booster_rainbow", "ui/booster_bomb"};

GameObject* BuildLevelPopup(World& world, const Ref<MapProgress>& progress, const Ref<InterstitialAds>& ads) {
    GameObject* root = DimmedRoot(world, "LevelPopup");
    auto* popup = root->AddComponent<UILevelPopup>();
    popup->progress = progress;
    popup->ads = ads;

    constexpr float kHeight = 820.0f;
    GameObject* panel = Picture(root, "Panel", Box(0, 0, 620, kHeight), "ui/panel");
    panel->GetComponent<UIImage>()->preserveAspect = false;
    GameObject* ribbon = Picture(panel, "Ribbon", Box(0, kHeight * 0.5f - 10, 540, 120), "ui/panel_ribbon");
    popup->levelText = Ref<GameObject>(Label(ribbon, "Level", Box(0, 8, 460, 60), "LEVEL", 44, kWhite));
    GameObject* close = MakeUIObject(panel, "Close", Box(272, kHeight * 0.5f - 30, 84, 84));
    // The handlers hold plain pointers to the root and its component; the buttons that keep them
    // sit under that same root.
    PictureButton(close, "ui/close", [root, popup] {
        popup->ButtonClickAudio();
        if (auto* p = root->GetComponent<ClosablePopup>()) p->Close();
    });

    Ref<GameObject>* stars[3] = {&popup->star1, &popup->star2, &popup->star3};
    for (int k = 0; k < 3; ++k) {
        const float x = static_cast<float>(k - 1) * 120.0f;
        const float y = k == 1 ? 250.0f : 225.0f;
        // The empty star stays visible behind the gold one, and SetUp switches only the gold one.
        Picture(panel, "Star Slot " + std::to_string(k + 1), Box(x, y, 110, 110), "ui/star_empty");
        *stars[k] = Ref<GameObject>(Picture(panel, "Star " + std::to_string(k + 1), Box(x, y, 110, 110), Configure::StarGold()));
    }
    popup->targetText = Ref<GameObject>(Label(panel, "Target", Box(0, 110, 540, 90), "", 32, kBody));
    Label(panel, "Boosters", Box(0, 20, 540, 40), "Start with", 28, kBody);

    for (int k = 0; k < 3; ++k) {
        // Slot numbers start at 1 in object names, template paths and BeginBoosterClick, while the
        // arrays start at 0.
        const int n = k + 1;
        const std::string sn = std::to_string(n);
        UILevelPopup::Slot& slot = popup->slots[static_cast<size_t>(k)];
        const float x = static_cast<float>(k - 1) * 170.0f;
        GameObject* holder = MakeUIObject(panel, "Slot" + sn, Box(x, -100, 140, 140));
        GameObject* select = MakeUIObject(holder, "BeginBooster" + sn, Box(0, 0, 140, 140));
        PictureButton(select, "ui/booster_slot", [popup, n] { popup->BeginBoosterClick(n); });
        slot.booster = Ref<GameObject>(Picture(select, "Booster" + sn, Box(0, 4, 104, 104), kSlotPictures[k]));
        GameObject* badge = Picture(select, "Badge" + sn, Box(48, -48, 56, 56), "ui/badge");
        // The number must stay a direct child of the badge: SetUp and BeginBoosterClick hide the
        // badge through the number's parent.
        slot.number = Ref<GameObject>(Label(badge, "Number" + sn, Box(0, 0, 56, 56), "0", 28, kWhite));
        slot.add = Ref<GameObject>(Picture(select, "Add" + sn, Box(48, -48, 56, 56), "ui/plus"));
        slot.tick = Ref<GameObject>(Picture(select, "Tick" + sn, Box(48, -48, 60, 60), "ui/tick"));
        GameObject* lock = Picture(holder, "Locked" + sn, Box(0, 0, 140, 140), "ui/booster_slot");
        lock->GetComponent<UIImage>()->color = kLocked;
        Picture(lock, "Padlock", Box(0, 8, 62, 68), "ui/lock");
        slot.lockedText = Ref<GameObject>(Label(lock, "LockedText" + sn, Box(0, -48, 130, 34), "", 24, kWhite));
        slot.locked = Ref<GameObject>(lock);
        // Slots start out unlocked; SetUp shows the lock where the level is too low.
        lock->SetActive(false);
        slot.popup = Ref<PopupLauncher>(Opener(root, "Popups/BeginBooster" + sn + "Popup"));
    }

    GameObject* play = MakeUIObject(panel, "Play", Box(0, -290, 320, 120));
    PictureButton(play, "ui/button_orange", [popup] { popup->PlayButtonClick(); });
    Label(play, "Caption", Box(0, 6, 280, 70), "Play", 48, kWhite);
    return root;
}

}  // namespace

void RegisterLevelPopupTemplate(Ref<MapProgress> progress, Ref<InterstitialAds> ads) {
    // The references are captured by value, so each popup built from the template gets the same
    // progress and ads objects.
    Resources::RegisterTemplate("Popups/LevelPopup", [progress, ads](World& world) {
        return BuildLevelPopup(world, progress, ads);
    });
}

void UILevelPopup::SetUp() {
    const LevelLoader* loader = LevelLoader::instance;
    const int level = loader ? loader->level : 0;
    SetText(levelText, "LEVEL " + std::to_string(level));
    // Clears choices left in Configure by an earlier popup, so each set-up starts with no booster
    // selected.
    for (int n = 1; n <= 3; ++n) SelectionFlag(n) = false;
    const int stars = progress ? progress->GetLevelStar(level) : 0;
    Show(star1, stars >= 1);
    Show(star2, stars >= 2);
    Show(star3, stars >= 3);
    SetText(targetText, loader ? loader->targetText : std::string());
    for (int n = 1; n <= 3; ++n) {
        Slot& slot = slots[static_cast<size_t>(n - 1)];
        // The unlock level itself counts: a booster with unlock level 10 is available on level 10
        // and locked on 9. Without a loader the level is 0.
        slot.avaialbe = UnlockLevel(n) <= level;
        if (slot.avaialbe) {
            const int stock = progress ? progress->GetBeginStock(n) : 0;
            // A stock of zero or less reads "0" and brings up the plus sign, the same test that
            // makes a press open the slot's popup.
            SetText(slot.number, stock < 1 ? "0" : std::to_string(stock));
            Show(slot.add, stock < 1);
            Show(slot.tick, false);
        } else {
            SetText(slot.number, "0");
            // Hides the whole badge, not just the number on it.
            if (slot.number) Show(Ref<GameObject>(slot.number->parent()), false);
            Show(slot.add, false);
            Show(slot.tick, false);
            Show(slot.booster, false);
            Show(slot.locked, true);
            SetText(slot.lockedText, "LEVEL " + std::to_string(UnlockLevel(n)));
        }
    }
}

void UILevelPopup::BeginBoosterClick(int booster) {
    if (booster < 1 || booster > 3) return;
    Slot& slot = slots[static_cast<size_t>(booster - 1)];
    if (!slot.avaialbe) return;
    const int level = LevelLoader::instance ? LevelLoader::instance->level : 0;
    // Comes before the stock check, so on these levels a press on an available slot ends the
    // tutorial's step 1 even when there is nothing to select.
    if ((level == 10 || level == 20 || level == 23) && Help::instance && Help::instance->step == 1)
        Help::instance->SelfDisactive();
    ButtonClickAudio();
    const int stock = progress ? progress->GetBeginStock(booster) : 0;
    // An empty stock leads to the slot's own popup and leaves the selection as it was.
    if (stock < 1) {
        if (slot.popup) slot.popup->OpenPopup();
        return;
    }
    bool& selected = SelectionFlag(booster);
    // Tick and badge are set from the old value, before the flip: an unselected booster gains its
    // tick, loses its badge, and then its flag turns true. The stock is not reduced here.
    Show(slot.tick, !selected);
    if (slot.number) Show(Ref<GameObject>(slot.number->parent()), selected);
    selected = !selected;
}

void UILevelPopup::PlayButtonClick() {
    ButtonClickAudio();
    MapScene* map = MapScene::instance;
    if (Configure::Current().life > 0) {
        if (ads) ads->fullShow = true;
        if (progress) progress->ReduceLife();
        if (map && map->loading) map->loading->SetActive(true);
        return;
    }
    // Stops a second press from stacking another popup while either of these two is already in the
    // scene.
    if (World::Find("LifePopup(Clone)") || World::Find("ShopPopupMap(Clone)")) return;
    if (map && map->lifePopup) {
        // CanOpen only decides whether the message is logged; OpenPopup is called in both cases.
        if (!map->lifePopup->CanOpen()) Log("No lives left: the lives popup opens (it has no face in this build)");
        map->lifePopup->OpenPopup();
    }
}

void UILevelPopup::ButtonClickAudio() {
    AudioManager::Current().ButtonClickAudio();
}

}  // namespace crumble
