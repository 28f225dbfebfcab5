/*
 * Turns draw lists into batches of textured triangles or rectangle copies and hands them to SDL in
 * draw order. BeginFrame empties the lists, Draw appends to them and EndFrame decides whether the
 * result reaches the screen, so the three run in that order. On the way an item passes from
 * AddItem through AddSprite or AddText to Emit, which places, culls and clips it. EndFrame keeps a
 * copy of the last presented geometry and skips drawing when the new frame matches it. The batches
 * stay in place after EndFrame, and SaveScreenshot relies on that to draw the frame again.
 */
#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/image_header.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace crumble {

namespace {

constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;
// 16 MiB of encoded data, small enough for the size to fit the int that SDL_RWFromConstMem takes.
constexpr std::size_t kMaxImageBytes = 16u << 20;
constexpr int kMaxImageSide = 4096;

SDL_Color ToSdl(const Color& c) {
    // Clamping comes first because casting a float outside 0..255 to Uint8 is undefined. Adding
    // 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return SDL_Color{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Horizontal and vertical anchors of an alignment: 0 = left / upper, 0.5 = centre, 1 = right / lower.
void AnchorOf(TextAlignment a, float& hx, float& hy) {
    // Relies on the enum being numbered row by row from the upper left, three to a row. Value 5
    // gives hx = 2 * 0.5 = 1 and hy = 1 * 0.5 = 0.5, the right end of the middle row.
    const int i = static_cast<int>(a);
    hx = (i % 3) * 0.5f;
    hy = (i / 3) * 0.5f;
}

// Point where a ray from the centre of the square [-1, 1]^2 at `degrees` (y up) leaves it.
void SquareEdge(float degrees, float& x, float& y) {
    const float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
    // Dividing by the larger component puts that one at 1 or -1 and keeps the direction: 30
    // degrees (0.866, 0.5) becomes (1, 0.577). The divisor stays near 0.707 or above, so it can
    // not be zero.
    const float m = std::max(std::fabs(c), std::fabs(s));
    x = c / m;
    y = s / m;
}

// A growing buffer SDL writes into, so a picture is encoded whole before any file is touched.
struct MemoryOut {
    std::vector<std::uint8_t> bytes;
    // Position of the next write. A seek may move it back over written bytes or past the end.
    std::size_t at = 0;
};

// A screenshot file's format follows its name: JPEG for .jpg and .jpeg, PNG otherwise.
bool NamesJpeg(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Goes through unsigned char because tolower is undefined for negative char values.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".jpg" || ext == ".jpeg";
}

// Encodes through a custom SDL stream whose callbacks work on a MemoryOut. Returns nullopt when
// the stream can not be allocated or the encoder fails.
std::optional<std::vector<std::uint8_t>> EncodeImage(SDL_Surface* surface, bool jpeg) {
    MemoryOut out;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return std::nullopt;
    rw->type = SDL_RWOPS_UNKNOWN;
    // The stream keeps a bare pointer to the local buffer, so it must be freed before this
    // function returns.
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return static_cast<Sint64>(static_cast<MemoryOut*>(c->hidden.unknown.data1)->bytes.size());
    };
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        auto& m = *static_cast<MemoryOut*>(c->hidden.unknown.data1);
        const Sint64 base = whence == RW_SEEK_SET   ? 0
                            : whence == RW_SEEK_CUR ? static_cast<Sint64>(m.at)
                                                    : static_cast<Sint64>(m.bytes.size());
        // A target before the start is refused and leaves the position where it was.
        if (base + offset < 0) return -1;
        m.at = static_cast<std::size_t>(base + offset);
        return base + offset;
    };
    rw->read = [](SDL_RWops*, void*, std::size_t, std::size_t) -> std::size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* data, std::size_t size, std::size_t count) -> std::size_t {
        auto& m = *static_cast<MemoryOut*>(c->hidden.unknown.data1);
        if (size == 0 || count == 0) return 0;
        const std::size_t n = size * count;
        // Grows only when the write passes the end, so an encoder that seeks back to patch earlier
        // bytes does not cut the rest off. With 100 bytes held and the position at 90, writing 20
        // makes 110.
        if (m.bytes.size() < m.at + n) m.bytes.resize(m.at + n);
        std::memcpy(m.bytes.data() + m.at, data, n);
        m.at += n;
        // SDL expects the number of objects written, not of bytes.
        return count;
    };
    rw->close = [](SDL_RWops*) -> int { return 0; };  // freed below, once
    // The 0 after the stream tells SDL_image not to close it, which leaves the one release to
    // SDL_FreeRW below. 92 is the JPEG quality.
    const bool ok = (jpeg ? IMG_SaveJPG_RW(surface, rw, 0, 92) : IMG_SavePNG_RW(surface, rw, 0)) == 0;
    SDL_FreeRW(rw);
    if (!ok) {
        Log(std::string("Can not encode the screenshot: ") + SDL_GetError());
        return std::nullopt;
    }
    // A member of a local is not moved implicitly, so without std::move the whole picture would be
    // copied.
    return std::move(out.bytes);
}


}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SpriteStore& sprites, TextCache& text)
    : renderer_(renderer), sprites_(sprites), text_(text) {
    // Room for 4096 quads at 4 vertices and 6 indices each. BeginFrame clears the vectors without
    // giving the memory back.
    vertices_.reserve(16384);
    indices_.reserve(24576);
}

