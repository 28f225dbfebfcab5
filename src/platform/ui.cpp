#include "platform/ui.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "platform/input.h"
#include "platform/particles.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

namespace {

constexpr float kDragThreshold = 10.0f;  // pixels before a press turns into a drag

// Per thread: a world lives on one thread, and a count shared by every thread's world would make each
// world's layout change undo the layout skip of all the others (and all threads write one line).
thread_local std::uint64_t g_layoutFieldChanges = 0;

bool HasCanvasAncestor(const GameObject* o) {
    for (const GameObject* p = o->parent(); p; p = p->parent())
        if (p->GetComponent<Canvas>()) return true;
    return false;
}

// The root canvases in drawing order, into `out` (cleared first).
template <class List>
void RootCanvasesInto(const World& world, List& out) {
    for (auto* c : world.impl().canvases) {
        auto* canvas = static_cast<Canvas*>(c);
        if (canvas->isActiveAndEnabled() && !HasCanvasAncestor(canvas->gameObject())) out.push_back(canvas);
    }
    // Ids tell every two apart, so a plain sort gives the stable order without stable_sort's buffer.
    std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->id() < b->id();
    });
}

std::vector<Canvas*> RootCanvases(const World& world) {
    std::vector<Canvas*> out;
    RootCanvasesInto(world, out);
    return out;
}

// A few root canvases on the stack (a screen has one or two), more on the heap.
class CanvasList {
  public:
    void push_back(Canvas* c) {
        if (size_ < inline_.size()) {
            inline_[size_] = c;
        } else {
            if (heap_.empty()) heap_.assign(inline_.begin(), inline_.end());
            heap_.push_back(c);
        }
        ++size_;
    }
    Canvas** begin() { return size_ <= inline_.size() ? inline_.data() : heap_.data(); }
    Canvas** end() { return begin() + size_; }

  private:
    std::array<Canvas*, 8> inline_{};
    std::vector<Canvas*> heap_;
    std::size_t size_ = 0;
};

// A copy of a short list of pointers, on the stack unless it is long.
template <class T, std::size_t N = 16>
class SmallCopy {
  public:
    template <class List>
    explicit SmallCopy(const List& list) : size_(list.size()) {
        if (size_ <= N) {
            std::copy(list.begin(), list.end(), inline_.begin());
        } else {
            heap_.assign(list.begin(), list.end());
        }
    }
    std::span<T* const> items() const {
        return size_ <= N ? std::span<T* const>(inline_.data(), size_) : std::span<T* const>(heap_);
    }

  private:
    std::size_t size_;
    std::array<T*, N> inline_;  // only the first size_ are set
    std::vector<T*> heap_;
};

// `onObject(object, alpha)` runs after the object's graphics, before its children.
template <class OnObject>
void Walk(GameObject* o, float alpha, bool raycast, const std::function<void(Graphic&, float, bool)>& fn,
          const OnObject& onObject) {
    if (!o->activeSelf()) return;
    if (auto* group = o->GetComponent<CanvasGroup>(); group && group->enabled()) {
        alpha *= group->alpha;
        raycast = raycast && group->blocksRaycasts;
    }
    // Copies, as callbacks must not disturb the walk; kept on the stack, since a raycast walks every
    // object of the screen on each press and a heap copy per object showed in every headless turn.
    const SmallCopy<void> graphics(o->ComponentsOfType<Graphic>());
    for (void* entry : graphics.items()) {
        auto* g = static_cast<Graphic*>(entry);
        if (g->isActiveAndEnabled()) fn(*g, alpha, raycast && g->raycastTarget);
    }
    onObject(*o, alpha);
    // The canvas holds every panel and popup opener of a screen: room for them all.
    const SmallCopy<GameObject, 64> children(o->children());
    for (auto* c : children.items()) Walk(c, alpha, raycast, fn, onObject);
}

