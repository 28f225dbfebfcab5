// The SDL backend's parts on SDL's offscreen video driver and the software renderer: SVG
// rasterising and its cache, the sprite manifest, drawing (batches, masks, fills), pictures and text.
// Built when this test program is linked with the SDL backend (and so sees SDL's headers).
#if __has_include(<SDL.h>)

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_sprites.h"
#include "platform/sdl/sdl_text.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

// Drives the SDL drawing and audio code against throwaway folders and judges it by pixels,
// counters and log lines. Drawing tests share a fixture that writes small SVGs and a manifest,
// then opens a hidden window with a software renderer. A test builds a sprite store and a text
// cache on that renderer, hands both to an SdlRenderer, draws a list of quads and reads the frame
// back from a saved PNG. Audio tests stand apart from the fixture: they generate WAV files, select
// the dummy audio driver before opening the device and query SDL_mixer for what is playing.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Makes a standalone SVG whose viewBox equals its pixel size, so one unit in the body is one pixel
// at scale 1. The default 20 x 20 matches the sizes in the fixture's manifest.
std::string Svg(const std::string& body, int w = 20, int h = 20) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">" +
           body + "</svg>";
}

// Owns the temporary folder, window and renderer of one test. Stores, caches and SdlRenderers are
// locals of the test body, so they are destroyed before TearDown takes away the SDL renderer they
// were built on.
class SdlSoftware : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folders. The
        // folder is emptied first because an earlier run that ended early could have left files
        // under the same id, and cached pictures there would upset the raster and hit counts.
        dir = fs::temp_directory_path() / ("crumble-sdl-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        WriteFile(dir / "art" / "sq.svg", Svg("<rect width=\"20\" height=\"20\" fill=\"#ffffff\"/>"));
        WriteFile(dir / "art" / "half.svg",
                  Svg("<rect width=\"20\" height=\"20\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>"));
        // "mask" names the same file as "sq" on purpose: the tests can then tell what is kept per
        // sprite name from what is kept per picture file.
        WriteFile(dir / "art" / "sprites.json",
                  R"({"sprites": {"sq": {"file": "sq.svg", "width": 20, "height": 20},
                                   "half": {"file": "half.svg", "width": 20, "height": 20},
                                   "mask": {"file": "sq.svg", "width": 20, "height": 20}}})");
        // The hint has to be in place before SDL_Init, which picks the video driver. With the
        // dummy driver no display is needed.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", 0, 0, kSize, kSize, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
        TTF_Init();
    }
    // GoogleTest runs this even when an ASSERT in SetUp stopped it halfway, hence the null checks.
    // The renderer goes before its window, and both before SDL_Quit.
    void TearDown() override {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
        fs::remove_all(dir);
    }

    // x and y are the centre of the quad, not a corner: Quad("sq", 25, 25, 20, 20) covers 15 to 35
    // on both axes. Fields not set here keep DrawItem's defaults.
    static DrawItem Quad(const std::string& image, float x, float y, float w, float h, int layer = 0,
                         int order = 0) {
        DrawItem d;
        d.image = image;
        d.x = x;
        d.y = y;
        d.width = w;
        d.height = h;
        d.sortingLayer = layer;
        d.sortingOrder = order;
        return d;
    }

    // Draws one frame on black and returns its pixels as ARGB words.
    std::vector<std::uint32_t> Frame(SdlRenderer& r, const DrawList& list) {
        // Presenting stays off on this renderer after the call, so a test that cares about shown
        // frames must drive BeginFrame, Draw and EndFrame itself.
        r.SetPresent(false);
        FrameInfo info;
        info.width = kSize;
        info.height = kSize;
        info.clearColor = Color::black;
        r.BeginFrame(info);
        r.Draw(list);
        r.EndFrame();
        // The same file is overwritten by the next frame, so the pixels are copied out before
        // returning. If the picture cannot be loaded the result is empty, and At must not be used
        // on it.
        const fs::path shot = dir / "frame.png";
        EXPECT_TRUE(r.SaveScreenshot(shot.string()));
        std::vector<std::uint32_t> out;
        SDL_Surface* s = IMG_Load(shot.string().c_str());
        if (!s) return out;
        // The loaded PNG may have another pixel layout. Converting it first makes each 32-bit word
        // read below an ARGB value.
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        EXPECT_EQ(c->w, kSize);
        // Rows are found through the pitch, since a surface may pad its rows beyond width times
        // four bytes. The result has no padding, so pixel (x, y) sits at y * kSize + x.
        for (int y = 0; y < c->h; ++y)
            for (int x = 0; x < c->w; ++x)
                out.push_back(reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(c->pixels) +
                                                               y * c->pitch)[x]);
        SDL_FreeSurface(c);
        return out;
    }
    // Drops the alpha byte so that results compare directly with kWhite and kBlack. Needs a full
    // frame of kSize x kSize pixels and coordinates inside it.
    static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) {
        return px[static_cast<std::size_t>(y) * kSize + x] & 0xffffffu;
    }

    static constexpr int kSize = 200;
    static constexpr std::uint32_t kWhite = 0xffffff;
    static constexpr std::uint32_t kBlack = 0x000000;
    fs::path dir;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // Collects log lines from the fixture's construction on, so messages from loading a manifest
    // can be checked as well as those from drawing.
    LogCapture log;
};

