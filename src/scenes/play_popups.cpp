/*
 * Holds one builder function per popup and registers each under its "Popups/" path. A builder
 * makes a root, adds the component with the popup's logic where there is one, lays out a panel,
 * and stores references to the parts that change in that component's fields. Button actions
 * capture the component and call its methods, so the layout lives here and the behaviour lives in
 * the component. Level data and the shop opener are read while the popup is being built, so a
 * popup shows the level held at that moment.
 */
#include "scenes/play_popups.h"

#include <string>

#include "audio/sound_buttons.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "progress/life.h"
#include "ui/hud_widgets.h"
#include "ui/popup.h"
#include "ui/popup_face.h"
#include "ui/result_popups.h"
#include "ui/ui_settings.h"
#include "ui/ui_target.h"

namespace crumble {

using namespace face;

namespace {

// Null while no loader exists, so callers test it and fall back to zeros or a default text.
const LevelLoader* Level() {
    return LevelLoader::instance;
}

// Gives "Level 0" when there is no loader.
std::string LevelTitle() {
    return "Level " + std::to_string(Level() ? Level()->level : 0);
}

// The popups that leave the board playable underneath show a word for a moment.
GameObject* WordPopup(World& world, const char* name, std::string_view word, int fontSize = 64,
                      bool blocking = false) {
    // With the default arguments the root does not block; a caller passes true to change that.
    GameObject* root = Root(world, name, blocking);
    Banner(root, word, fontSize, 640, 170);
    return root;
}

// Each goal of the level: its piece and how many, or the score to reach.
void TargetRow(GameObject* panel, float y) {
    // Works in two passes over the four slots: the first counts the goals that have an icon,
    // because the row can be centred only once their number is known, and the second places them.
    // An empty icon path marks a slot as unused in both passes, so the two tests have to stay the
    // same.
    const LevelLoader* level = Level();
    if (!level) return;
    int shown = 0;
    for (int slot = 1; slot <= 4; ++slot)
        if (!UITarget::IconFor(level->TargetType(slot), level->TargetColor(slot)).path.empty()) ++shown;
    // No slot has a piece to collect, so the goal is the score for the first star.
    if (shown == 0) {
        Label(panel, "Goal", Centred(0, y, 520, 60), "Reach " + std::to_string(level->score1Star) + " points", 40,
              kBody);
        return;
    }
    constexpr float kPitch = 130.0f;
    // Half the row's width to the left of the middle. Three goals start at -130 * 2 * 0.5 = -130
    // and stand at -130, 0 and 130; two stand at -65 and 65.
    float x = -kPitch * static_cast<float>(shown - 1) * 0.5f;
    for (int slot = 1; slot <= 4; ++slot) {
        const UITarget::Icon icon = UITarget::IconFor(level->TargetType(slot), level->TargetColor(slot));
        // Skipped before x moves on, so an unused slot leaves no gap in the row.
        if (icon.path.empty()) continue;
        // The name carries the slot number, not the place in the row: goals in slots 1 and 3
        // become "Goal 1" and "Goal 3".
        const std::string n = std::to_string(slot);
        GameObject* card = Picture(panel, "Goal " + n, Centred(x, y, 110, 110), "ui/target_slot");
        // Starts with the slot's own picture, which stays if the icon's template yields no picture
        // below.
        GameObject* piece = Picture(card, "Piece", Centred(0, 4, 80, 80), "ui/target_slot");
        if (UIImage* image = piece->GetComponent<UIImage>()) {
            if (auto picture = TemplatePicture(icon.path)) image->sprite = *picture;
        }
        GameObject* badge = Picture(card, "Badge", Centred(36, -36, 54, 54), "ui/badge");
        Label(badge, "Amount", Centred(0, 0, 54, 54), std::to_string(level->TargetAmount(slot)), 26, kValue);
        x += kPitch;
    }
}

// Has no component of its own: the texts are filled in once, here, and nothing refreshes them
// afterwards.
GameObject* BuildTargetPopup(World& world) {
    GameObject* root = Root(world, "TargetPopup");
    constexpr float kHeight = 480.0f;
    GameObject* panel = Panel(root, LevelTitle(), kHeight);
    // The level's own wording comes first; the general line covers both a missing loader and an
    // empty text.
    const std::string text = Level() && !Level()->targetText.empty() ? Level()->targetText : "Your goals";
    Label(panel, "Goal Text", Centred(0, 120, 540, 56), text, 34, kBody);
    TargetRow(panel, 10);
    Label(panel, "Moves", Centred(0, -120, 520, 50),
          "in " + std::to_string(Level() ? Level()->moves : 0) + " moves", 32, kAccent);
    return root;
}

// The score, bonus and title are built with placeholder texts. UIWinPopup gets references to them,
// to the three stars and to the cake, so each of its fields must be set here before the popup is
// used.
GameObject* BuildWinPopup(World& world) {
    GameObject* root = Root(world, "WinPopup");
    auto* win = root->AddComponent<UIWinPopup>();
    constexpr float kHeight = 860.0f;
    GameObject* panel = Panel(root, "", kHeight);
    // The title label is reached by position, as the first child of the panel's first child. If
    // Panel built its parts in another order, levelText would point at something else.
    win->levelText = Ref<GameObject>(panel->children()[0]->children()[0]);
    const float xs[3] = {-150, 0, 150};
    const float ys[3] = {250, 285, 250};
    // Pointers to the component's three fields, so the loop can fill star1 to star3 by index.
    Ref<GameObject>* stars[3] = {&win->star1, &win->star2, &win->star3};
    // The middle star is larger (150 against 120) and sits 35 higher. The gold star is a child of
    // its empty slot, and only the gold one is handed to the component, so the slot is a separate
    // picture behind it.
    for (int k = 0; k < 3; ++k) {
        const float size = k == 1 ? 150.0f : 120.0f;
        GameObject* slot =
            Picture(panel, "Star Slot " + std::to_string(k + 1), Centred(xs[k], ys[k], size, size), "ui/star_empty");
        *stars[k] = Ref<GameObject>(Picture(slot, "Star", Centred(0, 0, size, size), Configure::StarGold()));
    }
    win->cake = Ref<GameObject>(Picture(panel, "Cake", Centred(0, 60, 230, 230), Configure::Cake("cake_1_4")));
    win->scoreText = Ref<GameObject>(Label(panel, "ScoreText", Centred(0, -100, 520, 60), "Score: 0", 44, kBody));
    GameObject* bonus = MakeUIObject(panel, "Bonus", Centred(0, -170, 300, 64));
    Picture(bonus, "Coin", Centred(-50, 0, 56, 56), "ui/coin");
    win->bonusText = Ref<GameObject>(Label(bonus, "BonusText", Centred(40, 0, 140, 60), "+0", 40, kAccent,
                                           TextAlignment::MiddleLeft));
    GameObject* next = TextButton(panel, "Continue", Centred(0, -300, 340, 120), "ui/button_orange", "Next",
                                  [win] { win->MapAutoPopup(); }, 44);
    // The caption is taken as the button's first child, which ties this line to the order in which
    // TextButton adds its parts.
    win->buttonText = Ref<GameObject>(next->children()[0]);
    return root;
}

// The play screen's shop opener, which the popups that sell coins open; none before it is built.
Ref<PopupLauncher> PlayShopOpener() {
    // The name follows the pattern of AddOpener in the play scene, the popup's name plus "Opener".
    // The lookup is by that text alone, so a rename on one side makes this return an empty Ref.
    GameObject* opener = World::Find("ShopPopupPlayOpener");
    return opener ? Ref<PopupLauncher>(opener->GetComponent<PopupOpener>()) : Ref<PopupLauncher>();
}

// A button that names its price: caption on the left, coin and cost on the right.
GameObject* PriceButton(GameObject* panel, std::string name, float y, std::string_view sprite,
                        std::string caption, Ref<GameObject>& cost, std::function<void()> action) {
    // Besides returning the button, this writes the cost label into the caller's reference. The
    // label reads "0" until the popup's component sets the price.
    GameObject* button = Button(panel, std::move(name), Centred(0, y, 480, 124), sprite, std::move(action));
    Label(button, "Caption", Centred(-70, 6, 280, 64), std::move(caption), 40, kValue);
    Picture(button, "Coin", Centred(110, 6, 52, 52), "ui/coin");
    cost = Ref<GameObject>(Label(button, "Cost", Centred(180, 6, 90, 60), "0", 36, kValue, TextAlignment::MiddleLeft));
    return button;
}

// Both prices and the coin balance start at "0" and are reached through the component's fields.
// The shop opener is looked up once, here, so it has to exist before this popup is created.
GameObject* BuildLosePopup(World& world) {
    GameObject* root = Root(world, "LosePopup");
    auto* lose = root->AddComponent<UILosePopup>();
    lose->shopPopup = PlayShopOpener();
    constexpr float kHeight = 820.0f;
    GameObject* panel = Panel(root, "Out of moves", kHeight);
    Label(panel, "Question", Centred(0, 250, 540, 56), "Keep playing?", 38, kBody);
    GameObject* balance = Picture(panel, "Balance", Centred(0, 170, 240, 76), "ui/badge");
    // The badge is stretched to 240 by 76 for the balance; keeping its proportions would leave it
    // smaller than the area the coin and number are placed on.
    balance->GetComponent<UIImage>()->preserveAspect = false;
    Picture(balance, "Coin", Centred(-70, 0, 56, 56), "ui/coin");
    lose->coinText = Ref<GameObject>(
        Label(balance, "CoinText", Centred(30, 0, 130, 60), "0", 36, kValue, TextAlignment::MiddleLeft));
    // keepCost and skipCost are filled by PriceButton itself through its reference parameter.
    PriceButton(panel, "Keep", 40, "ui/button_orange", "+5 Moves", lose->keepCost, [lose] { lose->KeepButtonClick(); });
    PriceButton(panel, "Skip", -100, "ui/button_blue", "Skip level", lose->skipCost, [lose] { lose->SkipButtonClick(); });
    TextButton(panel, "Replay", Centred(-125, -260, 230, 112), "ui/button_grey", "Replay",
               [lose] { lose->ReplayButtonClick(); }, 36);
    TextButton(panel, "Map", Centred(125, -260, 230, 112), "ui/button_red", "Map", [lose] { lose->ExitButtonClick(); },
               36);
    return root;
}

// A settings switch: a round button whose icon shows the stored state ("sound_on" or "music_on");
// a press switches it once and plays the click itself.
template <class Kind>
GameObject* Switch(GameObject* panel, const char* name, float x, std::string_view caption, std::string_view on,
                   std::string_view off) {
    // The action is left empty because the real listener is added at the end, once the component
    // it calls exists.
    GameObject* button = Button(panel, name, Centred(x, 160, 150, 150), "ui/button_round", [] {});
    GameObject* icon = Picture(button, "Icon", Centred(0, 4, 104, 104), on);
    auto* swapper = icon->AddComponent<SpriteSwapper>();
    swapper->enabledSprite = Resources::LoadSprite(std::string(on));
    swapper->disabledSprite = Resources::LoadSprite(std::string(off));
    // Kind must offer m_spriteSwapper, ToggleSprite and Toggle. The swapper is linked before
    // ToggleSprite runs, since that call needs it to show the right icon.
    auto* kind = button->AddComponent<Kind>();
    kind->m_spriteSwapper = swapper;
    kind->ToggleSprite();
    // Pressed only once the popup has opened, like every button of a popup.
    auto* clicks = button->GetComponent<UIButton>();
    // Holds Refs rather than plain pointers, so a press that arrives after the button or its
    // component has gone does nothing. A press while the popup is not yet ready is dropped too; a
    // root without a Popup component lets it through.
    clicks->AddListener([self = Ref<GameObject>(button), ref = Ref<Kind>(kind)] {
        if (!self || !ref) return;
        if (auto* popup = RootOf(self.get())->GetComponent<Popup>(); popup && !popup->Ready()) return;
        ref->Toggle();
    });
    Label(panel, std::string(name) + " Caption", Centred(x, 60, 200, 44), std::string(caption), 32, kBody);
    return button;
}

// Each button hands its press to UISettingsPopup, while the two switches carry their own
// components and need nothing from it.
GameObject* BuildSettingsPopup(World& world) {
    GameObject* root = Root(world, "SettingsPopup");
    auto* settings = root->AddComponent<UISettingsPopup>();
    constexpr float kHeight = 760.0f;
    GameObject* panel = Panel(root, "Settings", kHeight);
    CloseButton(panel, kHeight, [settings] { settings->CloseButtonClick(); });
    Switch<SoundButton>(panel, "SoundButton", -120, "Sound", "ui/sound_on", "ui/sound_off");
    Switch<MusicButton>(panel, "MusicButton", 120, "Music", "ui/music_on", "ui/music_off");
    // Resume does both steps itself: the component's own handling first, while the popup is surely
    // still open, then the closing of the popup that holds this panel.
    TextButton(panel, "Resume", Centred(0, -50, 420, 116), "ui/button_orange", "Resume", [settings, panel] {
        settings->CloseButtonClick();
        ClosePopupOf(panel);
    });
    TextButton(panel, "Replay", Centred(0, -180, 420, 116), "ui/button_blue", "Replay", [settings] { settings->Replay(); });
    TextButton(panel, "Map", Centred(0, -310, 420, 116), "ui/button_red", "Map", [settings] { settings->GoToMap(); });
    return root;
}

// Unlike the result popups, LifePopup keeps its labels as UIText, so the text component is taken
// from each label here. The remaining-lives line starts empty.
GameObject* BuildLifePopup(World& world) {
    GameObject* root = Root(world, "LifePopup");
    auto* life = root->AddComponent<LifePopup>();
    life->shopPopup = PlayShopOpener();
    constexpr float kHeight = 600.0f;
    GameObject* panel = Panel(root, "Lives", kHeight);
    CloseButton(panel, kHeight, [life] { life->ButtonClickAudio(); });
    Picture(panel, "Heart", Centred(0, 130, 150, 150), "ui/heart");
    GameObject* remain = Label(panel, "LifeRemain", Centred(0, 10, 520, 60), "", 40, kBody);
    life->lifeRemain = Ref<UIText>(remain->GetComponent<UIText>());
    // PriceButton hands back a GameObject but recoveryCost wants its UIText, so the label passes
    // through this local. It is set by the time PriceButton returns.
    Ref<GameObject> cost;
    GameObject* refill =
        PriceButton(panel, "Refill", -140, "ui/button_orange", "Refill", cost, [life] { life->RecoveryButtonClick(); });
    life->recoveryCost = Ref<UIText>(cost->GetComponent<UIText>());
    life->recoveryButton = Ref<GameObject>(refill);
    return root;
}

// Counts on the banner being the root's second child, which goes with blocking being true;
// changing that argument can shift the index. The line is 50 high and centred at -110, so its top
// edge is at -85, just where a banner 170 high ends.
GameObject* BuildNoMatchesPopup(World& world) {
    // The board is dealt anew under it: dimmed, so the line below the banner reads.
    GameObject* root = WordPopup(world, "NoMatchesdPopup", "No more matches", 52, true);
    Label(root->children()[1], "Shuffle", Centred(0, -110, 520, 50), "The cookies are shuffled", 32, kValue);
    return root;
}

// Only stores the builder; it runs later, when the template is created. The parameter is a plain
// function pointer, so a lambda passed here must capture nothing.
void Register(std::string_view name, GameObject* (*build)(World&)) {
    Resources::RegisterTemplate("Popups/" + std::string(name), [build](World& world) { return build(world); });
}

}  // namespace

// Compares the bare name exactly, so "WinPopup" matches and "Popups/WinPopup" does not. The list
// is kept by hand: a popup added to the registrations needs an entry here as well.
bool IsPlayPopup(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "TargetPopup",        "WinPopup",          "LosePopup",          "SettingsPopup",      "LifePopup",
        "NoMatchesdPopup",    "CompletedPopup",    "Plus5MovesPopup",    "AmazingPopup",       "ExcellentPopup",
        "GreatPopup",         "ShopPopupPlay",     "PackagePopup",       "SingleBoosterPopup", "RowBoosterPopup",
        "ColumnBoosterPopup", "RainbowBoosterPopup", "OvenBoosterPopup", "BeginBooster1Popup", "BeginBooster2Popup",
        "BeginBooster3Popup"};
    for (std::string_view known : kNames)
        if (known == name) return true;
    return false;
}