bool GraphicContains(const Graphic& g, Vec2 screen) {
    if (auto* rt = g.gameObject()->GetComponent<RectTransform>()) return rt->ContainsScreenPoint(screen);
    Vec3 local = g.gameObject()->InverseTransformPoint(Vec3{screen.x, screen.y, 0.0f});
    // Without a RectTransform a graphic counts as a 100 by 100 square around its origin, the same
    // one GraphicCorners returns. The two must be changed together.
    return std::fabs(local.x) <= 50.0f && std::fabs(local.y) <= 50.0f;
}

// One enabled group with `interactable` off, on the object or anywhere above it, is enough to
// block it.
bool GroupsInteractable(const GameObject* o) {
    for (; o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
    return true;
}

// The nearest active handler at or above `o` (that wants drags, if asked).
Component* FindHandler(GameObject* o, bool wantsDrag) {
    for (; o; o = o->parent())
        for (auto* c : o->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c);
            if (h && c->isActiveAndEnabled() && (!wantsDrag || h->WantsDrag())) return c;
        }
    return nullptr;
}

PointerHandler* AsHandler(const Ref<Component>& r) {
    return r ? dynamic_cast<PointerHandler*>(r.get()) : nullptr;
}

void RunActions(const std::vector<std::function<void()>>& actions, const char* what) {
    auto copy = actions;  // an action may change the list
    for (auto& a : copy)
        if (a) detail::Guarded(what, a);
}

}  // namespace

// ---- Canvas ----

float Canvas::scaleFactor() const {
    const auto& app = gameObject()->world().app();
    const Vec2 reference = referenceResolution;
    if (reference.x <= 0.0f || reference.y <= 0.0f || app.screenWidth <= 0 || app.screenHeight <= 0)
        return 1.0f;
    // Blends the two ratios as powers of two. With a reference of 800 x 600 and a screen of 1600 x
    // 600 the logs are 1 and 0; a match of 0 gives scale 2, 1 gives 1, and 0.5 gives about 1.414.
    float lw = std::log2(static_cast<float>(app.screenWidth) / reference.x);
    float lh = std::log2(static_cast<float>(app.screenHeight) / reference.y);
    return std::exp2(Mathf::LerpUnclamped(lw, lh, Mathf::Clamp01(matchWidthOrHeight)));
}

// The screen in canvas units: at scale 2 a screen 1600 pixels wide is 800 units. Layout scales the
// rect up again, so it covers the screen exactly.
Vec2 Canvas::size() const {
    const auto& app = gameObject()->world().app();
    float s = scaleFactor();
    return {static_cast<float>(app.screenWidth) / s, static_cast<float>(app.screenHeight) / s};
}

void Canvas::Awake() {
    // Added before Layout, which sets the size only if the rect exists.
    if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    Layout();  // children added before the first frame see the real canvas size
}

// Centres an outermost canvas on the screen, so that world x and y below it are screen pixels. A
// nested canvas is left to its own RectTransform.
void Canvas::Layout() {
    GameObject* o = gameObject();
    if (HasCanvasAncestor(o)) return;
    const auto& app = o->world().app();
    float s = scaleFactor();
    o->SetLocalRotation({});
    o->SetLocalScale({s, s, 1.0f});
    o->SetPosition(
        {static_cast<float>(app.screenWidth) * 0.5f, static_cast<float>(app.screenHeight) * 0.5f, 0.0f});
    if (auto* rt = o->GetComponent<RectTransform>()) {
        // With both anchors on the same point the parent adds nothing, so sizeDelta is the full
        // size.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = size();
    }
}

// ---- RectTransform ----

Vec2 RectTransform::ParentSize() const {
    GameObject* p = gameObject()->parent();
    auto* rt = p ? p->GetComponent<RectTransform>() : nullptr;
    // Without a parent rect the size is zero, so anchors add nothing and sizeDelta alone is the
    // size.
    return rt ? rt->rectSize() : Vec2{};
}