TEST_F(SdlSoftware, RasterisedSvgHasStraightAlpha) {
    Pixels p = RasterizeSvg(dir / "art" / "half.svg", 10, 10);
    ASSERT_EQ(p.argb.size(), 100u);
    // Index 55 is row 5, column 5 of the 10 x 10 picture, well away from the edges where
    // antialiasing could alter the value. Half-opaque red should read alpha 128 with red 255;
    // premultiplied, red would be about 128 too.
    const std::uint32_t c = p.argb[55];
    EXPECT_NEAR(static_cast<int>(c >> 24), 128, 1);
    EXPECT_EQ((c >> 16) & 0xff, 255u) << "colour must not stay premultiplied";
    EXPECT_EQ(c & 0xffff, 0u);
    // A missing file and malformed SVG both give an empty pixel array, which is how callers learn
    // of the failure.
    EXPECT_TRUE(RasterizeSvg(dir / "art" / "missing.svg", 10, 10).argb.empty());
    WriteFile(dir / "art" / "broken.svg", "<svg><rect");
    EXPECT_TRUE(RasterizeSvg(dir / "art" / "broken.svg", 10, 10).argb.empty());
}

// One bad entry must not cost the others: five of the six entries here break a rule (a path
// climbing out of the folder, an absolute path, a zero size, an enormous size, no file) and are
// dropped, while the file as a whole still loads.
TEST_F(SdlSoftware, ManifestKeepsOnlySoundEntries) {
    WriteFile(dir / "m.json", R"({"sprites": {
        "good": {"file": "art/sq.svg", "width": 95, "height": 95},
        "escape": {"file": "../etc/passwd", "width": 10, "height": 10},
        "absolute": {"file": "/etc/passwd", "width": 10, "height": 10},
        "flat": {"file": "art/sq.svg", "width": 0, "height": 10},
        "huge": {"file": "art/sq.svg", "width": 100000, "height": 10},
        "nofile": {"width": 10, "height": 10}}})");
    auto m = ReadSpriteManifest(dir / "m.json");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->size(), 1u);
    ASSERT_TRUE(m->count("good"));
    EXPECT_EQ(m->at("good").width, 95);
    // Unparsable JSON and a missing file give no value at all, which differs from a manifest that
    // was read but had no usable entries.
    WriteFile(dir / "broken.json", "{\"sprites\": {");
    EXPECT_FALSE(ReadSpriteManifest(dir / "broken.json").has_value());
    EXPECT_FALSE(ReadSpriteManifest(dir / "none.json").has_value());
}