SdlRenderer::~SdlRenderer() {
    // Only the pictures from LoadImage are owned here; sprite and text textures belong to their
    // stores. The SDL renderer has to be alive still when this runs.
    for (auto& [key, tex] : images_) SDL_DestroyTexture(tex);
}

// Leaves the shown* copies alone, since EndFrame compares the new frame with them.
void SdlRenderer::BeginFrame(const FrameInfo& frame) {
    frame_ = frame;
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    stats_ = {};
}

void SdlRenderer::SetSpriteMask(std::string maskSprite, int layer, int minOrder, int maxOrder) {
    // The rule holds for later frames too, until another call replaces it.
    maskRule_ = MaskRule{std::move(maskSprite), layer, minOrder, maxOrder};
}

bool SdlRenderer::IsMask(const DrawItem& item) const {
    // The sprite name alone decides; layer, order and colour of a mask item play no part.
    return maskRule_ && item.kind == DrawItem::Kind::Sprite && item.image == maskRule_->sprite;
}

bool SdlRenderer::IsMasked(const DrawItem& item) const {
    // Reads masks_, so it gives the right answer only after Draw has collected the rectangles.
    // With none collected nothing counts as masked and everything shows.
    return maskRule_ && !masks_.empty() && item.kind == DrawItem::Kind::Sprite &&
           item.space == DrawItem::Space::World && item.sortingLayer == maskRule_->layer &&
           item.sortingOrder >= maskRule_->minOrder && item.sortingOrder <= maskRule_->maxOrder;
}

void SdlRenderer::Draw(const DrawList& items) {
    stats_.items += static_cast<int>(items.size());
    // Masks are gathered in a pass of their own because a mask may come later in the list than the
    // sprites it cuts. They apply only to the list of this Draw call.
    masks_.clear();
    if (maskRule_) {
        for (const DrawItem& item : items) {
            if (!IsMask(item)) continue;
            // Cell masks are upright; a turned one masks its bounding box.
            const float rad = item.rotation * kDeg2Rad;
            const float c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
            // Size of the upright box around the turned rectangle: 100 x 50 turned by 90 degrees
            // gives 50 x 100, and by 45 degrees about 106 x 106.
            const float w = std::fabs(item.width) * c + std::fabs(item.height) * s;
            const float h = std::fabs(item.width) * s + std::fabs(item.height) * c;
            masks_.push_back(SDL_FRect{item.x - w * 0.5f, item.y - h * 0.5f, w, h});
        }
    }
    // Sprites this frame shows for the first time (or larger) are made side by side before drawing.
    wants_.clear();
    for (const DrawItem& item : items)
        if (item.kind == DrawItem::Kind::Sprite && !IsMask(item) && item.color.a > 0.002f)
            if (const float needed = NeededScale(item); needed > 0.0f)
                wants_.push_back({item.image.str(), needed});
    sprites_.Prepare(wants_);
    for (const DrawItem& item : items)
        if (!IsMask(item)) AddItem(item);
}