// The anchors take a share of the parent and sizeDelta is added: in a parent 400 wide, anchors at
// 0.25 and 0.75 with a delta of 20 give 220. Nothing is cached, so each call goes up through the
// parent rects.
Vec2 RectTransform::rectSize() const {
    const Vec2 ps = ParentSize(), lo = anchorMin, hi = anchorMax, delta = sizeDelta;
    return {ps.x * (hi.x - lo.x) + delta.x, ps.y * (hi.y - lo.y) + delta.y};
}

// In local space with the pivot at the origin: a width of 100 and a pivot of 0.5 run from -50 to
// 50.
Rect RectTransform::rect() const {
    const Vec2 s = rectSize(), p = pivot;
    return Rect{-p.x * s.x, -p.y * s.y, s.x, s.y};
}

// The point in the parent's space from which anchoredPosition is measured: the spot between the
// anchors that the pivot picks. For a centred parent 400 wide, anchors at 0 and 0.5 and a pivot of
// 0.5 give -200 + 400 * 0.25 = -100.
Vec2 RectTransform::AnchorReference() const {
    GameObject* p = gameObject()->parent();
    auto* rt = p ? p->GetComponent<RectTransform>() : nullptr;
    if (!rt) return {};
    const Rect pr = rt->rect();
    const Vec2 lo = anchorMin, hi = anchorMax, pv = pivot;
    return {pr.x + pr.width * (lo.x + (hi.x - lo.x) * pv.x),
            pr.y + pr.height * (lo.y + (hi.y - lo.y) * pv.y)};
}

Vec2 RectTransform::anchoredPosition() const {
    return gameObject()->localPosition().xy() - AnchorReference();
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec2 ref = AnchorReference();
    Vec3 lp = gameObject()->localPosition();
    gameObject()->SetLocalPosition({ref.x + p.x, ref.y + p.y, lp.z});
    // Without this, the next change of the parent's size would bring back the older anchored
    // position.
    Remember();
}

void RectTransform::Remember() {
    lastParent_ = gameObject()->parent();
    lastParentSize_ = ParentSize();
    lastAnchored_ = anchoredPosition();
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    // The corners go round from the minimum one: low x and y, then high y, then high x and y, then
    // high x. GraphicCorners keeps the same order for graphics without a rect.
    std::array<Vec3, 4> corners{Vec3{r.x, r.y, 0.0f}, Vec3{r.x, r.y + r.height, 0.0f},
                                Vec3{r.x + r.width, r.y + r.height, 0.0f}, Vec3{r.x + r.width, r.y, 0.0f}};
    gameObject()->TransformPoints(corners);
    return corners;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Vec3 local = gameObject()->InverseTransformPoint({screen.x, screen.y, gameObject()->position().z});
    return rect().Contains(local.xy());
}

void RectTransform::StretchToParent() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    sizeDelta = {0.0f, 0.0f};
    // Comes last because the position is computed from the anchors set above.
    SetAnchoredPosition({0.0f, 0.0f});
}

// Restores the anchored position when the same parent has changed size. With the anchor at the
// right edge of a centred parent and an offset of -10, growth from 400 to 600 moves local x from
// 190 to 290. Otherwise the present position is accepted as the new anchoring, so moves by game
// code and changes of parent are kept.
void RectTransform::KeepAnchoring() {
    Vec2 ps = ParentSize();
    if (gameObject()->parent() == lastParent_ && !(ps.x == lastParentSize_.x && ps.y == lastParentSize_.y))
        SetAnchoredPosition(lastAnchored_);
    Remember();
}

bool RectTransform::ChangedSinceLayout() const {
    // Written so that a NaN counts as a change, as it does for KeepAnchoring.
    auto same = [](Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; };
    return !(same(anchorMin, seenAnchorMin_) && same(anchorMax, seenAnchorMax_) && same(pivot, seenPivot_) &&
             same(sizeDelta, seenSizeDelta_));
}

void RectTransform::NoteLayout() {
    seenAnchorMin_ = anchorMin;
    seenAnchorMax_ = anchorMax;
    seenPivot_ = pivot;
    seenSizeDelta_ = sizeDelta;
    // Kept so that LayoutCanvases can work out an anchored position with one subtraction when only
    // positions have changed.
    seenReference_ = AnchorReference();
}

