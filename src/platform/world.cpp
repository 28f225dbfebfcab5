#include "platform/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/log.h"
#include "platform/world_impl.h"

namespace crumble {

using detail::WorldAccess;

namespace {
thread_local World* g_current = nullptr;

// A frame that keeps scheduling events at its own time would never end; this stops it.
constexpr std::size_t kMaxEventsPerFrame = 1000000;
// Deadlines this close past the frame end still belong to the frame (float frame lengths).
constexpr double kDeadlineSlack = 1e-9;
}  // namespace

// ---- WorldImpl: scheduling ----

namespace detail {

void WorldImpl::Schedule(double time, EventKind kind, std::uint64_t target) {
    events.push(Event{time, nextSeq++, kind, target});
}

void WorldImpl::ResumeTask(std::uint64_t id) {
    auto it = tasks.find(id);
    if (it == tasks.end()) return;
    RoutineTask* task = it->second.get();
    if (task->cancelled || task->running) return;
    RoutineTask* previous = CurrentTask();
    SetCurrentTask(task);
    task->running = true;
    task->leaf.resume();
    task->running = false;
    SetCurrentTask(previous);
    if (task->cancelled || task->root.done()) KillTask(id);
}

void WorldImpl::KillTask(std::uint64_t id) {
    auto it = tasks.find(id);
    if (it == tasks.end()) return;
    if (it->second->running) {
        it->second->cancelled = true;  // freed once it gives control back
        return;
    }
    // Out of the table first: destructors of the frame's locals may call back in here.
    std::unique_ptr<RoutineTask> task = std::move(it->second);
    tasks.erase(it);
    task->root.destroy();
}

void WorldImpl::StopTasksOf(const Component* owner) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, task] : tasks)
        if (task->owner == owner) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (auto id : ids) KillTask(id);
}

void WorldImpl::CancelInvokesOf(const Component* owner) {
    for (auto it = invokes.begin(); it != invokes.end();) {
        if (it->second.owner == owner)
            it = invokes.erase(it);
        else
            ++it;
    }
}

// ---- WorldImpl: destruction ----

void WorldImpl::MarkPending(GameObject* object) {
    if (WorldAccess::pending(*object) || WorldAccess::dead(*object)) return;
    WorldAccess::pending(*object) = true;
    pendingObjects.push_back(object);
}

void WorldImpl::MarkPending(Component* component) {
    if (std::find(pendingComponents.begin(), pendingComponents.end(), component) != pendingComponents.end())
        return;
    pendingComponents.push_back(component);
}

namespace {
void Subtree(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (auto* c : o->children()) Subtree(c, out);
}

void RemoveFromRegistry(WorldImpl& w, Component* c) {
    // The registry is in id order (nulls aside), so a binary search over ids finds the slot.
    auto& v = w.components;
    std::size_t lo = 0, hi = v.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        std::size_t probe = mid;
        while (probe < hi && !v[probe]) ++probe;  // skip empty slots
        if (probe == hi) {
            hi = mid;
            continue;
        }
        if (v[probe] == c) {
            v[probe] = nullptr;
            ++w.deadComponentSlots;
            w.Unregister(c);
            return;
        }
        if (v[probe]->id() < c->id())
            lo = probe + 1;
        else
            hi = mid;
    }
    w.Unregister(c);
}

// OnDisable and OnDestroy, once per component.
void RunDestroyHooks(Component* c) {
    if (WorldAccess::destroying(*c)) return;
    WorldAccess::destroying(*c) = true;
    RefreshEnabled(*c);
    if (WorldAccess::awoken(*c)) Guarded("OnDestroy", [&] { WorldAccess::OnDestroy(*c); });
}
}  // namespace

void WorldImpl::TearDown(GameObject* object) {
    if (WorldAccess::dead(*object)) return;
    // Hooks first, for the whole subtree, while every object can still be reached. A hook may add
    // children, so look again until nothing new turns up.
    std::vector<GameObject*> done;
    for (;;) {
        std::vector<GameObject*> all;
        Subtree(object, all);
        std::vector<GameObject*> fresh;
        for (auto* o : all)
            if (std::find(done.begin(), done.end(), o) == done.end()) fresh.push_back(o);
        if (fresh.empty()) break;
        for (auto* o : fresh) {
            WorldAccess::dead(*o) = true;  // guards against re-entry; memory stays until frame end
            done.push_back(o);
        }
        for (auto* o : fresh) {
            auto& comps = WorldAccess::components(*o);
            for (std::size_t i = 0; i < comps.size(); ++i) RunDestroyHooks(comps[i].get());
        }
    }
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
    if (GameObject* parent = object->parent()) {
        auto& siblings = WorldAccess::children(*parent);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
        WorldAccess::parent(*object) = nullptr;
    }
    for (auto* o : done) {
        auto it = objects.find(o->id());
        if (it != objects.end()) {
            objectGraveyard.push_back(std::move(it->second));
            objects.erase(it);
        }
    }
}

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
    it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == component; });
    if (it != comps.end()) {
        componentGraveyard.push_back(std::move(*it));
        comps.erase(it);
    }
}

