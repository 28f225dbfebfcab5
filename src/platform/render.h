#pragma once

// Sprites, world text and the interface a drawing backend implements. Collecting and sorting what
// to draw is engine core (CollectDrawList); a backend only draws the finished list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

class World;

// A picture's name, kept once for the whole run: copies share the one text, so a frame's draw list
// carries names without copying strings. It reads as the string it was made from.
class SpriteName {
  public:
    SpriteName() = default;
    SpriteName(std::string_view name);  // NOLINT: implicit, it stands for the string
    SpriteName(const std::string& name) : SpriteName(std::string_view(name)) {}  // NOLINT
    SpriteName(const char* name) : SpriteName(std::string_view(name)) {}         // NOLINT

    const std::string& str() const;
    operator const std::string&() const { return str(); }  // NOLINT: reads as its string
    bool empty() const { return str().empty(); }
    // One text per name, so the same name is the same text.
    bool operator==(const SpriteName& other) const { return str().data() == other.str().data(); }
    friend bool operator==(const SpriteName& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SpriteName& a, const char* b) { return a.str() == b; }
    friend bool operator==(const SpriteName& a, const std::string& b) { return a.str() == b; }

  private:
    const std::string* text_ = nullptr;  // in the run's table of names; null reads as ""
};

// A picture by resource path with its size in pixels. The headless backend keeps only this; the
// SDL backend turns `name` into a texture.
struct Sprite {
    SpriteName name;
    float width = 0.0f;   // pixels
    float height = 0.0f;  // pixels
    float pixelsPerUnit = 100.0f;

    bool valid() const { return !name.empty(); }
    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
    bool operator==(const Sprite&) const = default;
};

struct Bounds {
    Vec3 center{};
    Vec3 size{};
    Vec3 extents() const { return size * 0.5f; }
    Vec3 min() const { return center - extents(); }
    Vec3 max() const { return center + extents(); }
    bool Contains(Vec3 p) const;
};

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// Sorting layers are named; their value is their position in the world's table (see
// World::SetSortingLayers; "Default" is 0 unless the table says otherwise).
class SpriteRenderer : public Component {
  private:
    std::uint8_t RegistryKinds() const override { return detail::registry::kDrawable; }

  public:
    Sprite sprite;  // an invalid (empty) sprite draws nothing
    Color color = Color::white;
    int sortingLayer = 0;
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;

    void SetSortingLayerName(std::string_view name);
    std::string sortingLayerName() const;
    // World-space box of the sprite (centred on its object, scaled and axis-aligned after turning).
    Bounds bounds() const;
};

// Text drawn in the world. One font pixel is characterSize / 100 world units high.
class TextMesh : public Component {
  private:
    std::uint8_t RegistryKinds() const override { return detail::registry::kDrawable; }

  public:
    std::string text;
    int fontSize = 32;
    float characterSize = 1.0f;
    Color color = Color::white;
    TextAlignment alignment = TextAlignment::MiddleCenter;  // where the object's point sits in the text
    int sortingLayer = 0;
    int sortingOrder = 0;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// One thing to draw, already placed on the screen. Coordinates for backends are pixels with the
// origin at the top-left and y pointing down (unlike the game's screen space).
struct DrawItem {
    enum class Kind { Sprite, Text, RawImage };
    enum class Space { World, Screen };  // world sprites or UI overlay; informative only
    Kind kind = Kind::Sprite;
    Space space = Space::World;
    SpriteName image;  // sprite name (Sprite), texture key (RawImage)
    std::string text;  // Text only
    float x = 0.0f;    // centre of the quad
    float y = 0.0f;
    float width = 0.0f;  // quad size in pixels before turning (text: the layout box, may be 0)
    float height = 0.0f;
    float rotation = 0.0f;       // degrees, clockwise on the screen, about the centre
    Color color = Color::white;  // tint with alpha (already multiplied by group alphas)
    bool flipX = false;
    bool flipY = false;
    // Images filled partly (UIImage of the filled type); amount 1 draws all.
    bool filled = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;
    int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 bottom, 1 right,
                         // 2 top, 3 left
    bool fillClockwise = true;
    // Text.
    float fontSize = 0.0f;  // pixels
    TextAlignment alignment = TextAlignment::MiddleCenter;
    // Where it came from (for tests and debugging).
    int sortingLayer = 0;
    int sortingOrder = 0;
    std::uint64_t objectId = 0;
    std::string objectName;
};

using DrawList = std::vector<DrawItem>;

struct FrameInfo {
    int width = 720;  // screen pixels
    int height = 1280;
    Color clearColor = Color::black;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void BeginFrame(const FrameInfo& frame) = 0;
    // Draws in list order (back to front).
    virtual void Draw(const DrawList& items) = 0;
    virtual void EndFrame() = 0;
    // Saves the last finished frame; false on failure.
    virtual bool SaveScreenshot(const std::string& path) = 0;
    // False for a renderer that shows no picture of its own (headless): the world then builds no
    // list per frame (Begin and EndFrame still mark each frame), and whoever wants the picture asks
    // World::lastDrawList().
    virtual bool drawsEveryFrame() const { return true; }
    // Makes a downloaded picture (encoded bytes) available to UIRawImage under `key`.
    virtual bool LoadImage(const std::string& key, const std::vector<std::uint8_t>& bytes) {
        (void)key;
        (void)bytes;
        return false;
    }
};

// What the world would draw now: world sprites and text of active objects seen by the main camera,
// sorted by sorting layer, then sorting order, then creation; then every canvas (by its sorting
// order, then creation) in hierarchy order.
DrawList CollectDrawList(const World& world);

}  // namespace crumble