float SdlRenderer::NeededScale(const DrawItem& item) const {
    const float w = std::fabs(item.width), h = std::fabs(item.height);
    // Returning 0 for a vanishing side tells both callers, Draw and AddItem, to leave the item
    // out.
    if (w < 0.05f || h < 0.05f) return 0.0f;
    const SpriteEntry* entry = sprites_.Find(item.image.str());
    if (!entry) return 1.0f;
    // The larger ratio wins so that neither axis runs short of pixels: a 200 x 100 sprite drawn at
    // 100 x 100 needs max(0.5, 1.0) = 1.
    return std::max(w / static_cast<float>(entry->width), h / static_cast<float>(entry->height));
}

// Replays the stored batches from a cleared target and leaves presenting to the caller, which lets
// EndFrame and SaveScreenshot share it. It changes no batch, so it can run more than once for the
// same frame.
void SdlRenderer::Submit() {
    const SDL_Color clear = ToSdl(frame_.clearColor);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(renderer_);
    for (const Batch& b : batches_) {
        if (b.blit) {
            // A solid picture at full alpha needs no blending, which the software renderer copies fastest.
            SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
            SDL_GetTextureBlendMode(b.texture, &mode);
            // All three must hold: no transparency from the tint, the ordinary blend mode, and a
            // texture the store knows to be opaque. Otherwise copying without blending would lose
            // see-through pixels.
            const bool solid =
                b.color.a == 255 && mode == SDL_BLENDMODE_BLEND && sprites_.IsOpaque(b.texture);
            if (solid) SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(b.texture, b.color.r, b.color.g, b.color.b);
            SDL_SetTextureAlphaMod(b.texture, b.color.a);
            SDL_RenderCopyExF(renderer_, b.texture, &b.src, &b.dst, 0.0, nullptr, b.flip);
            // Tint, alpha and blend mode are state of the texture, which other batches may share,
            // so they are put back after the copy.
            SDL_SetTextureColorMod(b.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(b.texture, 255);
            if (solid) SDL_SetTextureBlendMode(b.texture, mode);
            continue;
        }
        // Indices count from the batch's own first vertex, which is why the vertex pointer is
        // moved forward by firstVertex.
        SDL_RenderGeometry(renderer_, b.texture, vertices_.data() + b.firstVertex, b.vertexCount,
                           indices_.data() + b.firstIndex, b.indexCount);
    }
}

bool SdlRenderer::SameAsShown() const {
    auto sameColor = [](const Color& a, const Color& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    auto sameBatch = [](const Batch& a, const Batch& b) {
        // Textures compare by address only. EndFrame covers the case of a new texture at an old
        // address by comparing the count of textures made.
        return a.texture == b.texture && a.blit == b.blit && a.firstVertex == b.firstVertex &&
               a.vertexCount == b.vertexCount && a.firstIndex == b.firstIndex &&
               a.indexCount == b.indexCount &&
               (!a.blit || (std::memcmp(&a.src, &b.src, sizeof a.src) == 0 &&
                            std::memcmp(&a.dst, &b.dst, sizeof a.dst) == 0 &&
                            std::memcmp(&a.color, &b.color, sizeof a.color) == 0 && a.flip == b.flip));
    };
    // Vertices compare as bytes: a float that differs only in its bits (-0, NaN) redraws, which is safe.
    return frame_.width == shownFrame_.width && frame_.height == shownFrame_.height &&
           sameColor(frame_.clearColor, shownFrame_.clearColor) && indices_ == shownIndices_ &&
           vertices_.size() == shownVertices_.size() &&
           (vertices_.empty() || std::memcmp(vertices_.data(), shownVertices_.data(),
                                             vertices_.size() * sizeof(SDL_Vertex)) == 0) &&
           std::equal(batches_.begin(), batches_.end(), shownBatches_.begin(), shownBatches_.end(),
                      sameBatch);
}

void SdlRenderer::EndFrame() {
    // The statistics describe the frame as built, so they are filled in even when it is not drawn.
    stats_.batches = static_cast<int>(batches_.size());
    stats_.blits = static_cast<int>(
        std::count_if(batches_.begin(), batches_.end(), [](const Batch& b) { return b.blit; }));
    stats_.triangles = static_cast<int>(indices_.size() / 3);
    lastStats_ = stats_;
    const std::uint64_t texturesMade = sprites_.texturesMade() + text_.texturesMade();
    shown_ = false;
    if (!present_) {
        // Staying stale forces a draw on the first frame presented again, even if its geometry
        // equals the last one shown.
        stale_ = true;  // the screen keeps an older picture than this frame's
    } else if (stale_ || texturesMade != shownTexturesMade_ || !SameAsShown()) {
        Submit();
        SDL_RenderPresent(renderer_);
        shownFrame_ = frame_;
        // Copied rather than swapped, because SaveScreenshot still needs the current lists after
        // this frame ends.
        shownVertices_ = vertices_;
        shownIndices_ = indices_;
        shownBatches_ = batches_;
        shownTexturesMade_ = texturesMade;
        stale_ = false;
        shown_ = true;
        ++framesShown_;
    }
    // Runs for skipped and hidden frames as well, and only after Submit has finished with the text
    // textures.
    text_.EndFrame();
}

void SdlRenderer::AddItem(const DrawItem& item) {
    // 0.002 is about half of one 8-bit alpha step (0.5 / 255), so what is dropped here would
    // hardly show.
    if (item.color.a <= 0.002f) return;
    switch (item.kind) {
        case DrawItem::Kind::Sprite: {
            const float needed = NeededScale(item);
            if (needed <= 0.0f) return;
            SDL_Texture* texture = sprites_.Get(item.image.str(), needed);
            if (texture) AddSprite(item, texture);
            return;
        }
        case DrawItem::Kind::RawImage: {
            // A key with no loaded picture draws nothing and is not reported.
            auto it = images_.find(item.image);
            if (it != images_.end()) AddSprite(item, it->second);
            return;
        }
        case DrawItem::Kind::Text:
            AddText(item);
            return;
    }
}

SdlRenderer::Batch& SdlRenderer::BatchFor(SDL_Texture* texture) {
    // Only the last batch can be extended; joining an earlier one would draw the item beneath
    // things it should cover. A blit batch holds a single quad and is never extended. The returned
    // reference is good until the next batch is added.
    if (batches_.empty() || batches_.back().texture != texture || batches_.back().blit) {
        Batch b;
        b.texture = texture;
        b.firstVertex = static_cast<int>(vertices_.size());
        b.firstIndex = static_cast<int>(indices_.size());
        batches_.push_back(b);
    }
    return batches_.back();
}

void SdlRenderer::Emit(SDL_Texture* texture, const Local* points, int count, const int* tris, int triCount,
                       float cx, float cy, float degrees, SDL_Color color, bool masked, bool quad) {
    // Cheap cull: a bounding circle around the turning point.
    float r2 = 0.0f;
    for (int i = 0; i < count; ++i) r2 = std::max(r2, points[i].x * points[i].x + points[i].y * points[i].y);
    const float r = std::sqrt(r2);
    // The circle holds for any rotation, so this can be decided before turning the points. With cx
    // = -30, a radius of 20 ends at -10 and is skipped, while 40 reaches 10 and is kept.
    if (cx + r < 0.0f || cy + r < 0.0f || cx - r > static_cast<float>(frame_.width) ||
        cy - r > static_cast<float>(frame_.height))
        return;

    const float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
    // Callers pass 4 points for a quad and at most 7 for a radial fill: centre, start, up to four
    // corners and end.
    SDL_Vertex placed[64];
    count = std::min(count, 64);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int i = 0; i < count; ++i) {
        const Local& p = points[i];
        // With y pointing down, a positive angle turns clockwise on screen: (1, 0) at 90 degrees
        // lands at (0, 1), below the centre.
        placed[i].position = SDL_FPoint{cx + p.x * c - p.y * s, cy + p.x * s + p.y * c};
        placed[i].color = color;
        placed[i].tex_coord = SDL_FPoint{p.u, p.v};
        minX = std::min(minX, placed[i].position.x);
        maxX = std::max(maxX, placed[i].position.x);
        minY = std::min(minY, placed[i].position.y);
        maxY = std::max(maxY, placed[i].position.y);
    }
    if (masked) {
        // Wholly inside one mask: drawn as it is. Otherwise each triangle is cut to the masks.
        constexpr float kSlack = 0.5f;
        bool inside = false;
        bool touches = false;
        for (const SDL_FRect& m : masks_) {
            if (maxX <= m.x || minX >= m.x + m.w || maxY <= m.y || minY >= m.y + m.h) continue;
            touches = true;
            // Half a pixel of overhang still counts as inside, so rounding does not send a fitting
            // sprite through the clipper. A sprite from 100 to 200 passes in a mask from 100.3 to
            // 199.8.
            if (minX >= m.x - kSlack && maxX <= m.x + m.w + kSlack && minY >= m.y - kSlack &&
                maxY <= m.y + m.h + kSlack) {
                inside = true;
                break;
            }
        }
        // A masked item that meets no mask is hidden altogether. Sharing just an edge with one
        // does not count as touching.
        if (!touches) return;
        if (!inside) {
            // Makes sure the last batch is a triangle batch for this texture, because EmitClipped
            // appends to batches_.back() without checking.
            BatchFor(texture);
            for (int t = 0; t < triCount; ++t) {
                const SDL_Vertex tri[3] = {placed[tris[3 * t]], placed[tris[3 * t + 1]],
                                           placed[tris[3 * t + 2]]};
                EmitClipped(tri);
            }
            ++stats_.drawn;
            return;
        }
    }
    // Only whole turns qualify, since a rectangle copy can not show any other angle. Masked items
    // get here only when they lie inside one mask, as blits are not clipped.
    if (blitQuads_ && quad && std::fmod(degrees, 360.0f) == 0.0f) {
        // placed[0] is the top-left corner of the quad and placed[2] the bottom-right (see AddSprite).
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        const float u0 = placed[0].tex_coord.x, v0 = placed[0].tex_coord.y;
        const float u1 = placed[2].tex_coord.x, v1 = placed[2].tex_coord.y;
        Batch b;
        b.texture = texture;
        b.blit = true;
        b.firstVertex = static_cast<int>(vertices_.size());
        b.firstIndex = static_cast<int>(indices_.size());
        // A mirrored quad runs from high to low u or v. The source rectangle needs the low end
        // first, and the direction is kept in b.flip.
        const float su0 = std::min(u0, u1), su1 = std::max(u0, u1), sv0 = std::min(v0, v1),
                    sv1 = std::max(v0, v1);
        // For a 200 pixel wide texture with u from 1 down to 0.25, the source starts at 50, is 150
        // wide and is flipped. The minimum of 1 keeps a thin slice from rounding to an empty
        // source.
        b.src = SDL_Rect{static_cast<int>(std::lround(su0 * tw)), static_cast<int>(std::lround(sv0 * th)),
                         std::max(1, static_cast<int>(std::lround((su1 - su0) * tw))),
                         std::max(1, static_cast<int>(std::lround((sv1 - sv0) * th)))};
        b.dst =
            SDL_FRect{placed[0].position.x, placed[0].position.y, placed[2].position.x - placed[0].position.x,
                      placed[2].position.y - placed[0].position.y};
        b.color = color;
        b.flip = static_cast<SDL_RendererFlip>((u0 > u1 ? SDL_FLIP_HORIZONTAL : 0) |
                                               (v0 > v1 ? SDL_FLIP_VERTICAL : 0));
        batches_.push_back(b);
        ++stats_.drawn;
        return;
    }
    Batch& batch = BatchFor(texture);
    // Taken before the count grows: in a batch that already holds 4 vertices, the triangle 0, 1, 2
    // is stored as 4, 5, 6.
    const int base = batch.vertexCount;
    for (int i = 0; i < count; ++i) vertices_.push_back(placed[i]);
    for (int i = 0; i < triCount * 3; ++i) indices_.push_back(base + tris[i]);
    batch.vertexCount += count;
    batch.indexCount += triCount * 3;
    ++stats_.drawn;
}

// Sutherland-Hodgman against each mask rectangle the triangle touches; rectangles do not overlap
// (one per cell), so the pieces never cover each other.
void SdlRenderer::EmitClipped(const SDL_Vertex* tri) {
    float minX = std::min({tri[0].position.x, tri[1].position.x, tri[2].position.x});
    float maxX = std::max({tri[0].position.x, tri[1].position.x, tri[2].position.x});
    float minY = std::min({tri[0].position.y, tri[1].position.y, tri[2].position.y});
    float maxY = std::max({tri[0].position.y, tri[1].position.y, tri[2].position.y});
    auto lerp = [](const SDL_Vertex& a, const SDL_Vertex& b, float t) {
        // Starts as a copy of one end to take over its colour; Emit gives all vertices of an item
        // the same one, so colour needs no blending.
        SDL_Vertex v = a;
        v.position.x = a.position.x + (b.position.x - a.position.x) * t;
        v.position.y = a.position.y + (b.position.y - a.position.y) * t;
        v.tex_coord.x = a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t;
        v.tex_coord.y = a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t;
        return v;
    };
    for (const SDL_FRect& m : masks_) {
        if (maxX <= m.x || minX >= m.x + m.w || maxY <= m.y || minY >= m.y + m.h) continue;
        // Each mask cuts a fresh copy of the triangle, so a sprite across two cells leaves one
        // piece in each.
        std::vector<SDL_Vertex> poly(tri, tri + 3);
        // Edges: x >= left, x <= right, y >= top, y <= bottom.
        for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
            // Signed distance to the current edge, zero or more on the inner side.
            auto dist = [&](const SDL_Vertex& v) {
                switch (edge) {
                    case 0:
                        return v.position.x - m.x;
                    case 1:
                        return m.x + m.w - v.position.x;
                    case 2:
                        return v.position.y - m.y;
                    default:
                        return m.y + m.h - v.position.y;
                }
            };
            std::vector<SDL_Vertex> out;
            for (std::size_t k = 0; k < poly.size(); ++k) {
                const SDL_Vertex& a = poly[k];
                const SDL_Vertex& b = poly[(k + 1) % poly.size()];
                const float da = dist(a), db = dist(b);
                if (da >= 0.0f) out.push_back(a);
                // An edge that changes sides adds the point where it crosses: distances 3 and -1
                // give t = 3 / 4. The divisor can not be zero, as one distance is negative and the
                // other is not.
                if ((da >= 0.0f) != (db >= 0.0f)) out.push_back(lerp(a, b, da / (da - db)));
            }
            poly.swap(out);
        }
        // Fewer than three points enclose no area.
        if (poly.size() < 3) continue;
        Batch& batch = batches_.back();
        const int base = batch.vertexCount;
        for (const SDL_Vertex& v : poly) vertices_.push_back(v);
        // The cut piece is convex, so a fan from its first point covers it: 5 points make 3
        // triangles and 9 indices.
        for (int k = 1; k + 1 < static_cast<int>(poly.size()); ++k) {
            indices_.push_back(base);
            indices_.push_back(base + k);
            indices_.push_back(base + k + 1);
        }
        batch.vertexCount += static_cast<int>(poly.size());
        batch.indexCount += 3 * (static_cast<int>(poly.size()) - 2);
    }
}