// A kill while the cache fills leaves a PNG temporary; the next run's first fill removes the old ones
// and leaves a fresh one (a game writing it now), the pictures and anything not ours by name.
TEST_F(SdlSoftware, CacheFillRemovesTemporariesOfKilledRuns) {
    // The folder is named after the raster size. The fixture's sprites are 20 x 20, so
    // Prewarm(1.0f) fills exactly this folder and has reason to tidy it.
    const fs::path sizes = dir / "cache" / "20x20";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    WriteFile(sizes / "0123456789abcdef.png.tmp123-456", "half a png");
    // The age is set after writing, since writing would reset the file time. The second temporary
    // keeps its fresh time and so must survive.
    fs::last_write_time(sizes / "0123456789abcdef.png.tmp123-456", old);
    WriteFile(sizes / "fedcba9876543210.png.tmp9-9", "being written");
    WriteFile(sizes / "notes.txt", "kept");
    // As old as the removed temporary, which shows that age alone does not condemn a file: the
    // name has to match too.
    fs::last_write_time(sizes / "notes.txt", old);
    SpriteStore store(renderer, dir / "cache");
    ASSERT_TRUE(store.LoadManifest(dir / "art" / "sprites.json"));
    store.Prewarm(1.0f);
    // Prewarm works in the background, so the folder can be checked only after this wait.
    store.FinishBackgroundWork();
    EXPECT_FALSE(fs::exists(sizes / "0123456789abcdef.png.tmp123-456"));
    EXPECT_TRUE(fs::exists(sizes / "fedcba9876543210.png.tmp9-9"));
    EXPECT_TRUE(fs::exists(sizes / "notes.txt"));
}

// Raster scales climb by a factor of the square root of two from 0.25 to 4, and a need is rounded
// up to the next step so pictures are shrunk rather than stretched. 0.26 lies just above 0.25 and
// takes 0.35355; 3.0 lies above 2.828 and takes 4. Needs below the range get 0.25, and 9.0 is held
// at 4, the one case where the raster is smaller than asked.
TEST_F(SdlSoftware, RasterStepsCoverTheNeededSize) {
    const std::pair<float, float> cases[] = {{0.1f, 0.25f}, {0.25f, 0.25f}, {0.26f, 0.35355f},
                                             {0.72f, 1.0f}, {1.0f, 1.0f},   {1.01f, 1.41421f},
                                             {3.0f, 4.0f},  {9.0f, 4.0f}};
    for (auto [needed, step] : cases) EXPECT_NEAR(RasterScaleFor(needed), step, 1e-4f) << needed;
}

// Four stores in turn stand for four starts of the game on one cache folder. Each begins with its
// counters at zero, so rasterised() and cacheHits() tell where that start got its picture.
TEST_F(SdlSoftware, CacheServesLaterStartsAndHealsDamage) {
    const fs::path cache = dir / "cache";
    {
        SpriteStore first(renderer, cache);
        ASSERT_TRUE(first.LoadManifest(dir / "art" / "sprites.json"));
        ASSERT_NE(first.Get("sq", 1.0f), nullptr);
        EXPECT_EQ(first.rasterised(), 1);
        // 0.9 rounds up to raster step 1.0, so both calls must return the same texture pointer.
        EXPECT_EQ(first.Get("sq", 0.9f), first.Get("sq", 1.0f)) << "a smaller need reuses the texture";
    }
    std::vector<fs::path> pngs;
    for (auto& e : fs::recursive_directory_iterator(cache))
        if (e.path().extension() == ".png") pngs.push_back(e.path());
    ASSERT_EQ(pngs.size(), 1u);
    EXPECT_EQ(pngs[0].parent_path().filename(), "20x20");
    {
        SpriteStore second(renderer, cache);
        second.LoadManifest(dir / "art" / "sprites.json");
        ASSERT_NE(second.Get("sq", 1.0f), nullptr);
        EXPECT_EQ(second.rasterised(), 0);
        EXPECT_EQ(second.cacheHits(), 1);
    }
    // The name stays valid while the content does not, so the third store finds the entry, fails
    // to decode it and has to rasterise again. Loading the file afterwards proves that the new
    // picture was also written back.
    WriteFile(pngs[0], "not a png");
    {
        SpriteStore third(renderer, cache);
        third.LoadManifest(dir / "art" / "sprites.json");
        ASSERT_NE(third.Get("sq", 1.0f), nullptr);
        EXPECT_EQ(third.rasterised(), 1);
    }
    SDL_Surface* healed = IMG_Load(pngs[0].string().c_str());
    ASSERT_NE(healed, nullptr) << "the damaged cache file was not replaced";
    SDL_FreeSurface(healed);
    // An edited SVG gets a new cache entry instead of the stale picture.
    WriteFile(dir / "art" / "sq.svg", Svg("<rect width=\"20\" height=\"20\" fill=\"#00ff00\"/>"));
    SpriteStore fourth(renderer, cache);
    fourth.LoadManifest(dir / "art" / "sprites.json");
    fourth.Get("sq", 1.0f);
    EXPECT_EQ(fourth.rasterised(), 1);
}