void WorldImpl::ProcessPendingDestruction() {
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

}  // namespace detail

// ---- World ----

World::World(std::uint64_t seed) : impl_(std::make_unique<detail::WorldImpl>(*this, seed)) {}

World::~World() {
    Scope scope(*this);
    impl_->tearingDown = true;
    // Every object goes, with its OnDestroy, oldest first. (Hooks that keep making objects are
    // cut off; what is left is freed without hooks.)
    for (int rounds = 0; !impl_->objects.empty() && rounds < 1000000; ++rounds) {
        GameObject* root = impl_->objects.begin()->second.get();
        while (root->parent()) root = root->parent();
        impl_->TearDown(root);
    }
    std::vector<std::uint64_t> ids;
    for (auto& [id, task] : impl_->tasks) ids.push_back(id);
    for (auto id : ids) impl_->KillTask(id);
    impl_->tweens.clear();
    impl_->tweenById.clear();
    impl_->componentGraveyard.clear();
    impl_->objectGraveyard.clear();
    impl_.reset();
}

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

World::Scope::Scope(World& world) : previous_(g_current) {
    g_current = &world;
}
World::Scope::~Scope() {
    g_current = previous_;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    std::uint64_t id = impl_->nextObjectId++;
    GameObject* o = WorldAccess::NewObject(*this, std::move(name), id);
    impl_->objects.emplace(id, std::unique_ptr<GameObject>(o));
    if (parent) o->SetParent(parent, false);
    return o;
}

GameObject* World::Find(std::string_view name) {
    World* w = TryCurrent();
    return w ? w->FindObject(name, false) : nullptr;
}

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

std::size_t World::ObjectCount() const {
    return impl_->objects.size();
}

void World::ForEachComponent(const std::function<void(Component*)>& fn, bool includeInactive) const {
    auto& comps = impl_->components;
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
    using detail::EventKind;
    auto& w = *impl_;
    if (w.inTick) {
        Log("World::Tick called from inside a frame; ignored");
        return;
    }
    if (!(dt >= 0.0)) dt = 0.0;
    Scope scope(*this);
    w.inTick = true;

    // 1. Time.
    auto& clock = w.clock;
    clock.frameCount++;
    clock.unscaledDeltaTime = static_cast<float>(dt);
    double scaled = dt * static_cast<double>(clock.timeScale);
    clock.deltaTime = static_cast<float>(scaled);
    clock.unscaledTime += dt;
    clock.time += scaled;
    const double frameTime = clock.time;
    // Routines that asked for "the next frame" before this one started; later requests wait for
    // the frame after.
    std::vector<std::uint64_t> frameWaiters = std::move(w.nextFrameTasks);
    w.nextFrameTasks.clear();

    // 2. Input, layout and UI pointer events.
    w.input.BeginFrame();
    detail::LayoutCanvases(*this);
    detail::DispatchPointer(*this);

    // 3. Frame-start hooks (network results).
    {
        std::vector<std::function<void()>> hooks;
        for (auto& [id, hook] : w.frameHooks) hooks.push_back(hook);
        for (auto& hook : hooks) detail::Guarded("frame hook", hook);
    }

    // 4. Start, Update, LateUpdate.
    {
        std::vector<Component*> keep;
        for (std::size_t i = 0; i < w.unstarted.size(); ++i) {
            Component* c = w.unstarted[i];
            if (WorldAccess::destroying(*c) || WorldAccess::started(*c)) continue;
            if (!c->isActiveAndEnabled()) {
                keep.push_back(c);
                continue;
            }
            WorldAccess::started(*c) = true;
            detail::Guarded("Start", [&] { WorldAccess::Start(*c); });
        }
        w.unstarted = std::move(keep);
        std::size_t n = w.components.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = w.components[i];
            if (c && WorldAccess::started(*c) && c->isActiveAndEnabled())
                detail::Guarded("Update", [&] { WorldAccess::Update(*c); });
        }
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = w.components[i];
            if (c && WorldAccess::started(*c) && c->isActiveAndEnabled())
                detail::Guarded("LateUpdate", [&] { WorldAccess::LateUpdate(*c); });
        }
    }

    // 5. Due events in deadline order.
    while (!w.realtimeWaits.empty() && w.realtimeWaits.top().time <= clock.unscaledTime + kDeadlineSlack) {
        auto id = w.realtimeWaits.top().task;
        w.realtimeWaits.pop();
        w.ResumeTask(id);
    }
    std::size_t handled = 0;
    while (!w.events.empty() && w.events.top().time <= frameTime + kDeadlineSlack) {
        if (++handled > kMaxEventsPerFrame) {
            Log("frame stopped after too many events at one time; the rest wait for the next frame");
            break;
        }
        detail::Event ev = w.events.top();
        w.events.pop();
        // The event's own moment; events come sorted, so this only moves forward within the phase.
        clock.time = ev.time;
        w.ApplyTweens(clock.time);
        switch (ev.kind) {
            case EventKind::ResumeTask:
                w.ResumeTask(ev.target);
                break;
            case EventKind::FixedStep: {
                w.fixedStepScheduled = false;
                auto ids = std::move(w.fixedTasks);
                w.fixedTasks.clear();
                for (auto id : ids) w.ResumeTask(id);
                break;
            }
            case EventKind::TweenStart: {
                auto it = w.tweenById.find(ev.target);
                if (it != w.tweenById.end() && !it->second->dead) w.StartTween(*it->second, ev.time);
                break;
            }
            case EventKind::TweenEnd: {
                auto it = w.tweenById.find(ev.target);
                if (it != w.tweenById.end() && !it->second->dead) w.EndTween(*it->second);
                break;
            }
            case EventKind::Invoke: {
                auto it = w.invokes.find(ev.target);
                if (it == w.invokes.end()) break;
                detail::InvokeEntry entry = std::move(it->second);
                w.invokes.erase(it);
                if (entry.life && entry.life->alive) detail::Guarded("Invoke", entry.fn);
                break;
            }
            case EventKind::DestroyRequest: {
                auto it = w.destroyRequests.find(ev.target);
                if (it == w.destroyRequests.end()) break;
                detail::DestroyRequest req = std::move(it->second);
                w.destroyRequests.erase(it);
                if (!req.life || !req.life->alive) break;
                if (req.object)
                    w.MarkPending(req.object);
                else if (req.component)
                    w.MarkPending(req.component);
                break;
            }
        }
    }
    clock.time = std::max(frameTime, clock.time);
    w.ApplyTweens(clock.time);
    for (auto id : frameWaiters) w.ResumeTask(id);

    // 6. Drawing.
    if (w.renderer) {
        detail::LayoutCanvases(*this);
        DrawList list = CollectDrawList(*this);
        FrameInfo info;
        info.width = w.app.screenWidth;
        info.height = w.app.screenHeight;
        if (Camera* cam = Camera::main()) info.clearColor = cam->backgroundColor;
        detail::Guarded("draw", [&] {
            w.renderer->BeginFrame(info);
            w.renderer->Draw(list);
            w.renderer->EndFrame();
        });
        w.lastDraw = std::move(list);
    }

    // 7. End of frame.
    {
        auto ids = std::move(w.endOfFrameTasks);
        w.endOfFrameTasks.clear();
        for (auto id : ids) w.ResumeTask(id);
    }

    // 8. Pending destruction, 9. scene loads.
    w.ProcessPendingDestruction();
    w.ProcessSceneLoads();
    w.ProcessPendingDestruction();

    // Free what was torn down this frame; nothing on the stack can point at it any more.
    auto isGone = [](Component* c) { return WorldAccess::destroying(*c) && !c->RefToken()->alive; };
    w.unstarted.erase(std::remove_if(w.unstarted.begin(), w.unstarted.end(), isGone), w.unstarted.end());
    w.componentGraveyard.clear();
    w.objectGraveyard.clear();
    if (w.deadComponentSlots > 64 && w.deadComponentSlots * 2 > w.components.size()) {
        w.components.erase(std::remove(w.components.begin(), w.components.end(), nullptr),
                           w.components.end());
        w.deadComponentSlots = 0;
    }
    w.CompactTweens();
    w.inTick = false;
}

