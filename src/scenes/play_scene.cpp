/*
 * Builds the play scene in one pass and wires its objects together. The services come first,
 * because the camera reads the level from LevelLoader and the board takes its progress store from
 * GameData. The canvas follows, then the top bar, the tutorial, the board, the settings and the
 * booster bar, each handed references to what was built before it. Popups are not created here:
 * the board and the settings get openers that know a template path. With RulesOnly the views are
 * left out and their references stay empty.
 */
#include "scenes/play_scene.h"

#include <algorithm>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/booster.h"
#include "progress/booster_layout.h"
#include "progress/shop_manager.h"
#include "progress/game_data.h"
#include "scenes/ad_services.h"
#include "scenes/play_popups.h"
#include "services/admob_manager.h"
#include "ui/help.h"
#include "ui/hud_layout.h"
#include "ui/popup.h"
#include "ui/result_popups.h"
#include "ui/ui_settings.h"
#include "ui/ui_target.h"
#include "ui/ui_top.h"

namespace crumble {

// Each service is created only when its instance is missing, so a scene built again keeps the ones
// already running along with what they hold. InitialPlayerPrefs is looked up by object name
// instead.
void EnsureGameServices(World& world) {
    if (!Configure::instance) world.CreateObject("Configure")->AddComponent<Configure>();
    if (!LevelLoader::instance) world.CreateObject("LevelLoader")->AddComponent<LevelLoader>();
    if (!GameData::instance) world.CreateObject("GameData")->AddComponent<GameData>();
    if (!AudioManager::instance) world.CreateObject("AudioManager")->AddComponent<AudioManager>();
    EnsureAdServices(world);
    // The sound switches start on for a new player; a run that keeps no save seeds nothing either.
    if (GameData::WritesSave() && !World::Find("InitialPlayerPrefs"))
        world.CreateObject("InitialPlayerPrefs")->AddComponent<InitialPlayerPrefs>();
}

void SetPlaySortingLayers(World& world) {
    world.SetSortingLayers(
        {"Default", board_sorting::kBoardLayer, board_sorting::kEffectLayer, board_sorting::kOnTopLayer});
}

std::string_view PlaySceneName() {
    return kPlayScene;
}

std::string PlayPopupTemplate(const std::string& name) {
    return "Popups/" + name;
}

namespace {

// Makes an object called "<name>Opener" under the holder, pointing at "Popups/<name>". The
// object's name matters too: the play popups find the shop's opener by it.
PopupOpener* AddOpener(GameObject* holder, const char* name) {
    GameObject* obj = holder->world().CreateObject(std::string(name) + "Opener", holder);
    auto* opener = obj->AddComponent<PopupOpener>();
    opener->popupPrefab = PlayPopupTemplate(name);
    return opener;
}

}  // namespace

Board* BuildPlayScene(World& world, PlayTemplates templates, PlayScreen screen) {
    EnsureGameServices(world);
    SetPlaySortingLayers(world);
    // Registration goes by path, so it must come before anything opens a popup or the board
    // creates its pieces.
    if (templates == PlayTemplates::Register) {
        RegisterBoardTemplates();
        RegisterBoosterPopupTemplates();
        RegisterHelpTemplates();
        RegisterPlayPopupTemplates();
    }

    // Frame the grid with a margin of about one cell, leaving the top of the screen to the top bar.
    GameObject* cameraObject = world.CreateObject("Main Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    cameraObject->SetPosition(Vec3{0, 0, -10});
    const LevelLoader* level = LevelLoader::instance;
    // A level with no rows or columns counts as one, so the camera never gets an empty grid;
    // without a loader a 9 by 9 grid is assumed.
    const float rows = level ? static_cast<float>(std::max(level->row, 1)) : 9.0f;
    const float columns = level ? static_cast<float>(std::max(level->column, 1)) : 9.0f;
    // The aspect divides below, so a camera that has none yet gets the portrait shape 720 by 1280.
    const float aspect = camera->aspect() > 0.0f ? camera->aspect() : 720.0f / 1280.0f;
    // This is half the visible height, and the larger need wins. For 9 by 9 at 0.5625, the rows
    // ask for 13 * 0.95 / 2 = 6.175 and the columns for 10 * 0.95 / 2 / 0.5625 = 8.44, so the
    // width decides; on a wide screen the rows do.
    camera->orthographicSize =
        std::max((rows + 4.0f) * 0.95f * 0.5f, (columns + 1.0f) * 0.95f * 0.5f / aspect);

    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();

    // The top bar and the target slots; "Target 1".."Target 4" are where collected pieces fly.
    const PlayHud hud = screen == PlayScreen::Full ? BuildPlayHud(world, canvasObject) : PlayHud{};
    // The tutorial's cards are laid out over the whole screen.
    GameObject* helpObject = world.CreateObject("Help", canvasObject);
    // The RectTransform is added and stretched before Help, which shares the object.
    helpObject->AddComponent<RectTransform>()->StretchToParent();
    auto* help = helpObject->AddComponent<Help>();
    help->progress = Ref<ProgressStore>(GameData::instance);

    GameObject* boardObject = world.CreateObject("Board");
    auto* board = boardObject->AddComponent<Board>();
    // With RulesOnly the hud is an empty PlayHud, so these references hold nothing.
    board->UITop = Ref<TopBarView>(hud.top);
    board->UITarget = Ref<TargetView>(hud.targets);
    board->target1 = Ref<GameObject>(hud.slots[0]);
    board->target2 = Ref<GameObject>(hud.slots[1]);
    board->target3 = Ref<GameObject>(hud.slots[2]);
    board->target4 = Ref<GameObject>(hud.slots[3]);
    // The board keeps its own popups' lives and times (Board::OpenPopup); the views only show them.
    if (screen == PlayScreen::Full) {
        // Each name must be one that is registered as a template, as the opener stores only the
        // path made from it.
        board->targetPopup = Ref<PopupLauncher>(AddOpener(canvasObject, "TargetPopup"));
        board->completedPopup = Ref<PopupLauncher>(AddOpener(canvasObject, "CompletedPopup"));
        board->winPopup = Ref<PopupLauncher>(AddOpener(canvasObject, "WinPopup"));
        board->losePopup = Ref<PopupLauncher>(AddOpener(canvasObject, "LosePopup"));
        board->noMatchesPopup = Ref<PopupLauncher>(AddOpener(canvasObject, "NoMatchesdPopup"));
        board->plus5MovesPopup = Ref<PopupLauncher>(AddOpener(canvasObject, "Plus5MovesPopup"));
        board->amazingPopup = Ref<PopupLauncher>(AddOpener(canvasObject, "AmazingPopup"));
        board->excellentPopup = Ref<PopupLauncher>(AddOpener(canvasObject, "ExcellentPopup"));
        board->greatPopup = Ref<PopupLauncher>(AddOpener(canvasObject, "GreatPopup"));
    }

    // Built in both modes, because the board's host refers to the settings even when no button
    // shows them.
    GameObject* settings = world.CreateObject("UISettings", canvasObject);
    auto* uiSettings = settings->AddComponent<UISettings>();
    uiSettings->board = Ref<Board>(board);
    uiSettings->settingsPopup = Ref<PopupOpener>(AddOpener(canvasObject, "SettingsPopup"));
    // The button exists only with the full top bar, hence the check before adding the listener.
    if (auto* button = hud.settingsButton ? hud.settingsButton->GetComponent<UIButton>() : nullptr)
        button->AddListener([uiSettings] { uiSettings->SettingsClick(); });

    // The board reaches the services around it through these host fields, so they are set before
    // the board is returned and before the booster bar receives it.
    board->host.tutorial = Ref<TutorialGate>(help);
    board->host.progress = Ref<ProgressStore>(GameData::instance);
    board->host.ads = Ref<InterstitialAds>(AdmobManager1::Instance());
    board->host.settings = Ref<SettingsMenu>(uiSettings);
    // The booster bar and its purchase, shop and package popups (it sets board->host.boosterBar).
    if (screen == PlayScreen::Full) {
        // The callback lets the bar create its own openers under the same canvas. AddOpener wants
        // a terminated string, which a string_view does not promise, so the name is copied into a
        // std::string that lives until the call returns.
        Booster* bar = BuildBoosterBar(world, canvasObject, *board, [canvasObject](std::string_view name) {
            return AddOpener(canvasObject, std::string(name).c_str());
        });
        // Without an "AdmobManager" object the bar's rewardedVideo is left as it was.
        if (GameObject* ads = World::Find("AdmobManager"))
            bar->rewardedVideo = Ref<RewardedVideo>(ads->GetComponent<RewardedVideo>());
    }
    return board;
}

}  // namespace crumble
