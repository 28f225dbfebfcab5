/*
 * Hands out effect objects per template path, reusing an idle instance before making a new one.
 * Get places and activates the object, then starts its ParticleEffect, whose timer later
 * deactivates it. Being inactive is what marks an instance as free, so no return call is needed.
 */
#include "platform/effects.h"

#include <algorithm>

#include "platform/resources.h"
#include "platform/world.h"

namespace crumble {

void ParticleEffect::Play() {
    playing_ = true;
    // Each start takes a new number, so a timer left from an earlier start finds a mismatch and
    // does nothing. A 1 s effect restarted at 0.4 s ends at 1.4 s.
    int generation = ++generation_;
    CancelInvoke();
    if (duration > 0.0f) {
        Invoke(
            [this, generation] {
                if (generation != generation_) return;
                playing_ = false;
                gameObject()->SetActive(false);  // back to the pool
            },
            duration);
    }
}

GameObject* EffectPool::Get(std::string_view path, Vec3 position) {
    World::Scope scope(world_);
    auto it = instances_.find(path);
    if (it == instances_.end())
        it = instances_.emplace(std::string(path), std::vector<Ref<GameObject>>{}).first;
    auto& list = it->second;
    // References to objects that are gone are dropped first, since the search below dereferences
    // each entry.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<GameObject>& r) { return !r; }),
               list.end());
    GameObject* object = nullptr;
    for (auto& r : list)
        if (!r->activeSelf() && !r->destroyPending()) {
            object = r.get();
            break;
        }
    if (!object) {
        object = Resources::Instantiate(path);
        if (!object) return nullptr;
        list.emplace_back(object);
    }
    object->SetPosition(position);
    object->SetActive(true);
    auto* effect = object->GetComponent<ParticleEffect>();
    if (!effect) effect = object->AddComponent<ParticleEffect>();
    effect->Play();
    return object;
}

int EffectPool::InstanceCount(std::string_view path) const {
    auto it = instances_.find(path);
    if (it == instances_.end()) return 0;
    return static_cast<int>(
        std::count_if(it->second.begin(), it->second.end(), [](auto& r) { return static_cast<bool>(r); }));
}

EffectPool& EffectPool::Current() {
    return World::Current().effects();
}

}  // namespace crumble