TEST_F(SdlSoftware, PrewarmFillsOnlyTheCacheAndAFrameMakesItsSpritesTogether) {
    const fs::path cache = dir / "cache";
    WriteFile(dir / "art" / "more.json",
              R"({"sprites": {"gone": {"file": "gone.svg", "width": 20, "height": 20}}})");
    {
        SpriteStore warm(renderer, cache);
        warm.LoadManifest(dir / "art" / "sprites.json");
        warm.Prewarm(1.0f);
        warm.FinishBackgroundWork();
        // The background work leaves its results as PNG files; textures are made later, on the
        // store that draws.
        EXPECT_EQ(warm.textures(), 0) << "the background keeps no pixels";
    }
    int pngs = 0;
    for (auto& e : fs::recursive_directory_iterator(cache)) pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 2) << "sq.svg (also the mask) and half.svg at 20x20";

    SpriteStore store(renderer, cache);
    store.LoadManifest(dir / "art" / "sprites.json");
    store.LoadManifest(dir / "art" / "more.json");
    // Six requests become three textures. "sq" at 0.5 is served by the one made for 1.0, "gone"
    // has no file behind it and "unknown" is in no manifest. "sq" and "mask" share one PNG yet
    // count as two cache hits and two textures.
    store.Prepare(
        {{"sq", 1.0f}, {"half", 1.0f}, {"mask", 1.0f}, {"sq", 0.5f}, {"gone", 1.0f}, {"unknown", 1.0f}});
    EXPECT_EQ(store.textures(), 3);
    EXPECT_EQ(store.cacheHits(), 3);
    EXPECT_EQ(store.rasterised(), 0);
    EXPECT_TRUE(log.Contains("Art file missing for sprite \"gone\""));
    // The count is taken after Prepare and compared after the Get calls: if a prepared sprite were
    // made again while drawing, or the missing one tried into a texture, it would rise.
    const auto made = store.texturesMade();
    EXPECT_NE(store.Get("sq", 1.0f), nullptr);
    EXPECT_NE(store.Get("mask", 1.0f), nullptr);
    EXPECT_EQ(store.Get("gone", 1.0f), nullptr);
    EXPECT_EQ(store.texturesMade(), made) << "drawing finds what the frame prepared";
}

TEST_F(SdlSoftware, ExactSizesGrowByCoarseSteps) {
    SpriteStore store(renderer, dir / "cache");
    store.LoadManifest(dir / "art" / "sprites.json");
    store.SetExactSizes(true);
    // Reads the real texture width. It starts from 0, so a query that fails shows up as a wrong
    // size instead of an undefined number.
    auto width = [](SDL_Texture* t) {
        int w = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, nullptr);
        return w;
    };
    EXPECT_EQ(width(store.Get("sq", 0.5f)), 10) << "first drawn: exactly its size";
    // Growing a little at a time, as an animation does, remakes it only at the steps.
    for (float s = 0.52f; s <= 1.0f; s += 0.02f) store.Get("sq", s);
    EXPECT_EQ(store.texturesMade(), 3u) << "0.5, then 0.71 and 1.0 of its size";
    EXPECT_EQ(width(store.Get("sq", 1.0f)), 20);
}

// A batch ends when the texture changes. Ten quads of one sprite therefore go out as one batch,
// while the same ten places alternating between two sprites need ten: the list order is kept even
// though these quads do not overlap.
TEST_F(SdlSoftware, RunsOfOneTextureAreOneBatch) {
    SpriteStore sprites(renderer, dir / "cache");
    sprites.LoadManifest(dir / "art" / "sprites.json");
    TextCache text(renderer);
    SdlRenderer r(renderer, sprites, text);
    DrawList same, alternating;
    for (int k = 0; k < 10; ++k) {
        same.push_back(Quad("sq", 10.0f + 15.0f * k, 50.0f, 12.0f, 12.0f));
        alternating.push_back(Quad(k % 2 ? "sq" : "half", 10.0f + 15.0f * k, 50.0f, 12.0f, 12.0f));
    }
    Frame(r, same);
    EXPECT_EQ(r.lastStats().batches, 1);
    EXPECT_EQ(r.lastStats().drawn, 10);
    Frame(r, alternating);
    EXPECT_EQ(r.lastStats().batches, 10);
    // As blits every upright quad is its own copy.
    r.SetBlitQuads(true);
    Frame(r, same);
    EXPECT_EQ(r.lastStats().blits, 10);
    r.SetBlitQuads(false);
    // Off screen, invisible or unknown: nothing to draw.
    DrawList skipped = {Quad("sq", -500.0f, 50.0f, 20.0f, 20.0f),
                        Quad("nothing", 50.0f, 50.0f, 20.0f, 20.0f)};
    skipped.push_back(Quad("sq", 50.0f, 50.0f, 20.0f, 20.0f));
    skipped.back().color.a = 0.0f;
    Frame(r, skipped);
    EXPECT_EQ(r.lastStats().drawn, 0);
}

