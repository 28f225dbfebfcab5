/*
 * Keeps the scene tree consistent while game code moves, switches, attaches and destroys things in
 * it. Transform setters store local values and mark the subtree dirty, and a later read folds the
 * world placement down from the nearest clean ancestor and caches it. Changes of the active flag,
 * the parent or the enabled flag meet in RefreshEnabled, which compares what a component was last
 * told with what is true now. Routines, delayed calls and delayed destruction wait in tables of
 * the world's impl, found by id or slot. Lifecycle hooks can change the tree under the caller, so
 * links and cached flags are settled before a hook runs.
 */
#include "platform/object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

using detail::WorldAccess;

namespace {

using detail::WorldTransform;

// A zero angle returns the vector untouched, with no rounding from sine and cosine. Positive
// angles turn x towards y: (1, 0) by 90 degrees comes out at about (0, 1).
Vec3 RotateZ(Vec3 v, float degrees) {
    if (degrees == 0.0f) return v;
    float r = degrees * Mathf::Deg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// A zero scale has no inverse, so the result is 0 instead of an infinity or NaN that would spread
// through the local values.
float SafeDiv(float a, float b) {
    return b == 0.0f ? 0.0f : a / b;
}

// The order is scale, turn, shift. With a parent at (10, 0), scale 2 and 90 degrees, local (3, 0)
// becomes (6, 0), then (0, 6), then (10, 6). Scales multiply and angles add per axis, so a turned
// child under an unevenly scaled parent gets no skew.
WorldTransform Compose(const WorldTransform& parent, Vec3 localPos, Vec3 localScale, Vec3 localRot) {
    WorldTransform w;
    w.position = parent.position + RotateZ(Vec3::Scale(parent.scale, localPos), parent.rotation.z);
    w.scale = Vec3::Scale(parent.scale, localScale);
    w.rotation = parent.rotation + localRot;
    return w;
}

const WorldTransform& WorldOf(const GameObject* o) {
    return WorldAccess::WorldPlacement(*o);
}

// Undoes Compose's steps in reverse: shift back, turn back, divide. For a placement at (10, 0),
// scale 2 and 90 degrees, the point (10, 6) goes to (0, 6), (6, 0) and (3, 0).
Vec3 InverseOf(const WorldTransform& w, Vec3 point) {
    Vec3 d = RotateZ(point - w.position, -w.rotation.z);
    return {SafeDiv(d.x, w.scale.x), SafeDiv(d.y, w.scale.y), SafeDiv(d.z, w.scale.z)};
}

// Counts the object itself as well as every depth below it, inactive objects included.
bool HasRectBelow(const GameObject* o) {
    for (const auto& c : WorldAccess::components(*o))
        if (WorldAccess::registryKinds(*c) & detail::registry::kRect) return true;
    for (auto* c : o->children())
        if (HasRectBelow(c)) return true;
    return false;
}

// Parents come before their children. The starting object is listed whatever its own flag; with
// onlyActiveChildren, a switched-off child is left out with its whole branch, since a change above
// it does not alter its effective state.
void CollectSubtree(GameObject* o, std::vector<GameObject*>& out, bool onlyActiveChildren) {
    out.push_back(o);
    for (auto* c : o->children())
        if (!onlyActiveChildren || c->activeSelf()) CollectSubtree(c, out, onlyActiveChildren);
}

}  // namespace

namespace detail {

namespace {

using SlotOf = std::int32_t& (*)(Component&);

// The component remembers its index, so leaving needs no search. The slot is taken before the
// push, when the size is still the index about to be filled.
void JoinUnordered(std::vector<Component*>& list, Component* c, SlotOf slotOf) {
    slotOf(*c) = static_cast<std::int32_t>(list.size());
    list.push_back(c);
}

// Fills the gap with the last entry. When A leaves [A, B, C], C moves to index 0 and takes slot 0,
// giving [C, B], and A gets -1.
void LeaveUnordered(std::vector<Component*>& list, Component* c, SlotOf slotOf) {
    std::int32_t& slot = slotOf(*c);
    const auto at = static_cast<std::size_t>(slot);
    // The slot is trusted only if the list really holds this component there, so leaving twice, or
    // without having joined, changes nothing.
    if (slot < 0 || at >= list.size() || list[at] != c) return;
    Component* last = list.back();
    list[at] = last;
    list.pop_back();
    if (last != c) slotOf(*last) = slot;
    slot = -1;
}

// Closes the gap by shifting, so the remaining cameras or canvases keep the order in which they
// registered.
void LeaveOrdered(std::vector<Component*>& list, Component* c) {
    auto it = std::find(list.begin(), list.end(), c);
    if (it != list.end()) list.erase(it);
}

}  // namespace

void WorldImpl::Register(Component* c) {
    namespace r = registry;
    const std::uint8_t kinds = WorldAccess::registryKinds(*c);
    if (!kinds) return;
    if (kinds & r::kDrawable) JoinUnordered(drawables, c, &WorldAccess::drawSlot);
    if (kinds & r::kCamera) cameras.push_back(c);
    if (kinds & r::kCanvas) canvases.push_back(c);
    if (kinds & r::kCollider) JoinUnordered(colliders, c, &WorldAccess::colliderSlot);
    // Layout components join no list here; their coming only moves the version counter on, as
    // their going does in Unregister.
    if (kinds & r::kLayout) ++layout.version;
}

// Asks for the kinds again rather than remembering them, so a type must give the same answer for
// its whole life. If a bit went missing in between, a list would keep a pointer to a component
// that has gone.
void WorldImpl::Unregister(Component* c) {
    namespace r = registry;
    const std::uint8_t kinds = WorldAccess::registryKinds(*c);
    if (!kinds) return;
    if (kinds & r::kLayout) ++layout.version;
    if (kinds & r::kDrawable) LeaveUnordered(drawables, c, &WorldAccess::drawSlot);
    if (kinds & r::kCamera) LeaveOrdered(cameras, c);
    if (kinds & r::kCanvas) LeaveOrdered(canvases, c);
    if (kinds & r::kCollider) LeaveUnordered(colliders, c, &WorldAccess::colliderSlot);
}

// Safe to call after any change, however often: a hook runs only when the wanted state differs
// from the last one notified, so OnEnable and OnDisable alternate. A component that has not had
// its Awake yet counts as not enabled.
void RefreshEnabled(Component& c) {
    GameObject* o = c.gameObject();
    bool should = !WorldAccess::destroying(c) && WorldAccess::awoken(c) && c.enabled() && o &&
                  !WorldAccess::dead(*o) && o->activeInHierarchy();
    bool& notified = WorldAccess::enabledNotified(c);
    if (should && !notified) {
        // Set before the hook runs, so a component that disables itself inside OnEnable re-enters
        // here, is seen as notified and gets its OnDisable.
        notified = true;
        // Start runs in the first frame it is active and enabled; until now it had no place in line.
        if (!WorldAccess::started(c) && !WorldAccess::startQueued(c)) {
            // Flag and list entry go together, so switching on and off several times before Start
            // leaves one entry in the queue.
            WorldAccess::startQueued(c) = true;
            o->world().impl().unstarted.push_back(&c);
        }
        Guarded("OnEnable", [&] { WorldAccess::OnEnable(c); });
    } else if (!should && notified) {
        notified = false;
        Guarded("OnDisable", [&] { WorldAccess::OnDisable(c); });
    }
}

// Brings the hooks of a subtree in line after its effective active state has changed. The cached
// flags must already be up to date, because RefreshEnabled reads them.
void NotifyActivation(GameObject& object, bool nowActive) {
    std::vector<GameObject*> objs;
    CollectSubtree(&object, objs, true);
    // Weak references, because a hook of one object may destroy another that is still to be
    // visited.
    std::vector<Ref<GameObject>> refs(objs.begin(), objs.end());
    for (auto& r : refs) {
        GameObject* o = r.get();
        if (!o || WorldAccess::dead(*o)) continue;
        auto& comps = WorldAccess::components(*o);
        // Walks by index because a hook may add components and make the vector reallocate. One
        // added to an active object has had its hooks in Attach, so when the walk reaches it there
        // is nothing left to notify.
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (nowActive && !WorldAccess::awoken(*c) && !WorldAccess::destroying(*c)) {
                // Set before the call, so a nested activation change from within Awake cannot run
                // Awake a second time.
                WorldAccess::awoken(*c) = true;
                Guarded("Awake", [&] { WorldAccess::Awake(*c); });
                if (i >= comps.size() || comps[i].get() != c) break;  // the hook rearranged things
            }
            RefreshEnabled(*c);
            if (i >= comps.size() || comps[i].get() != c) break;
        }
    }
}

}  // namespace detail

