#pragma once

// Scene objects. A World owns every GameObject; a GameObject owns its components. Game code holds
// Ref<> (weak references) across frames, never owning pointers. Raw pointers returned by the
// calls below are valid until the end of the current frame's destruction step.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/routine.h"

namespace crumble {

class World;
class GameObject;
class Component;

namespace detail {
struct Life {
    bool alive = true;
};

// Base of everything a Ref<> can point at: a shared flag that turns false when the object dies.
class Lifetime {
  public:
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    const std::shared_ptr<Life>& RefToken() const { return life_; }

  protected:
    Lifetime() : life_(std::make_shared<Life>()) {}
    // A new life for an object made in the memory of one that ended: the old token again when no
    // reference holds it any more (nothing can tell the two apart then), else a fresh one.
    explicit Lifetime(std::shared_ptr<Life> spent)
        : life_(spent && spent.use_count() == 1 ? std::move(spent) : std::make_shared<Life>()) {
        life_->alive = true;
    }
    ~Lifetime() { life_->alive = false; }
    void MarkDead() { life_->alive = false; }

  private:
    std::shared_ptr<Life> life_;
};

struct WorldAccess;  // the world's private door into objects and components

// The world's lists a component joins, as bits a component type answers once for itself (instead of
// a cast per list for every component made and destroyed).
namespace registry {
constexpr std::uint8_t kDrawable = 1;  // SpriteRenderer, TextMesh, ParticleSystem
constexpr std::uint8_t kCamera = 2;
constexpr std::uint8_t kCanvas = 4;
constexpr std::uint8_t kCollider = 8;
constexpr std::uint8_t kLayout = 16;  // its coming and going changes the canvas layout
constexpr std::uint8_t kRect = 32;    // a RectTransform
}  // namespace registry

// An object's placement in the world: its local values folded down from the root.
struct WorldTransform {
    Vec3 position{};
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 rotation{};
};

// One address per type, as the key of the component lookups below.
template <class T>
inline constexpr char kTypeKey = 0;
}  // namespace detail

// Weak reference to a GameObject or a Component (or any class derived from them). Reads as empty
// once its object has been destroyed (end of the frame of Destroy, or at once for DestroyImmediate).
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: implicit, like a pointer
    Ref(T* p) : ptr_(p) {   // NOLINT: implicit, like a pointer
        if (p) life_ = p->RefToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& other) {  // NOLINT: derived to base, like pointers
        if (U* p = other.get()) {
            ptr_ = p;
            life_ = p->RefToken();
        }
    }

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    // Two references are equal when they read the same object (two dead ones read as empty).
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // A cast to a derived type: empty when the object is of another type or gone.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<detail::Life> life_;
};

template <class T>
Ref(T*) -> Ref<T>;

// Base of a plain class (no object of its own) that Ref<> can point at: references read empty once
// it is gone.
using RefTarget = detail::Lifetime;

// Placements folded as objects fold them, for plain data that stands where an object would: a child
// at `localPosition` (unscaled, unturned) under `parent`, a local point in a placement, and back.
detail::WorldTransform ChildPlacement(const detail::WorldTransform& parent, Vec3 localPosition);
Vec3 PointIn(const detail::WorldTransform& placement, Vec3 local);
Vec3 LocalPointIn(const detail::WorldTransform& placement, Vec3 world);

// Base of all behaviour attached to a GameObject. Override the lifecycle hooks you need:
//   Awake      when added (or when its object first becomes active)
//   OnEnable / OnDisable  when it becomes active-and-enabled or stops being so
//   Start      once, in the first frame it is active and enabled, before its first Update
//   Update     every frame while active and enabled (creation order)
//   LateUpdate every frame after all Updates
//   BeforeDraw before a frame is drawn (not on frames nobody draws)
//   OnDestroy  when it (or its object) is destroyed
class Component : public detail::Lifetime {
  public:
    virtual ~Component();

