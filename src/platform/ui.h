#pragma once

// Screen-space UI. A Canvas scales a 720 x 1280 reference layout to the screen; its world space is
// screen pixels (origin bottom-left, y up), so UI objects can be tweened and placed like any other
// object. RectTransform gives an object a layout rectangle inside its parent's.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace crumble {

namespace detail {
void LayoutCanvases(World& world);
// Changes of layout fields so far on this thread (a field cannot tell which world it is in, but its
// world lives on this thread).
std::uint64_t LayoutFieldChanges();
void CountLayoutFieldChange();
}  // namespace detail

// A field that the canvas layout reads: it reads as a T, and a write that changes it lets the layout
// know it has work to do (frames nobody draws skip the layout while nothing it reads changed).
template <class T>
class LayoutField {
  public:
    LayoutField(T value) : value_(value) {}  // implicit, so that it stands where a plain T stood
    LayoutField(const LayoutField&) = default;
    LayoutField& operator=(const LayoutField& other) { return *this = other.value_; }
    LayoutField& operator=(const T& value) {
        if (std::memcmp(&value, &value_, sizeof(T)) != 0) detail::CountLayoutFieldChange();
        value_ = value;
        return *this;
    }
    operator const T&() const { return value_; }
    friend bool operator==(const LayoutField& a, const T& b) { return a.value_ == b; }

  private:
    T value_;
};

struct Rect {
    float x = 0.0f;  // left
    float y = 0.0f;  // bottom
    float width = 0.0f;
    float height = 0.0f;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// The root of a UI tree. The layout pass places its object at the screen centre and scales it by
// scaleFactor(); children are laid out in reference units (canvas units). The world runs the pass at
// the start of each frame, except in a frame nobody draws when nothing the pass reads changed since
// it last ran (it would do nothing then).
class Canvas : public Component {
  private:
    std::uint8_t RegistryKinds() const override {
        return detail::registry::kCanvas | detail::registry::kLayout;
    }

  public:
    LayoutField<Vec2> referenceResolution{Vec2{720.0f, 1280.0f}};
    // 0 = fit width, 1 = fit height, between = blend (log scale).
    LayoutField<float> matchWidthOrHeight{0.5f};
    int sortingOrder = 0;  // higher canvases draw later (on top)

    float scaleFactor() const;
    Vec2 size() const;  // canvas units covering the screen

    // Places the canvas for the current screen (the layout pass calls it).
    void Layout();

  protected:
    void Awake() override;
};

// Multiplies the alpha of everything below it; can make a subtree ignore the pointer.
class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Layout rectangle in the parent's rectangle. The object's localPosition stays the source of truth
// (tweens move it); anchoredPosition is localPosition measured from the anchor reference point.
// When the parent's size changes (screen resize), anchoredPosition is kept.
class RectTransform : public Component {
  private:
    std::uint8_t RegistryKinds() const override {
        return detail::registry::kLayout | detail::registry::kRect;
    }

  public:
    LayoutField<Vec2> anchorMin{Vec2{0.5f, 0.5f}};
    LayoutField<Vec2> anchorMax{Vec2{0.5f, 0.5f}};
    LayoutField<Vec2> pivot{Vec2{0.5f, 0.5f}};
    LayoutField<Vec2> sizeDelta{Vec2{100.0f, 100.0f}};

    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    // Size of the rectangle in local units (canvas units unless scaled).
    Vec2 rectSize() const;
    // The rectangle in the object's local space (pivot at the origin).
    Rect rect() const;
    // The four corners in world space (screen pixels under a canvas): bottom-left, top-left,
    // top-right, bottom-right.
    std::array<Vec3, 4> GetWorldCorners() const;
    bool ContainsScreenPoint(Vec2 screen) const;
    // Stretch to fill the parent.
    void StretchToParent();

    // Keeps anchoredPosition when the parent's size changed since it was last seen (the world calls
    // it when the screen, a rect's fields or the rects' hierarchy changed). A new parent is taken as
    // it is.
    void KeepAnchoring();

  protected:
    void Awake() override { Remember(); }

