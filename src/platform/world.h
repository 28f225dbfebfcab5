#pragma once

// One game world: the scene, its clock, random numbers, input, routines, tweens, resources, effect
// pool, scenes and the backend's renderer and audio device. A world is used by one thread;
// World::Current() is per thread, so a simulator can run one world per core.
//
// A frame runs, in this order:
//   1. advance time (a Tick moves game time by dt x timeScale, in one frame or more: see below)
//   2. its input event if it has one, UI pointer events
//   3. frame-start hooks (network results)
//   4. Start of components not started yet, then Update of all, then LateUpdate (creation order)
//   5. due events in deadline order: routine waits, fixed steps, tween starts and ends, invokes,
//      delayed destruction requests. While one runs, Time::time() reads its deadline and every
//      tween shows its value at that moment. Then routines waiting for the next frame.
//   6. drawing (a Tick's last frame only)
//   7. routines waiting for the end of the frame
//   8. pending destruction (OnDestroy, then every Ref<> to the objects reads empty)
//   9. a requested scene load
// Deadlines are handled in order whatever the frame length, so a fixed-step run and a fast-forward
// run give the same sequence of waits, tween callbacks and invokes.
//
// Input is taken at its moment, not at a frame's: a Tick of dt runs a frame of its own for each
// queued input event due by its end (InputState), at the event's moment, after a frame without input
// that ends exactly there, so every deadline before the moment and at it has run first. The input
// frame is 0 s long; the game takes input again from the next frame on, so each event counts at its
// moment whatever the frame length. The last frame ends where one frame of dt would.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/application.h"
#include "platform/audio.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/time.h"

namespace crumble {

namespace detail {
struct WorldImpl;
}
class TimedSource;

class World {
  public:
    explicit World(std::uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of this thread (set by Scope, and during Tick). Aborts with a message if none.
    static World& Current();
    static World* TryCurrent();
    // Makes a world current for its lifetime and restores the previous one after.
    class Scope {
      public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        World* previous_;
    };

    // Objects.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // The first created active object of the current world with that name (or path "A/B" from a
    // root), or null. Objects pending destruction are still found until the end of the frame.
    static GameObject* Find(std::string_view name);
    GameObject* FindObject(std::string_view name, bool includeInactive = false) const;
    std::vector<GameObject*> RootObjects() const;  // creation order
    std::size_t ObjectCount() const;               // every live object
    // Every component of type T on active objects (creation order); includeInactive for all.
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachComponent(
            [&](Component* c) {
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
            },
            includeInactive);
        return out;
    }
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachComponent(
            [&](Component* c) {
                if (!found) found = dynamic_cast<T*>(c);
            },
            includeInactive);
        return found;
    }
    void ForEachComponent(const std::function<void(Component*)>& fn, bool includeInactive = false) const;

    // Back to the state of a new World(seed), for another run on the same thread without setting
    // up again what stays: registered templates, sprites and scenes, the sorting layers, the
    // renderer and audio device, frame-start hooks and the application settings stay. Every object
    // goes (with its OnDestroy, as when a world ends); routines, tweens, invokes, timed events, the
    // effect pool, input and the clock start over, the random engine is seeded with `seed` and ids
    // count from 1 again. Refused (logged) from inside a frame.
    void Reset(std::uint64_t seed);

    // Frames: dt seconds of real time, cut into more frames where queued input falls (see above).
    void Tick(float dt);
    void TickSeconds(double dt);  // the same with a double-precision frame length
    // Moments without frames: every entry due by `time` runs, moment by moment in (time, seq) order,
    // with the tweens brought to each entry and what was destroyed at a moment gone after it; no
    // input, Start, Update, drawing or end-of-frame routine runs. For plays nobody watches, whose
    // input comes at moments of their own. Stops after the first moment at whose end stop() holds
    // (true), else stands at `time` (false). Refused (logged) from inside a frame; when entries keep
    // coming due at one moment without end it logs, leaves the clock there and returns false.
    bool RunMoments(double time, const std::function<bool()>& stop = {});
    // Game time of the earliest pending deadline (wait, tween start or end, invoke, delayed destroy,
    // fixed step someone waits for), or +infinity.
    double NextDeadline() const;
    // Real seconds until the next deadline of either clock (game deadlines scaled by timeScale).
    double SecondsUntilNextDeadline() const;
    // A queue of timed entries kept by someone else (rule_clock.h), run among this world's due
    // entries in (time, seq) order, its seqs taken from this world's counter (TakeSeq). Not owned;
    // its owner removes it before it goes.
    void AddTimedSource(TimedSource* source);
    void RemoveTimedSource(TimedSource* source);
    std::uint64_t TakeSeq();
    // Something wants the next frame regardless of deadlines: input waiting to be taken, routines
    // waiting for a frame, components not started yet, a scene load pending.
    bool WantsFrame() const;

    // State.
    // The moment the tweens last placed their objects (before every due entry, and at the end of a
    // frame's entries): what something moving without a tween must show to agree with them.
    double TweenTime() const;
    const TimeState& clock() const;
    void SetTimeScale(float scale);
    void SetFixedDeltaTime(float seconds);
    Random& random();
    InputState& input();
    AppState& app();
    const AppState& app() const;
    ResourceRegistry& resources();
    EffectPool& effects();

    // Backend parts (not owned; may be null).
    Renderer* renderer() const;
    void SetRenderer(Renderer* renderer);
    AudioDevice* audio() const;
    void SetAudio(AudioDevice* audio);
    // What the last frame drew. For a renderer that does not draw every frame it is collected on
    // the first call after a frame, from the world as it stands then, and kept until the next frame.
    const DrawList& lastDrawList() const;

    // Sorting layer names in drawing order (first = lowest). The default table is {"Default"}.
    void SetSortingLayers(std::vector<std::string> names);
    int SortingLayerValue(std::string_view name) const;  // unknown names: logged, 0
    std::string SortingLayerName(int value) const;

    // Called at the start of every frame (after input) on this thread: network results land here.
    int AddFrameStartHook(std::function<void()> hook);
    void RemoveFrameStartHook(int id);

    // Application notifications to every component of active objects.
    void NotifyPause(bool paused);
    void NotifyQuit();

    detail::WorldImpl& impl() const { return *impl_; }

  private:
    std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace crumble
