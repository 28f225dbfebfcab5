#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <cstdlib>
#include <sys/resource.h>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_sprites.h"
#include "platform/sdl/sdl_text.h"

namespace crumble {

namespace {

constexpr float kReferenceAspect = 720.0f / 1280.0f;
// A longer stall (window drag, debugger) is not game time. Above the idle frame's length, so an
// idle board's clock keeps up with the wall clock.
constexpr float kMaxFrameSeconds = 0.25f;

using Clock = std::chrono::steady_clock;

// Taken while the program starts (static initialisation), so the first frame's log line tells the
// whole start-up: libraries, window, level, sprites and the first drawing.
const auto kProgramStart = Clock::now();

double Seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t - kProgramStart).count();
}

// True where no GPU can be reached, so any GL driver draws on the CPU (Mesa's llvmpipe: a compiler and
// a thread per core, some 60 MB of code resident). SDL's own software renderer does this game's 2D
// drawing for a fraction of that CPU time and memory.
bool WithoutGpu() {
#if defined(__linux__) && !defined(__ANDROID__)
    // Any value other than empty or "0" counts as a request for software GL.
    if (const char* sw = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); sw && *sw && std::string_view(sw) != "0")
        return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidia0", ec)) return false;
    // The body returns on the first entry found, so only an empty, absent or unreadable directory
    // leads to the true below.
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
        return false;  // a DRM device: a GPU driver may serve GL
    return true;
#else
    return false;
#endif
}

// Sleeps until `until` (seconds on the Seconds clock); with `input`, an input or window event ends
// the wait early. Nothing here polls: SDL waits on the display connection, the rest is a timed sleep.
void WaitUntil(double until, bool input) {
    // Waits in whole milliseconds, then sleeps off the rest: with 16.5 ms left, SDL waits 16 ms
    // and the next pass sleeps the remaining fraction. The null event pointer leaves the event
    // that ended the wait in the queue, where PumpEvents finds it.
    for (;;) {
        const double left = until - Seconds(Clock::now());
        if (left <= 0.0) return;
        const int ms = static_cast<int>(left * 1000.0);
        if (!input || ms < 1) {
            std::this_thread::sleep_for(std::chrono::duration<double>(left));
            return;
        }
        if (SDL_WaitEventTimeout(nullptr, ms)) return;
    }
}

}  // namespace

// Owns the SDL handles; declared first in Impl so it is torn down last, after everything that uses it.
struct SdlSession {
    bool sdl = false;
    bool ttf = false;
    bool img = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ~SdlSession() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (img) IMG_Quit();
        if (ttf) TTF_Quit();
        if (sdl) {
            QuietStderr quiet;
            SDL_Quit();
        }
    }
};

struct SdlBackend::Impl {
    explicit Impl(std::uint64_t seed) : world(seed), scope(world) {}

    SdlSession session;
    std::unique_ptr<SpriteStore> sprites;
    std::unique_ptr<TextCache> text;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<SdlAudioDevice> audio;
    // After the backend parts, so objects torn down with the world can still reach them.
    World world;
    // Built from world, so it has to stay declared after it; members are constructed in this order
    // and destroyed in reverse.
    World::Scope scope;

    bool open = false;
    bool closed = false;
    bool firstFrameShown = false;
    bool minimized = false;
    bool vsync = false;
    std::optional<FramePacer> pacer;
    double lastFrameStart = 0.0;
    // Idle waits end on an input event. Drivers without input (offscreen, dummy) can only poll for
    // events, a thousand times a second; those sleep instead.
    bool waitForEvents = true;
    float prewarmScale = 0.0f;  // > 0: fill the sprite cache at this scale after the first frame
    int pixelW = 0;
    int pixelH = 0;
    int windowW = 0;
    int windowH = 0;
    SDL_FingerID finger = 0;
    bool fingerDown = false;
    std::string rendererName;
    // Input read since the last frame, with when it happened (seconds on the Seconds clock); the
    // next frame hands it to the world, each at its moment of game time.
    struct PendingInput {
        enum class Kind { Down, Move, Up, Back, Wheel } kind;
        Vec2 screen;
        double at;
    };
    std::vector<PendingInput> pending;
    // The Seconds-clock reading and SDL's millisecond count at the pump that reads events.
    double pumpSeconds = 0.0;
    Uint32 pumpTicks = 0;