void SdlRenderer::AddSprite(const DrawItem& item, SDL_Texture* texture) {
    const float w = std::fabs(item.width), h = std::fabs(item.height);
    // A negative width mirrors the picture just as flipX does, and the two together cancel out.
    const bool flipX = item.flipX != (item.width < 0.0f);
    const bool flipY = item.flipY != (item.height < 0.0f);
    const SDL_Color color = ToSdl(item.color);
    auto local = [&](float x, float y) {
        // Texture coordinates follow from the position in the full rectangle, so a partial fill
        // shows part of the picture instead of squeezing all of it.
        float u = (x + w * 0.5f) / w, v = (y + h * 0.5f) / h;
        if (flipX) u = 1.0f - u;
        if (flipY) v = 1.0f - v;
        return Local{x, y, u, v};
    };

    float x0 = -w * 0.5f, x1 = w * 0.5f, y0 = -h * 0.5f, y1 = h * 0.5f;
    if (item.filled && item.fillAmount < 1.0f) {
        const float a = std::clamp(item.fillAmount, 0.0f, 1.0f);
        if (a <= 0.0f) return;
        switch (item.fillMethod) {
            // For a width of 100 filled to 0.25, the shown part runs from -50 to -25, or from 25
            // to 50 with origin 1.
            case FillMethod::Horizontal:
                if (item.fillOrigin == 1)
                    x0 = x1 - w * a;
                else
                    x1 = x0 + w * a;
                break;
            case FillMethod::Vertical:  // screen y points down: the bottom is +h/2
                // Origin 1 keeps the top edge and grows downwards; any other value keeps the
                // bottom edge.
                if (item.fillOrigin == 1)
                    y1 = y0 + h * a;
                else
                    y0 = y1 - h * a;
                break;
            case FillMethod::Radial360: {
                // A fan from the centre, swept from the origin side; corners split the sweep so every
                // triangle has its outer edge on one side of the rectangle.
                static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
                const float start = kStart[std::clamp(item.fillOrigin, 0, 3)];
                // Angles have y up and grow counterclockwise, so a clockwise fill gets a negative
                // sweep.
                const float sweep = 360.0f * a * (item.fillClockwise ? -1.0f : 1.0f);
                std::vector<float> angles{start};
                for (int k = -8; k <= 8; ++k) {
                    const float corner = 45.0f + 90.0f * static_cast<float>(k);
                    // Share of the sweep at which the corner is reached, valid for both
                    // directions. From -90 with a sweep of -180, the corners -135 (0.25) and -225
                    // (0.75) are taken. Without them the fan would cut straight across the
                    // corners.
                    const float t = (corner - start) / sweep;
                    if (t > 0.0f && t < 1.0f) angles.push_back(corner);
                }
                angles.push_back(start + sweep);
                // Corners were collected in rising order, but a clockwise sweep passes them
                // falling. The first and last entries, start and end, stay in place.
                std::sort(angles.begin() + 1, angles.end() - 1,
                          [&](float p, float q) { return (p - start) / sweep < (q - start) / sweep; });
                std::vector<Local> pts{local(0.0f, 0.0f)};
                for (float deg : angles) {
                    float ex, ey;
                    SquareEdge(deg, ex, ey);
                    // SquareEdge has y up and the local frame has y down, hence the minus.
                    pts.push_back(local(ex * w * 0.5f, -ey * h * 0.5f));
                }
                std::vector<int> tris;
                for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) {
                    tris.push_back(0);
                    tris.push_back(i);
                    tris.push_back(i + 1);
                }
                Emit(texture, pts.data(), static_cast<int>(pts.size()), tris.data(),
                     static_cast<int>(tris.size() / 3), item.x, item.y, item.rotation, color, IsMasked(item));
                return;
            }
        }
    }
    // Corners go clockwise from the upper left; the blit path in Emit depends on 0 and 2 being
    // opposite corners in this order.
    const Local quad[4] = {local(x0, y0), local(x1, y0), local(x1, y1), local(x0, y1)};
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    Emit(texture, quad, 4, kQuad, 2, item.x, item.y, item.rotation, color, IsMasked(item), true);
}

