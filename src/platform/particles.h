#pragma once

// Sprite particles. A ParticleSystem throws a burst of particles when its object becomes active (the
// effect pool activates an instance on every hand-out). The particles are plain data inside the one
// component, not scene objects: the draw list asks the system for them and gets one draw item per
// particle, all in a row (a sprite on the system's sorting layer, or a UI image when the system sits
// under a Canvas).
//
// Motion is a closed-form function of the time since the burst (start velocity, drag, gravity), so
// nothing moves between frames: a burst is worked out only when something looks at it (a drawn
// frame, a screenshot, a query below), and a headless play that draws nothing pays for no particle
// at all. The same moment shows the same particles whatever the frame rate. Each burst draws its
// random values from a stream of its own (Random::Stream of the world's seed, the object and the
// burst number), so effects never shift the rules' random sequence, and a replay shows the same
// sparks.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace crumble {

// One particle as it shows at a moment, in its system's local space (canvas units under a Canvas).
struct ParticleSample {
    Vec2 position;
    float size = 0.0f;      // across the sprite's longer side
    float rotation = 0.0f;  // degrees, counter-clockwise
    Color color;
};

class ParticleSystem : public Component {
  private:
    std::uint8_t RegistryKinds() const override { return detail::registry::kDrawable; }

  public:
    std::string sprite;   // sprite path of every particle
    int burstCount = 10;  // particles per burst
    float delay = 0.0f;   // seconds from activation to the burst
    float lifetimeMin = 0.5f, lifetimeMax = 0.8f;
    float speedMin = 1.0f, speedMax = 3.0f;    // world units per second
    float angleMin = 0.0f, angleMax = 360.0f;  // emission directions, degrees (0 = +x, counter-clockwise)
    float spawnRadius = 0.0f;                  // particles start anywhere inside this circle
    bool spawnOnEdge = false;                  // ... or on its edge, moving outwards
    Vec2 gravity{0.0f, 0.0f};                  // world units per second squared
    float drag = 0.0f;                         // per second: speed decays as e^(-drag t)
    float startRotationMin = 0.0f, startRotationMax = 0.0f;  // degrees
    float spinMin = 0.0f, spinMax = 0.0f;                    // degrees per second, either way round
    bool alignToVelocity = false;                            // turn each particle along its motion (streaks)
    float startSizeMin = 0.2f, startSizeMax = 0.3f;          // world units across the sprite's longer side
    float endSizeFactor = 1.0f;  // size at the end of life, relative to the start size
    float growTime = 0.0f;       // seconds to grow from nothing at the start of life
    float stretch = 1.0f;        // length / width of aligned particles
    Color startColor = Color::white;
    Color endColor = Color::white.WithAlpha(0.0f);
    int sortingLayer = 0;
    int sortingOrder = 0;
    // Canvas units per world unit, used for sizes, speeds and gravity when the system sits under a
    // Canvas (a 1280-unit-high canvas over a 16-unit-high view: 80).
    float uiUnitsPerWorldUnit = 80.0f;

    // Starts a burst now (the object's activation does it too).
    void Play();
    // Hides every particle; a burst waiting for its delay is dropped.
    void Stop();
    bool isPlaying() const;
    // Particles visible now.
    int aliveCount() const;
    // Seconds from activation until the last particle is gone.
    float duration() const { return delay + lifetimeMax; }
    int burstNumber() const { return bursts_; }
    // Whether the particles show as UI images (the system sits under a Canvas).
    bool underCanvas() const;

    // Where particle `index` of the current burst is, in the system's local space, `t` seconds after
    // the burst (false when it is not alive then).
    bool ParticleAt(int index, float t, Vec2& position, float& size, float& rotation, Color& color) const;
    // Every particle visible now, in burst order (replaces what `out` held).
    void SampleNow(std::vector<ParticleSample>& out) const;
    // The sprite every particle shows (resolved when a burst is first looked at).
    const Sprite& drawnSprite() const;
    // Length over width of each particle's quad.
    float quadStretch() const { return alignToVelocity ? stretch : 1.0f; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    // Start values in world units; canvas units are applied when the particle is placed.
    struct Particle {
        Vec2 start;
        Vec2 velocity;
        float life = 1.0f;
        float size = 0.2f;
        float rotation = 0.0f;
        float spin = 0.0f;
    };
    void StartBurst();
    // The current burst's particles, made from its random stream on first use.
    const std::vector<Particle>& Particles() const;
    bool Sample(const Particle& p, float t, float unit, ParticleSample& out) const;
    float SecondsIntoBurst() const;
    float Unit() const { return underCanvas() ? uiUnitsPerWorldUnit : 1.0f; }

    mutable std::vector<Particle> particles_;
    mutable int madeFor_ = 0;  // the burst number particles_ was made for (0: none)
    mutable Sprite sprite_;
    double startTime_ = 0.0;
    bool playing_ = false;
    int bursts_ = 0;
};

}  // namespace crumble