// ---- Component ----

Component::~Component() = default;

World& Component::world() const {
    return object_->world();
}

// The flag is stored even while the object is inactive or Awake is still to come; the matching
// hook then waits until RefreshEnabled finds it due.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    detail::RefreshEnabled(*this);
}

// Unlike RefreshEnabled this does not ask for Awake. While NotifyActivation walks a subtree, a
// component further along can already read true here with its Awake still ahead.
bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && object_ && !WorldAccess::dead(*object_) &&
           object_->activeInHierarchy();
}

// Release hands the coroutine over to this call, which must either put it in the task table or
// destroy it.
RoutineHandle Component::StartRoutine(Routine routine) {
    auto h = routine.Release();
    if (!h) return {};
    if (destroying_ || !object_ || WorldAccess::dead(*object_)) {
        h.destroy();
        return {};
    }
    auto& impl = world().impl();
    auto task = std::make_unique<detail::RoutineTask>();
    task->id = impl.nextTaskId++;
    task->owner = this;
    task->root = h;
    task->leaf = h;
    // Copied out now, because the move on the next line leaves `task` empty.
    std::uint64_t id = task->id;
    impl.tasks.emplace(id, std::move(task));
    ++impl.tasksOwned[this];
    World::Scope scope(world());
    impl.ResumeTask(id);
    return RoutineHandle{id};
}

