#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {

namespace {

constexpr int kMaxParticles = 512;
constexpr float kUiGraphicSide = 100.0f;  // a UI graphic without a RectTransform is 100 units across

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Distance factors of motion under drag k: position = start + v0 * f + g * h.
void DragTerms(float k, float t, float& f, float& h) {
    if (k <= 1e-4f) {
        f = t;
        h = 0.5f * t * t;
        return;
    }
    const float e = std::exp(-k * t);
    f = (1.0f - e) / k;
    h = (t - f) / k;
}

float EaseOutQuad(float p) {
    return 1.0f - (1.0f - p) * (1.0f - p);
}

}  // namespace

void ParticleSystem::OnEnable() {
    startTime_ = world().clock().time;
    pending_ = true;
    playing_ = true;
}

void ParticleSystem::OnDisable() {
    playing_ = false;
    pending_ = false;
    for (auto& c : children_)
        if (c) c->SetActive(false);
}

void ParticleSystem::OnDestroy() {
    children_.clear();
}

void ParticleSystem::Play() {
    startTime_ = world().clock().time;
    playing_ = true;
    Spawn();
    Apply(0.0f - delay);
}

void ParticleSystem::Stop() {
    playing_ = false;
    pending_ = false;
    particles_.clear();
    for (auto& c : children_)
        if (c) c->SetActive(false);
}

bool ParticleSystem::isPlaying() const {
    return playing_ && (pending_ || world().clock().time - startTime_ < duration());
}

int ParticleSystem::aliveCount() const {
    int n = 0;
    for (const auto& c : children_)
        if (c && c->activeSelf()) ++n;
    return n;
}

void ParticleSystem::Spawn() {
    pending_ = false;
    ++bursts_;
    const int count = std::clamp(burstCount, 0, kMaxParticles);
    ui_ = gameObject()->GetComponentInParent<Canvas>() != nullptr;
    const float unit = ui_ ? uiUnitsPerWorldUnit : 1.0f;

    World& w = world();
    std::uint64_t seed = Mix(w.random().initialSeed(), gameObject()->id());
    seed = Mix(seed, static_cast<std::uint64_t>(bursts_));
    Random rng(seed);
    auto range = [&](float a, float b) { return a == b ? a : rng.Range(std::min(a, b), std::max(a, b)); };

    particles_.assign(static_cast<std::size_t>(count), Particle{});
    for (Particle& p : particles_) {
        const float angle = range(angleMin, angleMax) * Mathf::Deg2Rad;
        const Vec2 dir{std::cos(angle), std::sin(angle)};
        if (spawnRadius > 0.0f) {
            const float r = spawnOnEdge ? spawnRadius : spawnRadius * std::sqrt(rng.Value());
            p.start = dir * (r * unit);
        }
        p.velocity = dir * (range(speedMin, speedMax) * unit);
        p.life = std::max(0.01f, range(lifetimeMin, lifetimeMax));
        p.size = range(startSizeMin, startSizeMax) * unit;
        p.rotation = range(startRotationMin, startRotationMax);
        p.spin = range(spinMin, spinMax) * (rng.Value() < 0.5f ? -1.0f : 1.0f);
    }
    EnsureChildren(count);
}

void ParticleSystem::EnsureChildren(int count) {
    children_.erase(
        std::remove_if(children_.begin(), children_.end(), [](const Ref<GameObject>& r) { return !r; }),
        children_.end());
    if (!children_.empty() && childrenUi_ != ui_) {  // moved between the world and a canvas
        for (auto& c : children_) Destroy(c.get());
        children_.clear();
    }
    childrenUi_ = ui_;
    const Sprite spr = Resources::LoadSprite(sprite);
    const Vec2 side = spr.worldSize();
    spriteSide_ = std::max(0.001f, std::max(side.x, side.y));
    World& w = world();
    while (static_cast<int>(children_.size()) < count) {
        GameObject* child = w.CreateObject("Particle", gameObject());
        child->SetActive(false);
        if (ui_) {
            auto* img = child->AddComponent<UIImage>();
            img->sprite = spr;
            img->raycastTarget = false;
        } else {
            auto* sr = child->AddComponent<SpriteRenderer>();
            sr->sprite = spr;
            sr->sortingLayer = sortingLayer;
            sr->sortingOrder = sortingOrder;
        }
        children_.emplace_back(child);
    }
    // A pooled instance may be reused with another sprite or sorting after a template change.
    for (auto& c : children_) {
        if (auto* sr = c->GetComponent<SpriteRenderer>()) {
            sr->sprite = spr;
            sr->sortingLayer = sortingLayer;
            sr->sortingOrder = sortingOrder;
        } else if (auto* img = c->GetComponent<UIImage>()) {
            img->sprite = spr;
        }
    }
}

bool ParticleSystem::ParticleAt(int index, float t, Vec2& position, float& size, float& rotation,
                                Color& color) const {
    if (index < 0 || index >= static_cast<int>(particles_.size())) return false;
    const Particle& p = particles_[static_cast<std::size_t>(index)];
    if (t < 0.0f || t >= p.life) return false;
    const float unit = ui_ ? uiUnitsPerWorldUnit : 1.0f;
    const Vec2 g = gravity * unit;
    float f, h;
    DragTerms(drag, t, f, h);
    position = p.start + p.velocity * f + g * h;
    const float life = t / p.life;
    size = p.size * Mathf::LerpUnclamped(1.0f, endSizeFactor, EaseOutQuad(life));
    if (growTime > 0.0f && t < growTime) size *= EaseOutQuad(t / growTime);
    if (alignToVelocity) {
        // Velocity now: the derivative of the position above.
        const float e = drag > 1e-4f ? std::exp(-drag * t) : 1.0f;
        const Vec2 v = p.velocity * e + g * (drag > 1e-4f ? (1.0f - e) / drag : t);
        rotation = v.SqrMagnitude() > 1e-8f ? std::atan2(v.y, v.x) * Mathf::Rad2Deg : p.rotation;
    } else {
        rotation = p.rotation + p.spin * t;
    }
    color = Color::Lerp(startColor, endColor, life);
    return true;
}

void ParticleSystem::Apply(float t) {
    const float side = ui_ ? kUiGraphicSide : spriteSide_;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        GameObject* child = children_[i].get();
        if (!child) continue;
        Vec2 pos;
        float size = 0.0f, rot = 0.0f;
        Color col;
        if (!ParticleAt(static_cast<int>(i), t, pos, size, rot, col) || size <= 0.0f) {
            if (child->activeSelf()) child->SetActive(false);
            continue;
        }
        child->SetLocalPosition(Vec3{pos.x, pos.y, 0.0f});
        child->SetLocalRotation(Vec3{0.0f, 0.0f, rot});
        const float s = size / side;
        child->SetLocalScale(alignToVelocity ? Vec3{s * stretch, s, 1.0f} : Vec3{s, s, 1.0f});
        if (auto* sr = child->GetComponent<SpriteRenderer>())
            sr->color = col;
        else if (auto* img = child->GetComponent<UIImage>())
            img->color = col;
        if (!child->activeSelf()) child->SetActive(true);
    }
}

void ParticleSystem::Update() {
    if (!playing_) return;
    if (pending_) Spawn();
    const float t = static_cast<float>(world().clock().time - startTime_) - delay;
    Apply(t);
    if (t >= lifetimeMax) playing_ = false;
}

}  // namespace crumble
