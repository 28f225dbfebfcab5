#include "scenes/title_scene.h"

#include <string>

#include "board/board_templates.h"
#include "level/configure.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "scenes/play_scene.h"
#include "services/admob_manager.h"
#include "ui/hud_widgets.h"
#include "ui/loading.h"
#include "ui/map_widgets.h"
#include "ui/title.h"
#include "ui/title_widgets.h"

namespace crumble {

namespace {

constexpr Color kWhite = Color::Hex(0xffffff);
constexpr Color kBrown = Color::Hex(0x5a2d12);

// Camera, a background that covers the view, the turning sugar burst and the logo (world pictures
// fitted by the screen helpers), and a canvas for the buttons.
GameObject* TitleBackdrop(World& world) {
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

    GameObject* burst = world.CreateObject("Burst");
    auto* burstSprite = burst->AddComponent<SpriteRenderer>();
    burstSprite->sprite = Resources::LoadSprite("ui/title_burst");
    burstSprite->sortingOrder = -90;
    burst->SetPosition(Vec3{0.0f, 2.6f, 0.0f});
    burst->SetLocalScale(Vec3{1.3f, 1.3f, 1.0f});
    burst->AddComponent<RotateZ>()->speed = 12.0f;
    // Not fitted with MultiResolution: on a wide window its zoom made the spinning burst so large
    // that SDL's software renderer crashed drawing it; the burst already overfills any screen.

    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    Picture(canvasObject, "Logo", Box(0, 250, 600, 360), "ui/title_logo");
    return canvasObject;
}

// "Crumble" in big letters under the logo.
void Title(GameObject* canvas) {
    Label(canvas, "Name", Box(0, 150, 600, 110), "Crumble", 92, kWhite);
}

}  // namespace

void BuildLoadingScene(World& world) {
    EnsureGameServices(world);
    GameObject* canvas = TitleBackdrop(world);
    Title(canvas);
    GameObject* holder = MakeUIObject(canvas, "Loading1", UIRect{});
    holder->GetComponent<RectTransform>()->StretchToParent();
    Ref<GameObject> fill;
    LoadingBar(holder, Box(0, 200, 520, 56, Vec2{0.5f, 0.0f}), fill);
    Label(holder, "Text", Box(0, 280, 600, 60, Vec2{0.5f, 0.0f}), "Baking the cookies...", 36, kBrown);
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
    GameObject* canvas = TitleBackdrop(world);
    Title(canvas);
    GameObject* splashObject = world.CreateObject("SplashScene", canvas);
    auto* splash = splashObject->AddComponent<SplashScene>();

    GameObject* start = MakeUIObject(canvas, "Start", Box(0, -250, 360, 130));
    UIImage* face = AddImage(start, "ui/button_orange", false);
    face->raycastTarget = true;
    auto* button = start->AddComponent<AnimatedButton>();
    button->m_OnClick.push_back([splash] { splash->TouchStartClick(); });
    Label(start, "Caption", Box(0, 6, 320, 80), "Play", 56, kWhite);

    // The quit panel the back key brings up.
    GameObject* exit = DimmedRoot(world, "ExitMenu", canvas);
    GameObject* panel = Picture(exit, "Panel", Box(0, 0, 600, 420), "ui/panel");
    panel->GetComponent<UIImage>()->preserveAspect = false;
    GameObject* ribbon = Picture(panel, "Ribbon", Box(0, 200, 520, 120), "ui/panel_ribbon");
    Label(ribbon, "Title", Box(0, 8, 460, 60), "Leaving?", 40, kWhite);
    Label(panel, "Question", Box(0, 40, 520, 80), "Do you want to quit the game?", 32, kBrown);
    GameObject* yes = MakeUIObject(panel, "Yes", Box(-130, -110, 220, 100));
    PictureButton(yes, "ui/button_red", [splash] { splash->QuitGame(); });
    Label(yes, "Caption", Box(0, 4, 200, 60), "Quit", 40, kWhite);
    GameObject* no = MakeUIObject(panel, "No", Box(130, -110, 220, 100));
    PictureButton(no, "ui/button_blue", [exit] { exit->SetActive(false); });
    Label(no, "Caption", Box(0, 4, 200, 60), "Stay", 40, kWhite);
    exit->SetActive(false);
    splash->exitMenu = Ref<GameObject>(exit);

    // Start leads through a loading overlay to the map.
    GameObject* overlay = LoadingOverlay(world, canvas, scene_names::kMap);
    splash->loading = Ref<GameObject>(overlay);
}

}  // namespace crumble