// ---- widgets ----

void UIImage::SetNativeSize() {
    if (!sprite.valid()) return;
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) {
        Vec2 ps = rt->rectSize() - rt->sizeDelta;  // the part that comes from the anchors
        // If the anchors already give 200 of the width and the sprite is 256 wide, sizeDelta
        // becomes 56 and the rect ends up 256 wide.
        rt->sizeDelta = {sprite.width - ps.x, sprite.height - ps.y};
    }
}

void UIButton::Click() {
    if (!interactable || !isActiveAndEnabled() || !GroupsInteractable(gameObject())) return;
    RunActions(onClick, "button click");
}

void UIButton::OnPointerDown(const PointerEvent&) {
    if (interactable && GroupsInteractable(gameObject())) RunActions(onPress, "button press");
}

void UIButton::OnPointerUp(const PointerEvent&) {
    if (interactable && GroupsInteractable(gameObject())) RunActions(onRelease, "button release");
}

void UIButton::OnPointerClick(const PointerEvent&) {
    Click();
}

// Where the content sits on first use counts as offset 0, and all later offsets are measured from
// there.
void ScrollView::EnsureOrigin() const {
    if (hasOrigin_ || !content) return;
    origin_ = content->localPosition().xy();
    hasOrigin_ = true;
}

// How far the content exceeds the view: 1000 in a view of 300 gives 700. Content that fits, or a
// missing rect, gives 0.
Vec2 ScrollView::ScrollRange() const {
    auto* view = gameObject()->GetComponent<RectTransform>();
    auto* rt = content ? content->GetComponent<RectTransform>() : nullptr;
    if (!view || !rt) return {};
    Vec2 v = view->rectSize(), c = rt->rectSize();
    return {std::max(0.0f, c.x - v.x), std::max(0.0f, c.y - v.y)};
}

Vec2 ScrollView::contentOffset() const {
    if (!content) return {};
    EnsureOrigin();
    Vec2 p = content->localPosition().xy();
    // x grows as the content moves left and y as it moves up, so both grow towards the far end of
    // the content.
    return {origin_.x - p.x, p.y - origin_.y};
}

void ScrollView::SetContentOffset(Vec2 offset) {
    if (!content) return;
    EnsureOrigin();
    Vec2 range = ScrollRange();
    Vec2 now = contentOffset();
    // An axis that does not scroll keeps its present offset and is not clamped either.
    float x = horizontal ? Mathf::Clamp(offset.x, 0.0f, range.x) : now.x;
    float y = vertical ? Mathf::Clamp(offset.y, 0.0f, range.y) : now.y;
    Vec3 lp = content->localPosition();
    content->SetLocalPosition({origin_.x - x, origin_.y + y, lp.z});
}

float ScrollView::verticalNormalizedPosition() const {
    float r = ScrollRange().y;
    // 1 is the top and 0 the bottom: an offset of 175 in a range of 700 gives 0.75. With nothing
    // to scroll it reads as the top, and the division by zero is avoided.
    return r <= 0.0f ? 1.0f : 1.0f - contentOffset().y / r;
}

void ScrollView::SetVerticalNormalizedPosition(float p) {
    Vec2 o = contentOffset();
    SetContentOffset({o.x, (1.0f - Mathf::Clamp01(p)) * ScrollRange().y});
}

float ScrollView::horizontalNormalizedPosition() const {
    float r = ScrollRange().x;
    return r <= 0.0f ? 0.0f : contentOffset().x / r;
}

void ScrollView::SetHorizontalNormalizedPosition(float p) {
    Vec2 o = contentOffset();
    SetContentOffset({Mathf::Clamp01(p) * ScrollRange().x, o.y});
}

