/*
 * Turns queued pointer and back key events into per-frame input state, and maps points between
 * screen, world and colliders. Events wait in a queue until BeginFrame applies a part of them; the
 * button flags, position and delta then hold until the next BeginFrame. The static Input,
 * Camera::main and Physics2D calls look up the current world each time and give an empty answer
 * without one. A click is typically resolved by taking the pointer position through
 * ScreenToWorldPoint into OverlapPoint.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

// ---- InputState ----

void InputState::QueuePointerDown(Vec2 screen) {
    queue_.push_back({Kind::Down, screen});
}
void InputState::QueuePointerMove(Vec2 screen) {
    queue_.push_back({Kind::Move, screen});
}
void InputState::QueuePointerUp(Vec2 screen) {
    queue_.push_back({Kind::Up, screen});
}
void InputState::QueueBackKey() {
    // The position only fills the field; BeginFrame does not read it for a back key.
    queue_.push_back({Kind::Back, position_});
}

// Applies queued events up to a frame boundary and leaves the rest for later frames. Move, Down,
// Move, Up queued together take four frames: the move, the press alone, the second move, then the
// release.
void InputState::BeginFrame() {
    // These three flags last one frame; held_ carries over until a release.
    down_ = up_ = back_ = false;
    Vec2 start = position_;
    // A press or a release gets a frame of its own; moves (and the back key) queued before it are
    // applied on the frame before. So game code sees every press, every release and the moves of a
    // drag between them.
    bool first = true;
    while (!queue_.empty()) {
        const Event ev = queue_.front();
        bool transition = ev.kind == Kind::Down || ev.kind == Kind::Up;
        // Checked before the pop, so the press or release stays at the head of the queue for the
        // next frame.
        if (transition && !first) break;
        queue_.pop_front();
        first = false;
        switch (ev.kind) {
            case Kind::Down:
                position_ = ev.position;
                // A second press while held moves the pointer but reports no new press. On a real
                // press the delta restarts at the press point: going from (10, 10) to a touch at
                // (300, 200) gives a delta of zero, not a jump that looks like a drag.
                if (!held_) {
                    start = position_;
                    held_ = down_ = true;
                }
                break;
            case Kind::Up:
                position_ = ev.position;
                // A release without a press before it only moves the pointer.
                if (held_) {
                    held_ = false;
                    up_ = true;
                }
                break;
            case Kind::Move:
                position_ = ev.position;
                break;
            case Kind::Back:
                back_ = true;
                break;
        }
        if (transition) break;
    }
    delta_ = position_ - start;
}

// ---- Input ----

namespace {
InputState* CurrentInput() {
    World* w = World::TryCurrent();
    return w ? &w->input() : nullptr;
}
}  // namespace

bool Input::GetMouseButtonDown(int button) {
    auto* in = CurrentInput();
    return in && in->GetMouseButtonDown(button);
}
bool Input::GetMouseButton(int button) {
    auto* in = CurrentInput();
    return in && in->GetMouseButton(button);
}
bool Input::GetMouseButtonUp(int button) {
    auto* in = CurrentInput();
    return in && in->GetMouseButtonUp(button);
}
Vec3 Input::mousePosition() {
    auto* in = CurrentInput();
    return in ? in->mousePosition() : Vec3{};
}
bool Input::GetBackKeyDown() {
    auto* in = CurrentInput();
    return in && in->GetBackKeyDown();
}

// ---- Camera ----

float Camera::aspect() const {
    const auto& app = gameObject()->world().app();
    return app.screenHeight > 0 ? static_cast<float>(app.screenWidth) / static_cast<float>(app.screenHeight)
                                : 1.0f;
}

float Camera::PixelsPerUnit() const {
    const auto& app = gameObject()->world().app();
    // A size of zero or less counts as 1, which avoids dividing by zero. With a height of 1000 and
    // a size of 5, one unit is 1000 / 10 = 100 pixels.
    float size = orthographicSize > 0.0f ? orthographicSize : 1.0f;
    return static_cast<float>(app.screenHeight) / (2.0f * size);
}

// Measures from the screen centre, where the camera's position lies. On an 800x1000 screen with
// 100 pixels per unit and the camera at the origin, (500, 500) maps to (1, 0). The camera's
// rotation plays no part.
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const auto& app = gameObject()->world().app();
    Vec3 c = gameObject()->position();
    float ppu = PixelsPerUnit();
    return {c.x + (screen.x - static_cast<float>(app.screenWidth) * 0.5f) / ppu,
            c.y + (screen.y - static_cast<float>(app.screenHeight) * 0.5f) / ppu, c.z + screen.z};
}

// The inverse of ScreenToWorldPoint, so both must change together: in the same setup (1, 0) maps
// back to (500, 500).
Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const auto& app = gameObject()->world().app();
    Vec3 c = gameObject()->position();
    float ppu = PixelsPerUnit();
    return {(world.x - c.x) * ppu + static_cast<float>(app.screenWidth) * 0.5f,
            (world.y - c.y) * ppu + static_cast<float>(app.screenHeight) * 0.5f, world.z - c.z};
}

Camera* Camera::main() {
    World* w = World::TryCurrent();
    if (!w) return nullptr;
    // The cast below is unchecked and relies on this list holding only Camera components.
    for (auto* c : w->impl().cameras)
        if (c->isActiveAndEnabled()) return static_cast<Camera*>(c);
    return nullptr;
}

// ---- colliders ----

bool BoxCollider2D::OverlapPoint(Vec2 world) const {
    // Testing in local space lets a plain box check cover turned and scaled objects. The point
    // takes the object's own z so that it lies in the object's plane. Points on the edge count as
    // inside.
    Vec3 local = gameObject()->InverseTransformPoint(Vec3{world.x, world.y, gameObject()->position().z});
    return std::fabs(local.x - offset.x) <= size.x * 0.5f && std::fabs(local.y - offset.y) <= size.y * 0.5f;
}

bool CircleCollider2D::OverlapPoint(Vec2 world) const {
    Vec3 center = gameObject()->TransformPoint(Vec3{offset.x, offset.y, 0.0f});
    Vec3 s = gameObject()->lossyScale();
    // Absolute values keep the radius positive on a mirrored object: radius 0.5 at scale (-3, 2)
    // gives 1.5.
    float r = radius * std::max(std::fabs(s.x), std::fabs(s.y));
    float dx = world.x - center.x, dy = world.y - center.y;
    return dx * dx + dy * dy <= r * r;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 world) {
    std::vector<Collider2D*> hits;
    World* w = World::TryCurrent();
    if (!w) return hits;
    for (auto* c : w->impl().colliders) {
        auto* col = static_cast<Collider2D*>(c);
        if (col->isActiveAndEnabled() && col->OverlapPoint(world)) hits.push_back(col);
    }
    struct Key {
        int layer, order;
        std::uint64_t id;
    };
    auto key = [](Collider2D* c) {
        auto* r = c->gameObject()->GetComponent<SpriteRenderer>();
        return Key{r ? r->sortingLayer : 0, r ? r->sortingOrder : 0, c->id()};
    };
    // Compares layer, then order, then id, larger first: layer 1 with order 0 comes before layer 0
    // with order 5.
    std::stable_sort(hits.begin(), hits.end(), [&](Collider2D* a, Collider2D* b) {
        Key ka = key(a), kb = key(b);
        if (ka.layer != kb.layer) return ka.layer > kb.layer;
        if (ka.order != kb.order) return ka.order > kb.order;
        return ka.id > kb.id;
    });
    return hits;
}

Collider2D* Physics2D::OverlapPoint(Vec2 world) {
    // Takes the front of the full sorted list, so the two queries cannot disagree on which
    // collider is on top.
    auto hits = OverlapPointAll(world);
    return hits.empty() ? nullptr : hits.front();
}

}  // namespace crumble