// Ids are numbered per world, not per component, so the owner is compared: a handle from another
// component is ignored.
void Component::StopRoutine(RoutineHandle handle) {
    if (!handle || !object_) return;
    auto& impl = world().impl();
    auto it = impl.tasks.find(handle.id);
    if (it != impl.tasks.end() && it->second->owner == this) impl.KillTask(handle.id);
}

void Component::StopAllRoutines() {
    if (object_) world().impl().StopTasksOf(this);
}

// A cancelled task may still be in the table, and it counts as no longer running.
bool Component::IsRoutineRunning(RoutineHandle handle) const {
    if (!handle || !object_) return false;
    auto& impl = world().impl();
    auto it = impl.tasks.find(handle.id);
    return it != impl.tasks.end() && it->second->owner == this && !it->second->cancelled;
}

// The closure stays in the invokes table and the scheduled event carries only its id. A negative
// delay counts as 0, and an empty function is dropped without an entry.
void Component::Invoke(std::function<void()> fn, float delay) {
    if (!fn || destroying_ || !object_) return;
    auto& impl = world().impl();
    std::uint64_t id = impl.nextInvokeId++;
    impl.invokes.emplace(id, detail::InvokeEntry{this, RefToken(), std::move(fn)});
    ++impl.invokesOwned[this];
    impl.Schedule(impl.now() + std::max(0.0f, delay), detail::EventKind::Invoke, id);
}

// Takes a free slot from the timer table before growing it, so repeated timers reuse the same
// entries.
void Component::ScheduleTimer(float delay, std::uint64_t tag) {
    if (destroying_ || !object_) return;
    auto& impl = world().impl();
    std::uint32_t slot;
    if (!impl.freeTimers.empty()) {
        slot = impl.freeTimers.back();
        impl.freeTimers.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(impl.timers.size());
        impl.timers.emplace_back();
    }
    detail::TimerEntry& timer = impl.timers[slot];
    timer.owner = this;
    timer.life = RefToken();
    timer.tag = tag;
    // Goes up each time the slot is taken and travels in the upper 32 bits of the event's number,
    // which therefore names one use of the slot. Slot 5 in its third use gives 3 * 2^32 + 5 =
    // 12884901893.
    timer.use += 1;
    timer.pending = true;
    // The moment exactly as Invoke computes it, so the two are interchangeable.
    impl.Schedule(impl.now() + std::max(0.0f, delay), detail::EventKind::Timer,
                  static_cast<std::uint64_t>(slot) | (static_cast<std::uint64_t>(timer.use) << 32));
}

