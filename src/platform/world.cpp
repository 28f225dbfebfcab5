/*
 * Runs a world of objects and components: it moves the clock, calls the hooks, resumes routines,
 * fires timed events and frees what was destroyed. TickSeconds cuts a stretch of time into frames
 * at the moments of input, and RunFrame takes each one through its phases. RunMoments instead
 * jumps from deadline to deadline without frames. Destruction has two steps: TearDown runs the
 * hooks and moves memory to a graveyard, and FreeTornDown releases it once no caller can still
 * hold a pointer. A World must be current on the thread, through World::Scope, while its hooks
 * run.
 */
#include "platform/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/log.h"
#include "platform/rule_clock.h"
#include "platform/world_impl.h"

namespace crumble {

using detail::WorldAccess;

namespace {
// Set and put back by World::Scope alone, one per thread, so worlds on different threads don't see
// each other.
thread_local World* g_current = nullptr;

// A frame that keeps scheduling events at its own time would never end; this stops it.
constexpr std::size_t kMaxEventsPerFrame = 1000000;
// Deadlines this close past the frame end still belong to the frame (float frame lengths).
constexpr double kDeadlineSlack = 1e-9;
}  // namespace

// ---- WorldImpl: scheduling ----

namespace detail {

// Each event takes a fresh seq from the counter that TakeSeq also hands out, so entries due at the
// same time can still be put in the order they were made.
void WorldImpl::Schedule(double time, EventKind kind, std::uint64_t target) {
    events.push(Event{time, nextSeq++, kind, target});
}

// Gives control to a routine until it next waits or ends. The previous current task is saved and
// restored because one routine may cause another to be resumed. An id no longer in the table is
// ignored, so queues may hold ids of routines that were killed meanwhile.
void WorldImpl::ResumeTask(std::uint64_t id) {
    auto it = tasks.find(id);
    if (it == tasks.end()) return;
    RoutineTask* task = it->second.get();
    if (task->cancelled || task->running) return;
    RoutineTask* previous = CurrentTask();
    SetCurrentTask(task);
    task->running = true;
    // The leaf is resumed, while the root tells below whether the whole routine has ended. The
    // task pointer stays good during the call because KillTask only marks a running task as
    // cancelled.
    task->leaf.resume();
    task->running = false;
    SetCurrentTask(previous);
    // The iterator from above may be stale by now, so KillTask looks the id up again.
    if (task->cancelled || task->root.done()) KillTask(id);
}

void WorldImpl::KillTask(std::uint64_t id) {
    auto it = tasks.find(id);
    if (it == tasks.end()) return;
    // A routine can't be destroyed while its own frame is executing, for example when it destroys
    // the component that owns it. ResumeTask sees the mark after the routine gives control back
    // and finishes the job.
    if (it->second->running) {
        it->second->cancelled = true;  // freed once it gives control back
        return;
    }
    // Out of the table first: destructors of the frame's locals may call back in here.
    std::unique_ptr<RoutineTask> task = std::move(it->second);
    tasks.erase(it);
    Drop(tasksOwned, task->owner);
    task->root.destroy();
}

// The count in tasksOwned spares owners without routines the walk over the whole table.
void WorldImpl::StopTasksOf(const Component* owner) {
    if (!tasksOwned.count(owner)) return;
    // Ids are collected first because KillTask erases from the table being walked, and destructors
    // it runs may change it further. Sorting them makes the order of stopping independent of the
    // table's own order.
    std::vector<std::uint64_t> ids;
    for (auto& [id, task] : tasks)
        if (task->owner == owner) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (auto id : ids) KillTask(id);
}

void WorldImpl::CancelInvokesOf(const Component* owner) {
    // erase returns 0 when the owner has no entry there, and then the full walk is skipped.
    if (!invokesOwned.erase(owner)) return;
    for (auto it = invokes.begin(); it != invokes.end();) {
        if (it->second.owner == owner)
            it = invokes.erase(it);
        else
            ++it;
    }
}

// ---- WorldImpl: destruction ----

void WorldImpl::MarkPending(GameObject* object) {
    // The flag keeps an object from being queued twice; a dead one has already been through
    // TearDown.
    if (WorldAccess::pending(*object) || WorldAccess::dead(*object)) return;
    WorldAccess::pending(*object) = true;
    pendingObjects.push_back(object);
}

void WorldImpl::MarkPending(Component* component) {
    // Components are looked up in the queue itself, so a second request before the queue is
    // processed has no effect.
    if (std::find(pendingComponents.begin(), pendingComponents.end(), component) != pendingComponents.end())
        return;
    pendingComponents.push_back(component);
}

namespace {
// Appends the object before its children, so hooks run from the top of the tree down.
void Subtree(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (auto* c : o->children()) Subtree(c, out);
}

// Clears the slot instead of closing the gap, since the other components remember their index and
// ForEachComponent may be walking the list. FreeTornDown closes the gaps later.
void RemoveFromRegistry(WorldImpl& w, Component* c) {
    w.hookListsStale = true;  // the hook lists drop it at the end of the frame
    auto& v = w.components;
    std::int32_t& slot = WorldAccess::registrySlot(*c);
    const auto at = static_cast<std::size_t>(slot);
    // The slot counts only if it still holds this component, so a second removal can't clear a
    // neighbour or count a dead slot twice.
    if (slot >= 0 && at < v.size() && v[at] == c) {
        v[at] = nullptr;
        ++w.deadComponentSlots;
    }
    slot = -1;
    w.Unregister(c);
}

// OnDisable and OnDestroy, once per component.
void RunDestroyHooks(Component* c) {
    if (WorldAccess::destroying(*c)) return;
    // Set before any hook runs, so a hook that destroys its own component again finds the flag and
    // returns at once.
    WorldAccess::destroying(*c) = true;
    RefreshEnabled(*c);
    // A component that never awoke gets no OnDestroy.
    if (WorldAccess::awoken(*c)) Guarded("OnDestroy", [&] { WorldAccess::OnDestroy(*c); });
}
}  // namespace

// Takes down an object with all below it in this order: hooks for the whole subtree, then
// routines, invokes, tweens and references, then the link to the parent, and last the move to the
// graveyard. Nothing is freed here, so pointers held by callers up the stack still point at
// memory.
void WorldImpl::TearDown(GameObject* object) {
    if (WorldAccess::dead(*object)) return;
    // Hooks first, for the whole subtree, while every object can still be reached. A hook may add
    // children, so look again until nothing new turns up.
    std::vector<GameObject*> done;
    std::vector<GameObject*> fresh;
    std::vector<GameObject*> sortedDone;  // done, sorted for the look-ups of the later rounds
    // Say A has a child B, and B's OnDestroy adds C under A. Round one handles A and B; round two
    // collects A, B and C and keeps only C; round three finds nothing new and the loop ends.
    for (;;) {
        fresh.clear();
        Subtree(object, fresh);
        if (!done.empty()) {
            sortedDone.assign(done.begin(), done.end());
            // std::less gives a total order even for pointers to unrelated objects, which a plain
            // < doesn't promise.
            std::sort(sortedDone.begin(), sortedDone.end(), std::less<>{});
            std::erase_if(fresh, [&](GameObject* o) {
                return std::binary_search(sortedDone.begin(), sortedDone.end(), o, std::less<>{});
            });
        }
        if (fresh.empty()) break;
        for (auto* o : fresh) {
            WorldAccess::dead(*o) = true;  // guards against re-entry; memory stays until frame end
            done.push_back(o);
        }
        for (auto* o : fresh) {
            auto& comps = WorldAccess::components(*o);
            // Goes by index and reads the size each time, since a hook may add a component and
            // make the vector move its storage.
            for (std::size_t i = 0; i < comps.size(); ++i) RunDestroyHooks(comps[i].get());
        }
    }
    // Starts only after all the hooks, so that each hook can still use the other objects of the
    // subtree and their components.
    for (auto* o : done) {
        for (auto& c : WorldAccess::components(*o)) {
            StopTasksOf(c.get());
            CancelInvokesOf(c.get());
            WorldAccess::MarkDead(*c);
            RemoveFromRegistry(*this, c.get());
        }
        RemoveTweensOf(o);
        WorldAccess::MarkDead(*o);
    }
    // Only the top object is unlinked; those below keep their links to each other. Its world
    // transform and active state depended on the parent, so both are refreshed.
    if (GameObject* parent = object->parent()) {
        auto& siblings = WorldAccess::children(*parent);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
        WorldAccess::parent(*object) = nullptr;
        WorldAccess::MarkWorldDirty(*object);
        WorldAccess::RefreshActiveBelow(*object);
    }
    for (auto* o : done) {
        // An object that is no longer in the table is skipped, so it can't enter the graveyard
        // twice.
        auto it = objects.find(o->id());
        if (it != objects.end()) {
            objectGraveyard.push_back(std::move(it->second));
            objects.erase(it);
        }
    }
}

// Takes one component off an object that stays alive. It has no effect when the component has no
// object or is not in its list.
void WorldImpl::TearDown(Component* component) {
    GameObject* o = component->gameObject();
    if (!o) return;
    auto& comps = WorldAccess::components(*o);
    auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == component; });
    if (it == comps.end()) return;  // already gone
    RunDestroyHooks(component);
    StopTasksOf(component);
    CancelInvokesOf(component);
    WorldAccess::MarkDead(*component);
    RemoveFromRegistry(*this, component);
    // Searched again because the hooks and destructors above may have added or removed components,
    // which makes the first iterator invalid.
    it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == component; });
    if (it != comps.end()) {
        componentGraveyard.push_back(std::move(*it));
        comps.erase(it);
        // Look-ups remembered by the object could still lead to the component just removed.
        WorldAccess::ForgetLookups(*o);
    }
}

