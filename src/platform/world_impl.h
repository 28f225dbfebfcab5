#pragma once

// Engine-internal state of a World. Not for game code.

#include <array>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {
class Canvas;
class Graphic;
class ParticleSystem;
class RectTransform;
}  // namespace crumble

namespace crumble::detail {

struct RoutineTask {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> leaf;  // the frame to resume (the innermost awaiting child)
    bool running = false;
    bool cancelled = false;
};

enum class EventKind { ResumeTask, FixedStep, TweenStart, TweenEnd, Invoke, DestroyRequest, Timer };

struct Event {
    double time = 0.0;
    std::uint64_t seq = 0;
    EventKind kind = EventKind::ResumeTask;
    std::uint64_t target = 0;  // task, tween, invoke or destroy-request id; a timer's slot and use
    bool operator>(const Event& o) const { return time != o.time ? time > o.time : seq > o.seq; }
};

// One fewer under `key` in a count table; a count that reaches zero leaves it.
template <class K>
void Drop(std::unordered_map<const K*, std::uint32_t>& counts, const K* key) {
    auto it = counts.find(key);
    if (it != counts.end() && --it->second == 0) counts.erase(it);
}

struct InvokeEntry {
    Component* owner = nullptr;
    std::shared_ptr<Life> life;
    std::function<void()> fn;
};

// A timed call of Component::OnTimer: no closure and no table entry of its own to allocate.
struct TimerEntry {
    Component* owner = nullptr;
    std::shared_ptr<Life> life;
    std::uint64_t tag = 0;
    std::uint32_t use = 0;  // which scheduling of this slot an entry of the queue belongs to
    bool pending = false;
};

struct DestroyRequest {
    std::shared_ptr<Life> life;
    GameObject* object = nullptr;
    Component* component = nullptr;
};

enum class TweenKind { Move, MovePath, MoveBy, Scale, Rotate, Shake, Value };

struct TweenRec {
    std::uint64_t id = 0;
    TweenKind kind = TweenKind::Move;
    GameObject* target = nullptr;
    std::shared_ptr<Life> life;
    TweenOptions opt;
    Vec3 to{};
    Vec3 from{};
    std::vector<Vec3> path;         // including the start point once started
    std::vector<float> cumulative;  // path lengths
    float fromValue = 0.0f;
    float toValue = 0.0f;
    std::function<void(float)> onUpdate;
    double startTime = 0.0;
    bool started = false;
    bool dead = false;
};

struct SceneEntry {
    int buildIndex = -1;
    SceneBuilder builder;
};

struct WorldImpl {
    explicit WorldImpl(World& w, std::uint64_t seed) : self(w), random(seed), effects(w) {}

    World& self;
    TimeState clock;
    Random random;
    InputState input;
    AppState app;
    ResourceRegistry resources;
    EffectPool effects;
    Renderer* renderer = nullptr;
    AudioDevice* audio = nullptr;
    DrawList lastDraw;
    bool lastDrawCurrent = false;  // lastDraw shows the last frame (false: collect when asked)
    std::vector<std::string> sortingLayers{"Default"};

    std::uint64_t nextObjectId = 1;
    std::uint64_t nextComponentId = 1;
    std::uint64_t nextTaskId = 1;
    std::uint64_t nextSeq = 1;
    std::uint64_t nextTweenId = 1;
    std::uint64_t nextInvokeId = 1;
    std::uint64_t nextDestroyId = 1;