void Component::CancelInvoke() {
    if (object_) world().impl().CancelInvokesOf(this);
}

// ---- GameObject ----

GameObject::GameObject(World& world, std::string name, std::uint64_t id)
    : world_(&world), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() {
    ForgetLookups();  // a component destructor that looks things up finds what is left
}

// Relies on the parent's cached value being right already, which is why the walk goes from the top
// down.
void GameObject::RefreshActiveBelow() {
    bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // the subtree's values follow from this one
    activeInHierarchy_ = now;
    for (auto* c : children_) c->RefreshActiveBelow();
}

// Ancestors are read on each call instead of copying a flag down, so an object moved under a
// doomed parent answers true at once.
bool GameObject::destroyPending() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o->destroyPending_ || o->dead_) return true;
    return false;
}

// Under an inactive parent the flag changes but the effective state does not, so no hook runs.
// Otherwise the whole subtree's cached state is updated first, and hooks see the final values.
void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    bool before = activeInHierarchy_;
    active_ = active;
    RefreshActiveBelow();
    bool after = activeInHierarchy_;
    if (before != after && !dead_) detail::NotifyActivation(*this, after);
}

const WorldTransform& GameObject::FoldWorldPlacement() const {
    // Up to the first clean ancestor, then fold down, keeping each placement on the way.
    const GameObject* chain[64];
    // The nearest 64 dirty levels sit on the stack; the vector allocates only for a deeper chain.
    int n = 0;
    std::vector<const GameObject*> deep;
    const GameObject* p = this;
    for (; p && p->worldDirty_; p = p->parent_) {
        if (n < 64)
            chain[n++] = p;
        else
            deep.push_back(p);
    }
    // The root folds onto the identity, as every placement always has (keeps -0 as +0).
    WorldTransform w = p ? p->worldCache_ : WorldTransform{};
    auto fold = [&w](const GameObject* g) {
        w = Compose(w, g->localPosition_, g->localScale_, g->localRotation_);
        g->worldCache_ = w;
        g->worldDirty_ = false;
        // Serves as the stamp that worldPlacementStamp returns.
        ++g->worldFolds_;
    };
    // Both lists were filled going up, so they are read backwards, with `deep` first since it
    // holds the higher ancestors. For 66 dirty levels the order is deep[1], deep[0], then
    // chain[63] down to chain[0].
    for (auto it = deep.rbegin(); it != deep.rend(); ++it) fold(*it);
    for (int i = n - 1; i >= 0; --i) fold(chain[i]);
    return worldCache_;
}

// A child already dirty is skipped because everything below it is dirty too. Folding preserves
// that rule by cleaning from the top down; a clean object below a dirty one would keep a stale
// placement.
void GameObject::MarkSubtreeDirty() {
    worldDirty_ = true;
    for (GameObject* c : children_)
        if (!c->worldDirty_) c->MarkSubtreeDirty();
}

Vec3 GameObject::position() const {
    return WorldOf(this).position;
}

// Stores the value as a local one: under an unturned parent at x 10 with scale 2, world x 16
// becomes local x 3.
void GameObject::SetPosition(Vec3 world) {
    const Vec3 local = parent_ ? InverseOf(WorldOf(parent_), world) : world;
    // Must come before the assignment, since it compares the new value with the old one still in
    // localPosition_.
    if (rect_) NoteRectPosition(local);
    localPosition_ = local;
    MarkWorldDirty();
}

// Compares bytes, not numbers, so going from 0 to -0 counts as a move.
void GameObject::NoteRectPosition(Vec3 next) {
    if (std::memcmp(&next, &localPosition_, sizeof next) != 0) ++world_->impl().layout.rectMoves;
}

Vec3 GameObject::lossyScale() const {
    return WorldOf(this).scale;
}