    void UpdateSizes() {
        SDL_GetWindowSize(session.window, &windowW, &windowH);
        if (SDL_GetRendererOutputSize(session.renderer, &pixelW, &pixelH) != 0) {
            pixelW = windowW;
            pixelH = windowH;
        }
        world.app().screenWidth = std::max(1, pixelW);
        world.app().screenHeight = std::max(1, pixelH);
    }
    // Window points to game screen space (pixels, origin bottom-left, y up).
    Vec2 ToScreen(float x, float y) const {
        const float sx = windowW > 0 ? static_cast<float>(pixelW) / static_cast<float>(windowW) : 1.0f;
        const float sy = windowH > 0 ? static_cast<float>(pixelH) / static_cast<float>(windowH) : 1.0f;
        return {x * sx, static_cast<float>(pixelH) - y * sy};
    }
    Vec2 FingerToScreen(float nx, float ny) const {
        return {nx * static_cast<float>(pixelW), static_cast<float>(pixelH) * (1.0f - ny)};
    }
    void Handle(const SDL_Event& e);
    // When an event happened: SDL stamps it (in milliseconds) as it reads it from the system, which may
    // be well before the pump that hands it here (during an idle wait). A stamp that cannot be right
    // gives the pump's moment.
    double EventSeconds(Uint32 timestamp) const {
        const Uint32 age = pumpTicks - timestamp;  // wraps as SDL's count does
        constexpr Uint32 kLongestAge = 10000;
        return age <= kLongestAge ? pumpSeconds - static_cast<double>(age) / 1000.0 : pumpSeconds;
    }
    void Read(PendingInput::Kind kind, Vec2 screen, Uint32 timestamp) {
        pending.push_back({kind, screen, EventSeconds(timestamp)});
    }
    // Hands the input read since the last frame to the world for the frame that moves game time
    // from `from` to `to` while the real clock moved to `now`: each event at its moment, clamped
    // into the frame (an event of a stall older than the frame's start comes at its start).
    void QueueInput(double from, double to, double now) {
        InputState& input = world.input();
        const double scale = static_cast<double>(world.clock().timeScale);
        double last = from;
        for (const PendingInput& p : pending) {
            // In order of reading, never before the event read before it.
            const double moment = std::clamp(to - (now - p.at) * scale, last, to);
            last = moment;
            switch (p.kind) {
                case PendingInput::Kind::Down:
                    input.QueuePointerDown(p.screen, moment);
                    break;
                case PendingInput::Kind::Move:
                    input.QueuePointerMove(p.screen, moment);
                    break;
                case PendingInput::Kind::Up:
                    input.QueuePointerUp(p.screen, moment);
                    break;
                case PendingInput::Kind::Back:
                    input.QueueBackKey(moment);
                    break;
                case PendingInput::Kind::Wheel:
                    input.QueueWheel(p.screen.y, moment);
                    break;
            }
        }
        pending.clear();
    }
    void Invalidate() {
        if (renderer) renderer->Invalidate();
    }
};

SdlBackend::SdlBackend(std::uint64_t seed) : impl_(std::make_unique<Impl>(seed)) {}

SdlBackend::~SdlBackend() {
    // The summary reads sprites and renderer, which are sure to exist only after a complete Open.
    // The quit notice goes out while the world still has its renderer and sound.
    if (impl_->open) {
        impl_->world.NotifyQuit();
        const SpriteStore& sprites = *impl_->sprites;
        // The texture bytes are rounded to the nearest MB by adding half of one before the shift:
        // 2,700,000 bytes shows as 3 MB.
        Log("Drew " + std::to_string(impl_->renderer->framesShown()) + " of " +
            std::to_string(impl_->world.clock().frameCount) + " frames; the others showed no change. " +
            std::to_string(sprites.texturesMade()) + " sprite textures made (" +
            std::to_string(sprites.rasterised()) + " rasterised, " + std::to_string(sprites.cacheHits()) +
            " from the cache), " + std::to_string(sprites.textures()) + " held at the end (" +
            std::to_string((sprites.textureBytes() + (1u << 19)) >> 20) + " MB)");
    }
    impl_->world.SetRenderer(nullptr);
    impl_->world.SetAudio(nullptr);
}

