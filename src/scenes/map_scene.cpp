/*
 * Builds the map screen in one pass and returns its MapScene with the references it works through
 * filled in. Services and templates come first, then the camera and canvas, the scrolled view with
 * its path and level buttons, the top bar, and last the popup openers and the loading overlay. One
 * adapter over the saved game and the life bar is shared by the map, the level popup and the level
 * buttons, so they read the same progress. Some object names and the order of the level children
 * matter, because they are used to find things later.
 */
#include "scenes/map_scene.h"

#include <string>

#include "board/board_templates.h"
#include "level/configure.h"
#include "platform/render.h"
#include "platform/world.h"
#include "progress/booster_layout.h"
#include "progress/game_data.h"
#include "progress/life.h"
#include "scenes/play_scene.h"
#include "services/admob_manager.h"
#include "services/facebook_ad_manager.h"
#include "ui/help.h"
#include "ui/hud_widgets.h"
#include "ui/level_popup.h"
#include "ui/loading.h"
#include "ui/map.h"
#include "ui/map_widgets.h"
#include "ui/popup.h"

namespace crumble {

namespace {

constexpr Color kWhite = Color::Hex(0xffffff);
constexpr Color kBrown = Color::Hex(0x5a2d12);
// Ordered from the bottom of the map upwards. Background k takes entry k * 1280 / 3400 in whole
// numbers: k 0 to 2 give 0, and k 3 gives 3840 / 3400 = 1. From k 14 on the result would be 5 or
// more and is held at 4, so a longer map goes on with the last look.
constexpr const char* kThemes[] = {"ui/map_meadow", "ui/map_caramel", "ui/map_frost", "ui/map_berry", "ui/map_cocoa"};
constexpr float kBackgroundHeight = 1280.0f;

// The saved game and the life bar, as the map reads and spends them.
class SavedMapProgress : public MapProgress {
  public:
    // Without game data the map reads as a new game: level 1 open, and no stars, coins or
    // boosters.
    int GetOpendedLevel() const override { return data() ? data()->GetOpendedLevel() : 1; }
    int GetLevelStar(int level) const override { return data() ? data()->GetLevelStar(level) : 0; }
    int GetPlayerCoin() const override { return data() ? data()->GetPlayerCoin() : 0; }
    int GetBeginStock(int slot) const override {
        const GameData* d = data();
        if (!d) return 0;
        // Slots 1 and 2 are tested and any other number falls to the bomb breaker, so callers must
        // keep to 1..3.
        return slot == 1 ? d->GetBeginFiveMoves() : slot == 2 ? d->GetBeginRainbow() : d->GetBeginBombBreaker();
    }
    // The bar is looked up at the moment of spending, so the adapter can be made before the bar
    // is. With no bar in the world no life is taken.
    void ReduceLife() override {
        if (GameObject* bar = World::Find("LifeBar"))
            if (auto* life = bar->GetComponent<Life>()) life->ReduceLife(1);
    }

