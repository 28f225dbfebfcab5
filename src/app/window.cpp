#include "app/window.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "app/play_view.h"
#include "app/scene_flow.h"
#include "app/session_log.h"
#include "audio/background_music.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "board/game_events.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "level/level_parser.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/storage.h"
#include "platform/world.h"
#include "progress/game_data.h"
#include "scenes/play_popups.h"
#include "scenes/play_scene.h"
#include "services/ad_network.h"
#include "services/ad_views.h"
#include "services/demo_ads.h"
#include "services/promotion_feed.h"
#include "services/service_settings.h"
#include "services/service_widgets.h"
#include "ui/popup.h"
#include "tools/replay.h"

#ifdef CRUMBLE_HAVE_SDL
#include "platform/curl/curl_transport.h"
#include "platform/network.h"
#include "platform/sdl/sdl_backend.h"
#endif

namespace crumble {

namespace {

// A picture that covers the camera's whole view behind everything (kept so when the window changes).
class CoverView : public Component {
  protected:
    void LateUpdate() override {
        Camera* cam = Camera::main();
        auto* sr = gameObject()->GetComponent<SpriteRenderer>();
        if (!cam || !sr || !sr->sprite.valid()) return;
        const Vec2 size = sr->sprite.worldSize();
        const float h = 2.0f * cam->orthographicSize;
        const float w = h * cam->aspect();
        // Cover without stretching: the larger of the two ratios on both axes.
        const float s = std::max(w / std::max(size.x, 1e-3f), h / std::max(size.y, 1e-3f));
        gameObject()->SetLocalScale(Vec3{s, s, 1.0f});
        const Vec3 c = cam->gameObject()->position();
        gameObject()->SetPosition(Vec3{c.x, c.y, 0.0f});
    }
};

#ifdef CRUMBLE_HAVE_SDL

// A touch while the moves left play themselves out after a win runs the window's clock faster until
// the level ends. Only the player's wait is shortened: game time, and every rule read from it, runs as
// before, so the finish gives the same events in the same order to the same score, and the log plays
// back unchanged (a playback runs game time directly).
class HurryFinish : public Component {
  public:
    static constexpr float kScale = 4.0f;  // a power of two: game time stays exact
    Ref<Board> board;

