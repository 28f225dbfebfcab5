#include "board/fx/fx_components.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "board/board.h"
#include "platform/render.h"
#include "platform/world.h"

namespace crumble {

namespace {

float EaseOutCubic(float p) {
    p = Mathf::Clamp01(p);
    const float q = 1.0f - p;
    return 1.0f - q * q * q;
}

void Tint(GameObject* obj, Color c) {
    if (!obj) return;
    if (auto* sr = obj->GetComponent<SpriteRenderer>()) sr->color = c;
}

}  // namespace

float DistanceToRectEdge(Vec2 from, Vec2 dir, Vec2 center, Vec2 half) {
    const Vec2 p = from - center;
    if (std::fabs(p.x) > half.x + 1e-4f || std::fabs(p.y) > half.y + 1e-4f) return 0.0f;
    float t = std::numeric_limits<float>::infinity();
    if (dir.x > 1e-6f) t = std::min(t, (half.x - p.x) / dir.x);
    if (dir.x < -1e-6f) t = std::min(t, (-half.x - p.x) / dir.x);
    if (dir.y > 1e-6f) t = std::min(t, (half.y - p.y) / dir.y);
    if (dir.y < -1e-6f) t = std::min(t, (-half.y - p.y) / dir.y);
    return std::isfinite(t) ? std::max(0.0f, t) : 0.0f;
}

// ---- StripeSweep ----

void StripeSweep::OnEnable() {
    start_ = world().clock().time;
    measured_ = false;
    Apply(0.0f);
}

float StripeSweep::LengthAt(float t, float reach) const {
    return reach * EaseOutCubic(sweepTime > 0.0f ? t / sweepTime : 1.0f);
}

float StripeSweep::WidthAt(float t) const {
    const float fadeStart = sweepTime + holdTime;
    if (t <= fadeStart) return 1.0f;
    return 1.0f - EaseOutCubic(fadeTime > 0.0f ? (t - fadeStart) / fadeTime : 1.0f);
}

float StripeSweep::AlphaAt(float t) const {
    const float fadeStart = sweepTime + holdTime;
    if (t <= fadeStart) return 1.0f;
    return Mathf::Clamp01(1.0f - (t - fadeStart) / std::max(fadeTime, 1e-3f));
}

void StripeSweep::Measure() {
    measured_ = true;
    GameObject* obj = gameObject();
    const float angle = obj->rotation().z * Mathf::Deg2Rad;
    // Local +y in the world.
    const Vec2 dir{-std::sin(angle), std::cos(angle)};
    const Vec2 from = obj->position().xy();
    Board* board = Board::Instance;
    if (!board || board->Rows() <= 0 || board->Columns() <= 0) {
        reachA_ = reachB_ = fallbackReach;
        return;
    }
    // The board sits at its object's origin with the grid centred on it.
    const Vec2 center = board->gameObject()->position().xy();
    const Vec2 half{0.5f * Board::NodeSize() * static_cast<float>(board->Columns()),
                    0.5f * Board::NodeSize() * static_cast<float>(board->Rows())};
    reachA_ = DistanceToRectEdge(from, dir, center, half);
    reachB_ = DistanceToRectEdge(from, -dir, center, half);
}

void StripeSweep::Apply(float t) {
    const float widthK = WidthAt(t);
    const float alpha = AlphaAt(t);
    const float lenA = LengthAt(t, reachA_);
    const float lenB = LengthAt(t, reachB_);
    // One sprite from tip to tip: two halves meeting at the stripe would overlap their rounded ends
    // there and show a seam across the beam.
    if (GameObject* b = beam.get()) {
        const float len = lenA + lenB;
        b->SetActive(len > 0.01f && alpha > 0.0f);
        b->SetLocalPosition(Vec3{0.0f, 0.5f * (lenA - lenB), 0.0f});
        // The beam's rounded ends sit just past the tips.
        b->SetLocalScale(
            Vec3{width * widthK / beamSpriteWidth, (len + width * 0.5f) / beamSpriteLength, 1.0f});
        Tint(b, tint.WithAlpha(tint.a * alpha));
    }
    auto placeHead = [&](GameObject* head, float reach, float len, float sign) {
        if (!head) return;
        // The tip shines while it travels and fades once it reached the edge.
        const float travel = sweepTime > 0.0f ? Mathf::Clamp01(t / sweepTime) : 1.0f;
        const float headAlpha = travel < 1.0f ? 1.0f : Mathf::Clamp01(1.0f - (t - sweepTime) / 0.15f);
        head->SetActive(headAlpha > 0.0f && reach > 0.01f);
        head->SetLocalPosition(Vec3{0.0f, sign * len, 0.0f});
        const float s = headSize * (0.8f + 0.2f * std::sin(t * 40.0f));
        head->SetLocalScale(Vec3{s, s, 1.0f});
        Tint(head, Color::white.WithAlpha(headAlpha));
    };
    placeHead(headA.get(), reachA_, lenA, 1.0f);
    placeHead(headB.get(), reachB_, lenB, -1.0f);
    if (GameObject* f = flash.get()) {
        const float p = Mathf::Clamp01(t / 0.3f);
        f->SetActive(p < 1.0f);
        const float s = 0.6f + 1.4f * EaseOutCubic(p);
        f->SetLocalScale(Vec3{s, s, 1.0f});
        Tint(f, tint.WithAlpha(0.9f * (1.0f - p)));
    }
}

void StripeSweep::Update() {
    if (!measured_) Measure();
    Apply(static_cast<float>(world().clock().time - start_));
}

// ---- Pulse ----

void Pulse::OnEnable() {
    start_ = world().clock().time;
}

void Pulse::Update() {
    const float t = static_cast<float>(world().clock().time - start_);
    const float wave = 0.5f + 0.5f * std::sin(t / std::max(period, 0.05f) * 2.0f * Mathf::PI);
    GameObject* obj = gameObject();
    obj->SetLocalScale(baseScale * (1.0f + scaleAmount * wave));
    if (spin != 0.0f) obj->SetLocalRotation(Vec3{0.0f, 0.0f, std::fmod(spin * t, 360.0f)});
    const float a = Mathf::Lerp(alphaMin, alphaMax, wave);
    for (auto* sr : obj->GetComponentsInChildren<SpriteRenderer>(true))
        sr->color = tint.WithAlpha(tint.a * a);
}

}  // namespace crumble