TEST_F(SdlSoftware, OnlyAChangedPictureIsDrawnAndPresented) {
    SpriteStore sprites(renderer, dir / "cache");
    sprites.LoadManifest(dir / "art" / "sprites.json");
    TextCache text(renderer);
    SdlRenderer r(renderer, sprites, text);
    FrameInfo info;
    info.width = kSize;
    info.height = kSize;
    // Captures info by reference, so changing the clear colour below affects the following frames.
    // Returns whether the frame was put on the screen.
    auto frame = [&](const DrawList& list) {
        r.BeginFrame(info);
        r.Draw(list);
        r.EndFrame();
        return r.lastFrameShown();
    };
    const DrawList still = {Quad("sq", 50.0f, 50.0f, 20.0f, 20.0f), Quad("half", 80.0f, 50.0f, 20.0f, 20.0f)};
    DrawList moved = still;
    moved[1].x += 0.25f;
    EXPECT_TRUE(frame(still));
    EXPECT_FALSE(frame(still));
    EXPECT_TRUE(frame(moved)) << "a quarter pixel is a change";
    EXPECT_TRUE(frame(still));
    info.clearColor = Color::white;
    EXPECT_TRUE(frame(still)) << "so is the background colour";
    EXPECT_FALSE(frame(still));
    r.Invalidate();
    EXPECT_TRUE(frame(still)) << "the window lost its contents";
    // Textures made again may take the old ones' addresses: the geometry matches, the pictures need not.
    sprites.ReleaseTextures();
    EXPECT_TRUE(frame(still));
    // Frames drawn while not presenting leave the screen behind.
    r.SetPresent(false);
    EXPECT_FALSE(frame(still));
    r.SetPresent(true);
    EXPECT_TRUE(frame(still));
    // One for each frame expected to be shown above: the first, the moved one, the move back, the
    // white background, after Invalidate, after ReleaseTextures and after presenting is switched
    // on again. Repeats and the frame drawn with presenting off do not count.
    EXPECT_EQ(r.framesShown(), 7u);
}

TEST_F(SdlSoftware, PlacesTurnsAndMasks) {
    SpriteStore sprites(renderer, dir / "cache");
    sprites.LoadManifest(dir / "art" / "sprites.json");
    TextCache text(renderer);
    SdlRenderer r(renderer, sprites, text);
    // The mask sprite governs sorting layer 1, orders 10 to 19. The piece at order 10 falls in
    // that range; the quad on layer 0 does not and is drawn whole.
    r.SetSpriteMask("mask", 1, 10, 19);
    // Both drawing paths must give the same picture, so the same pixels are checked with quads as
    // triangles and as blits. The turned square is in the list to show that rotation still works
    // when blits are on.
    for (bool blit : {false, true}) {
        SCOPED_TRACE(blit ? "blits" : "triangles");
        r.SetBlitQuads(blit);
        DrawList list;
        list.push_back(Quad("mask", 100.0f, 150.0f, 100.0f, 100.0f, 1, 3));  // shows pieces in y 100..200
        // Covers y 70 to 130, of which the mask lets through 100 to 130. So (100, 120) is lit and
        // (100, 85) is not, while (100, 180) lies inside the mask but outside this piece and shows
        // whether the mask paints itself.
        list.push_back(Quad("sq", 100.0f, 100.0f, 60.0f, 60.0f, 1, 10));     // half above the mask
        list.push_back(Quad("sq", 25.0f, 25.0f, 20.0f, 20.0f, 0, 0));        // not masked
        DrawItem turned = Quad("sq", 175.0f, 40.0f, 30.0f, 30.0f);
        // Half the diagonal of a 30 px square is 15 x 1.414 = 21.2 px, so the turned tip reaches
        // up to about y = 18.8 and (175, 20) is lit. The point (162, 27) was inside the upright
        // square but is 13 + 13 = 26 px away counted along the axes, beyond 21.2, and must be
        // black.
        turned.rotation = 45.0f;
        list.push_back(turned);
        const auto px = Frame(r, list);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(kSize * kSize));
        EXPECT_EQ(At(px, 100, 120), kWhite) << "inside the mask";
        EXPECT_EQ(At(px, 100, 85), kBlack) << "above the mask the piece is hidden";
        EXPECT_EQ(At(px, 100, 180), kBlack) << "the mask itself is not drawn";
        EXPECT_EQ(At(px, 25, 25), kWhite);
        // A square turned 45 degrees covers its centre and the point 20 px above it, not its old corner.
        EXPECT_EQ(At(px, 175, 40), kWhite);
        EXPECT_EQ(At(px, 175, 20), kWhite);
        EXPECT_EQ(At(px, 162, 27), kBlack);
    }
}