void WorldImpl::ProcessPendingDestruction() {
    // Hooks run by TearDown may mark more for destruction. Each round takes both queues away
    // before walking them, so new marks land in fresh ones and the loop goes on until both are
    // empty.
    while (!pendingObjects.empty() || !pendingComponents.empty()) {
        auto comps = std::move(pendingComponents);
        pendingComponents.clear();
        // Torn-down entries are still in memory (the graveyard is freed after this), so the flags
        // can be read safely.
        for (auto* c : comps)
            if (!WorldAccess::destroying(*c)) TearDown(c);
        auto objs = std::move(pendingObjects);
        pendingObjects.clear();
        for (auto* o : objs)
            if (!WorldAccess::dead(*o)) TearDown(o);
    }
}

// ---- WorldImpl: frame phases ----

std::vector<std::uint64_t> WorldImpl::AdvanceTo(double time, double unscaledTime) {
    // Moves both clocks to the new frame and hands back the routines that waited for it. The
    // deltas are taken as differences of doubles and only then narrowed to float, so rounding
    // doesn't build up in the clocks.
    clock.frameCount++;
    // A due entry may have run a hair past the last frame's end (kDeadlineSlack): time never goes back.
    time = std::max(time, clock.time);
    unscaledTime = std::max(unscaledTime, clock.unscaledTime);
    clock.unscaledDeltaTime = static_cast<float>(unscaledTime - clock.unscaledTime);
    clock.deltaTime = static_cast<float>(time - clock.time);
    clock.unscaledTime = unscaledTime;
    clock.time = time;
    std::vector<std::uint64_t> waiters = std::move(nextFrameTasks);
    nextFrameTasks.clear();
    return waiters;
}