void ScrollView::OnDrag(const PointerEvent& e) {
    if (!content) return;
    GameObject* parent = content->parent();
    Vec3 s = parent ? parent->lossyScale() : Vec3::one();
    // The drag comes in screen pixels but the offset is in the parent's units, so at scale 2 a
    // drag of 10 pixels scrolls 5. A zero scale is taken as 1 to avoid dividing by it.
    float sx = s.x != 0.0f ? s.x : 1.0f, sy = s.y != 0.0f ? s.y : 1.0f;
    Vec2 o = contentOffset();
    // Dragging up moves the content up, which shows what lies further down.
    SetContentOffset({o.x - e.delta.x / sx, o.y + e.delta.y / sy});
}

// ---- routing ----

GameObject* UI::RaycastTop(Vec2 screen) {
    World* w = World::TryCurrent();
    if (!w) return nullptr;
    // One pointer captured, so the callback fits in the function object (no heap on each press).
    struct Hit {
        Vec2 screen;
        GameObject* top = nullptr;
    } hit{screen};
    detail::ForEachUIGraphic(*w, [&hit](Graphic& g, float, bool raycast) {
        if (raycast && GraphicContains(g, hit.screen)) hit.top = g.gameObject();
    });
    return hit.top;
}

bool UI::IsPointerOverUI() {
    return RaycastTop(Input::mousePosition().xy()) != nullptr;
}