TEST_F(SdlSoftware, FilledImagesShowTheirShare) {
    SpriteStore sprites(renderer, dir / "cache");
    sprites.LoadManifest(dir / "art" / "sprites.json");
    TextCache text(renderer);
    SdlRenderer r(renderer, sprites, text);
    for (bool blit : {false, true}) {
        SCOPED_TRACE(blit ? "blits" : "triangles");
        r.SetBlitQuads(blit);
        // The bar spans x 50 to 150. Filled by half from the left it ends at x = 100, so 70 is lit
        // and 130 is not.
        DrawItem bar = Quad("sq", 100.0f, 50.0f, 100.0f, 40.0f);
        bar.space = DrawItem::Space::Screen;
        bar.filled = true;
        bar.fillMethod = FillMethod::Horizontal;
        bar.fillAmount = 0.5f;
        // The dial's centre is (100, 140) and y grows downwards. The four probes at 20 px to
        // either side fall one in each quarter, and just (80, 160), bottom left, may be lit.
        DrawItem dial = Quad("sq", 100.0f, 140.0f, 80.0f, 80.0f);
        dial.space = DrawItem::Space::Screen;
        dial.filled = true;
        dial.fillMethod = FillMethod::Radial360;
        dial.fillAmount = 0.25f;  // from the bottom, clockwise: the bottom-left quarter
        const auto px = Frame(r, {bar, dial});
        EXPECT_EQ(At(px, 70, 50), kWhite);
        EXPECT_EQ(At(px, 130, 50), kBlack);
        EXPECT_EQ(At(px, 80, 160), kWhite);
        EXPECT_EQ(At(px, 120, 160), kBlack);
        EXPECT_EQ(At(px, 80, 120), kBlack);
        EXPECT_EQ(At(px, 120, 120), kBlack);
    }
}

TEST_F(SdlSoftware, TextSitsWhereItsAlignmentSays) {
    SpriteStore sprites(renderer, dir / "cache");
    TextCache text(renderer);
    ASSERT_TRUE(text.SetFont(fs::path(CRUMBLE_SOURCE_DIR) / "assets" / "fonts" / "Comfortaa-Bold.ttf"));
    SdlRenderer r(renderer, sprites, text);
    // Counts pixels whose blue byte is above half. The label is pure blue on black, so this counts
    // solid glyph pixels and leaves out faint antialiased edges. The right and bottom bounds are
    // exclusive.
    auto lit = [](const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += (At(px, x, y) & 0xff) > 128;
        return n;
    };
    DrawItem label;
    label.kind = DrawItem::Kind::Text;
    label.space = DrawItem::Space::Screen;
    label.text = "Hi";
    label.fontSize = 30.0f;
    label.x = 100.0f;
    label.y = 100.0f;
    label.width = 160.0f;  // box from (20, 40) to (180, 160)
    label.height = 120.0f;
    label.color = Color{0.0f, 0.0f, 1.0f, 1.0f};  // dark enough to get no shadow
    for (bool blit : {false, true}) {
        SCOPED_TRACE(blit ? "blits" : "triangles");
        r.SetBlitQuads(blit);
        label.alignment = TextAlignment::UpperLeft;
        auto px = Frame(r, {label});
        // The box is split at its centre (100, 100). Asking for more than 20 lit pixels in the
        // expected quarter and none in the opposite one checks the placement without depending on
        // exact glyph shapes.
        EXPECT_GT(lit(px, 20, 40, 100, 100), 20);
        EXPECT_EQ(lit(px, 100, 100, 200, 200), 0);
        label.alignment = TextAlignment::LowerRight;
        px = Frame(r, {label});
        EXPECT_EQ(lit(px, 0, 0, 100, 100), 0);
        EXPECT_GT(lit(px, 100, 100, 180, 160), 20);
    }
}