void WorldImpl::RunInput(bool take) {
    input.BeginFrame(take);
    // Layout comes before the pointer is dispatched, so hits are judged by where things are in
    // this frame.
    LayoutForFrame(self);
    DispatchPointer(self);
}

void WorldImpl::RunFrame(double time, double unscaledTime, bool takeInput, bool draw) {
    // The phases as world.h numbers them. The routines that asked for "the next frame" before this
    // one started run after the due events; later requests wait for the frame after.
    std::vector<std::uint64_t> frameWaiters = AdvanceTo(time, unscaledTime);  // 1
    // Kept aside because RunDueEvents needs the frame's end while it moves clock.time from event
    // to event.
    const double frameTime = clock.time;
    RunInput(takeInput);      // 2
    RunFrameStartHooks();     // 3
    RunComponentHooks();      // 4
    RunDueEvents(frameTime);  // 5
    for (auto id : frameWaiters) ResumeTask(id);
    if (draw) Draw();             // 6
    ResumeEach(endOfFrameTasks);  // 7
    ProcessPendingDestruction();  // 8
    ProcessSceneLoads();          // 9
    // A second pass, since loading a scene may mark further objects; FreeTornDown must follow the
    // last TearDown of the frame.
    ProcessPendingDestruction();
    FreeTornDown();
}

// Works on copies, so a hook may add or remove hooks, itself included. One removed by an earlier
// hook in the same frame still runs this time.
void WorldImpl::RunFrameStartHooks() {
    std::vector<std::function<void()>> hooks;
    for (auto& [id, hook] : frameHooks) hooks.push_back(hook);
    for (auto& hook : hooks) Guarded("frame hook", hook);
}

// Puts a component into the three per-frame lists, sorted by id. Holes are swept out first because
// the binary search reads the id of the entries it meets and can't take a null one.
void WorldImpl::JoinHookLists(Component* c) {
    // Only started components are called, so they join when they start: the many that never show
    // (hidden screens) cost nothing per frame. Each list stays in creation order, as it was.
    const auto earlier = [](const Component* a, const Component* b) { return a->id() < b->id(); };
    if (hookListsHoled) {  // an entry a call found using the base hook was cleared this frame
        for (auto* list : {&updaters, &lateUpdaters, &drawPreparers}) std::erase(*list, nullptr);
        hookListsHoled = false;
    }
    for (auto* list : {&updaters, &lateUpdaters, &drawPreparers})
        list->insert(std::upper_bound(list->begin(), list->end(), c, earlier), c);
}

void WorldImpl::RunComponentHooks() {
    // Inactive ones leave the line: becoming active and enabled puts them back (RefreshEnabled), so
    // the many hidden ones cost nothing per frame. A Start may add more behind.
    for (std::size_t i = 0; i < unstarted.size(); ++i) {
        Component* c = unstarted[i];
        // Cleared even for those skipped below, so that they can be queued again later.
        WorldAccess::startQueued(*c) = false;
        if (WorldAccess::destroying(*c) || WorldAccess::started(*c) || !c->isActiveAndEnabled()) continue;
        WorldAccess::started(*c) = true;
        // Joins before Start runs and before the sizes are read below, so a component gets its
        // first Update in the frame it starts.
        JoinHookLists(c);
        Guarded("Start", [&] { WorldAccess::Start(*c); });
    }
    unstarted.clear();
    // Components added by Update or LateUpdate wait for the next frame.
    std::size_t updates = updaters.size();
    std::size_t lateUpdates = lateUpdaters.size();
    RunEach(updaters, updates, WorldAccess::kBaseUpdate, "Update",
            [](Component& c) { WorldAccess::Update(c); });
    RunEach(lateUpdaters, lateUpdates, WorldAccess::kBaseLateUpdate, "LateUpdate",
            [](Component& c) { WorldAccess::LateUpdate(c); });
}

// Calls one hook on the first n entries of a list. The active state is checked right before each
// call, because an earlier call in the same pass may have disabled or destroyed the component.
template <class Call>
void WorldImpl::RunEach(std::vector<Component*>& list, std::size_t n, std::uint8_t baseBit, const char* what,
                        Call call) {
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !WorldAccess::started(*c) || !c->isActiveAndEnabled()) continue;
        Guarded(what, [&] { call(*c); });
        // The bit shows that the call ended up in the base hook, so this component has nothing to
        // do here. It is called once and then leaves the list. A null takes its place to keep the
        // positions steady during the walk, and FreeTornDown removes it.
        if (WorldAccess::baseHooks(*c) & baseBit) {
            list[i] = nullptr;
            hookListsStale = true;
            hookListsHoled = true;
        }
    }
}