namespace detail {

void ForEachUIGraphic(const World& world, const std::function<void(Graphic&, float, bool)>& fn) {
    // A raycast walks the screen on every press: no heap list for it.
    CanvasList roots;
    RootCanvasesInto(world, roots);
    for (Canvas* canvas : roots) Walk(canvas->gameObject(), 1.0f, true, fn, [](GameObject&, float) {});
}

void ForEachUIDrawn(const World& world, const std::function<void(Graphic&, float)>& graphic,
                    const std::function<void(ParticleSystem&, float)>& particles) {
    const std::function<void(Graphic&, float, bool)> each = [&](Graphic& g, float alpha, bool) {
        graphic(g, alpha);
    };
    auto systems = [&](GameObject& o, float alpha) {
        // Particle systems fade with the groups above them, just as graphics do.
        for (auto* p : o.GetComponents<ParticleSystem>())
            if (p->isActiveAndEnabled()) particles(*p, alpha);
    };
    for (Canvas* canvas : RootCanvases(world)) Walk(canvas->gameObject(), 1.0f, true, each, systems);
}

std::array<Vec3, 4> GraphicCorners(const Graphic& g) {
    GameObject* o = g.gameObject();
    if (auto* rt = o->GetComponent<RectTransform>()) return rt->GetWorldCorners();
    std::array<Vec3, 4> corners{Vec3{-50.0f, -50.0f, 0.0f}, Vec3{-50.0f, 50.0f, 0.0f},
                                Vec3{50.0f, 50.0f, 0.0f}, Vec3{50.0f, -50.0f, 0.0f}};
    o->TransformPoints(corners);
    return corners;
}

namespace {
// Goes through inactive objects too, unlike Walk, so an object switched on later has followed the
// size changes made while it was off.
void KeepAnchors(GameObject* o) {
    if (auto* rt = o->GetComponent<RectTransform>()) rt->KeepAnchoring();
    for (auto* c : o->children()) KeepAnchors(c);
}

void CollectRects(const GameObject* o, std::vector<RectTransform*>& out) {
    if (auto* rt = o->GetComponent<RectTransform>()) out.push_back(rt);
    for (auto* c : o->children()) CollectRects(c, out);
}

// Lists the rects to lay out, plus in `watched` those above the root canvases, which are checked
// for changes but not anchored. The lists hold plain pointers, so `version` must move on whenever
// a listed object goes or the hierarchy changes.
void Replan(WorldImpl::LayoutPlan& plan) {
    plan.canvases = plan.current;
    plan.rects.clear();
    plan.watched.clear();
    for (Canvas* canvas : plan.canvases) {
        CollectRects(canvas->gameObject(), plan.rects);
        for (const GameObject* p = canvas->gameObject()->parent(); p; p = p->parent())
            if (auto* rt = p->GetComponent<RectTransform>()) plan.watched.push_back(rt);
    }
    plan.plannedFor = plan.version;
}
}  // namespace

std::uint64_t LayoutFieldChanges() {
    return g_layoutFieldChanges;
}

void CountLayoutFieldChange() {
    ++g_layoutFieldChanges;
}

namespace {
WorldImpl::LayoutPlan::Placement PlacementOf(const Canvas* canvas) {
    const GameObject* o = canvas->gameObject();
    // The same three values that Canvas::Layout sets, so a canvas moved by other code shows up as
    // a difference.
    return {o->position(), o->localScale(), o->localRotation()};
}

// What the pass reads besides the rects it walks, as it leaves them.
void NoteWhatThePassSaw(WorldImpl& w) {
    auto& plan = w.layout;
    // Read at the end of the pass, so changes made by the pass itself count as seen and do not
    // trigger another one.
    plan.fieldChangesSeen = LayoutFieldChanges();
    plan.screenWidth = w.app.screenWidth;
    plan.screenHeight = w.app.screenHeight;
    plan.canvasActive.clear();
    // Covers all canvases and not only the planned ones, because one that is switched on would
    // join the roots.
    for (auto* c : w.canvases) plan.canvasActive.push_back(c->isActiveAndEnabled());
    plan.canvasPlacements.clear();
    for (Canvas* canvas : plan.canvases) plan.canvasPlacements.push_back(PlacementOf(canvas));
}

// The pass reads the rects' hierarchy, positions and fields, the canvases' fields, activity and
// placement, and the screen. When none of it changed since the pass last ran, it would do nothing
// (a new drawing order of the canvases at most has it walk them in that order).
bool PassWouldDoNothing(const WorldImpl& w) {
    const auto& plan = w.layout;
    // The version must be compared first: the loop further down follows the plan's canvas
    // pointers, which are good only while the plan is current.
    if (plan.plannedFor != plan.version || plan.rectMovesSeen != plan.rectMoves ||
        plan.fieldChangesSeen != LayoutFieldChanges())
        return false;
    if (plan.screenWidth != w.app.screenWidth || plan.screenHeight != w.app.screenHeight) return false;
    if (plan.canvasActive.size() != w.canvases.size()) return false;
    for (std::size_t i = 0; i < w.canvases.size(); ++i)
        if (plan.canvasActive[i] != w.canvases[i]->isActiveAndEnabled()) return false;
    for (std::size_t i = 0; i < plan.canvases.size(); ++i) {
        const auto now = PlacementOf(plan.canvases[i]);
        // Compares bits, so an unchanged NaN does not force a pass every frame. 0 and -0 count as
        // different, which costs one extra pass at most.
        if (std::memcmp(&now, &plan.canvasPlacements[i], sizeof now) != 0) return false;
    }
    return true;
}
}  // namespace

void LayoutCanvases(World& world) {
    auto& plan = world.impl().layout;
    plan.current = RootCanvases(world);
    // Placing a canvas is cheap and undoes anything that moved it; the walk below is not.
    for (Canvas* canvas : plan.current) canvas->Layout();
    // Comes after the canvases are placed: a new screen size or scale reaches this check through
    // the sizeDelta that Canvas::Layout has just written to the canvas rect. The loops below stop
    // at the first change found.
    bool full = plan.plannedFor != plan.version || plan.current != plan.canvases;
    if (full) Replan(plan);
    for (std::size_t i = 0; !full && i < plan.rects.size(); ++i) full = plan.rects[i]->ChangedSinceLayout();
    for (std::size_t i = 0; !full && i < plan.watched.size(); ++i)
        full = plan.watched[i]->ChangedSinceLayout();
    if (full) {
        for (Canvas* canvas : plan.canvases) KeepAnchors(canvas->gameObject());
        for (auto* rt : plan.rects) rt->NoteLayout();
        for (auto* rt : plan.watched) rt->NoteLayout();
    } else if (plan.rectMovesSeen != plan.rectMoves) {
        // No size or reference moved, so anchoring would only note where each rect sits now; when no
        // rect moved since the last pass either, that is what it noted then.
        for (auto* rt : plan.rects) {
            Vec2 lp = rt->gameObject()->localPosition().xy();
            // Same result as anchoredPosition(), without reading the parent's rect again, because
            // the reference has not moved.
            rt->lastAnchored_ = lp - rt->seenReference_;
        }
    }
    plan.rectMovesSeen = plan.rectMoves;
    NoteWhatThePassSaw(world.impl());
}

void LayoutForFrame(World& world) {
    auto& w = world.impl();
    // A renderer that draws every frame gets the pass each time; otherwise it is skipped when
    // nothing it reads has changed.
    if ((w.renderer && w.renderer->drawsEveryFrame()) || !PassWouldDoNothing(w)) LayoutCanvases(world);
}

void DispatchPointer(World& world) {
    auto& in = world.input();
    auto& st = world.impl().uiPointer;
    Vec2 pos = in.mousePosition().xy();
    auto event = [&](Vec2 delta) { return PointerEvent{pos, st.pressPosition, delta}; };

    if (in.GetMouseButtonDown(0)) {
        GameObject* hit = UI::RaycastTop(pos);
        // Looked up once per press. Later events go to these components even after the pointer has
        // left them.
        st.press = hit ? FindHandler(hit, false) : nullptr;
        st.drag = hit ? FindHandler(hit, true) : nullptr;
        st.dragging = false;
        st.pressPosition = st.last = pos;
        if (auto* h = AsHandler(st.press)) Guarded("pointer down", [&] { h->OnPointerDown(event({})); });
        return;
    }
    if (in.GetMouseButton(0) && !(pos == st.last)) {
        Vec2 delta = pos - st.last;
        // The distance is taken from the press point, so slow drags get through too, while `delta`
        // covers only the latest move. After two moves of 6 pixels the distance is 12 and the drag
        // begins with a delta of 6. OnBeginDrag and the first OnDrag come in the same call.
        if (!st.dragging && st.drag && Vec2::Distance(pos, st.pressPosition) > kDragThreshold) {
            st.dragging = true;
            if (auto* h = AsHandler(st.drag)) Guarded("begin drag", [&] { h->OnBeginDrag(event(delta)); });
        }
        if (st.dragging)
            if (auto* h = AsHandler(st.drag)) Guarded("drag", [&] { h->OnDrag(event(delta)); });
        st.last = pos;
    }
    if (in.GetMouseButtonUp(0)) {
        if (st.dragging)
            if (auto* h = AsHandler(st.drag)) Guarded("end drag", [&] { h->OnEndDrag(event({})); });
        if (auto* h = AsHandler(st.press)) {
            Guarded("pointer up", [&] { h->OnPointerUp(event({})); });
            // `st.press` is tested again because the pointer-up handler may have removed the
            // component, and `h` would then be stale. A press that became a drag is never a click.
            if (!st.dragging && st.press) {
                GameObject* hit = UI::RaycastTop(pos);
                // Compares handlers and not graphics, so sliding from one graphic of a button to
                // another still clicks.
                if (hit && FindHandler(hit, false) == st.press.get())
                    Guarded("click", [&] { h->OnPointerClick(event({})); });
            }
        }
        // Cleared after the last event, so no handler of this press is carried over to the next.
        st = {};
    }
}

}  // namespace detail

GameObject* MakeUIObject(GameObject* parent, std::string name, const UIRect& rect) {
    GameObject* obj = parent->world().CreateObject(std::move(name), parent);
    auto* rt = obj->AddComponent<RectTransform>();
    rt->anchorMin = rect.anchorMin;
    rt->anchorMax = rect.anchorMax;
    rt->pivot = rect.pivot;
    rt->sizeDelta = rect.size;
    // Also records the placement, so a later change of the parent's size keeps it.
    rt->SetAnchoredPosition(rect.position);
    return obj;
}

}  // namespace crumble
