/*
 * Works out a burst of particles on demand instead of moving them frame by frame. Starting a burst
 * only notes the clock time and raises bursts_; Particles() makes the start values the first time
 * they are asked for and keeps them until that number changes. Sample() turns one particle's start
 * values and a time into a place, size, rotation and color, and both ParticleAt() and SampleNow()
 * go through it.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {

namespace {

constexpr int kMaxParticles = 512;
// Keys the particle streams apart from the other looks drawn from the world's seed.
constexpr std::uint64_t kParticleStream = 0x7061727469636c65ULL;

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Distance factors of motion under drag k: position = start + v0 * f + g * h.
void DragTerms(float k, float t, float& f, float& h) {
    // Dividing by a drag near zero would break down, so the limits t and t²/2 stand in: t = 2
    // gives f = 2 and h = 2.
    if (k <= 1e-4f) {
        f = t;
        h = 0.5f * t * t;
        return;
    }
    const float e = std::exp(-k * t);
    // With k = 1 and t = 1, f is about 0.632 and h about 0.368. As t grows f nears 1/k, so without
    // gravity a particle comes to rest v0/k from its start.
    f = (1.0f - e) / k;
    h = (t - f) / k;
}

float EaseOutQuad(float p) {
    return 1.0f - (1.0f - p) * (1.0f - p);
}

}  // namespace

void ParticleSystem::OnEnable() {
    StartBurst();
}

void ParticleSystem::OnDisable() {
    playing_ = false;
}

void ParticleSystem::Play() {
    StartBurst();
}

void ParticleSystem::StartBurst() {
    // This is the moment of activation, not the end of the delay; SecondsIntoBurst() subtracts the
    // delay and is negative until it has passed.
    startTime_ = world().clock().time;
    playing_ = true;
    ++bursts_;
}

void ParticleSystem::Stop() {
    playing_ = false;
}

float ParticleSystem::SecondsIntoBurst() const {
    return static_cast<float>(world().clock().time - startTime_) - delay;
}

bool ParticleSystem::isPlaying() const {
    return playing_ && world().clock().time - startTime_ < duration();
}

bool ParticleSystem::underCanvas() const {
    return gameObject()->GetComponentInParent<Canvas>() != nullptr;
}

const std::vector<ParticleSystem::Particle>& ParticleSystem::Particles() const {
    // Both numbers start at 0, so before the first burst this returns the empty list and loads no
    // sprite. Changing a speed or size range afterwards shows only from the next burst, while
    // Sample() reads gravity, drag and colors live.
    if (madeFor_ == bursts_) return particles_;
    madeFor_ = bursts_;
    World& w = world();
    {
        World::Scope scope(w);
        sprite_ = Resources::LoadSprite(sprite);
    }
    Random rng =
        w.random().Stream(Mix(Mix(kParticleStream, gameObject()->id()), static_cast<std::uint64_t>(bursts_)));
    // Equal ends use up no draw, so widening a fixed range also shifts the values drawn after it.
    auto range = [&](float a, float b) { return a == b ? a : rng.Range(std::min(a, b), std::max(a, b)); };
    // Clamping comes before the conversion to an unsigned size, so a negative count gives no
    // particles rather than a huge number.
    particles_.assign(static_cast<std::size_t>(std::clamp(burstCount, 0, kMaxParticles)), Particle{});
    for (Particle& p : particles_) {
        const float angle = range(angleMin, angleMax) * Mathf::Deg2Rad;
        const Vec2 dir{std::cos(angle), std::sin(angle)};
        if (spawnRadius > 0.0f) {
            // The square root spreads particles evenly over the area: a draw of 0.25 gives half
            // the radius, and that inner circle holds a quarter of the area.
            const float r = spawnOnEdge ? spawnRadius : spawnRadius * std::sqrt(rng.Value());
            p.start = dir * r;
        }
        p.velocity = dir * range(speedMin, speedMax);
        // The floor keeps Sample() from dividing by a zero life.
        p.life = std::max(0.01f, range(lifetimeMin, lifetimeMax));
        p.size = range(startSizeMin, startSizeMax);
        p.rotation = range(startRotationMin, startRotationMax);
        p.spin = range(spinMin, spinMax) * (rng.Value() < 0.5f ? -1.0f : 1.0f);
    }
    return particles_;
}

const Sprite& ParticleSystem::drawnSprite() const {
    // Called for its side effect: it loads sprite_ for the current burst.
    Particles();
    return sprite_;
}

bool ParticleSystem::Sample(const Particle& p, float t, float unit, ParticleSample& out) const {
    if (t < 0.0f || t >= p.life) return false;
    const Vec2 g = gravity * unit;
    const Vec2 v0 = p.velocity * unit;
    float f, h;
    DragTerms(drag, t, f, h);
    out.position = p.start * unit + v0 * f + g * h;
    const float life = t / p.life;
    // With endSizeFactor 0, a particle halfway through its life has eased by 0.75 and shows at a
    // quarter of its start size.
    out.size = p.size * unit * Mathf::LerpUnclamped(1.0f, endSizeFactor, EaseOutQuad(life));
    if (growTime > 0.0f && t < growTime) out.size *= EaseOutQuad(t / growTime);
    if (alignToVelocity) {
        // Velocity now: the derivative of the position above.
        const float e = drag > 1e-4f ? std::exp(-drag * t) : 1.0f;
        // The derivative of f is e and that of h is f, which without drag leaves v0 + g * t.
        const Vec2 v = v0 * e + g * (drag > 1e-4f ? (1.0f - e) / drag : t);
        // A particle almost at rest has no meaningful direction, so it keeps its start rotation.
        out.rotation = v.SqrMagnitude() > 1e-8f ? std::atan2(v.y, v.x) * Mathf::Rad2Deg : p.rotation;
    } else {
        out.rotation = p.rotation + p.spin * t;
    }
    out.color = Color::Lerp(startColor, endColor, life);
    return true;
}

bool ParticleSystem::ParticleAt(int index, float t, Vec2& position, float& size, float& rotation,
                                Color& color) const {
    const auto& all = Particles();
    if (index < 0 || index >= static_cast<int>(all.size())) return false;
    ParticleSample s;
    if (!Sample(all[static_cast<std::size_t>(index)], t, Unit(), s)) return false;
    position = s.position;
    size = s.size;
    rotation = s.rotation;
    color = s.color;
    return true;
}

void ParticleSystem::SampleNow(std::vector<ParticleSample>& out) const {
    out.clear();
    if (!playing_ || bursts_ == 0) return;
    const float t = SecondsIntoBurst();
    // Leaving before Particles() is called means a burst still in its delay, or already over, is
    // not made just to show nothing.
    if (t < 0.0f || t >= lifetimeMax) return;
    const float unit = Unit();
    ParticleSample s;
    for (const Particle& p : Particles())
        if (Sample(p, t, unit, s) && s.size > 0.0f) out.push_back(s);
}

int ParticleSystem::aliveCount() const {
    std::vector<ParticleSample> now;
    SampleNow(now);
    return static_cast<int>(now.size());
}

}  // namespace crumble