// Serves two callers. With `handle` the event is carried out; without it the call only tells
// whether the event still has something to do, which NextDeadline uses to skip stale ones. False
// means the event can be dropped.
bool WorldImpl::VisitEvent(const Event& ev, bool handle) {
    switch (ev.kind) {
        case EventKind::ResumeTask: {
            auto it = tasks.find(ev.target);
            if (it == tasks.end() || it->second->cancelled) return false;
            if (handle) ResumeTask(ev.target);
            return true;
        }
        case EventKind::FixedStep: {
            if (fixedTasks.empty()) {
                fixedStepScheduled = false;  // the next fixed-step wait schedules a fresh one
                return false;
            }
            if (handle) {
                // Cleared before the routines resume, so one that waits for another fixed step can
                // schedule the next event.
                fixedStepScheduled = false;
                ResumeEach(fixedTasks);
            }
            return true;
        }
        case EventKind::TweenStart:
        case EventKind::TweenEnd: {
            auto it = tweenById.find(ev.target);
            if (it == tweenById.end() || it->second->dead) return false;
            if (!handle) return true;
            if (ev.kind == EventKind::TweenStart)
                StartTween(*it->second, ev.time);
            else
                EndTween(*it->second);
            return true;
        }
        case EventKind::Invoke: {
            auto it = invokes.find(ev.target);
            if (it == invokes.end()) return false;
            if (!handle) return true;
            // Moved out and erased before the call, because the function may add or cancel invokes
            // and so change the table.
            InvokeEntry entry = std::move(it->second);
            invokes.erase(it);
            Drop(invokesOwned, entry.owner);
            if (entry.life && entry.life->alive) Guarded("Invoke", entry.fn);
            return true;
        }
        case EventKind::Timer: {
            // The target packs the slot in the low 32 bits and the use number in the high 32. Slot
            // 3 in its use 2 is 2 * 4294967296 + 3 = 8589934595.
            const auto slot = static_cast<std::size_t>(ev.target & 0xffffffffu);
            const auto use = static_cast<std::uint32_t>(ev.target >> 32);
            if (slot >= timers.size()) return false;
            TimerEntry& timer = timers[slot];
            // Slots are used again, so an old event may point at one that now holds another timer;
            // the differing use number gives it away.
            if (!timer.pending || timer.use != use) return false;
            if (!timer.life || !timer.life->alive) {
                // Its owner is gone: the entry is dropped here, and its slot with it.
                timer.pending = false;
                timer.life.reset();
                freeTimers.push_back(static_cast<std::uint32_t>(slot));
                return false;
            }
            if (!handle) return true;
            timer.pending = false;
            // Owner and tag are copied and the slot is given back before the handler runs. The
            // handler may set new timers, which can take this very slot or move the vector, so
            // `timer` must not be read after that.
            Component* owner = timer.owner;
            const std::uint64_t tag = timer.tag;
            timer.life.reset();
            freeTimers.push_back(static_cast<std::uint32_t>(slot));
            Guarded("Timer", [&] { WorldAccess::OnTimer(*owner, tag); });
            return true;
        }
        case EventKind::DestroyRequest: {
            auto it = destroyRequests.find(ev.target);
            if (it == destroyRequests.end()) return false;
            if (!handle) return true;
            // The request only marks its target; the teardown itself waits for
            // ProcessPendingDestruction. A target that died in the meantime is left alone.
            DestroyRequest req = std::move(it->second);
            destroyRequests.erase(it);
            if (!req.life || !req.life->alive) return true;
            if (req.object)
                MarkPending(req.object);
            else if (req.component)
                MarkPending(req.component);
            return true;
        }
    }
    return false;
}

// Runs what is due by frameTime: first the real-time waits, then events and timed sources merged
// by time and seq. AdvanceTo has already put clock.time at the frame's end, so the loop sets it
// back to each entry's own moment, and the end of the method brings it forward again.
void WorldImpl::RunDueEvents(double frameTime) {
    while (!realtimeWaits.empty() && realtimeWaits.top().time <= clock.unscaledTime + kDeadlineSlack) {
        auto id = realtimeWaits.top().task;
        realtimeWaits.pop();
        ResumeTask(id);
    }
    std::size_t handled = 0;
    for (;;) {
        // With a frame end of 1.0, an event at 1.0000000005 still runs now, and the clock ends
        // slightly past the frame.
        const bool own = !events.empty() && events.top().time <= frameTime + kDeadlineSlack;
        // The earliest due entry of the timed sources (their seqs come from this world's counter).
        TimedSource* source = nullptr;
        Event next{};
        for (TimedSource* s : timedSources) {
            Event e{};
            if (s->PeekNext(e.time, e.seq) && e.time <= frameTime + kDeadlineSlack && (!source || next > e)) {
                source = s;
                next = e;
            }
        }
        if (!own && !source) break;
        // The break comes before the pop, so the entry that hit the cap stays queued.
        if (++handled > kMaxEventsPerFrame) {
            Log("frame stopped after too many events at one time; the rest wait for the next frame");
            break;
        }
        if (source && (!own || events.top() > next)) {
            clock.time = next.time;
            // Tweens are brought to the entry's moment before it runs, so its code reads the
            // values of that time and not those of the frame's end.
            ApplyTweens(clock.time);
            source->RunNext();
            continue;
        }
        Event ev = events.top();
        events.pop();
        // The event's own moment; events come sorted, so this only moves forward within the phase.
        clock.time = ev.time;
        ApplyTweens(clock.time);
        VisitEvent(ev, true);
    }
    clock.time = std::max(frameTime, clock.time);
    ApplyTweens(clock.time);
}