Vec3 GameObject::rotation() const {
    return WorldOf(this).rotation;
}

// The counterpart of the plain addition in Compose, with no wrapping: world 30 under a parent at
// 90 stores -60.
void GameObject::SetRotation(Vec3 worldEuler) {
    localRotation_ = parent_ ? worldEuler - WorldOf(parent_).rotation : worldEuler;
    MarkWorldDirty();
}

Vec3 GameObject::TransformPoint(Vec3 local) const {
    return PointIn(WorldOf(this), local);
}

void GameObject::TransformPoints(std::span<Vec3> points) const {
    WorldTransform w = WorldOf(this);
    for (Vec3& p : points) p = w.position + RotateZ(Vec3::Scale(w.scale, p), w.rotation.z);
}

Vec3 GameObject::InverseTransformPoint(Vec3 world) const {
    return LocalPointIn(WorldOf(this), world);
}

detail::WorldTransform ChildPlacement(const detail::WorldTransform& parent, Vec3 localPosition) {
    return Compose(parent, localPosition, Vec3{1.0f, 1.0f, 1.0f}, Vec3{});
}

Vec3 PointIn(const detail::WorldTransform& placement, Vec3 local) {
    return placement.position + RotateZ(Vec3::Scale(placement.scale, local), placement.rotation.z);
}

Vec3 LocalPointIn(const detail::WorldTransform& placement, Vec3 world) {
    return InverseOf(placement, world);
}

// Refusals come first and leave the tree untouched. After that the order is relink, refresh the
// caches, restore the placement, and run hooks last.
void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (dead_) return;
    if (parent) {
        if (parent->world_ != world_) {
            Log("SetParent: '" + name_ + "' cannot move to another world");
            return;
        }
        // IsChildOf is true for the object itself, so one test covers both cases. A loop in the
        // parent links would make every walk up the tree endless.
        if (parent->IsChildOf(this)) {
            Log("SetParent: '" + name_ + "' cannot become a child of itself or its descendant");
            return;
        }
        // A parent whose teardown has begun still takes children: the teardown collects them too.
        if (!parent->RefToken()->alive) {
            Log("SetParent: parent of '" + name_ + "' is destroyed");
            return;
        }
    }
    // A copy, because the old placement is needed after the cache has been marked dirty and folded
    // anew.
    const WorldTransform before = WorldOf(this);
    bool wasActive = activeInHierarchy();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) {
        // A cell holds a few pieces: one allocation for them rather than one per doubling.
        if (parent_->children_.capacity() == 0) parent_->children_.reserve(4);
        parent_->children_.push_back(this);
    }
    // Reading the placement above left this object clean, so the mark really does spread through
    // its subtree.
    MarkWorldDirty();
    RefreshActiveBelow();
    if (HasRectBelow(this)) ++world_->impl().layout.version;
    // Solves for local values that give the old placement under the new parent. An object at x 16
    // with scale 1, under an unturned parent at x 10 with scale 2, gets local x 3 and scale 0.5.
    if (worldPositionStays) {
        if (parent_) {
            WorldTransform p = WorldOf(parent_);
            if (rect_) NoteRectPosition(InverseOf(p, before.position));
            localPosition_ = InverseOf(p, before.position);
            localScale_ = {SafeDiv(before.scale.x, p.scale.x), SafeDiv(before.scale.y, p.scale.y),
                           SafeDiv(before.scale.z, p.scale.z)};
            localRotation_ = before.rotation - p.rotation;
        } else {
            if (rect_) NoteRectPosition(before.position);
            localPosition_ = before.position;
            localScale_ = before.scale;
            localRotation_ = before.rotation;
        }
    }
    bool isActive = activeInHierarchy();
    // Runs only when the effective state changed, so a move between two active parents triggers no
    // hooks.
    if (wasActive != isActive) detail::NotifyActivation(*this, isActive);
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

int GameObject::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// The index counts places after the object has been taken out: moving A to 2 in [A, B, C] leaves
// [B, C] and gives [B, C, A]. Values out of range go to the nearest end.
void GameObject::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