  private:
    static const GameData* data() { return GameData::instance; }
};

PopupOpener* Opener(GameObject* holder, const std::string& name) {
    GameObject* obj = holder->world().CreateObject(name + "Opener", holder);
    auto* opener = obj->AddComponent<PopupOpener>();
    opener->popupPrefab = PlayPopupTemplate(name);
    return opener;
}

}  // namespace

MapScene* BuildMapScene(World& world) {
    // This goes first because the lines below already read service instances while they build,
    // such as AdmobManager1 for the level popup.
    EnsureGameServices(world);
    RegisterBoardTemplates();  // the sprites' sizes come with them
    RegisterBoosterPopupTemplates();

    GameObject* cameraObject = world.CreateObject("Main Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    cameraObject->SetPosition(Vec3{0, 0, -10});
    camera->backgroundColor = Color::Hex(0x3b1f12);

    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();

    GameObject* mapObject = world.CreateObject("MapScene");
    // The adapter sits on the map's own object, so it goes when the map goes and needs no owner of
    // its own.
    auto* progress = mapObject->AddComponent<SavedMapProgress>();
    auto* map = mapObject->AddComponent<MapScene>();
    map->progress = Ref<MapProgress>(progress);
    // This has to stay ahead of the Opener call for "LevelPopup" further down, which asks for the
    // template by that name.
    RegisterLevelPopupTemplate(Ref<MapProgress>(progress), Ref<InterstitialAds>(AdmobManager1::Instance()));

    // The scrolled view: backgrounds, the path, the level buttons and the marker.
    GameObject* view = MakeUIObject(canvasObject, "Map View", UIRect{});
    view->GetComponent<RectTransform>()->StretchToParent();
    auto* scroller = view->AddComponent<MapScroller>();
    scroller->map = Ref<MapScene>(map);
    // A configured count of 0 or less still gives one level, so the height and the loops below
    // have something to work on.
    const int levels = std::max(Configure::Current().maxLevel, 1);
    const float height = MapContentHeight(levels);
    UIRect contentBox;
    // The content is pinned to the bottom edge with its pivot there, so positions count upwards
    // from the bottom of the map and a taller map grows at the top.
    contentBox.anchorMin = Vec2{0.0f, 0.0f};
    contentBox.anchorMax = Vec2{1.0f, 0.0f};
    contentBox.pivot = Vec2{0.5f, 0.0f};
    contentBox.size = Vec2{0.0f, height};
    GameObject* content = MakeUIObject(view, "Content", contentBox);
    auto* sizer = content->AddComponent<UIScrollContent>();
    // Rounded up so the top of the content is covered: a height of 3000 is 2.34 pictures and gets
    // 3, the last reaching past the end.
    const int backgrounds = static_cast<int>(std::ceil(height / kBackgroundHeight));
    for (int k = 0; k < backgrounds; ++k) {
        UIRect box;
        box.anchorMin = Vec2{0.0f, 0.0f};
        box.anchorMax = Vec2{1.0f, 0.0f};
        // The half step gives 640, 1920, 3200 and so on, one picture height apart, so neighbours
        // meet without a gap.
        box.position = Vec2{0.0f, (static_cast<float>(k) + 0.5f) * kBackgroundHeight};
        box.size = Vec2{0.0f, kBackgroundHeight};
        // Each stretch of twenty levels has a look of its own.
        const int theme = std::min(k * 1280 / 3400, static_cast<int>(std::size(kThemes)) - 1);
        GameObject* bg = MakeUIObject(content, "Background " + std::to_string(k + 1), box);
        UIImage* image = AddImage(bg, kThemes[theme], false);
        image->raycastTarget = true;  // a drag anywhere on the map scrolls it
        sizer->images.emplace_back(bg);
    }
    // Dots between the buttons mark the path.
    GameObject* path = MakeUIObject(content, "Path", contentBox);
    path->GetComponent<RectTransform>()->StretchToParent();
    // Stops one short of the last level, since each round joins a level to the next; a map of one
    // level gets no dots.
    for (int level = 1; level < levels; ++level) {
        // The buttons below take their places from the same function, which keeps the dots in line
        // with them.
        const Vec2 a = MapLevelPosition(level);
        const Vec2 b = MapLevelPosition(level + 1);
        for (int d = 1; d <= 3; ++d) {
            // Quarter points without the ends, which the buttons cover: t is 0.25, 0.5 and 0.75,
            // so between x 0 and x 40 the dots stand at 10, 20 and 30.
            const float t = static_cast<float>(d) / 4.0f;
            Picture(path, "Dot", Box(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 24, 24, Vec2{0.5f, 0.0f}),
                    "ui/map_path_dot");
        }
    }
    GameObject* levelsObject = MakeUIObject(content, "Levels", contentBox);
    levelsObject->GetComponent<RectTransform>()->StretchToParent();
    // Child k is level k: the first child stands for no level.
    MakeUIObject(levelsObject, "Start", Box(0, 0, 1, 1, Vec2{0.5f, 0.0f}));
    // One opener serves all the level buttons and the map itself, so it is made before the loop
    // that hands it out.
    auto* levelPopup = Opener(canvasObject, "LevelPopup");
    for (int level = 1; level <= levels; ++level) {
        const Vec2 at = MapLevelPosition(level);
        GameObject* holder = MakeUIObject(levelsObject, "Level " + std::to_string(level),
                                          Box(at.x, at.y, 120, 120, Vec2{0.5f, 0.0f}));
        auto* button = holder->AddComponent<UILevel>();
        GameObject* face = MakeUIObject(holder, "Button", Box(0, 0, 120, 120));
        PictureButton(face, "ui/map_level_locked", [button] { button->LevelClick(); });
        button->background = Ref<GameObject>(face);
        button->button = Ref<GameObject>(face);
        button->number = Ref<GameObject>(Label(face, "Number", Box(0, 2, 100, 60), "", 40, kWhite));
        if (UIText* text = TextOf(button->number)) text->color = kBrown;
        // Pointers to the button's three fields let one loop make the stars and fill each
        // reference in turn.
        Ref<GameObject>* stars[3] = {&button->star1, &button->star2, &button->star3};
        for (int k = 0; k < 3; ++k) {
            // The stars stand at x -36, 0 and 36, and the middle one hangs 6 units lower, which
            // gives the row a slight curve.
            const float x = static_cast<float>(k - 1) * 36.0f;
            *stars[k] = Ref<GameObject>(
                Picture(holder, "Star " + std::to_string(k + 1), Box(x, k == 1 ? -52 : -46, 40, 40), "ui/star_empty"));
        }
        GameObject* lock = Picture(holder, "Lock", Box(0, 0, 120, 120), "ui/map_level_locked");
        lock->SetActive(false);
        button->lockedBackgroundSprite = Ref<GameObject>(lock);
        button->levelPopup = Ref<PopupLauncher>(levelPopup);
        button->progress = Ref<MapProgress>(progress);
    }
    // Added after the level holders on purpose: made any earlier, the marker would take a child
    // number and shift the levels that follow it.
    GameObject* person = Picture(levelsObject, "Person", Box(0, 0, 80, 100, Vec2{0.5f, 0.0f}), "ui/map_person");
    (void)person;
    map->levels = Ref<GameObject>(levelsObject);
    map->scrollContent = Ref<GameObject>(content);
    // The same value that sized the content box; the two must agree, or the map would reckon with
    // another height than the one laid out.
    map->contentHeight = height;

    // The bar at the top: lives with their countdown, stars, coins; the back button.
    GameObject* strip = Picture(canvasObject, "Top Bar", Box(0, -70, 720, 140, Vec2{0.5f, 1.0f}), "ui/top_bar");
    // The strip has to fill its whole 720 by 140 box, so the picture may stretch instead of
    // keeping its proportions.
    strip->GetComponent<UIImage>()->preserveAspect = false;
    GameObject* top = MakeUIObject(canvasObject, "Top", Box(0, -70, 700, 110, Vec2{0.5f, 1.0f}));
    GameObject* back = MakeUIObject(top, "Back", Box(-300, 0, 84, 84));
    PictureButton(back, "ui/back", [map] {
        map->ButtonClickAudio();
        map->BackKey();
    });
    // The name must stay "LifeBar", because SavedMapProgress::ReduceLife finds the bar by it.
    GameObject* lifeBar = MakeUIObject(top, "LifeBar", Box(-150, 0, 190, 90));
    PictureButton(lifeBar, "ui/moves_badge", [map] { map->LifeButtonClick(); })->gameObject();
    Picture(lifeBar, "Heart", Box(-62, 0, 70, 66), "ui/heart");
    GameObject* lives = Label(lifeBar, "Lives", Box(-62, 2, 60, 50), "", 32, kWhite);
    GameObject* timer = Label(lifeBar, "Timer", Box(30, 0, 110, 50), "", 28, kWhite);
    // The component goes on the object that carries the name, not on a child, as ReduceLife asks
    // that object for its Life.
    auto* life = lifeBar->AddComponent<Life>();
    life->lifeText = Ref<UIText>(TextOf(Ref<GameObject>(lives)));
    life->timerText = Ref<UIText>(TextOf(Ref<GameObject>(timer)));
    SetText(Ref<GameObject>(lives), std::to_string(Configure::Current().life));

    GameObject* starBox = MakeUIObject(top, "Stars", Box(50, 0, 170, 80));
    Picture(starBox, "Star", Box(-55, 0, 64, 64), Configure::StarGold());
    map->starText = Ref<GameObject>(Label(starBox, "Count", Box(25, 0, 110, 50), "", 30, kWhite));
    GameObject* coinBox = MakeUIObject(top, "Coins", Box(240, 0, 190, 80));
    GameObject* packageButton = MakeUIObject(coinBox, "Package", Box(0, 0, 190, 80));
    PictureButton(packageButton, "ui/moves_badge", [map] { map->PackageButtonClick(); });
    Picture(coinBox, "Coin", Box(-65, 0, 60, 60), "ui/coin");
    map->coinText = Ref<GameObject>(Label(coinBox, "Count", Box(20, 0, 130, 50), "", 30, kWhite));

    // Back to the current level when it has scrolled away.
    GameObject* found = MakeUIObject(canvasObject, "FoundTarget", Box(-90, 110, 110, 110, Vec2{1.0f, 0.0f}));
    PictureButton(found, "ui/button_round", [map] { map->FoundTargetButtonClick(); });
    Picture(found, "Marker", Box(0, 4, 56, 70), "ui/map_person");
    map->foundTarget = Ref<GameObject>(found);

    map->message = Ref<GameObject>(Label(canvasObject, "Message", Box(0, 0, 620, 90), "", 36, kWhite));
    if (UIText* text = TextOf(map->message)) text->color = kBrown;
    map->message->SetActive(false);

    // The tutorial's object of the map shows no cards.
    GameObject* helpObject = MakeUIObject(canvasObject, "Help", UIRect{});
    helpObject->GetComponent<RectTransform>()->StretchToParent();
    helpObject->AddComponent<Help>()->onMap = true;

    map->levelPopup = Ref<PopupLauncher>(levelPopup);
    map->lifePopup = Ref<PopupLauncher>(Opener(canvasObject, "LifePopup"));
    map->packagePopup = Ref<PopupLauncher>(Opener(canvasObject, "PackagePopup"));
    map->loading = Ref<GameObject>(LoadingOverlay(world, canvasObject, scene_names::kPlay));
    // First of the map's set-up: the interstitial the title's start button asked for.
    if (FacebookAdManager* ads = FacebookAdManager::Instance(); ads && ads->FullShow) {
        ads->ShowInterstitial();
        // Cleared once used, so one request shows one interstitial and the next build of the map
        // does not repeat it.
        ads->FullShow = false;
    }
    return map;
}

}  // namespace crumble
