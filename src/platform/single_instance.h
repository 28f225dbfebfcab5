// One instance of a component that the rest of the game reaches by its class: `T::instance`.
#pragma once

#include "platform/object.h"

namespace crumble {

enum class InstanceLife {
    Scene,       // belongs to its scene: the latest one created is the instance, gone with its scene
    Persistent,  // lives across scene changes: the first one stays, later copies destroy themselves
};

// Derive as `class X : public SingleInstance<X, InstanceLife::...>`. A subclass that overrides Awake
// calls ClaimInstance() first and stops when it returns false; one that overrides OnDestroy calls
// the base's. Instances are per thread, so worlds on different threads never see each other's.
template <class T, InstanceLife Life, class Base = Component>
class SingleInstance : public Base {
  public:
    static inline thread_local T* instance = nullptr;

    ~SingleInstance() override { ReleaseInstance(); }

  protected:
    // False when an earlier persistent instance exists; this copy's object is then destroyed.
    bool ClaimInstance() {
        if constexpr (Life == InstanceLife::Persistent) {
            if (owner_ && owner_ != this) {
                Destroy(this->gameObject());
                return false;
            }
            DontDestroyOnLoad(this->gameObject());
        }
        owner_ = this;
        instance = static_cast<T*>(this);
        return true;
    }

    void ReleaseInstance() {
        if (owner_ != this) return;
        owner_ = nullptr;
        instance = nullptr;
    }

    void Awake() override { ClaimInstance(); }
    void OnDestroy() override { ReleaseInstance(); }

  private:
    // Which object claimed `instance`, kept apart so the check also works during destruction.
    static inline thread_local const SingleInstance* owner_ = nullptr;
};

}  // namespace crumble