  private:
    friend void detail::LayoutCanvases(World& world);
    Vec2 ParentSize() const;
    Vec2 AnchorReference() const;
    void Remember();
    // The layout fields as the last full layout saw them, and the anchor reference it found: while
    // neither they nor the hierarchy change, sizes and references stay as they were.
    bool ChangedSinceLayout() const;
    void NoteLayout();
    const GameObject* lastParent_ = nullptr;
    Vec2 lastParentSize_{};
    Vec2 lastAnchored_{};
    Vec2 seenAnchorMin_{}, seenAnchorMax_{}, seenPivot_{}, seenSizeDelta_{};
    Vec2 seenReference_{};
};

// Base of the UI pieces that draw and can be hit by the pointer.
class Graphic : public Component {
  public:
    Color color = Color::white;
    bool raycastTarget = true;
};

class UIText : public Graphic {
  public:
    std::string text;
    int fontSize = 32;  // canvas units
    TextAlignment alignment = TextAlignment::MiddleCenter;
    UIText() { raycastTarget = false; }
};

enum class ImageType { Simple, Filled };

class UIImage : public Graphic {
  public:
    Sprite sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1, used when type is Filled
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // Sets the rectangle to the sprite's pixel size.
    void SetNativeSize();
};

// A picture that is not a catalogue sprite (for example a downloaded one), by the key it was
// loaded under (Renderer::LoadImage).
class UIRawImage : public Graphic {
  public:
    std::string texture;
};

struct PointerEvent {
    Vec2 position{};       // screen
    Vec2 pressPosition{};  // where the press began
    Vec2 delta{};          // movement since the last event
};

// Receives pointer events for the UI object it sits on (or for graphics below it in the hierarchy
// that have no handler of their own).
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent& e) { (void)e; }
    virtual void OnPointerUp(const PointerEvent& e) { (void)e; }
    // Released over the same object without dragging.
    virtual void OnPointerClick(const PointerEvent& e) { (void)e; }
    // Handlers that want drags get them once the pointer has moved past a small threshold; the
    // pressed handler's click is then cancelled.
    virtual bool WantsDrag() const { return false; }
    virtual void OnBeginDrag(const PointerEvent& e) { (void)e; }
    virtual void OnDrag(const PointerEvent& e) { (void)e; }
    virtual void OnEndDrag(const PointerEvent& e) { (void)e; }
};

class UIButton : public Component, public PointerHandler {
  public:
    bool interactable = true;
    std::vector<std::function<void()>> onClick;
    std::vector<std::function<void()>> onPress;    // pointer went down on it (while interactable)
    std::vector<std::function<void()>> onRelease;  // pointer went up after pressing it

    void AddListener(std::function<void()> action) { onClick.push_back(std::move(action)); }
    // Runs the click actions if interactable and active (as a real click would).
    void Click();

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
};

// Drags its content rectangle inside its own rectangle (the viewport), clamped at the edges.
class ScrollView : public Component, public PointerHandler {
  public:
    Ref<GameObject> content;
    bool vertical = true;
    bool horizontal = false;

    // 0 = bottom (left) end, 1 = top (right) end, as the usual engine counts.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float p);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float p);
    // Content offset in canvas units from its clamped top-left start.
    Vec2 contentOffset() const;
    void SetContentOffset(Vec2 offset);

    bool WantsDrag() const override { return true; }
    void OnDrag(const PointerEvent& e) override;

  private:
    Vec2 ScrollRange() const;  // how far the content can move on each axis
    void EnsureOrigin() const;
    mutable Vec2 origin_{};  // content position at offset 0
    mutable bool hasOrigin_ = false;
};

// Pointer routing for the UI of the current world.
class UI {
  public:
    // The topmost raycast-target graphic under the screen point, or null.
    static GameObject* RaycastTop(Vec2 screen);
    // The pointer is over a raycast-target graphic now.
    static bool IsPointerOverUI();
};

// A UI object with its layout rectangle: anchors and pivot in the parent's rectangle, position from the
// anchor reference point, size added to the anchored span (the usual rectangle rules).
struct UIRect {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{};
    Vec2 size{100.0f, 100.0f};
};
GameObject* MakeUIObject(GameObject* parent, std::string name, const UIRect& rect);

}  // namespace crumble