// The size is one past the last valid index, and the clamp in SetSiblingIndex brings it back.
void GameObject::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// Each segment is matched against direct children only, and the first living match is final: if
// two children are named B and only the second has a C, "B/C" finds nothing.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Refuses a leading or doubled slash. A trailing one passes, as nothing is left after it:
        // "A/" finds A.
        if (segment.empty()) return nullptr;
        const GameObject* next = nullptr;
        for (auto* c : current->children_)
            if (!c->dead_ && c->name_ == segment) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    // An empty path never leaves this object and yields null.
    return current == this ? nullptr : const_cast<GameObject*>(current);
}

// A list of its own, which stays as it is when components are added or removed while the caller
// walks it.
std::vector<Component*> GameObject::components() const {
    std::vector<Component*> out;
    out.reserve(components_.size());
    for (const auto& c : components_) out.push_back(c.get());
    return out;
}

// Owner, id and the world's lists are in place before Awake runs, so the hook can already use them
// and find the component by lookup.
Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    auto& impl = world_->impl();
    c->object_ = this;
    c->id_ = impl.nextComponentId++;
    // Most objects get a few components at once: one allocation instead of growing by doubling.
    if (components_.empty()) components_.reserve(4);
    components_.push_back(std::move(component));
    // Cached answers were gathered without the newcomer and would go on missing it.
    ForgetLookups();
    c->registrySlot_ = static_cast<std::int32_t>(impl.components.size());
    impl.components.push_back(c);
    impl.unstarted.push_back(c);
    // Queued even on an inactive object; the flag keeps RefreshEnabled from adding a second entry.
    c->startQueued_ = true;
    if (WorldAccess::registryKinds(*c) & detail::registry::kRect) rect_ = true;
    impl.Register(c);
    // A component added to a torn-down object is registered and then torn down at once, without
    // Awake being called here. The caller still gets its pointer.
    if (dead_) {
        impl.TearDown(c);
        return c;
    }
    if (activeInHierarchy()) {
        c->awoken_ = true;
        detail::Guarded("Awake", [&] { detail::WorldAccess::Awake(*c); });
        // Comes after Awake, so a component that disables itself there gets no OnEnable. On an
        // inactive object both steps wait for NotifyActivation.
        detail::RefreshEnabled(*c);
    }
    return c;
}

// ---- destruction ----

void Destroy(GameObject* object, float delay) {
    if (!object || WorldAccess::dead(*object)) return;
    auto& impl = object->world().impl();
    if (delay > 0.0f) {
        std::uint64_t id = impl.nextDestroyId++;
        // The life token beside the raw pointer tells whether the object still exists when the
        // delay is over.
        impl.destroyRequests.emplace(id, detail::DestroyRequest{object->RefToken(), object, nullptr});
        impl.Schedule(impl.now() + delay, detail::EventKind::DestroyRequest, id);
        return;
    }
    impl.MarkPending(object);
}

void Destroy(Component* component, float delay) {
    if (!component || !component->gameObject() || WorldAccess::destroying(*component)) return;
    auto& impl = component->world().impl();
    if (delay > 0.0f) {
        std::uint64_t id = impl.nextDestroyId++;
        impl.destroyRequests.emplace(id, detail::DestroyRequest{component->RefToken(), nullptr, component});
        impl.Schedule(impl.now() + delay, detail::EventKind::DestroyRequest, id);
        return;
    }
    impl.MarkPending(component);
}

void DestroyImmediate(GameObject* object) {
    // Only a finished teardown is refused: an object merely marked by Destroy can still be torn
    // down right away.
    if (!object || WorldAccess::dead(*object)) return;
    object->world().impl().TearDown(object);
}

void DestroyImmediate(Component* component) {
    // The destroying flag is not tested, because Destroy's mark sets it too and a marked component
    // may still be destroyed at once.
    if (!component || !component->gameObject()) return;
    component->world().impl().TearDown(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object || WorldAccess::dead(*object)) return;
    // The mark sits on the present root and covers the tree below it; SetParent does not carry it
    // along when a child is detached later.
    WorldAccess::persistent(*object->root()) = true;
}

}  // namespace crumble