TEST_F(SdlSoftware, DownloadedPicturesAreCheckedBeforeDecoding) {
    SpriteStore sprites(renderer, dir / "cache");
    TextCache text(renderer);
    SdlRenderer r(renderer, sprites, text);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 6, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xff00ff00u);
    const fs::path png = dir / "pic.png";
    ASSERT_EQ(IMG_SavePNG(s, png.string().c_str()), 0);
    SDL_FreeSurface(s);
    std::ifstream in(png, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(r.LoadImage("promo", bytes));

    std::vector<std::uint8_t> huge = bytes;  // the same file claiming 100000 x 100000 pixels
    // In a PNG the width is stored at bytes 16 to 19 and the height at 20 to 23, high byte first.
    // The bytes 00 01 86 a0 are 0x186a0 = 100000, written once for each.
    for (int k = 0; k < 2; ++k) {
        huge[16 + 4 * k] = 0x00;
        huge[17 + 4 * k] = 0x01;
        huge[18 + 4 * k] = 0x86;
        huge[19 + 4 * k] = 0xa0;
    }
    // Oversized, unrecognisable and empty data are all refused with false, leaving the caller to
    // carry on without the picture.
    EXPECT_FALSE(r.LoadImage("huge", huge));
    EXPECT_FALSE(r.LoadImage("junk", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_FALSE(r.LoadImage("empty", {}));
    // The accepted one draws under its key.
    DrawItem raw = Quad("promo", 100.0f, 100.0f, 40.0f, 40.0f);
    raw.kind = DrawItem::Kind::RawImage;
    const auto px = Frame(r, {raw});
    EXPECT_EQ(At(px, 100, 100), 0x00ff00u);
}

TEST_F(SdlSoftware, TextUsesTheBundledFont) {
    TextCache text(renderer);
    ASSERT_TRUE(text.SetFont(fs::path(CRUMBLE_SOURCE_DIR) / "assets" / "fonts" / "Comfortaa-Bold.ttf"));
    const TextTexture one = text.Get("Level 12", 32, 0, TextAlignment::MiddleCenter);
    ASSERT_NE(one.texture, nullptr);
    EXPECT_GT(one.width, one.height);
    // The third argument limits the line width: with 80 the longer text must break into several
    // lines, so it grows in height and not past 80 px in width.
    const TextTexture wrapped = text.Get("Level 12 is a long way", 32, 80, TextAlignment::MiddleCenter);
    ASSERT_NE(wrapped.texture, nullptr);
    EXPECT_LE(wrapped.width, 80);
    EXPECT_GT(wrapped.height, one.height) << "wrapping makes more lines";
    EXPECT_EQ(text.Get("", 32, 0, TextAlignment::MiddleCenter).texture, nullptr);
    // Unused lines are let go.
    EXPECT_EQ(text.size(), 2u);
    // The first call closes the frame in which the lines were asked for, the second a frame in
    // which they were not. After that neither is kept.
    text.EndFrame(0);
    text.EndFrame(0);
    EXPECT_EQ(text.size(), 0u);
    TextCache none(renderer);
    // Without a usable font, Get has to answer with a null texture, so text is left out rather
    // than ending the program.
    EXPECT_FALSE(none.SetFont(dir / "missing.ttf"));
    EXPECT_EQ(none.Get("x", 20, 0, TextAlignment::MiddleCenter).texture, nullptr);
}

// A short 16-bit mono tone as a WAV file.
std::string Wav(int samples) {
    // Writes the low bytes of v, lowest first, as WAV requires: le(22050, 4) gives 22 56 00 00 in
    // hex.
    auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int k = 0; k < bytes; ++k) out += static_cast<char>((v >> (8 * k)) & 0xff);
        return out;
    };
    std::string data;
    // A square wave of 25 samples high and 25 low, which at 22050 samples a second is 441 Hz.
    // Casting to 16 bits first keeps the two's complement form: -8000 becomes 0xe0c0 and is stored
    // as c0 e0.
    for (int k = 0; k < samples; ++k) data += le(static_cast<std::uint16_t>((k % 50) < 25 ? 8000 : -8000), 2);
    // The RIFF size is the file size less its first 8 bytes, so 36 header bytes plus the data. The
    // format fields are PCM, one channel, 22050 samples a second, 44100 bytes a second, 2 bytes a
    // sample and 16 bits. Wav(22050) is thus one second long with 44100 data bytes.
    return "RIFF" + le(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
           le(1, 2) + le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2) + "data" +
           le(static_cast<std::uint32_t>(data.size()), 4) + data;
}