// The hooks run before layout, so that changes they make are laid out in the same frame.
void WorldImpl::PrepareDraw() {
    RunEach(drawPreparers, drawPreparers.size(), WorldAccess::kBaseBeforeDraw, "BeforeDraw",
            [](Component& c) { WorldAccess::BeforeDraw(c); });
    LayoutCanvases(self);
}

void WorldImpl::Draw() {
    if (!renderer) return;
    FrameInfo info;
    info.width = app.screenWidth;
    info.height = app.screenHeight;
    // Without a main camera the clear colour keeps FrameInfo's default.
    if (Camera* cam = Camera::main()) info.clearColor = cam->backgroundColor;
    if (!renderer->drawsEveryFrame()) {
        // Nobody looks at this frame unless they ask; building the list is most of a frame's cost.
        lastDrawCurrent = false;  // the next frame's input step lays the canvases out
        Guarded("draw", [&] {
            renderer->BeginFrame(info);
            renderer->EndFrame();
        });
        return;
    }
    PrepareDraw();
    DrawList list = CollectDrawList(self);
    Guarded("draw", [&] {
        renderer->BeginFrame(info);
        renderer->Draw(list);
        renderer->EndFrame();
    });
    // Kept after drawing so that lastDrawList can hand it out without building it again.
    lastDraw = std::move(list);
    lastDrawCurrent = true;
}

void WorldImpl::ResumeEach(std::vector<std::uint64_t>& queue) {
    // Routines resumed here that wait again join a fresh queue.
    auto ids = std::move(queue);
    queue.clear();
    for (auto id : ids) ResumeTask(id);
}

void WorldImpl::FreeTornDown() {
    // Nothing on the stack can point at what was torn down this frame any more.
    auto isGone = [](Component* c) { return WorldAccess::destroying(*c) && !c->RefToken()->alive; };
    // isGone reads the component itself, so the lists must be filtered before the graveyards are
    // cleared.
    unstarted.erase(std::remove_if(unstarted.begin(), unstarted.end(), isGone), unstarted.end());
    if (hookListsStale) {
        for (auto* list : {&updaters, &lateUpdaters, &drawPreparers})
            list->erase(
                std::remove_if(list->begin(), list->end(), [&](Component* c) { return !c || isGone(c); }),
                list->end());
        hookListsStale = false;
        hookListsHoled = false;
    }
    componentGraveyard.clear();
    objectGraveyard.clear();
    // Compacts only when more than half the slots are dead and there are over 64 of them. With 65
    // dead of 120, 130 > 120 and the list shrinks; with 65 dead of 200 it waits. This keeps the
    // cost of renumbering rare.
    if (deadComponentSlots > 64 && deadComponentSlots * 2 > components.size()) {
        components.erase(std::remove(components.begin(), components.end(), nullptr), components.end());
        // Every survivor may have moved, so each gets its new index; RemoveFromRegistry relies on
        // it.
        for (std::size_t i = 0; i < components.size(); ++i)
            WorldAccess::registrySlot(*components[i]) = static_cast<std::int32_t>(i);
        deadComponentSlots = 0;
    }
    CompactTweens();
}

}  // namespace detail

// ---- World ----

World::World(std::uint64_t seed) : impl_(std::make_unique<detail::WorldImpl>(*this, seed)) {}

namespace detail {

void WorldImpl::DestroyEverything() {
    // Every object goes, with its OnDestroy, oldest first. (Hooks that keep making objects are
    // cut off; what is left is freed without hooks.)
    for (int rounds = 0; !objects.empty() && rounds < 1000000; ++rounds) {
        // Climbs to the root so that whole trees go at once. The first entry is read afresh each
        // round, because TearDown removes entries from the table and hooks may add some.
        GameObject* root = objects.begin()->second.get();
        while (root->parent()) root = root->parent();
        TearDown(root);
    }
    // Takes the routines that are left after the objects are gone, such as those without a
    // component as owner.
    std::vector<std::uint64_t> ids;
    for (auto& [id, task] : tasks) ids.push_back(id);
    for (auto id : ids) KillTask(id);
    tweens.clear();
    tweenById.clear();
    tweensOn.clear();
    componentGraveyard.clear();
    objectGraveyard.clear();
}

}  // namespace detail

// The world is current until after impl_ is gone, so hooks and destructors that ask for
// World::Current still get it.
World::~World() {
    Scope scope(*this);
    impl_->tearingDown = true;
    impl_->DestroyEverything();
    impl_.reset();
}