double World::NextDeadline() const {
    using detail::EventKind;
    auto& w = *impl_;
    while (!w.events.empty()) {
        const auto& ev = w.events.top();
        bool stale = false;
        switch (ev.kind) {
            case EventKind::ResumeTask: {
                auto it = w.tasks.find(ev.target);
                stale = it == w.tasks.end() || it->second->cancelled;
                break;
            }
            case EventKind::FixedStep:
                stale = w.fixedTasks.empty();
                break;
            case EventKind::TweenStart:
            case EventKind::TweenEnd: {
                auto it = w.tweenById.find(ev.target);
                stale = it == w.tweenById.end() || it->second->dead;
                break;
            }
            case EventKind::Invoke:
                stale = !w.invokes.count(ev.target);
                break;
            case EventKind::DestroyRequest:
                stale = !w.destroyRequests.count(ev.target);
                break;
        }
        if (!stale) return ev.time;
        if (ev.kind == EventKind::FixedStep) w.fixedStepScheduled = false;
        w.events.pop();
    }
    return std::numeric_limits<double>::infinity();
}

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

bool World::WantsFrame() const {
    auto& w = *impl_;
    if (!w.nextFrameTasks.empty() || !w.endOfFrameTasks.empty() || !w.pendingScene.empty() ||
        !w.asyncLoads.empty() || !w.pendingObjects.empty() || !w.pendingComponents.empty())
        return true;
    for (auto* c : w.unstarted)
        if (!WorldAccess::started(*c) && c->isActiveAndEnabled()) return true;
    return false;
}

const TimeState& World::clock() const {
    return impl_->clock;
}

void World::SetTimeScale(float scale) {
    impl_->clock.timeScale = scale > 0.0f ? scale : 0.0f;
}

void World::SetFixedDeltaTime(float seconds) {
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
    return impl_->lastDraw;
}

void World::SetSortingLayers(std::vector<std::string> names) {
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
