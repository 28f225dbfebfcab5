#pragma once

// Sprite particles. A ParticleSystem throws a burst of particles when its object becomes active (the
// effect pool activates an instance on every hand-out) and moves them on the world's clock. Each
// particle is a pooled child object with a SpriteRenderer, or a UIImage when the system sits under a
// Canvas, so every backend draws them through the ordinary draw list and tests can count them.
//
// Motion is a closed-form function of the time since the burst (start velocity, drag, gravity), so
// a frame rate or a fast-forward run shows the same particle at the same moment. Each burst draws
// its random values from its own generator, seeded from the world's seed, the object and the burst
// number: effects never shift the game's own random sequence, and a replay shows the same sparks.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

class GameObject;

class ParticleSystem : public Component {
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

    // Where particle `index` of the current burst is, in the system's local space, `t` seconds after
    // the burst (false when it is not alive then).
    bool ParticleAt(int index, float t, Vec2& position, float& size, float& rotation, Color& color) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    struct Particle {
        Vec2 start;
        Vec2 velocity;
        float life = 1.0f;
        float size = 0.2f;
        float rotation = 0.0f;
        float spin = 0.0f;
    };
    void Spawn();
    void Apply(float t);
    void EnsureChildren(int count);

    std::vector<Particle> particles_;
    std::vector<Ref<GameObject>> children_;
    double startTime_ = 0.0;
    bool pending_ = false;  // activated; the burst is set up on the next update
    bool playing_ = false;
    bool ui_ = false;
    bool childrenUi_ = false;  // what kind of particle objects children_ holds
    int bursts_ = 0;
    float spriteSide_ = 1.0f;  // world size of the sprite's longer side at scale 1
};

}  // namespace crumble