    GameObject* gameObject() const { return object_; }
    World& world() const;
    std::uint64_t id() const { return id_; }  // creation order within the world

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Runs the routine at once up to its first wait. It is dropped when this component (or its
    // object) is destroyed. Starting on a component that is already being torn down does nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    // Calls fn after `delay` seconds of game time (0 = later this frame). Dropped with the component.
    void Invoke(std::function<void()> fn, float delay);
    void CancelInvoke();
    // Calls OnTimer(tag) after `delay` seconds, at the moment Invoke would, in the same order with
    // every other timed thing: a timed call without a closure, for owners that make thousands (the
    // board's pieces' moves). Dropped with the component.
    void ScheduleTimer(float delay, std::uint64_t tag);

    template <class T>
    T* GetComponent() const;

  protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions note that they ran, and the world stops calling them: only components that
    // override Update or LateUpdate cost anything per frame.
    virtual void Update() { baseHooks_ |= kBaseUpdate; }
    virtual void LateUpdate() { baseHooks_ |= kBaseLateUpdate; }
    // Before a frame is drawn, after every update: what only the picture needs (following the HUD,
    // fitting it to the screen). Frames nobody draws skip it; a draw list asked for later runs it.
    virtual void BeforeDraw() { baseHooks_ |= kBaseBeforeDraw; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTimer(std::uint64_t tag) { (void)tag; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}

  private:
    friend class GameObject;
    friend class World;
    friend struct detail::WorldAccess;

    // registry:: bits of the world lists this type belongs to.
    virtual std::uint8_t RegistryKinds() const { return 0; }

    static constexpr std::uint8_t kBaseUpdate = 1;
    static constexpr std::uint8_t kBaseLateUpdate = 2;
    static constexpr std::uint8_t kBaseBeforeDraw = 4;

    GameObject* object_ = nullptr;
    std::uint64_t id_ = 0;
    std::uint8_t baseHooks_ = 0;  // kBase* bits of the hooks found not overridden
    // Its place in the world's drawable and collider lists (-1: not in it); those lists are not
    // ordered, so a removal moves the last one into the gap.
    std::int32_t drawSlot_ = -1;
    std::int32_t colliderSlot_ = -1;
    std::int32_t registrySlot_ = -1;  // its index in the world's list of every component
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;      // in the world's list of those whose Start is still to run
    bool enabledNotified_ = false;  // OnEnable called without a matching OnDisable
    bool destroying_ = false;       // torn down or marked for the end of the frame
};

class GameObject : public detail::Lifetime {
  public:
    ~GameObject();

    World& world() const { return *world_; }
    std::uint64_t id() const { return id_; }  // creation order within the world

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Active flag. Inactive objects (or objects under an inactive parent) get no Update, are not
    // drawn, not hit by colliders or UI, and are not found by World::Find.
    void SetActive(bool active);
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Destroy() was called on it or an ancestor; it still exists until the end of the frame.
    bool destroyPending() const;

    // Transform. Rotation is Euler angles in degrees; only z (about the axis facing the viewer)
    // turns positions of children. Scale is per axis.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        if (rect_) NoteRectPosition(p);
        localPosition_ = p;
        MarkWorldDirty();
    }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        MarkWorldDirty();
    }
    Vec3 localRotation() const { return localRotation_; }
    void SetLocalRotation(Vec3 euler) {
        localRotation_ = euler;
        MarkWorldDirty();
    }