    std::map<std::uint64_t, std::unique_ptr<GameObject>> objects;  // live, by creation order
    // Creation order; null = gone. Each component knows its slot (renumbered when the list shrinks).
    std::vector<Component*> components;
    std::size_t deadComponentSlots = 0;
    std::vector<Component*> unstarted;
    // Components that may override Update / LateUpdate, in creation order. One whose base hook ran
    // leaves its list (null until the end of the frame); torn-down ones leave at the end of the frame.
    std::vector<Component*> updaters;
    std::vector<Component*> lateUpdaters;
    std::vector<Component*> drawPreparers;  // those that override BeforeDraw (as far as known)
    bool hookListsStale = false;
    bool hookListsHoled = false;  // some hook list holds a cleared (null) entry
    // Components the engine looks up every frame, by kind, in creation order.
    std::vector<Component*> drawables;  // SpriteRenderer, TextMesh, ParticleSystem
    std::vector<Component*> cameras;
    std::vector<Component*> canvases;
    std::vector<Component*> colliders;
    void Register(Component* c);
    void Unregister(Component* c);
    std::vector<std::unique_ptr<GameObject>> objectGraveyard;  // torn down, freed at the end of the frame
    std::vector<std::unique_ptr<Component>> componentGraveyard;

    // Routines and timed events.
    std::unordered_map<std::uint64_t, std::unique_ptr<RoutineTask>> tasks;
    // How many routines, timed calls and tweens each owner has, so that tearing down the many that
    // have none skips the search through all of them. Keys are never read through.
    std::unordered_map<const Component*, std::uint32_t> tasksOwned;
    std::unordered_map<const Component*, std::uint32_t> invokesOwned;
    std::unordered_map<const GameObject*, std::uint32_t> tweensOn;
    mutable std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
    // Queues of others run among the events (World::AddTimedSource).
    std::vector<TimedSource*> timedSources;
    struct RealtimeWait {
        double time;
        std::uint64_t seq;
        std::uint64_t task;
        bool operator>(const RealtimeWait& o) const { return time != o.time ? time > o.time : seq > o.seq; }
    };
    std::priority_queue<RealtimeWait, std::vector<RealtimeWait>, std::greater<>> realtimeWaits;
    std::vector<std::uint64_t> nextFrameTasks;
    std::vector<std::uint64_t> endOfFrameTasks;
    std::vector<std::uint64_t> fixedTasks;
    bool fixedStepScheduled = false;
    std::unordered_map<std::uint64_t, InvokeEntry> invokes;
    std::vector<TimerEntry> timers;
    std::vector<std::uint32_t> freeTimers;
    std::unordered_map<std::uint64_t, DestroyRequest> destroyRequests;
    std::vector<GameObject*> pendingObjects;
    std::vector<Component*> pendingComponents;

    // Tweens in creation order.
    std::vector<std::unique_ptr<TweenRec>> tweens;
    std::unordered_map<std::uint64_t, TweenRec*> tweenById;
    double tweensAppliedAt = -1.0;

    // Scenes.
    std::map<std::string, SceneEntry, std::less<>> scenes;
    std::string activeScene;
    int activeSceneIndex = -1;
    std::string pendingScene;
    std::vector<std::shared_ptr<SceneLoadOperation>> asyncLoads;

    // Canvas layout (ui.cpp): what the last full layout walked. The walk is needed again only when
    // the root canvases, the set of rects below them or a rect's fields changed.
    struct LayoutPlan {
        std::uint64_t version =
            0;  // bumped when a rect or canvas comes or goes, or a subtree with a rect moves
        std::uint64_t plannedFor = ~std::uint64_t{0};
        std::vector<Canvas*> canvases;                    // root canvases, as RootCanvases lists them
        std::vector<RectTransform*> rects;                // every rect the anchoring walk visits
        std::vector<RectTransform*> watched;              // rects above the canvases (their sizes reach down)
        std::vector<Canvas*> current;                     // this pass's root canvases
        std::uint64_t rectMoves = 0;                      // times a rect's object took a new local position
        std::uint64_t rectMovesSeen = ~std::uint64_t{0};  // rectMoves at the end of the last pass
        // The rest of what the pass reads, as the last pass left it.
        std::uint64_t fieldChangesSeen = ~std::uint64_t{0};  // detail::LayoutFieldChanges()
        int screenWidth = -1, screenHeight = -1;
        std::vector<bool> canvasActive;  // each registered canvas's activity
        struct Placement {
            Vec3 position, scale, rotation;
        };
        std::vector<Placement> canvasPlacements;  // of the root canvases, in their order
    } layout;

