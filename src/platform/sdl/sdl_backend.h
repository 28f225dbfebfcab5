#pragma once

// The real window: SDL2 video, input, SDL2_ttf text, SDL2_mixer sound and SDL2_image pictures around
// one World. This header carries no SDL types, so the app can include it without SDL's headers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/world.h"

namespace crumble {

struct SdlOptions {
    std::string title = "crumble";
    // Window size in screen points; 0 = fit the display (90% of its usable height, portrait 9:16).
    int width = 0;
    int height = 0;
    bool vsync = true;
    // Frames per second of a moving picture (0 = the display's refresh rate, else 60); kept by
    // sleeping wherever vsync turns out not to pace the frames.
    int frameCap = 0;
    // Folder for rasterised sprites; empty = $XDG_CACHE_HOME/crumble/sprites (~/.cache/... without it).
    std::filesystem::path spriteCacheDir;
};

class SdlBackend {
  public:
    explicit SdlBackend(std::uint64_t seed = 1);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window, the renderer, fonts and sound. False (logged) when no window can be made;
    // missing sound output is not an error, the game runs silent.
    bool Open(const SdlOptions& options = {});

    World& world();

    // Handles waiting window and input events. False once the window was closed or the game asked
    // to quit.
    bool PumpEvents();
    // One frame: ticks the world by the real time since the last frame (capped, so a stall does
    // not fast-forward the game), taking all the input read since the last one, each event at the
    // moment it happened (World::TickSeconds), draws and presents what changed, then waits for the
    // next frame: a display refresh while the picture moves, else the world's next deadline, an
    // input or a tenth of a second (see FramePacer). It never waits by polling.
    void RunFrame();
    // PumpEvents + RunFrame until the window closes.
    void Run();

    // Writes the last presented frame as PNG.
    bool SaveScreenshot(const std::string& path);

    // Draw items showing `maskSprite` become masks instead of pictures, and sprites on sorting layer
    // `layer` with an order in [minOrder, maxOrder] show only inside them (see SdlRenderer).
    void SetSpriteMask(const std::string& maskSprite, int layer, int minOrder, int maxOrder);

    // Sprites are made when first drawn (those of the first frame side by side). After the first
    // frame, worker threads fill the cache with every sprite of the manifest at `scale` x its native
    // size (100 px per world unit), so sprites showing up later are decoded, not rasterised. Returns
    // at once.
    void PrewarmSprites(float scale);
    // Wakes the frame loop from any thread (a network result is ready): the next frame runs at once
    // instead of after the next input.
    static void Wake();

    // Window pixel size (the renderer's output, which may exceed the window's point size on
    // high-density screens).
    int pixelWidth() const;
    int pixelHeight() const;
    // Presenting is measured to wait for the display (false once frames are paced by sleeping).
    bool vsyncActive() const;
    std::string rendererName() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace crumble
