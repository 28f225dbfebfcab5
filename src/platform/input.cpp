/*
 * Turns queued pointer, wheel and back key events into per-frame input, and answers camera and
 * point queries. Backends queue events; the world reads their moments to plan its frames, then
 * BeginFrame applies one event and sets the flags that game code reads through Input. Camera maps
 * between screen pixels and world units, and Physics2D tests a world point against the colliders.
 * The static calls work on the current world and give an empty answer when there is none.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

// ---- InputState ----

void InputState::Queue(Kind kind, Vec2 position, std::optional<double> moment) {
    // A moment that is no time at all would hold up every event behind it: it comes with the next frame.
    if (moment && !std::isfinite(*moment)) moment.reset();
    queue_.push_back({kind, position, moment});
}
void InputState::QueuePointerDown(Vec2 screen, std::optional<double> moment) {
    Queue(Kind::Down, screen, moment);
}
void InputState::QueuePointerMove(Vec2 screen, std::optional<double> moment) {
    Queue(Kind::Move, screen, moment);
}
void InputState::QueuePointerUp(Vec2 screen, std::optional<double> moment) {
    Queue(Kind::Up, screen, moment);
}
void InputState::QueueBackKey(std::optional<double> moment) {
    Queue(Kind::Back, position_, moment);
}

void InputState::QueueWheel(float notches, std::optional<double> moment) {
    // A wheel event has no pointer position, so the notches travel in y, where BeginFrame picks
    // them up.
    Queue(Kind::Wheel, Vec2{0.0f, notches}, moment);
}

void InputState::StampUnstamped(double moment) {
    for (Event& ev : queue_)
        if (!ev.moment) ev.moment = moment;
}

std::optional<double> InputState::NextMoment() const {
    return queue_.empty() ? std::nullopt : queue_.front().moment;
}

std::optional<double> InputState::MomentAfterNext() const {
    // Counts how many events the next frame will use up, so it must group moves exactly as
    // BeginFrame does. With moves at 1.0, 1.0 and a release at 1.2, next ends at 2 and the answer
    // is 1.2.
    std::size_t next = 1;
    // Moves right behind a move at its moment go with it.
    if (!queue_.empty() && queue_.front().kind == Kind::Move)
        while (next < queue_.size() && queue_[next].kind == Kind::Move &&
               queue_[next].moment == queue_.front().moment)
            ++next;
    return next < queue_.size() ? queue_[next].moment : std::nullopt;
}

void InputState::BeginFrame(bool take) {
    // These last a single frame and are cleared even when no event is taken. held_ and position_
    // carry over from frame to frame.
    down_ = up_ = back_ = false;
    wheel_ = 0.0f;
    delta_ = {};
    if (!take || queue_.empty()) return;
    Vec2 from = position_;
    // A copy, not a reference: pop_front may clear the buffer, and ev is still read afterwards.
    const Event ev = queue_.front();
    queue_.pop_front();
    switch (ev.kind) {
        case Kind::Down:
            position_ = ev.position;
            // A press while already held moves the pointer but reports no new press, and its delta
            // counts from the old position.
            if (!held_) {
                from = position_;  // a drag starts where it is pressed
                held_ = down_ = true;
            }
            break;
        case Kind::Up:
            position_ = ev.position;
            // A release without a press before it only moves the pointer, so game code gets no
            // release it saw no press for.
            if (held_) {
                held_ = false;
                up_ = true;
            }
            break;
        case Kind::Move:
            position_ = ev.position;
            // Moves at one moment collapse into a single frame: from (0,0), moves to (3,0) and
            // (5,0) give position (5,0) and delta (5,0). A move at another moment, or any other
            // kind of event, ends the run.
            while (!queue_.empty() && queue_.front().kind == Kind::Move &&
                   queue_.front().moment == ev.moment) {
                position_ = queue_.front().position;
                queue_.pop_front();
            }
            break;
        case Kind::Back:
            back_ = true;
            break;
        case Kind::Wheel:
            wheel_ = ev.position.y;
            break;
    }
    // Back and wheel events leave position_ alone, so their delta is zero.
    delta_ = position_ - from;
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
float Input::mouseScrollDelta() {
    InputState* in = CurrentInput();
    return in ? in->wheelDelta() : 0.0f;
}

// ---- Camera ----

float Camera::aspect() const {
    const auto& app = gameObject()->world().app();
    return app.screenHeight > 0 ? static_cast<float>(app.screenWidth) / static_cast<float>(app.screenHeight)
                                : 1.0f;
}

float Camera::PixelsPerUnit() const {
    const auto& app = gameObject()->world().app();
    // A size of zero or less counts as 1, which keeps the division below valid.
    float size = orthographicSize > 0.0f ? orthographicSize : 1.0f;
    // The view is twice the size high: 600 pixels at size 5 give 60 pixels per unit.
    return static_cast<float>(app.screenHeight) / (2.0f * size);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const auto& app = gameObject()->world().app();
    Vec3 c = gameObject()->position();
    float ppu = PixelsPerUnit();
    // Measured from the screen centre, where the camera looks. On an 800 by 600 screen at size 5
    // with the camera at the origin, pixel (460, 300) is world (1, 0). WorldToScreenPoint is the
    // inverse, so change both together.
    return {c.x + (screen.x - static_cast<float>(app.screenWidth) * 0.5f) / ppu,
            c.y + (screen.y - static_cast<float>(app.screenHeight) * 0.5f) / ppu, c.z + screen.z};
}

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
    for (auto* c : w->impl().cameras)
        if (c->isActiveAndEnabled()) return static_cast<Camera*>(c);
    return nullptr;
}

// ---- colliders ----

bool BoxCollider2D::OverlapPoint(Vec2 world) const {
    // Taking the point into local space lets a plain box test cover rotation and scale. The
    // object's own z puts the point in its plane. Points on the edge count as inside.
    Vec3 local = gameObject()->InverseTransformPoint(Vec3{world.x, world.y, gameObject()->position().z});
    return std::fabs(local.x - offset.x) <= size.x * 0.5f && std::fabs(local.y - offset.y) <= size.y * 0.5f;
}

bool CircleCollider2D::OverlapPoint(Vec2 world) const {
    Vec3 center = gameObject()->TransformPoint(Vec3{offset.x, offset.y, 0.0f});
    Vec3 s = gameObject()->lossyScale();
    // Absolute values keep the radius positive for mirrored objects: radius 0.5 at scale (-2, 1)
    // gives 1.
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
    // Sorts from top to bottom, each field deciding only when those before it tie: layer 1, order
    // 0 comes before layer 0, order 9. The id settles what is left, so the order does not depend
    // on how the colliders are stored.
    std::stable_sort(hits.begin(), hits.end(), [&](Collider2D* a, Collider2D* b) {
        Key ka = key(a), kb = key(b);
        if (ka.layer != kb.layer) return ka.layer > kb.layer;
        if (ka.order != kb.order) return ka.order > kb.order;
        return ka.id > kb.id;
    });
    return hits;
}

Collider2D* Physics2D::OverlapPoint(Vec2 world) {
    auto hits = OverlapPointAll(world);
    return hits.empty() ? nullptr : hits.front();
}

}  // namespace crumble