void SdlRenderer::AddText(const DrawItem& item) {
    if (item.text.empty()) return;
    const int size = std::max(1, static_cast<int>(std::lround(item.fontSize)));
    const bool boxed = item.width > 0.5f && item.height > 0.5f;
    TextTexture t = text_.Get(item.text, size, 0, item.alignment);
    // Asked for again with the box width only when the first result is over a pixel too wide: in a
    // box of 200, a text 201 wide stays as it is and one of 202 is redone.
    if (boxed && t.texture && static_cast<float>(t.width) > item.width + 1.0f)
        t = text_.Get(item.text, size, static_cast<int>(item.width), item.alignment);
    if (!t.texture) return;

    float hx, hy;
    AnchorOf(item.alignment, hx, hy);
    const float tw = static_cast<float>(t.width), th = static_cast<float>(t.height);
    // Top-left of the text block relative to the turning point (x, y).
    float left, top;
    if (boxed) {
        // The anchor shares out the free space: a text 80 wide in a box of 200 starts at -40 when
        // centred and at 20 when right-aligned, ending at the box edge.
        left = -item.width * 0.5f + (item.width - tw) * hx;
        top = -item.height * 0.5f + (item.height - th) * hy;
    } else {
        // Without a box the anchor itself sits on (x, y), so right-aligned text ends there.
        left = -tw * hx;
        top = -th * hy;
    }
    auto quad = [&](float dx, float dy, Local* out) {
        out[0] = {left + dx, top + dy, 0.0f, 0.0f};
        out[1] = {left + tw + dx, top + dy, 1.0f, 0.0f};
        out[2] = {left + tw + dx, top + th + dy, 1.0f, 1.0f};
        out[3] = {left + dx, top + th + dy, 0.0f, 1.0f};
    };
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    Local pts[4];
    // Light text gets a soft dark shadow so it reads on any background.
    const float luma = 0.3f * item.color.r + 0.59f * item.color.g + 0.11f * item.color.b;
    if (luma > 0.6f) {
        // One pixel down up to size 16, then in proportion: 2 pixels at size 32. The offset is in
        // the local frame, so it turns with the text.
        const float off = std::max(1.0f, static_cast<float>(size) / 16.0f);
        quad(0.0f, off, pts);
        Emit(t.texture, pts, 4, kQuad, 2, item.x, item.y, item.rotation,
             ToSdl(Color{0.18f, 0.09f, 0.04f, item.color.a * 0.45f}), false, true);
    }
    // Emitted after the shadow so the text lies on top of it.
    quad(0.0f, 0.0f, pts);
    Emit(t.texture, pts, 4, kQuad, 2, item.x, item.y, item.rotation, ToSdl(item.color), false, true);
}