    // UI pointer routing (ui.cpp).
    struct UIPointer {
        Ref<Component> press;  // the handler that got the press
        Ref<Component> drag;   // the nearest handler that wants drags
        bool dragging = false;
        Vec2 pressPosition{};
        Vec2 last{};
    } uiPointer;

    std::map<int, std::function<void()>> frameHooks;
    int nextHookId = 1;
    bool inTick = false;
    bool tearingDown = false;

    // Scheduling.
    void Schedule(double time, EventKind kind, std::uint64_t target);
    void ResumeTask(std::uint64_t id);
    void KillTask(std::uint64_t id);
    void StopTasksOf(const Component* owner);
    void CancelInvokesOf(const Component* owner);

    // Object lifecycle.
    void MarkPending(GameObject* object);
    void MarkPending(Component* component);
    void TearDown(GameObject* object);
    void TearDown(Component* component);
    void ProcessPendingDestruction();
    // Tears down every object (oldest root first, with its hooks), then ends every routine and tween.
    void DestroyEverything();

    // Frame phases (world.cpp), in the order World::TickSeconds runs them.
    // One frame, ending at these clock readings; with `takeInput` it takes the next queued input.
    void RunFrame(double time, double unscaledTime, bool takeInput, bool draw);
    // Moves both clocks; returns the routines that waited for this frame.
    std::vector<std::uint64_t> AdvanceTo(double time, double unscaledTime);
    void RunInput(bool take);  // the next input event (with `take`), canvas layout, UI pointer events
    void RunFrameStartHooks();
    void RunComponentHooks();  // Start, Update, LateUpdate
    void JoinHookLists(Component* c);
    template <class Call>
    void RunEach(std::vector<Component*>& list, std::size_t n, std::uint8_t baseBit, const char* what,
                 Call call);
    void RunDueEvents(double frameTime);
    void PrepareDraw();  // the BeforeDraw hooks, then the canvas layout
    void Draw();
    void ResumeEach(std::vector<std::uint64_t>& queue);  // empties the queue first
    void FreeTornDown();
    // Whether a timed event still refers to something; with `handle` it also does what it stands
    // for. Stale events are only dropped.
    bool VisitEvent(const Event& ev, bool handle);

    // Tweens (tween.cpp).
    TweenHandle AddTween(std::unique_ptr<TweenRec> rec);
    // Asked before every due entry; mostly the tweens stand at that moment already.
    void ApplyTweens(double time) {
        if (time != tweensAppliedAt) ApplyTweensAt(time);
    }
    void ApplyTweensAt(double time);
    void StartTween(TweenRec& t, double time);
    void EndTween(TweenRec& t);
    void RemoveTweensOf(const GameObject* object);
    void CompactTweens();

    // Scenes (scene.cpp).
    void ProcessSceneLoads();
    void LoadSceneNow(const std::string& name);

    double now() const { return clock.time; }
};

void SetCurrentTask(RoutineTask* task);

// The canvas layout pass (ui.cpp).
void LayoutCanvases(World& world);
// The frame's pass: skipped in a frame nobody draws when it would do nothing.
void LayoutForFrame(World& world);
// Every drawn UI graphic in drawing order with its group alpha and whether the pointer can hit it.
void ForEachUIGraphic(const World& world, const std::function<void(Graphic&, float, bool)>& fn);
// The same walk for drawing: each graphic, and each particle system on the objects it passes (after
// that object's graphics), with the group alpha.
void ForEachUIDrawn(const World& world, const std::function<void(Graphic&, float)>& graphic,
                    const std::function<void(ParticleSystem&, float)>& particles);
// The four world corners of a UI graphic (its RectTransform, else 100 x 100 around its object).
std::array<Vec3, 4> GraphicCorners(const Graphic& g);
void DispatchPointer(World& world);

// Calls a game hook, logging instead of letting an exception escape the frame loop.
template <class F>
void Guarded(const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log(std::string(what) + " failed: " + e.what());
    } catch (...) {
        Log(std::string(what) + " failed: unknown exception");
    }
}

}  // namespace crumble::detail