TEST(SdlAudio, PlaysClipsByNameAndSkipsMissingOnesOnce) {
    const fs::path dir = fs::temp_directory_path() / ("crumble-sdl-audio-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    WriteFile(dir / "CookieCrush.wav", Wav(22050));
    WriteFile(dir / "Broken.wav", "RIFF....not a wave");
    // Set before Open so that SDL picks the dummy driver, and with overwrite on so that a value
    // already in the environment does not win.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    {
        SdlAudioDevice audio(dir);
        ASSERT_TRUE(audio.Open());
        audio.PlayOneShot("CookieCrush", 0.5f);
        // Channel -1 asks about all channels together, so the test need not know which one the
        // clip was given.
        EXPECT_GE(Mix_Playing(-1), 1);
        audio.PlayOneShot("Missing", 1.0f);
        audio.PlayOneShot("Missing", 1.0f);
        audio.PlayOneShot("Broken", 1.0f);
        // The clip exists under this plain name, but a name that leads out of the folder must be
        // refused and logged.
        audio.PlayOneShot("../CookieCrush", 1.0f);
        audio.SetListenerVolume(2.0f);  // clamped, no harm
        audio.PlayMusic("Nothing", true);
    }
    int missing = 0;
    // Looks for the one file name asked for twice. The missing music track has its own name and
    // does not disturb the count.
    for (const std::string& line : log.lines()) missing += line.find("Missing.wav") != std::string::npos;
    EXPECT_EQ(missing, 1) << "a missing clip is reported once";
    EXPECT_TRUE(log.Contains("unreadable"));
    EXPECT_TRUE(log.Contains("refused"));
    fs::remove_all(dir);
}

TEST(SdlAudio, MusicCanIgnoreTheListenerVolumeAndEverythingPausesTogether) {
    const fs::path dir = fs::temp_directory_path() / ("crumble-sdl-music-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    WriteFile(dir / "Tune.wav", Wav(44100));
    WriteFile(dir / "Blip.wav", Wav(22050));
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        SdlAudioDevice audio(dir);
        ASSERT_TRUE(audio.Open());
        audio.PlayMusic("Tune", true);
        // The music's own volume and the listener's are multiplied: 0.5 x 0 gives 0. Once the
        // music ignores the listener, its own half remains, whatever the listener volume is.
        audio.SetMusicVolume(0.5f);
        audio.SetListenerVolume(0.0f);
        EXPECT_EQ(Mix_VolumeMusic(-1), 0) << "by default the listener volume scales the music";
        audio.SetMusicIgnoresListener(true);
        EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
        // Turned up again before the clip is played, so the pause checks below run with the
        // listener audible.
        audio.SetListenerVolume(1.0f);
        audio.PlayOneShot("Blip", 1.0f);
        audio.SetPaused(true);
        EXPECT_EQ(Mix_PausedMusic(), 1);
        EXPECT_GE(Mix_Paused(-1), 1);
        // Mix_Playing counts paused channels too, so the number taken here stays comparable: a
        // clip started during the pause would raise it.
        const int playing = Mix_Playing(-1);
        audio.PlayOneShot("Blip", 1.0f);  // nothing new starts while away
        EXPECT_EQ(Mix_Playing(-1), playing);
        audio.SetPaused(false);
        EXPECT_EQ(Mix_PausedMusic(), 0);
        EXPECT_EQ(Mix_Paused(-1), 0);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace crumble

#endif  // __has_include(<SDL.h>)