// Brings the world back to its start with a new seed. Renderer, audio device, resources, sorting
// layers, frame-start hooks and timed sources stay as they are. It refuses to run inside a frame,
// whose loops are still walking the lists cleared here.
void World::Reset(std::uint64_t seed) {
    auto& w = *impl_;
    if (w.inTick) {
        Log("World::Reset called from inside a frame; ignored");
        return;
    }
    Scope scope(*this);
    // Comes before the lists are cleared, because OnDestroy hooks still use them and may even add
    // to them.
    w.DestroyEverything();
    w.objects.clear();  // only what hooks kept making is left; it goes without hooks
    w.components.clear();
    w.deadComponentSlots = 0;
    for (auto* list : {&w.unstarted, &w.updaters, &w.lateUpdaters, &w.drawPreparers, &w.drawables, &w.cameras,
                       &w.canvases, &w.colliders, &w.pendingComponents})
        list->clear();
    w.hookListsStale = false;
    w.hookListsHoled = false;
    w.pendingObjects.clear();
    w.tasks.clear();
    w.tasksOwned.clear();
    w.events = {};
    w.realtimeWaits = {};
    w.nextFrameTasks.clear();
    w.endOfFrameTasks.clear();
    w.fixedTasks.clear();
    w.fixedStepScheduled = false;
    w.invokes.clear();
    w.invokesOwned.clear();
    w.timers.clear();
    w.freeTimers.clear();
    w.destroyRequests.clear();
    w.tweensAppliedAt = -1.0;
    w.activeScene.clear();
    w.activeSceneIndex = -1;
    w.pendingScene.clear();
    w.asyncLoads.clear();
    w.layout = {};
    w.uiPointer = {};
    w.effects.Clear();
    w.lastDraw.clear();
    w.lastDrawCurrent = false;
    w.app.quitRequested = false;
    w.app.openedUrls.clear();
    w.input = InputState{};
    w.clock = TimeState{};
    w.random.Seed(seed);
    // Ids and seqs begin at 1 again, so that the order of lists and events doesn't depend on what
    // ran before the reset.
    w.nextObjectId = w.nextComponentId = w.nextTaskId = w.nextSeq = 1;
    w.nextTweenId = w.nextInvokeId = w.nextDestroyId = 1;
}

// Ends the program when no world is current; code that can do without one should call TryCurrent.
World& World::Current() {
    if (!g_current) {
        std::fputs("crumble: no current World on this thread (make one current with World::Scope)\n", stderr);
        std::abort();
    }
    return *g_current;
}

World* World::TryCurrent() {
    return g_current;
}

// Scopes nest: each remembers the world it covers, which may be null, and must end before the one
// outside it.
World::Scope::Scope(World& world) : previous_(g_current) {
    g_current = &world;
}
World::Scope::~Scope() {
    g_current = previous_;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    std::uint64_t id = impl_->nextObjectId++;
    GameObject* o = WorldAccess::NewObject(*this, std::move(name), id);
    // The table owns the object from here on; the returned pointer is only lent and is good until
    // the object is torn down and freed.
    impl_->objects.emplace(id, std::unique_ptr<GameObject>(o));
    if (parent) o->SetParent(parent, false);
    return o;
}

GameObject* World::Find(std::string_view name) {
    World* w = TryCurrent();
    return w ? w->FindObject(name, false) : nullptr;
}

// Takes a plain name or a path. "/Menu/Play" loses its first slash, then roots called "Menu" are
// asked for "Play". A candidate that is inactive or lacks the rest of the path doesn't end the
// search, so a later object of the same name can still match.
GameObject* World::FindObject(std::string_view name, bool includeInactive) const {
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    auto slash = name.find('/');
    std::string_view first = name.substr(0, slash);
    for (auto& [id, o] : impl_->objects) {
        if (WorldAccess::dead(*o) || o->name() != first) continue;
        GameObject* found = o.get();
        if (slash != std::string_view::npos) {
            if (o->parent()) continue;  // a path starts at a root
            found = o->Find(name.substr(slash + 1));
            if (!found) continue;
        }
        if (includeInactive || found->activeInHierarchy()) return found;
    }
    return nullptr;
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& [id, o] : impl_->objects)
        if (!o->parent() && !WorldAccess::dead(*o)) out.push_back(o.get());
    return out;
}

// Objects marked for destruction still count until TearDown takes them out of the table.
std::size_t World::ObjectCount() const {
    return impl_->objects.size();
}

void World::ForEachComponent(const std::function<void(Component*)>& fn, bool includeInactive) const {
    auto& comps = impl_->components;
    // The count is fixed at the start, so components added behind by `fn` are not visited. The
    // current size is checked too, in case the list gets shorter meanwhile.
    std::size_t n = comps.size();
    for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
        Component* c = comps[i];
        if (!c || WorldAccess::destroying(*c)) continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
        fn(c);
    }
}

void World::Tick(float dt) {
    TickSeconds(static_cast<double>(dt));
}

