#pragma once

// Sprites as textures. The art is SVG (assets/art, named by assets/art/sprites.json); each sprite is
// rasterised with librsvg at the size the screen needs and kept as a PNG in the user's cache folder,
// keyed by the SVG's content and the pixel size, so later starts only decode PNGs. Textures are made
// when a sprite is first drawn, so only what the screens shown so far use is held; the pixels are
// freed once uploaded.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace crumble {

class ResourceRegistry;

struct SpriteEntry {
    std::filesystem::path file;  // absolute SVG path
    int width = 0;               // pixels at 100 per world unit
    int height = 0;
};

// The manifest through ReadSpriteManifestFile (platform/sprite_manifest.h), with each file made
// absolute against the manifest's folder. Bad entries are skipped and logged; a broken document
// gives nullopt (logged).
std::optional<std::map<std::string, SpriteEntry, std::less<>>> ReadSpriteManifest(
    const std::filesystem::path& manifest);

// How many more threads this user may start under its process limit (ulimit -u, which counts every
// thread of every process of the user), or -1 when no such limit binds (none set, or root).
int ThreadsLeftForUser();
// Threads the sprite store keeps free for the libraries it calls: librsvg starts a thread pool on its
// first picture and aborts the process when it cannot.
inline constexpr int kThreadsKeptForLibraries = 2;

// Removes from the sprite cache (its size folders) the PNG temporaries of writes a kill cut short:
// "*.png.tmp*" files of this user last written over ten minutes ago (a write takes milliseconds, so
// none is a live game's). Gives the count, and logs it.
int RemoveStaleCacheTemporaries(const std::filesystem::path& cacheDir);

// 64-bit FNV-1a, used to key the cache by file content.
std::uint64_t ContentHash(const void* data, std::size_t size);

// Straight-alpha RGBA pixels (SDL_PIXELFORMAT_ARGB8888 words) of an SVG drawn into width x height,
// the document scaled to fit. Empty (logged) when the file does not load or render.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};
Pixels RasterizeSvg(const std::filesystem::path& svg, int width, int height);

// The step of rasterised sizes: textures are made at 0.25 x 2^(k/2) of the sprite's native size, the
// smallest step at least `needed` (capped at 4x), so a sprite is redone only when it grows past a step.
float RasterScaleFor(float needed);

class SpriteStore {
  public:
    SpriteStore(SDL_Renderer* renderer, std::filesystem::path cacheDir);
    ~SpriteStore();
    SpriteStore(const SpriteStore&) = delete;
    SpriteStore& operator=(const SpriteStore&) = delete;

    // Loads the manifest; false when it cannot be read. Sprites already known keep their entry.
    bool LoadManifest(const std::filesystem::path& manifest);
    // Tells the world's resources the size of every sprite it does not know yet.
    void RegisterSizes(ResourceRegistry& registry) const;
    bool Has(std::string_view name) const;
    // The manifest entry (native size and file), or null.
    const SpriteEntry* Find(std::string_view name) const;
    std::size_t size() const { return entries_.size(); }

    // Texture of the sprite, rasterised at least `neededScale` x its native size. Null when the
    // sprite is unknown or its SVG is broken (logged once per sprite).
    SDL_Texture* Get(std::string_view name, float neededScale);
    // A sprite a frame is about to draw, at the scale it needs.
    struct Want {
        std::string_view name;
        float scale = 1.0f;
    };
    // Makes the missing textures of `wants` at once, their pictures decoded or rasterised side by side
    // on the worker threads and this one, so a frame that shows many new sprites (the first one)
    // waits for the slowest picture rather than for all of them in turn. Get then finds them.
    void Prepare(const std::vector<Want>& wants);
    // Fills the cache in the background with every sprite at `scale` that it lacks, so sprites that
    // show up later are decoded, not rasterised, when first drawn. Makes no texture, keeps no
    // pixels; returns at once.
    void Prewarm(float scale);
    // Waits until the background work queued so far is done (tests, and before measuring).
    void FinishBackgroundWork();
    // Drops every texture (they are remade on demand), e.g. after the renderer lost them.
    void ReleaseTextures();

    // Rasterise at the size first drawn (in 1/64 steps) instead of the coarse steps: the software
    // renderer then copies pixels 1:1 instead of scaling them, which is both faster and sharper
    // there. A sprite drawn larger later grows by the coarse steps.
    void SetExactSizes(bool exact) { exact_ = exact; }
    // The texture has no transparent pixel (it may be drawn without blending).
    bool IsOpaque(SDL_Texture* texture) const;

    int rasterised() const { return rasterised_; }  // SVGs rendered by librsvg this run for a texture
    int cacheHits() const { return cacheHits_; }    // PNGs taken from the cache this run
    // Textures made so far: a drawer can tell a new texture that took a freed one's address.
    std::uint64_t texturesMade() const { return texturesMade_; }
    int textures() const;              // textures held now
    std::size_t textureBytes() const;  // their pixels, at 4 bytes each

    struct Picture;  // one sprite's pixels at one size, as a worker thread makes them
    class Workers;

  private:
    struct Slot {
        SpriteEntry entry;
        SDL_Texture* texture = nullptr;
        float scale = 0.0f;
        bool broken = false;
    };
    // The scale a sprite's first texture is made at for a need.
    float FirstScale(float neededScale) const;
    // The scale a texture is made at for a need, or 0 when the sprite's texture covers it already.
    float ScaleToMake(const Slot& slot, float neededScale) const;
    // The picture job for the sprite at `scale`, or nullopt when its file is missing (marked broken).
    std::optional<Picture> PictureFor(const std::string& name, Slot& slot, float scale);
    // Turns a made picture into the slot's texture (logging what the job logged).
    SDL_Texture* Finish(const std::string& name, Slot& slot, float scale, Picture& picture);
    Workers& workers();

    SDL_Renderer* renderer_;
    std::filesystem::path cacheDir_;
    bool cacheWritable_ = true;
    std::map<std::string, Slot, std::less<>> entries_;
    std::map<std::string, bool, std::less<>> reportedMissing_;
    bool exact_ = false;
    std::unordered_set<SDL_Texture*> opaque_;
    int rasterised_ = 0;
    int cacheHits_ = 0;
    std::uint64_t texturesMade_ = 0;
    std::unique_ptr<Workers> workers_;
    bool swept_ = false;  // the cache's stale temporaries, once a run
};

// Sprites drawn with additive blending (sparks: light on light stays light).
bool IsAdditiveSprite(std::string_view name);

}  // namespace crumble