  protected:
    void Update() override {
        World& world = World::Current();
        const bool finishing = board && board->autoFinishing;
        if (finishing && world.clock().timeScale == 1.0f && Input::GetMouseButtonDown(0)) {
            world.SetTimeScale(kScale);
            Log("A touch speeds up the finish");
        } else if (!finishing && world.clock().timeScale != 1.0f) {
            world.SetTimeScale(1.0f);
        }
    }
    void OnDestroy() override {
        if (World* world = World::TryCurrent()) world->SetTimeScale(1.0f);
    }
};

GameObject* AddBackdrop(World& world, float boardW, float boardH) {
    GameObject* bg = world.CreateObject("Background");
    auto* sr = bg->AddComponent<SpriteRenderer>();
    sr->sprite = Resources::LoadSprite("ui/background_play");
    sr->sortingOrder = -100;
    bg->AddComponent<CoverView>();

    // A soft shadow under the grid lifts the board off the background.
    if (Resources::HasSprite("fx/glow")) {
        GameObject* shadow = world.CreateObject("Board Shadow");
        auto* ss = shadow->AddComponent<SpriteRenderer>();
        ss->sprite = Resources::LoadSprite("fx/glow");
        ss->color = Color{0.24f, 0.1f, 0.03f, 0.7f};
        ss->sortingOrder = -90;
        const Vec2 g = ss->sprite.worldSize();
        // The glow fades out from 60% of its radius: that is where the board's edge sits.
        shadow->SetLocalScale(Vec3{(boardW + 0.3f) / 0.6f / g.x, (boardH + 0.3f) / 0.6f / g.y, 1.0f});
        shadow->SetPosition(Vec3{0.0f, -0.25f, 0.0f});
    }
    return bg;
}

// The promotion strip and the exit panel's slots on a panel of their own over the play screen, for
// designers who want the tiles beside a level (the title holds the real ones).
void AddPromotionPreview(World& world) {
    using namespace service_ui;
    GameObject* root = OverlayCanvas("PromotionPreview", 800);
    GameObject* panel = Picture(root, "Panel", Centred(0, 0, 680, 1180), "ui/panel");
    panel->GetComponent<UIImage>()->preserveAspect = false;
    panel->AddComponent<FitInside>()->size = Vec2{700.0f, 1240.0f};
    GameObject* ribbon = Picture(panel, "Ribbon", Centred(0, 560, 560, 120), "ui/panel_ribbon");
    Label(ribbon, "Title", Centred(0, 8, 480, 60), "More games", 42, Color::white);
    GameObject* close = MakeUIObject(panel, "Close", Centred(300, 550, 84, 84));
    Button(close, "ui/close", [root] { Destroy(root); });
    GameObject* strip = MakeUIObject(panel, "Strip", Centred(0, 370, 680, 260));
    BuildPromotionStrip(strip);
    GameObject* slots = MakeUIObject(panel, "Slots", Centred(0, -180, 640, 780));
    BuildExitSlots(slots);
    (void)world;
}

std::uint64_t SeedOf(const WindowOptions& options) {
    if (options.seed) return *options.seed;
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

#endif

}  // namespace

int RunWindow(const WindowOptions& options) {
#ifndef CRUMBLE_HAVE_SDL
    (void)options;
    Log("This build of crumble has no game window (built without SDL2); use the headless tools");
    return 1;
#else
    if (!options.dataDir.empty()) Storage::SetDataDir(options.dataDir);
    // A player's game keeps its progress; tests and simulated plays stay in memory.
    GameData::SetWritesSave(true);

    if (options.dataDir.empty()) {
        if (const std::string why = Storage::NoDataDirReason(); !why.empty()) {
            Log(why);
            return 2;
        }
    }
    // Outputs never replace what the run reads, and are checked before anything is written.
    std::vector<std::filesystem::path> inputs;
    if (!options.levelFile.empty()) inputs.emplace_back(options.levelFile);
    std::unique_ptr<OutputFile> events;
    if (!options.eventsFile.empty()) {
        std::string why;
        events = OutputFile::Open(options.eventsFile, inputs, why);
        if (!events) {
            Log("--events " + options.eventsFile + ": cannot be written: " + why);
            return 2;
        }
        inputs.emplace_back(options.eventsFile);
    }
    if (!options.screenshot.empty()) {
        if (const std::string why = Storage::RefuseOutput(options.screenshot, inputs); !why.empty()) {
            Log("--screenshot " + options.screenshot + ": cannot be written: " + why);
            return 2;
        }
    }

    if (!options.showPopup.empty() && !IsPlayPopup(options.showPopup)) {
        Log("--show-popup " + options.showPopup + ": no such popup (the README's Popups names them)");
        return 2;
    }
    const std::uint64_t seed = SeedOf(options);
    SdlBackend backend(seed);
    SdlOptions sdlOptions;
    sdlOptions.width = options.width;
    sdlOptions.height = options.height;
    if (!backend.Open(sdlOptions)) return 1;
    World& world = backend.world();

    // Ads and the promotion feed as services.json (or --demo-ads) says; before the managers start.
    ServiceSettings services = ServiceSettings::Load();
    if (options.demoAds) services.ads = "demo";
    ServiceSettings::Set(services);
    AdNetworks::Scope ads(services.ads == "demo" ? std::make_shared<DemoAdNetwork>() : nullptr);
    if (services.ads == "demo") Log("Ads: the local demonstration provider");
    // Declared after the backend, so it stops before the world goes.
    std::unique_ptr<HttpClient> http;
    if (!services.serviceUrl.empty()) {
        http = std::make_unique<HttpClient>(world, MakeCurlTransport());
        http->SetWake(&SdlBackend::Wake);
    }

    EnsureGameServices(world);
    LevelLoader* loader = LevelLoader::instance;
    if (!loader) {
        Log("No level loader");
        return 2;
    }
    loader->level = options.level;
    const std::string firstScene = SceneOfEventName(options.scene.empty() ? "play" : options.scene).value_or("Play");
    const bool startsInPlay = firstScene == "Play";
    if (!startsInPlay) {
        // The map chooses the level; until then none is loaded.
        loader->level = 0;
    } else if (!options.levelFile.empty()) {
        // A designer's file: read as the replay reads it, shown under its number (or the debug one).
        const std::optional<std::string> text = Storage::ReadText(options.levelFile);
        LevelParseResult parsed = text ? ParseLevel(*text, options.levelFile) : LevelParseResult{};
        if (!text || !parsed.ok()) {
            Log("Level file " + options.levelFile + " does not load" +
                (parsed.error.empty() ? "" : ": " + parsed.error));
            return 2;
        }
        static_cast<LevelData&>(*loader) = parsed.level;
        loader->names = parsed.names;
        loader->designerFile = true;
    } else {
        const LevelLoadResult loaded = loader->LoadLevel(options.level == LevelLoader::kDebugLevel);
        if (!loaded.ok()) {
            Log("Level " + std::to_string(options.level) + " does not load" +
                (loaded.error.empty() ? std::string() : ": " + loaded.error));
            return 2;
        }
    }
    Log("Level " + std::to_string(options.level) + ", seed " + std::to_string(seed));

    // The log opens with what a playback needs (level, seed, screen) and then records every input the
    // game takes, so `crumble replay --from-events` can play this game again.
    std::unique_ptr<SessionRecorder> recorder;
    LevelEndWatch levelEnd;
    if (events) {
        // The screens read the save and the lives (the map's buttons, the tutorial on a passed level):
        // the playback starts from the same.
        nlohmann::ordered_json start;
        Configure::Current().LoadLifeInfo();
        start["scene"] = SceneEventName(firstScene);
        if (GameData* data = GameData::instance)
            start["progress"] = nlohmann::ordered_json::parse(data->PrepareGameData(), nullptr, false);
        start["life"] = Configure::Current().life;
        if (services.ads == "demo") start["ads"] = "demo";
        recorder = std::make_unique<SessionRecorder>(world, *events, seed, options.level, options.levelFile, start);
        std::ostream* out = events.get();
        GameEvents::SetEventSink([out, &levelEnd](const Event& event) {
            levelEnd.See(event);
            *out << event.Line() << '\n';
            out->flush();  // readers follow the file while the game runs
        });
    }

    // What only a player sees of a play screen: the backdrop, the board's shadow and the piece masks,
    // the banner strip and the hurried finish.
    RegisterGameScenes([&backend, &world, &options](Board& board) {
        const LevelLoader* level = LevelLoader::instance;
        const float boardW = Board::NodeSize() * static_cast<float>(std::max(level ? level->column : 1, 1));
        const float boardH = Board::NodeSize() * static_cast<float>(std::max(level ? level->row : 1, 1));
        if (Camera* cam = Camera::main()) {
            cam->backgroundColor = Color::Hex(0x3b1f12);
            backend.PrewarmSprites(static_cast<float>(backend.pixelHeight()) / (2.0f * cam->orthographicSize) /
                                   100.0f);
        }
        AddBackdrop(world, boardW, boardH);
        // Each cell's mask marks where pieces may show: new pieces slide in from the board's top edge
        // instead of appearing over the background. Tiles and borders are not masked.
        backend.SetSpriteMask(std::string(Configure::Mask()), world.SortingLayerValue(board_sorting::kBoardLayer),
                              board_sorting::kItemBaseOrder, board_sorting::kCageOrder - 1);
        // The banner strip at the bottom (nothing shows without a reachable network). It takes no
        // touches of its own: a playback of this window's log has no banner, and must see the same game.
        if (GameObject* canvas = World::Find("Canvas")) {
            world.CreateObject("AdMobBanner", canvas)->AddComponent<AdMobBanner>();
        }
        if (options.promotionPreview) AddPromotionPreview(world);
        world.CreateObject("HurryFinish")->AddComponent<HurryFinish>()->board = Ref<Board>(&board);
    });
    OpenFirstScene(world, firstScene);
    // Only where someone listens: a headless play has no music to pay for. The music and the
    // registration outlive the scenes.
    if (!BackgroundMusic::Instance) AddBackgroundMusic(world);
    // The registration, once per installation, when a service is configured.
    CreateFirstTime(world);

    bool popupShown = options.showPopup.empty();
    Ref<Board> boardRef(Board::Instance);
    const auto started = std::chrono::steady_clock::now();
    bool reported = false;
    int status = 0;
    while (backend.PumpEvents()) {
        backend.RunFrame();
        // Each play screen reports where its cells are once it takes swaps.
        if (Board::Instance != boardRef.get()) {
            boardRef = Ref<Board>(Board::Instance);
            reported = false;
            levelEnd = LevelEndWatch{};
        }
        if (!reported && boardRef && boardRef->state == GAME_STATE::WAITING_USER_SWAP &&
            boardRef->IsQuiet()) {
            reported = true;
            // Where the cells are on the screen, in pixels from the window's top-left corner.
            if (Camera* cam = Camera::main()) {
                const Vec3 first = cam->WorldToScreenPoint(boardRef->NodeLocalPosition(0, 0));
                const Vec3 second = cam->WorldToScreenPoint(boardRef->NodeLocalPosition(0, 1));
                const int h = backend.pixelHeight();
                Log("Board ready: cell 0,0 at " + std::to_string(std::lround(first.x)) + "," +
                    std::to_string(std::lround(h - first.y)) + " px, pitch " +
                    std::to_string(std::lround(second.x - first.x)) + " px, window " +
                    std::to_string(backend.pixelWidth()) + "x" + std::to_string(h));
            }
        }
        if (!popupShown && reported) {
            popupShown = true;
            if (GameObject* canvas = World::Find("Canvas")) {
                auto* opener = canvas->AddComponent<PopupOpener>();
                opener->popupPrefab = PlayPopupTemplate(options.showPopup);
                opener->OpenPopup();
            }
        }
        if (!options.screenshot.empty() && world.clock().time >= options.after) {
            if (backend.SaveScreenshot(options.screenshot)) {
                Log("Screenshot written to " + options.screenshot);
            } else {
                Log("Screenshot " + options.screenshot + " not written");
                status = 3;
            }
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto frames = world.clock().frameCount;
    if (seconds > 0.0) {
        char line[96];
        std::snprintf(line, sizeof line, "%lld frames in %.1f s (%.0f per second)",
                      static_cast<long long>(frames), seconds, static_cast<double>(frames) / seconds);
        Log(line);
    }
    if (recorder) {
        recorder->End(boardRef ? ReplaySummary(*boardRef, loader->level, seed, levelEnd)
                               : nlohmann::ordered_json());
        recorder.reset();
    }
    GameEvents::ClearSink();
    // A log cut short (a full disk) is a failure the caller hears of, not a silent truncation.
    if (events) {
        std::string why;
        if (!events->Close(why)) {
            Log("cannot write the event log " + options.eventsFile + ": " + why);
            status = 3;
        }
    }
    return status;
#endif
}

}  // namespace crumble