// Each name must be spelled the same here, in IsPlayPopup and in the scene's AddOpener calls,
// "NoMatchesdPopup" included, because the path text is all that links them.
void RegisterPlayPopupTemplates() {
    Register("TargetPopup", BuildTargetPopup);
    Register("WinPopup", BuildWinPopup);
    Register("LosePopup", BuildLosePopup);
    Register("SettingsPopup", BuildSettingsPopup);
    Register("LifePopup", BuildLifePopup);
    Register("NoMatchesdPopup", BuildNoMatchesPopup);
    // The word popups differ only in text and font size; the longer the words, the smaller the
    // size, as the banner's width is fixed.
    Register("CompletedPopup", [](World& w) { return WordPopup(w, "CompletedPopup", "Level complete!", 54); });
    Register("Plus5MovesPopup", [](World& w) { return WordPopup(w, "Plus5MovesPopup", "+5 Moves", 68); });
    Register("AmazingPopup", [](World& w) { return WordPopup(w, "AmazingPopup", "Amazing!", 72); });
    Register("ExcellentPopup", [](World& w) { return WordPopup(w, "ExcellentPopup", "Excellent!", 72); });
    Register("GreatPopup", [](World& w) { return WordPopup(w, "GreatPopup", "Great!", 72); });
}

}  // namespace crumble