bool SdlRenderer::SaveScreenshot(const std::string& path) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        Log(std::string("Can not take a screenshot: the window has no size (") + SDL_GetError() + ")");
        return false;
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    // The frame is drawn anew because EndFrame may have skipped it, and a back buffer's contents
    // can not be relied on after presenting. This uses the batches left since the last BeginFrame.
    Submit();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        Log("Can not take a screenshot: no memory for a " + std::to_string(w) + " x " + std::to_string(h) +
            " picture (" + SDL_GetError() + ")");
        return false;
    }
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels,
                                   surface->pitch) == 0;
    if (!ok) Log(std::string("Can not read the frame for a screenshot: ") + SDL_GetError());
    if (ok) {
        // The frame is opaque whatever the blending left in the alpha channel.
        for (int y = 0; y < h; ++y) {
            // Rows are stepped by pitch, which may be larger than the width times 4.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                         y * surface->pitch);
            for (int x = 0; x < w; ++x) row[x] |= 0xff000000u;
        }
        // Storage writes it through a fresh temporary and refuses a link or anything but a plain file
        // at the target. Taken against the working folder, not the data folder.
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::absolute(path, ec);
        const auto png = ec ? std::nullopt : EncodeImage(surface, NamesJpeg(path));
        // An empty result stops here, before it is dereferenced, and is reported as a failed
        // write.
        ok = png &&
             Storage::WriteFileAtomic(target, std::span<const std::uint8_t>(*png), LinkAtTarget::Refuse);
        if (!ok) Log("Can not write screenshot " + path);
    }
    SDL_FreeSurface(surface);
    return ok;
}

