#pragma once

// Draws the engine's sorted draw list with SDL_Renderer. Every item becomes a few textured
// triangles (turned, scaled, tinted on the CPU); consecutive items on the same texture go to the
// GPU as one SDL_RenderGeometry call. A frame whose geometry, textures and size are those already on
// the screen is neither drawn nor presented: a still board costs no drawing.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/sdl/sdl_sprites.h"
#include "platform/sdl/sdl_text.h"

namespace crumble {

struct RenderStats {
    int items = 0;    // draw items received
    int drawn = 0;    // items that produced geometry (visible, with a texture)
    int batches = 0;  // SDL_RenderGeometry calls and blits
    int blits = 0;    // upright quads copied as rectangles
    int triangles = 0;
};

class SdlRenderer : public Renderer {
  public:
    SdlRenderer(SDL_Renderer* renderer, SpriteStore& sprites, TextCache& text);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void BeginFrame(const FrameInfo& frame) override;
    void Draw(const DrawList& items) override;
    // Draws the batches and presents, unless the screen shows this picture already.
    void EndFrame() override;
    // Draws the last frame again into the back buffer and writes it as PNG (without presenting).
    bool SaveScreenshot(const std::string& path) override;
    bool LoadImage(const std::string& key, const std::vector<std::uint8_t>& bytes) override;

    // Sprite masks: draw items showing `maskSprite` are not drawn but mark screen rectangles, and
    // sprites on `layer` with a sorting order in [minOrder, maxOrder] show only inside them (pieces
    // entering the board from above stay hidden until they reach a cell). Without masks in a frame
    // everything shows.
    void SetSpriteMask(std::string maskSprite, int layer, int minOrder, int maxOrder);

    const RenderStats& lastStats() const { return lastStats_; }
    // Upright, unclipped quads as blits: the software renderer copies rectangles much faster than
    // it fills textured triangles. The backend turns it on for that renderer.
    void SetBlitQuads(bool blit) { blitQuads_ = blit; }

    // Present each frame (the backend turns it off while the window is hidden; tests to draw a
    // frame without showing it). Frames not presented are not drawn either: SaveScreenshot draws.
    void SetPresent(bool present) { present_ = present; }
    // The window lost its contents (exposed, restored, resized): the next frame is drawn whatever it shows.
    void Invalidate() { stale_ = true; }
    // The last EndFrame put a new picture on the screen.
    bool lastFrameShown() const { return shown_; }
    std::uint64_t framesShown() const { return framesShown_; }

  private:
    struct Batch {
        SDL_Texture* texture = nullptr;
        // A single upright quad drawn as a blit (software renderer) instead of triangles.
        bool blit = false;
        SDL_Rect src{};
        SDL_FRect dst{};
        SDL_Color color{};
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        int firstVertex = 0;
        int vertexCount = 0;
        int firstIndex = 0;
        int indexCount = 0;
    };
    // A quad region of a texture in the item's local frame (centre origin, y down, pixels).
    struct Local {
        float x, y, u, v;
    };

    // Scale of its native size a sprite item is drawn at; 0 when too small to draw.
    float NeededScale(const DrawItem& item) const;
    void AddItem(const DrawItem& item);
    void AddSprite(const DrawItem& item, SDL_Texture* texture);
    void AddText(const DrawItem& item);
    // Triangles of local points around (cx, cy) turned by `degrees` clockwise, clipped to the mask
    // rectangles when `masked`.
    void Emit(SDL_Texture* texture, const Local* points, int count, const int* tris, int triCount, float cx,
              float cy, float degrees, SDL_Color color, bool masked = false, bool quad = false);
    void EmitClipped(const SDL_Vertex* tri);
    Batch& BatchFor(SDL_Texture* texture);
    bool IsMask(const DrawItem& item) const;
    bool IsMasked(const DrawItem& item) const;
    void Submit();
    bool SameAsShown() const;

    SDL_Renderer* renderer_;
    SpriteStore& sprites_;
    TextCache& text_;
    FrameInfo frame_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Batch> batches_;
    std::map<std::string, SDL_Texture*> images_;
    struct MaskRule {
        std::string sprite;
        int layer = 0;
        int minOrder = 0;
        int maxOrder = 0;
    };
    std::optional<MaskRule> maskRule_;
    std::vector<SDL_FRect> masks_;  // this frame's mask rectangles
    std::vector<SpriteStore::Want> wants_;
    RenderStats stats_;
    RenderStats lastStats_;
    bool present_ = true;
    bool blitQuads_ = false;
    // What the screen shows: the last presented frame's geometry, and how many textures had been
    // made then (a new texture may take a freed one's address).
    FrameInfo shownFrame_;
    std::vector<SDL_Vertex> shownVertices_;
    std::vector<int> shownIndices_;
    std::vector<Batch> shownBatches_;
    std::uint64_t shownTexturesMade_ = 0;
    bool stale_ = true;
    bool shown_ = false;
    std::uint64_t framesShown_ = 0;
};

}  // namespace crumble
