#pragma once

// Pooled particle effects: Get() hands out an active instance of an effect template at a position;
// when its ParticleEffect's duration has passed it deactivates and waits in the pool for reuse.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

class World;

class ParticleEffect : public Component {
  public:
    float duration = 1.0f;  // seconds of game time; 0 or less = plays until deactivated by hand

    // (Re)starts the effect; called by the pool on every hand-out.
    void Play();
    bool isPlaying() const { return playing_; }

  protected:
    void OnDisable() override { playing_ = false; }

  private:
    bool playing_ = false;
    int generation_ = 0;
};

class EffectPool {
  public:
    explicit EffectPool(World& world) : world_(world) {}

    // An activated instance of the effect template at `path`, placed at the world position, or null
    // (logged) when no such template exists. Instances without a ParticleEffect get one of 1 s.
    GameObject* Get(std::string_view path, Vec3 position);
    // Instances made for `path` that still exist (free or busy).
    int InstanceCount(std::string_view path) const;
    // Forgets every instance (World::Reset, once the objects are gone).
    void Clear() { instances_.clear(); }
    // The current world's pool.
    static EffectPool& Current();

  private:
    World& world_;
    std::map<std::string, std::vector<Ref<GameObject>>, std::less<>> instances_;
};

}  // namespace crumble