bool SdlRenderer::LoadImage(const std::string& key, const std::vector<std::uint8_t>& bytes) {
    if (key.empty() || bytes.empty() || bytes.size() > kMaxImageBytes) {
        Log("Picture \"" + key + "\" refused (empty or too large)");
        return false;
    }
    int hw = 0, hh = 0;
    // The size is read from the header before decoding, so a small file that unpacks to a huge
    // picture is turned away before memory is spent on it.
    if (!ImageHeaderSize(bytes, hw, hh) || hw <= 0 || hh <= 0 || hw > kMaxImageSide || hh > kMaxImageSide) {
        Log("Picture \"" + key + "\" refused: not a PNG or JPEG of at most " + std::to_string(kMaxImageSide) +
            " pixels a side");
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close the stream, on failure too. The stream reads straight from
    // bytes, which must last until decoding is done.
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!surface) {
        Log("Picture \"" + key + "\" is not a readable image: " + IMG_GetError());
        return false;
    }
    // Checked again on the decoded surface, as the header reading and the decoder need not agree.
    if (surface->w <= 0 || surface->h <= 0 || surface->w > kMaxImageSide || surface->h > kMaxImageSide) {
        Log("Picture \"" + key + "\" refused: " + std::to_string(surface->w) + " x " +
            std::to_string(surface->h));
        SDL_FreeSurface(surface);
        return false;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        Log(std::string("Can not make a texture for picture \"") + key + "\": " + SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // These textures are not in the stores' texturesMade counts, so EndFrame would miss a
    // replacement that lands at the old address. Marking the screen stale forces the redraw.
    stale_ = true;
    auto [it, inserted] = images_.try_emplace(key, texture);
    if (!inserted) {
        // A known key gets the new picture and the old texture is released. Every failure returns
        // before this point, so the earlier picture then stays in use.
        SDL_DestroyTexture(it->second);
        it->second = texture;
    }
    return true;
}

}  // namespace crumble