    Vec3 position() const;
    // Position, scale and rotation in the world at once.
    const detail::WorldTransform& worldPlacement() const { return WorldPlacement(); }
    // Changes whenever the world placement is worked out again: while it stays the same, the
    // placement has not moved, and what was measured from it still holds.
    std::uint64_t worldPlacementStamp() const {
        WorldPlacement();
        return worldFolds_;
    }
    void SetPosition(Vec3 world);
    Vec3 lossyScale() const;  // world scale
    Vec3 rotation() const;    // world Euler angles
    void SetRotation(Vec3 worldEuler);
    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
    Vec3 TransformPoint(Vec3 local) const;
    // TransformPoint on each point in place, with one walk up the hierarchy for all of them.
    void TransformPoints(std::span<Vec3> points) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    // worldPositionStays = true keeps the world placement (local values change); false keeps the
    // local values. A parent in another world, itself, or one of its descendants is refused (logged).
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    const std::vector<GameObject*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* GetChild(int index) const;
    int siblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const GameObject* ancestor) const;  // true for itself too
    GameObject* root();
    // A descendant by name, or by path "A/B/C" of child names. Inactive ones are found too.
    GameObject* Find(std::string_view path) const;

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // The first component that is a T (a base class or an interface counts), in the order they
    // were added. The answer for each type is kept until a component comes or goes.
    template <class T>
    T* GetComponent() const {
        Lookup l = Find<T>();
        return l.count ? static_cast<T*>(lookupHits_[l.first]) : nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        Lookup l = Find<T>();
        std::vector<T*> out;
        out.reserve(l.count);
        for (std::uint32_t i = 0; i < l.count; ++i) out.push_back(static_cast<T*>(lookupHits_[l.first + i]));
        return out;
    }
    // The same without a list of its own: valid only until the next component lookup on this object,
    // so copy it before calling anything that may look up another type. Each entry is a T*.
    template <class T>
    std::span<void* const> ComponentsOfType() const {
        Lookup l = Find<T>();
        return l.count ? std::span<void* const>(lookupHits_.data() + l.first, l.count)
                       : std::span<void* const>();
    }
    // On this object or a descendant, depth first in child order. Inactive descendants are skipped
    // unless includeInactive (this object itself is always searched).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : children_)
            if (includeInactive || child->activeSelf())
                if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // On this object or the nearest ancestor that has one.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    std::vector<Component*> components() const;

  private:
    friend class World;
    friend struct detail::WorldAccess;
    GameObject(World& world, std::string name, std::uint64_t id);

    Component* Attach(std::unique_ptr<Component> component);

    // Components of one type: lookupHits_[first, first + count) hold them as T*.
    struct Lookup {
        const void* type;
        std::uint32_t first;
        std::uint32_t count;
    };
    template <class T>
    Lookup Find() const {
        const void* key = &detail::kTypeKey<std::remove_cv_t<T>>;
        for (const Lookup& l : lookups_)
            if (l.type == key) return l;
        Lookup l{key, static_cast<std::uint32_t>(lookupHits_.size()), 0};
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) {
                lookupHits_.push_back(static_cast<void*>(t));
                ++l.count;
            }
        lookups_.push_back(l);
        return l;
    }
    void ForgetLookups() const {
        lookups_.clear();
        lookupHits_.clear();
    }
    // The world placement, folded from the nearest ancestor whose placement is still known. A clean
    // object has clean ancestors, so a dirty one has dirty descendants: marking stops there.
    const detail::WorldTransform& WorldPlacement() const {
        if (!worldDirty_) return worldCache_;
        return FoldWorldPlacement();
    }
    const detail::WorldTransform& FoldWorldPlacement() const;
    void MarkWorldDirty() {
        if (!worldDirty_) MarkSubtreeDirty();
    }
    void MarkSubtreeDirty();
    // A UI object is about to take this local position: the layout notes that a rect moved (only
    // when the position really changes, so placing a canvas where it is moves nothing).
    void NoteRectPosition(Vec3 next);
    // Brings the cached activeInHierarchy of this object and its subtree up to date with the active
    // flags and the parent links.
    void RefreshActiveBelow();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto* child : children_)
            if (includeInactive || child->activeSelf()) child->CollectInChildren<T>(out, includeInactive);
    }

    World* world_;
    std::uint64_t id_;
    std::string name_;
    bool active_ = true;
    bool activeInHierarchy_ = true;  // active_ of this object and every ancestor
    bool destroyPending_ = false;
    bool dead_ = false;        // torn down; only its memory remains until the world frees it
    bool persistent_ = false;  // survives scene loads (root objects only)
    Vec3 localPosition_{};
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    Vec3 localRotation_{};
    mutable bool worldDirty_ = true;
    bool rect_ = false;  // has (or had) a RectTransform
    mutable detail::WorldTransform worldCache_;
    mutable std::uint64_t worldFolds_ = 0;  // times worldCache_ was worked out
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    mutable std::vector<Lookup> lookups_;
    mutable std::vector<void*> lookupHits_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return object_ ? object_->GetComponent<T>() : nullptr;
}

// Destroy at the end of this frame, or at the end of the frame in which `delay` seconds of game time
// have passed. Children go with their parent. Null or already destroyed objects are ignored.
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component, float delay = 0.0f);
// Destroy now: OnDestroy runs and every Ref<> to it (and its children) reads empty on return.
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

template <class T>
void Destroy(const Ref<T>& ref, float delay = 0.0f) {
    Destroy(ref.get(), delay);
}
template <class T>
void DestroyImmediate(const Ref<T>& ref) {
    DestroyImmediate(ref.get());
}

// A root object marked so survives scene loads (a child's root is marked).
void DontDestroyOnLoad(GameObject* object);

}  // namespace crumble
