#include "scenes/title_scene.h"

#include <string>

#include "board/board_templates.h"
#include "level/configure.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "scenes/play_scene.h"
#include "services/admob_manager.h"
#include "services/facebook_ad_manager.h"
#include "services/promotion_feed.h"
#include "ui/hud_anchor.h"
#include "ui/hud_widgets.h"
#include "ui/loading.h"
#include "ui/map_widgets.h"
#include "ui/title.h"
#include "ui/title_widgets.h"

namespace crumble {

namespace {

constexpr Color kWhite = Color::Hex(0xffffff);
constexpr Color kBrown = Color::Hex(0x5a2d12);

using Shape = TitleLayout::Shape;

// One place in all four arrangements (upright, sideways, and both again with the promotion tiles).
TitleLayout::Place At(GameObject* object, Vec2 upright, Vec2 sideways, Vec2 uprightFilled, Vec2 sidewaysFilled) {
    TitleLayout::Place place;
    place.object = Ref<GameObject>(object);
    place.at = {upright, sideways, uprightFilled, sidewaysFilled};
    return place;
}

// Camera, a background that covers the view, the turning sugar burst behind the logo, and a canvas
// whose "Title" frame holds the logo and is laid out for the window's shape.
TitleLayout* TitleBackdrop(World& world) {
    RegisterBoardTemplates();  // the sprites' sizes come with them
    GameObject* cameraObject = world.CreateObject("Main Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    cameraObject->SetPosition(Vec3{0, 0, -10});
    camera->backgroundColor = Color::Hex(0x3b1f12);
    camera->orthographicSize = 8.0f;

    GameObject* bg = world.CreateObject("Background");
    auto* bgSprite = bg->AddComponent<SpriteRenderer>();
    bgSprite->sprite = Resources::LoadSprite("ui/map_caramel");
    bgSprite->sortingOrder = -100;
    bg->AddComponent<ScaleToScreenSize>();

    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    GameObject* frame = MakeUIObject(canvasObject, "Title", Box(0, 0, 720, 1280));
    auto* layout = frame->AddComponent<TitleLayout>();
    layout->frame = {Vec2{720, 1280}, Vec2{1280, 720}, Vec2{720, 1280}, Vec2{1360, 720}};
    GameObject* logo = Picture(frame, "Logo", Box(0, 0, 600, 360), "ui/title_logo");
    // "Crumble" in big letters on the logo's ribbon.
    Label(logo, "Name", Box(0, -100, 600, 110), "Crumble", 92, kWhite);

    GameObject* burst = world.CreateObject("Burst");
    auto* burstSprite = burst->AddComponent<SpriteRenderer>();
    burstSprite->sprite = Resources::LoadSprite("ui/title_burst");
    burstSprite->sortingOrder = -90;
    burst->SetLocalScale(Vec3{1.3f, 1.3f, 1.0f});
    burst->AddComponent<RotateZ>()->speed = 12.0f;
    // Behind the logo wherever the layout puts it. Not fitted with MultiResolution: on a wide window
    // its zoom made the spinning burst so large that SDL's software renderer crashed drawing it; the
    // burst already overfills any screen.
    burst->AddComponent<HudWorldAnchor>()->follow = Ref<GameObject>(logo);
    return layout;
}

// The promotion strip, with its heading, shown once tiles came.
GameObject* PromotionStrip(GameObject* frame, AppInfo*& strip) {
    GameObject* holder = MakeUIObject(frame, "Promotion", Box(0, 0, 680, 300));
    strip = BuildPromotionStrip(holder);
    strip->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition(Vec2{0, -20});
    Label(holder, "Heading", Box(0, 130, 600, 44), "More games", 36, kBrown);
    return holder;
}

// The quit panel the back key brings up, with the exit panel's slots above the question once the
// service filled any.
GameObject* QuitPanel(World& world, GameObject* canvas, SplashScene* splash) {
    GameObject* exit = DimmedRoot(world, "ExitMenu", canvas);
    GameObject* panel = Picture(exit, "Panel", Box(0, 0, 600, 420), "ui/panel");
    panel->GetComponent<UIImage>()->preserveAspect = false;
    GameObject* ribbon = Picture(panel, "Ribbon", Box(0, 200, 520, 120), "ui/panel_ribbon");
    Label(ribbon, "Title", Box(0, 8, 460, 60), "Leaving?", 40, kWhite);
    GameObject* question = Label(panel, "Question", Box(0, 40, 520, 80), "Do you want to quit the game?", 32, kBrown);
    GameObject* yes = MakeUIObject(panel, "Yes", Box(-130, -110, 220, 100));
    PictureButton(yes, "ui/button_red", [splash] { splash->QuitGame(); });
    Label(yes, "Caption", Box(0, 4, 200, 60), "Quit", 40, kWhite);
    GameObject* no = MakeUIObject(panel, "No", Box(130, -110, 220, 100));
    PictureButton(no, "ui/button_blue", [exit] { exit->SetActive(false); });
    Label(no, "Caption", Box(0, 4, 200, 60), "Stay", 40, kWhite);
    // The slots ask the service while the panel is hidden: they wait, unseen, on the canvas and move
    // into the panel the first time it shows after the reply came.
    GameObject* waiting = MakeUIObject(canvas, "ExitFeed", Box(0, 0, 10, 10));
    auto* unseen = waiting->AddComponent<CanvasGroup>();
    unseen->alpha = 0.0f;
    unseen->interactable = unseen->blocksRaycasts = false;
    SplaceExit* slots = BuildExitSlots(waiting);
    GameObject* slotsObject = slots->gameObject();

    auto* layout = panel->AddComponent<TitleLayout>();
    layout->frame = {Vec2{600, 420}, Vec2{600, 420}, Vec2{660, 1120}, Vec2{1220, 660}};
    layout->filled = [feed = Ref<SplaceExit>(slots), panelRef = Ref<GameObject>(panel)] {
        if (!feed || !panelRef || !feed->listDone) return false;
        GameObject* root = feed->gameObject();
        if (root->parent() != panelRef.get()) root->SetParent(panelRef.get(), false);
        bool any = false;
        if (feed->content)
            for (GameObject* slot : feed->content->children()) any = any || slot->activeSelf();
        if (root->activeSelf() != any) root->SetActive(any);
        return any;
    };
    layout->places = {
        At(ribbon, {0, 200}, {0, 200}, {0, 530}, {0, 280}),
        At(question, {0, 40}, {0, 40}, {0, -290}, {310, 60}),
        At(yes, {-130, -110}, {-130, -110}, {-130, -440}, {180, -120}),
        At(no, {130, -110}, {130, -110}, {130, -440}, {440, -120}),
        At(slotsObject, {}, {}, {0, 100}, {-270, -30}),
    };
    layout->places.back().size = {Vec2{}, Vec2{}, Vec2{620, 620}, Vec2{620, 540}};
    layout->places[1].size = {Vec2{520, 80}, Vec2{520, 80}, Vec2{520, 80}, Vec2{500, 120}};
    exit->SetActive(false);
    return exit;
}

}  // namespace

void BuildLoadingScene(World& world) {
    EnsureGameServices(world);
    TitleLayout* layout = TitleBackdrop(world);
    GameObject* frame = layout->gameObject();
    GameObject* holder = MakeUIObject(frame, "Loading1", Box(0, 0, 600, 150));
    Ref<GameObject> fill;
    LoadingBar(holder, Box(0, -40, 520, 56), fill);
    Label(holder, "Text", Box(0, 40, 600, 60), "Baking the cookies...", 36, kBrown);
    const Vec2 logoUp{0, 250}, logoSide{0, 100}, barUp{0, -400}, barSide{0, -240};
    layout->places = {At(frame->Find("Logo"), logoUp, logoSide, logoUp, logoSide), At(holder, barUp, barSide, barUp, barSide)};
    // Set up first: it starts loading as soon as it is shown.
    holder->SetActive(false);
    auto* loading = holder->AddComponent<Loading1>();
    loading->image = fill;
    loading->onActivated = [] {
        if (AdmobManager1* ads = AdmobManager1::Instance()) ads->ShowAd();
    };
    holder->SetActive(true);
}

void BuildTitleScene(World& world) {
    EnsureGameServices(world);
    TitleLayout* layout = TitleBackdrop(world);
    GameObject* frame = layout->gameObject();
    GameObject* canvas = frame->parent();
    GameObject* splashObject = world.CreateObject("SplashScene", canvas);
    auto* splash = splashObject->AddComponent<SplashScene>();
    // The map opens with the second network's interstitial after this screen.
    splash->fullShowOnMap = [] {
        if (FacebookAdManager* ads = FacebookAdManager::Instance()) ads->FullShow = true;
    };

    GameObject* start = MakeUIObject(frame, "Start", Box(0, 0, 360, 130));
    UIImage* face = AddImage(start, "ui/button_orange", false);
    face->raycastTarget = true;
    auto* button = start->AddComponent<AnimatedButton>();
    button->m_OnClick.push_back([splash] { splash->TouchStartClick(); });
    Label(start, "Caption", Box(0, 6, 320, 80), "Play", 56, kWhite);

    AppInfo* strip = nullptr;
    GameObject* promotion = PromotionStrip(frame, strip);
    Ref<GameObject> tiles = strip->content;
    layout->filled = [tiles, promotion = Ref<GameObject>(promotion)] {
        const bool any = tiles && tiles->childCount() > 0;
        if (promotion) {
            // The holder stays shown (its strip runs the request); only the heading waits for tiles.
            if (GameObject* heading = promotion->Find("Heading")) heading->SetActive(any);
        }
        return any;
    };
    layout->places = {
        At(frame->Find("Logo"), {0, 250}, {0, 110}, {0, 330}, {-340, 30}),
        At(start, {0, -250}, {0, -230}, {0, -30}, {330, 180}),
        At(promotion, {0, -420}, {0, -420}, {0, -380}, {330, -140}),
    };

    splash->exitMenu = Ref<GameObject>(QuitPanel(world, canvas, splash));

    // Start leads through a loading overlay to the map.
    GameObject* overlay = LoadingOverlay(world, canvas, scene_names::kMap);
    splash->loading = Ref<GameObject>(overlay);
}

}  // namespace crumble