void World::TickSeconds(double dt) {
    auto& w = *impl_;
    if (w.inTick) {
        Log("World::Tick called from inside a frame; ignored");
        return;
    }
    // Written this way round so that NaN becomes 0 as well as negative values.
    if (!(dt >= 0.0)) dt = 0.0;
    Scope scope(*this);
    w.inTick = true;
    // Where one frame of dt ends; the last frame lands there exactly, however the input cuts it.
    const double scale = static_cast<double>(w.clock.timeScale);
    const double startTime = w.clock.time;
    const double startUnscaled = w.clock.unscaledTime;
    const double endTime = startTime + dt * scale;
    const double endUnscaled = startUnscaled + dt;
    // The real-time clock at a moment of game time inside this stretch.
    const auto unscaledAt = [&](double time) {
        if (time >= endTime) return endUnscaled;
        if (!(scale > 0.0)) return startUnscaled;
        // The two clocks agree while the scale is 1: keep them equal to the bit.
        if (scale == 1.0 && startUnscaled == startTime) return time;
        return std::min(endUnscaled, startUnscaled + (time - startTime) / scale);
    };
    // Each input is taken in a frame of its own at its moment, after a frame that ends exactly there
    // (so every deadline before the moment and at it has run): the game sees the moments of the input,
    // never how the frames cut time. Only the last frame is drawn.
    w.input.StampUnstamped(endTime);
    bool ran = false;
    for (std::optional<double> moment = w.input.NextMoment(); moment && *moment <= endTime;
         moment = w.input.NextMoment()) {
        // An input stamped earlier than the clock is taken now, since time can't go back.
        const double at = std::max(*moment, w.clock.time);
        // From t = 5 with dt 0.1 and an input at 5.04, three frames run: one up to 5.04 without
        // input, one of no length at 5.04 that takes it, and a last one to 5.1, the only one
        // drawn.
        if (at > w.clock.time) w.RunFrame(at, unscaledAt(at), false, false);
        const std::optional<double> after = w.input.MomentAfterNext();
        // The input frame is the last only if it reaches the end and no further input is due by
        // then; otherwise a later frame does the drawing.
        const bool last = at >= endTime && !(after && *after <= endTime);
        w.RunFrame(at, unscaledAt(at), true, last);
        ran = true;
        if (last) break;
    }
    // A call without input still runs one frame, even for a dt of 0. After input, one more is
    // needed only if either clock falls short of its end.
    if (!ran || w.clock.time < endTime || w.clock.unscaledTime < endUnscaled)
        w.RunFrame(endTime, endUnscaled, false, true);
    w.inTick = false;
}

// Runs deadlines up to `time` without frames: no input, no Update hooks, no drawing, and
// frameCount and the deltas stay put. `stop` is asked after the entries of each moment have run.
// Returns true only if it ended the run.
bool World::RunMoments(double time, const std::function<bool()>& stop) {
    auto& w = *impl_;
    if (w.inTick) {
        Log("World::RunMoments called from inside a frame; ignored");
        return false;
    }
    Scope scope(*this);
    w.inTick = true;
    const double scale = static_cast<double>(w.clock.timeScale);
    // Real time follows game time; to the bit while the scale is 1.
    const auto moveTo = [&](double t) {
        if (t <= w.clock.time) return;
        const double unscaled = scale == 1.0 && w.clock.unscaledTime == w.clock.time
                                    ? t
                                    : w.clock.unscaledTime + (scale > 0.0 ? (t - w.clock.time) / scale : 0.0);
        w.clock.time = t;
        w.clock.unscaledTime = std::max(w.clock.unscaledTime, unscaled);
    };
    bool stopped = false;
    bool runaway = false;
    // Entries that keep coming due at one moment (a wait of no time forever) would hold the clock
    // there for good: after a second round of the frame's cap at one moment, the run gives up.
    int roundsAtOneMoment = 0;
    for (;;) {
        double next = NextDeadline();
        while (!w.realtimeWaits.empty() && !w.tasks.count(w.realtimeWaits.top().task)) w.realtimeWaits.pop();
        // At scale 0 game time can't bring a real-time wait any closer, so such waits are left
        // out.
        if (!w.realtimeWaits.empty() && scale > 0.0) {
            const double real = w.realtimeWaits.top().time;
            // Turns a real-time deadline into game time: at game 10 and real 50 with scale 2, a
            // wait until 51 falls at 10 + 1 * 2 = 12.
            next = std::min(next, scale == 1.0 && w.clock.unscaledTime == w.clock.time
                                      ? real
                                      : w.clock.time + (real - w.clock.unscaledTime) * scale);
        }
        // Infinity, which stands for no deadline at all, ends the loop here as well.
        if (!(next <= time)) break;
        // Moving to a new moment gives 0. If entries are due there again, the count is 1 and they
        // get a second round; if they are due once more, it is 2 and the run gives up.
        roundsAtOneMoment = next <= w.clock.time ? roundsAtOneMoment + 1 : 0;
        if (roundsAtOneMoment > 1) {
            Log("World::RunMoments: entries keep coming due at t = " + std::to_string(w.clock.time) +
                "; the clock stays there");
            runaway = true;
            break;
        }
        moveTo(next);
        w.RunDueEvents(w.clock.time);
        w.ProcessPendingDestruction();
        w.FreeTornDown();
        if (stop && stop()) {
            stopped = true;
            break;
        }
    }
    // After a stop the clock stays at the moment that caused it; otherwise it goes on to `time`,
    // even if nothing was due.
    if (!stopped && !runaway) {
        moveTo(time);
        w.ApplyTweens(w.clock.time);
    }
    w.inTick = false;
    return stopped;
}

// Gives the game time of the earliest live entry, or infinity. Though const, it pops events from
// the top that VisitEvent reports as stale, since a cancelled one would otherwise cause a needless
// wake-up.
double World::NextDeadline() const {
    auto& w = *impl_;
    double best = std::numeric_limits<double>::infinity();
    while (!w.events.empty()) {
        const auto& ev = w.events.top();
        if (w.VisitEvent(ev, false)) {
            best = ev.time;
            break;
        }
        w.events.pop();
    }
    for (TimedSource* s : w.timedSources) {
        double t;
        std::uint64_t seq;
        if (s->PeekNext(t, seq)) best = std::min(best, t);
    }
    return best;
}