namespace crumble::detail {

// The world's door into private object and component state.
struct WorldAccess {
    static World*& world(GameObject& o) { return o.world_; }
    static bool& active(GameObject& o) { return o.active_; }
    static bool& pending(GameObject& o) { return o.destroyPending_; }
    static bool& dead(GameObject& o) { return o.dead_; }
    static bool& persistent(GameObject& o) { return o.persistent_; }
    static GameObject*& parent(GameObject& o) { return o.parent_; }
    static const WorldTransform& WorldPlacement(const GameObject& o) { return o.WorldPlacement(); }
    static void MarkWorldDirty(GameObject& o) { o.MarkWorldDirty(); }
    static std::vector<GameObject*>& children(GameObject& o) { return o.children_; }
    static const std::vector<std::unique_ptr<Component>>& components(const GameObject& o) {
        return o.components_;
    }
    static std::vector<std::unique_ptr<Component>>& components(GameObject& o) { return o.components_; }
    static void ForgetLookups(GameObject& o) { o.ForgetLookups(); }
    static void MarkDead(GameObject& o) { o.MarkDead(); }
    static GameObject* NewObject(World& w, std::string name, std::uint64_t id) {
        return new GameObject(w, std::move(name), id);
    }

    static GameObject*& object(Component& c) { return c.object_; }
    static std::uint64_t& id(Component& c) { return c.id_; }
    static bool& awoken(Component& c) { return c.awoken_; }
    static bool& started(Component& c) { return c.started_; }
    static bool& startQueued(Component& c) { return c.startQueued_; }
    static bool& enabledNotified(Component& c) { return c.enabledNotified_; }
    static bool& destroying(Component& c) { return c.destroying_; }
    static void MarkDead(Component& c) { c.MarkDead(); }
    static void Awake(Component& c) { c.Awake(); }
    static void OnEnable(Component& c) { c.OnEnable(); }
    static void OnDisable(Component& c) { c.OnDisable(); }
    static void Start(Component& c) { c.Start(); }
    static void Update(Component& c) { c.Update(); }
    static void OnTimer(Component& c, std::uint64_t tag) { c.OnTimer(tag); }
    static std::uint8_t baseHooks(const Component& c) { return c.baseHooks_; }
    static std::uint8_t registryKinds(const Component& c) { return c.RegistryKinds(); }
    static std::int32_t& drawSlot(Component& c) { return c.drawSlot_; }
    static std::int32_t& colliderSlot(Component& c) { return c.colliderSlot_; }
    static std::int32_t& registrySlot(Component& c) { return c.registrySlot_; }
    static constexpr std::uint8_t kBaseUpdate = Component::kBaseUpdate;
    static constexpr std::uint8_t kBaseLateUpdate = Component::kBaseLateUpdate;
    static constexpr std::uint8_t kBaseBeforeDraw = Component::kBaseBeforeDraw;
    static void BeforeDraw(Component& c) { c.BeforeDraw(); }
    static void RefreshActiveBelow(GameObject& o) { o.RefreshActiveBelow(); }
    static void LateUpdate(Component& c) { c.LateUpdate(); }
    static void OnDestroy(Component& c) { c.OnDestroy(); }
    static void OnApplicationPause(Component& c, bool p) { c.OnApplicationPause(p); }
    static void OnApplicationQuit(Component& c) { c.OnApplicationQuit(); }
};

// Runs Awake / OnEnable / OnDisable as an object's activity or a component's enabled flag changes.
void NotifyActivation(GameObject& object, bool nowActive);
void RefreshEnabled(Component& c);

}  // namespace crumble::detail