World& SdlBackend::world() {
    return impl_->world;
}

// Address space the window needs beyond what it holds when it opens, with the arenas and librsvg's pool
// kept small (level 1 ran to its screenshot with 150 MB left, Release build; 107 MB was too little).
constexpr long kAddressSpaceNeededMb = 150;

// How much address space is left under RLIMIT_AS, in MB, or -1 without such a limit.
long AddressSpaceLeftMb() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    long usedKb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) usedKb = std::atol(line.c_str() + 7);
    return std::max(0L, static_cast<long>(limit.rlim_cur / (1024 * 1024)) - usedKb / 1024);
}

// Threads the window starts besides its sprite workers: the sound device's and the libraries' own
// (kThreadsKeptForLibraries).
constexpr int kThreadsNeeded = 1 + kThreadsKeptForLibraries;

bool SdlBackend::Open(const SdlOptions& options) {
    Impl& d = *impl_;
    if (d.open) return true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // the mouse is the pointer already
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Under a thread limit (ulimit -u) a library that cannot start a thread aborts the process
    // (librsvg's pool panics): refuse a limit that leaves too little, and ask that pool for one thread.
    if (const int left = ThreadsLeftForUser(); left >= 0) {
        if (left < kThreadsNeeded) {
            Log("The user's thread limit (ulimit -u) leaves " + std::to_string(left) +
                " more threads; the window needs " + std::to_string(kThreadsNeeded));
            return false;
        }
        setenv("RAYON_NUM_THREADS", "1", 0);
    }
    // Under an address-space limit (ulimit -v) librsvg aborts on an allocation or a thread it cannot
    // get, and every thread's heap arena and stack take their share up front: refuse a limit that
    // leaves too little, and keep the arenas and the pool small.
    if (const long left = AddressSpaceLeftMb(); left >= 0) {
        if (left < kAddressSpaceNeededMb) {
            Log("The address-space limit (ulimit -v) leaves " + std::to_string(left) + " MB; the window needs " +
                std::to_string(kAddressSpaceNeededMb) + " MB");
            return false;
        }
        setenv("RAYON_NUM_THREADS", "1", 0);
#if defined(__GLIBC__)
        mallopt(M_ARENA_MAX, 2);
#endif
    }
    bool started = false;
    {
        QuietStderr quiet;  // the drivers SDL probes say why they cannot serve; the line below says it
        started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
    }
    if (!started) {
        Log(std::string("Can not start the video system: ") + SDL_GetError());
        return false;
    }
    d.session.sdl = true;
    // SDL falls back to an invisible window when there is no display; only do that when asked to.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver ? driver : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool withoutDisplay = driverName == "offscreen" || driverName == "dummy";
    d.waitForEvents = !withoutDisplay;
    if (withoutDisplay && !(asked && *asked)) {
        Log("No display to open the game window on (is DISPLAY or WAYLAND_DISPLAY set?); "
            "SDL_VIDEODRIVER=offscreen draws without one");
        return false;
    }

    int w = options.width, h = options.height;
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, 720, 1280};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) usable = SDL_Rect{0, 0, 720, 1280};
        h = static_cast<int>(static_cast<float>(usable.h) * 0.9f);
        if (usable.w > usable.h) {
            // A display held sideways gets a window held sideways (the game lays itself out beside the
            // board then): a portrait strip would leave most of it empty and its text tiny.
            w = static_cast<int>(std::lround(static_cast<float>(h) / kReferenceAspect));
            w = std::min(w, static_cast<int>(static_cast<float>(usable.w) * 0.9f));
        } else {
            w = static_cast<int>(std::lround(static_cast<float>(h) * kReferenceAspect));
        }
        if (w > usable.w) {  // a very narrow display: fit the width instead
            w = static_cast<int>(static_cast<float>(usable.w) * 0.9f);
            h = static_cast<int>(std::lround(static_cast<float>(w) / kReferenceAspect));
        }
        w = std::max(w, 180);
        h = std::max(h, 320);
    }
    d.session.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!d.session.window) {
        Log(std::string("Can not open the game window: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(d.session.window, 180, 320);

    // Software drawing shows the window's pixels as they are, not through a GL texture of them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* forced = SDL_getenv("SDL_RENDER_DRIVER");
    if (!(forced && *forced) && WithoutGpu()) {
        d.session.renderer = SDL_CreateRenderer(d.session.window, -1, SDL_RENDERER_SOFTWARE);
        if (d.session.renderer)
            Log("No GPU device: drawing with SDL's software renderer, not a GL driver drawing on the CPU "
                "(SDL_RENDER_DRIVER=opengl to use one)");
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    if (!d.session.renderer) d.session.renderer = SDL_CreateRenderer(d.session.window, -1, flags);
    if (!d.session.renderer) {
        Log(std::string("No accelerated renderer (") + SDL_GetError() + "); drawing in software");
        d.session.renderer = SDL_CreateRenderer(d.session.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!d.session.renderer) {
        Log(std::string("Can not create a renderer: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(d.session.renderer, &info);
    d.rendererName = info.name ? info.name : "unknown";
    d.vsync = options.vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_SetRenderDrawBlendMode(d.session.renderer, SDL_BLENDMODE_BLEND);

    int refresh = options.frameCap;
    if (refresh <= 0) {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(d.session.window);
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) refresh = mode.refresh_rate;
        if (refresh < 24 || refresh > 360) refresh = 60;
    }
    d.pacer.emplace(1.0 / refresh, d.vsync);

    if (TTF_Init() == 0) {
        d.session.ttf = true;
    } else {
        Log(std::string("Text system unavailable: ") + TTF_GetError());
    }
    d.session.img = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & IMG_INIT_PNG) != 0;

    const std::filesystem::path assets = Resources::AssetsDir() / "assets";
    d.sprites = std::make_unique<SpriteStore>(d.session.renderer, options.spriteCacheDir);
    if (d.sprites->LoadManifest(assets / "art" / "sprites.json"))
        d.sprites->RegisterSizes(d.world.resources());
    d.text = std::make_unique<TextCache>(d.session.renderer);
    if (d.session.ttf) d.text->SetFont(assets / "fonts" / "Comfortaa-Bold.ttf");
    d.renderer = std::make_unique<SdlRenderer>(d.session.renderer, *d.sprites, *d.text);
    const bool software = d.rendererName == "software";
    d.renderer->SetBlitQuads(software);
    d.sprites->SetExactSizes(software);
    d.audio = std::make_unique<SdlAudioDevice>(assets / "sounds");
    d.audio->Open();

    d.world.SetRenderer(d.renderer.get());
    d.world.SetAudio(d.audio.get());
    d.world.app().openUrl = [](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) Log("Can not open " + url);
    };
    d.UpdateSizes();
    Log("Window " + std::to_string(d.pixelW) + " x " + std::to_string(d.pixelH) + " px (" + driverName +
        "), renderer " + d.rendererName +
        (d.vsync ? ", vsync" : ", frame cap " + std::to_string(refresh) + " fps"));
    d.lastFrameStart = Seconds(Clock::now());
    d.open = true;
    return true;
}

void SdlBackend::Impl::Handle(const SDL_Event& e) {
    using Kind = PendingInput::Kind;
    switch (e.type) {
        case SDL_QUIT:
            closed = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateSizes();
                    Invalidate();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                    Invalidate();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (!minimized) world.NotifyPause(true);
                    minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    if (minimized) world.NotifyPause(false);
                    minimized = false;
                    UpdateSizes();
                    Invalidate();
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            world.NotifyPause(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            world.NotifyPause(false);
            break;
        case SDL_APP_TERMINATING:
            closed = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            Invalidate();
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                Read(Kind::Back, {}, e.key.timestamp);
            } else if (e.key.keysym.scancode == SDL_SCANCODE_F11) {
                const bool full = (SDL_GetWindowFlags(session.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                SDL_SetWindowFullscreen(session.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                UpdateSizes();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Read(Kind::Down, ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                     e.button.timestamp);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Read(Kind::Up, ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                     e.button.timestamp);
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID && e.wheel.y != 0) {
                const float notches = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y
                                                                                                    : e.wheel.y);
                Read(Kind::Wheel, Vec2{0.0f, notches}, e.wheel.timestamp);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Read(Kind::Move, ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                     e.motion.timestamp);
            break;
        // One finger is the pointer; further fingers are ignored until it lifts.
        case SDL_FINGERDOWN:
            if (!fingerDown) {
                fingerDown = true;
                finger = e.tfinger.fingerId;
                Read(Kind::Down, FingerToScreen(e.tfinger.x, e.tfinger.y), e.tfinger.timestamp);
            }
            break;
        case SDL_FINGERMOTION:
            if (fingerDown && e.tfinger.fingerId == finger)
                Read(Kind::Move, FingerToScreen(e.tfinger.x, e.tfinger.y), e.tfinger.timestamp);
            break;
        case SDL_FINGERUP:
            if (fingerDown && e.tfinger.fingerId == finger) {
                fingerDown = false;
                Read(Kind::Up, FingerToScreen(e.tfinger.x, e.tfinger.y), e.tfinger.timestamp);
            }
            break;
        default:
            break;
    }
}

bool SdlBackend::PumpEvents() {
    Impl& d = *impl_;
    if (!d.open) return false;
    SDL_PumpEvents();
    d.pumpTicks = SDL_GetTicks();
    d.pumpSeconds = Seconds(Clock::now());
    SDL_Event e;
    while (SDL_PollEvent(&e)) d.Handle(e);
    return !d.closed && !d.world.app().quitRequested;
}

void SdlBackend::RunFrame() {
    Impl& d = *impl_;
    if (!d.open) return;
    const double start = Seconds(Clock::now());
    const double elapsed = start - d.lastFrameStart;
    d.lastFrameStart = start;
    d.UpdateSizes();
    d.renderer->SetPresent(!d.minimized);
    const float dt = static_cast<float>(std::clamp(elapsed, 0.0, static_cast<double>(kMaxFrameSeconds)));
    // The frame moves game time as World::TickSeconds does; the input read since the last one is
    // taken in it, each event at its own moment.
    const double from = d.world.clock().time;
    d.QueueInput(from, from + static_cast<double>(dt) * static_cast<double>(d.world.clock().timeScale),
                 start);
    d.world.Tick(dt);
    if (!d.firstFrameShown) {
        d.firstFrameShown = true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kProgramStart);
        Log("First frame shown " + std::to_string(ms.count()) +
            " ms after start (sprites: " + std::to_string(d.sprites->rasterised()) + " rasterised, " +
            std::to_string(d.sprites->cacheHits()) + " from the cache)");
        if (d.prewarmScale > 0.0f) d.sprites->Prewarm(d.prewarmScale);
    }

    FramePacer::Frame frame;
    frame.start = start;
    frame.end = Seconds(Clock::now());
    frame.shown = d.renderer->lastFrameShown();
    frame.wantsFrame = d.world.WantsFrame();
    frame.untilDeadline = d.world.SecondsUntilNextDeadline();
    frame.hidden = d.minimized;
    const FramePacer::Wait wait = d.pacer->After(frame);
    if (d.pacer->TakeVsyncLoss()) Log("Vsync has no effect here; frames are paced by sleeping");
    WaitUntil(wait.until, wait.input && d.waitForEvents);
}

void SdlBackend::Run() {
    while (PumpEvents()) RunFrame();
}

bool SdlBackend::SaveScreenshot(const std::string& path) {
    return impl_->renderer && impl_->renderer->SaveScreenshot(path);
}

void SdlBackend::SetSpriteMask(const std::string& maskSprite, int layer, int minOrder, int maxOrder) {
    // Needs the renderer that Open makes; a call before that is dropped, not remembered.
    if (impl_->renderer) impl_->renderer->SetSpriteMask(maskSprite, layer, minOrder, maxOrder);
}

void SdlBackend::Wake() {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}

void SdlBackend::PrewarmSprites(float scale) {
    // Only stores the scale; 0 or less means no prewarming.
    impl_->prewarmScale = scale;
}

int SdlBackend::pixelWidth() const {
    return impl_->pixelW;
}
int SdlBackend::pixelHeight() const {
    return impl_->pixelH;
}
bool SdlBackend::vsyncActive() const {
    // False before Open. Once the pacer has given up on vsync it does not go back, so this stays
    // false from then on.
    return impl_->pacer && impl_->pacer->vsyncPacing();
}
std::string SdlBackend::rendererName() const {
    return impl_->rendererName;
}

}  // namespace crumble