// Null and sources already in the list are ignored, so a source is asked once per round. The world
// keeps only the pointer: a source must be removed before it goes away.
void World::AddTimedSource(TimedSource* source) {
    auto& list = impl_->timedSources;
    if (source && std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

void World::RemoveTimedSource(TimedSource* source) {
    std::erase(impl_->timedSources, source);
}

std::uint64_t World::TakeSeq() {
    return impl_->nextSeq++;
}

// Real seconds until something is due, never below 0, and infinity when nothing is. At time scale
// 0.5 a deadline one game second ahead is 1 / 0.5 = 2 seconds away; at scale 0 only real-time
// waits count.
double World::SecondsUntilNextDeadline() const {
    auto& w = *impl_;
    double best = std::numeric_limits<double>::infinity();
    double game = NextDeadline();
    if (std::isfinite(game) && w.clock.timeScale > 0.0f)
        best = (game - w.clock.time) / static_cast<double>(w.clock.timeScale);
    while (!w.realtimeWaits.empty() && !w.tasks.count(w.realtimeWaits.top().task)) w.realtimeWaits.pop();
    if (!w.realtimeWaits.empty()) best = std::min(best, w.realtimeWaits.top().time - w.clock.unscaledTime);
    return std::max(0.0, best);
}

// Reports work that has no deadline of its own and so doesn't show in SecondsUntilNextDeadline,
// such as queued input, pending destruction or a component waiting for its Start.
bool World::WantsFrame() const {
    auto& w = *impl_;
    if (w.input.HasQueued() || !w.nextFrameTasks.empty() || !w.endOfFrameTasks.empty() ||
        !w.pendingScene.empty() || !w.asyncLoads.empty() || !w.pendingObjects.empty() ||
        !w.pendingComponents.empty())
        return true;
    for (auto* c : w.unstarted)
        if (!WorldAccess::started(*c) && c->isActiveAndEnabled()) return true;
    return false;
}

double World::TweenTime() const {
    return impl_->tweensAppliedAt;
}

const TimeState& World::clock() const {
    return impl_->clock;
}

void World::SetTimeScale(float scale) {
    // Negative values and NaN both become 0, so time can stop but not run backwards.
    impl_->clock.timeScale = scale > 0.0f ? scale : 0.0f;
}

void World::SetFixedDeltaTime(float seconds) {
    // The negated test turns away NaN along with zero and negative steps.
    if (!(seconds > 0.0f)) {
        Log("fixed step must be positive; kept " + std::to_string(impl_->clock.fixedDeltaTime));
        return;
    }
    impl_->clock.fixedDeltaTime = seconds;
}

Random& World::random() {
    return impl_->random;
}
InputState& World::input() {
    return impl_->input;
}
AppState& World::app() {
    return impl_->app;
}
const AppState& World::app() const {
    return impl_->app;
}
ResourceRegistry& World::resources() {
    return impl_->resources;
}
EffectPool& World::effects() {
    return impl_->effects;
}
Renderer* World::renderer() const {
    return impl_->renderer;
}
void World::SetRenderer(Renderer* renderer) {
    impl_->renderer = renderer;
}
AudioDevice* World::audio() const {
    return impl_->audio;
}
void World::SetAudio(AudioDevice* audio) {
    impl_->audio = audio;
}
const DrawList& World::lastDrawList() const {
    auto& w = *impl_;
    // Under a renderer that skips frames, Draw builds no list, so it is built here on the first
    // request and kept until the next Draw marks it out of date. BeforeDraw hooks may run in this
    // call, hence the Scope.
    if (!w.lastDrawCurrent && w.renderer && !w.renderer->drawsEveryFrame()) {
        Scope scope(*const_cast<World*>(this));
        w.PrepareDraw();
        w.lastDraw = CollectDrawList(*this);
        w.lastDrawCurrent = true;
    }
    return w.lastDraw;
}

void World::SetSortingLayers(std::vector<std::string> names) {
    // Keeps the list from being empty, so the value 0 that SortingLayerValue returns for unknown
    // names always has a layer.
    if (names.empty()) names.push_back("Default");
    impl_->sortingLayers = std::move(names);
}

int World::SortingLayerValue(std::string_view name) const {
    auto& layers = impl_->sortingLayers;
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == name) return static_cast<int>(i);
    Log("unknown sorting layer '" + std::string(name) + "'");
    return 0;
}

std::string World::SortingLayerName(int value) const {
    auto& layers = impl_->sortingLayers;
    // A value outside the list comes back as its number in text, so 7 with three layers gives "7".
    if (value >= 0 && value < static_cast<int>(layers.size())) return layers[static_cast<std::size_t>(value)];
    return std::to_string(value);
}

int World::AddFrameStartHook(std::function<void()> hook) {
    int id = impl_->nextHookId++;
    impl_->frameHooks.emplace(id, std::move(hook));
    return id;
}

void World::RemoveFrameStartHook(int id) {
    impl_->frameHooks.erase(id);
}

// Reaches components through ForEachComponent, so those being destroyed are left out. The Scope is
// needed because this is called from outside a frame as well, and the hooks may ask for the
// current world.
void World::NotifyPause(bool paused) {
    Scope scope(*this);
    ForEachComponent([&](Component* c) {
        if (c->enabled())
            detail::Guarded("OnApplicationPause", [&] { WorldAccess::OnApplicationPause(*c, paused); });
    });
}

void World::NotifyQuit() {
    Scope scope(*this);
    ForEachComponent([&](Component* c) {
        if (c->enabled()) detail::Guarded("OnApplicationQuit", [&] { WorldAccess::OnApplicationQuit(*c); });
    });
}

}  // namespace crumble
