// The engine keeps world placements, its drawable and collider lists, per-owner counts of routines and
// timed calls, and the start line instead of working them out every time. These tests hold each cache
// to what it stands for through random or awkward sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {
namespace {

// The placement folded from the root in doubles, straight from the local values.
struct Fold {
    double px = 0, py = 0, pz = 0, sx = 1, sy = 1, sz = 1, rz = 0;
};

Fold FoldFromRoot(const GameObject* o) {
    std::vector<const GameObject*> chain;
    for (; o; o = o->parent()) chain.push_back(o);
    Fold w;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Vec3 lp = (*it)->localPosition(), ls = (*it)->localScale(), lr = (*it)->localRotation();
        const double x = w.sx * lp.x, y = w.sy * lp.y;
        const double rad = w.rz * 3.14159265358979323846 / 180.0;
        w.px += x * std::cos(rad) - y * std::sin(rad);
        w.py += x * std::sin(rad) + y * std::cos(rad);
        w.pz += w.sz * lp.z;
        w.sx *= ls.x;
        w.sy *= ls.y;
        w.sz *= ls.z;
        w.rz += lr.z;
    }
    return w;
}

::testing::AssertionResult PlacedAsFolded(const GameObject* o) {
    const Fold f = FoldFromRoot(o);
    const Vec3 p = o->position(), s = o->lossyScale();
    // Float rounding grows with the scale folded in; a missed change is off by whole units.
    const double grain = 1e-4 * std::max({1.0, std::fabs(f.sx), std::fabs(f.sy)});
    const auto off = [grain](double a, float b) { return std::fabs(a - b) > grain * (1.0 + std::fabs(a)); };
    if (off(f.px, p.x) || off(f.py, p.y) || off(f.pz, p.z) || off(f.sx, s.x) || off(f.sy, s.y) ||
        off(f.rz, o->rotation().z))
        return ::testing::AssertionFailure()
               << o->name() << " at (" << p.x << "," << p.y << "," << p.z << ") scale " << s.x << ", folded ("
               << f.px << "," << f.py << "," << f.pz << ") scale " << f.sx;
    return ::testing::AssertionSuccess();
}

// Random moves, turns, scales, reparenting both ways, tweens and destruction on a forest with one chain
// deeper than the fold's fixed buffer; every placement is read between changes, so each read leaves
// clean caches behind that a missed mark would show.
TEST(WorldPlacement, FollowsEveryChangeThroughRandomEdits) {
    HeadlessBackend backend;
    World& world = backend.world();
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::vector<Ref<GameObject>> objects;
    GameObject* below = nullptr;
    for (int i = 0; i < 100; ++i) {  // the deep chain, each link slightly moved and turned
        below = world.CreateObject("deep" + std::to_string(i), below);
        below->SetLocalPosition({0.01f, 0.02f, 0});
        below->SetLocalRotation({0, 0, 1});
        objects.emplace_back(below);
    }
    for (int i = 0; i < 30; ++i) {
        GameObject* parent = i % 3 ? objects[pick(objects.size())].get() : nullptr;
        objects.emplace_back(world.CreateObject("o" + std::to_string(i), parent));
    }
    auto checkAll = [&](int step) {
        for (auto& r : objects)
            if (r) {
                ASSERT_TRUE(PlacedAsFolded(r.get())) << "after step " << step;
            }
    };
    for (int step = 0; step < 3000; ++step) {
        std::erase_if(objects, [](const Ref<GameObject>& r) { return !r; });
        const Ref<GameObject> held = objects[pick(objects.size())];  // o may be gone after a frame
        GameObject* o = held.get();
        const Vec3 v{uniform(-3, 3), uniform(-3, 3), uniform(-1, 1)};
        switch (pick(12)) {
            case 0:
                o->SetLocalPosition(v);
                break;
            case 1:
                o->SetLocalScale({uniform(0.8f, 1.25f), uniform(0.8f, 1.25f), 1});
                break;
            case 2:
                o->SetLocalRotation({0, 0, uniform(-180, 180)});
                break;
            case 3:
                o->SetPosition(v);
                break;
            case 4:
                o->SetRotation({0, 0, uniform(-180, 180)});
                break;
            case 5:
            case 6:
                if (GameObject* p = objects[pick(objects.size())].get(); !p->IsChildOf(o))
                    o->SetParent(p, pick(2) == 0);
                break;
            case 7:
                o->SetParent(nullptr, pick(2) == 0);
                break;
            case 8: {
                TweenOptions options;
                options.duration = 0.05f;
                options.local = pick(2) == 0;
                Tweens::MoveTo(o, v, options);
                break;
            }
            case 9:
                if (objects.size() > 60 && pick(4) == 0) {
                    if (pick(2))
                        DestroyImmediate(o);
                    else
                        Destroy(o);
                } else {
                    objects.emplace_back(world.CreateObject("n" + std::to_string(step), o));
                }
                break;
            default:
                backend.Step(0.02f);
                break;  // tweens move, deferred destruction lands
        }
        if (step % 7 == 0) checkAll(step);
        // A grandchild read right after its grandparent moved.
        if (held && o->childCount() && o->GetChild(0)->childCount()) {
            ASSERT_TRUE(PlacedAsFolded(o->GetChild(0)->GetChild(0))) << "grandchild, step " << step;
        }
    }
    checkAll(-1);
}

class Registry : public ::testing::Test {
  protected:
    Registry() {
        world.CreateObject("Main Camera")->AddComponent<Camera>()->gameObject()->SetPosition({0, 0, -10});
    }
    HeadlessBackend backend;
    World& world = backend.world();
};

// Colliders and sprites come and go by every path (component or object, at once or at the end of
// the frame, a whole subtree, switched off); every live, active one answers for its own spot and the
// draw list holds exactly the live, active sprites.
TEST_F(Registry, ListsHoldExactlyTheLiveOnesThroughRandomAddsAndRemovals) {
    std::mt19937 rng(11);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    struct Piece {
        Ref<GameObject> object;
        Vec2 at;
    };
    std::vector<Piece> pieces;
    int made = 0;
    auto make = [&](GameObject* parent) {
        // Spots on a grid far enough apart that boxes never overlap.
        const Vec2 at{static_cast<float>(made % 20) - 10.0f, static_cast<float>(made / 20 % 20) - 10.0f};
        GameObject* o = world.CreateObject("p" + std::to_string(made++), parent);
        o->SetPosition({at.x, at.y, 0});
        o->AddComponent<BoxCollider2D>()->size = Vec2{0.5f, 0.5f};
        o->AddComponent<SpriteRenderer>()->sprite = {"s", 10, 10, 10};
        pieces.push_back({Ref<GameObject>(o), at});
    };
    for (int i = 0; i < 40; ++i)
        make(i % 4 && !pieces.empty() ? pieces[pick(pieces.size())].object.get() : nullptr);
    for (int step = 0; step < 600; ++step) {
        std::erase_if(pieces, [](const Piece& p) { return !p.object; });
        if (pieces.size() < 10 || made >= 390) {
            if (made >= 390) break;
            make(nullptr);
            continue;
        }
        GameObject* o = pieces[pick(pieces.size())].object.get();
        auto* box = o->GetComponent<BoxCollider2D>();
        auto* sprite = o->GetComponent<SpriteRenderer>();
        switch (pick(10)) {
            case 0:
                if (box) DestroyImmediate(box);
                break;
            case 1:
                if (sprite) Destroy(sprite);
                break;
            case 2:
                Destroy(o);
                break;
            case 3:
                DestroyImmediate(o);
                break;
            case 4:
                o->SetActive(!o->activeSelf());
                break;
            case 5:
                if (box) {
                    Destroy(box);
                    DestroyImmediate(box);
                }
                break;  // removed twice
            case 6:
                backend.Step(0.01f);
                break;
            default:
                make(pick(2) ? o : nullptr);
                break;
        }
        if (step % 5) continue;
        for (const Piece& p : pieces) {
            if (!p.object || !p.object->RefToken()->alive) continue;
            auto* b = p.object->GetComponent<BoxCollider2D>();
            const bool expectHit = b && b->isActiveAndEnabled();
            const auto hits = Physics2D::OverlapPointAll(p.at);
            ASSERT_EQ(hits.size(), expectHit ? 1u : 0u) << p.object->name() << " at step " << step;
            if (expectHit) {
                ASSERT_EQ(hits[0], b);
            }
        }
        backend.Step(0.01f);
        std::size_t drawn = 0;
        for (const DrawItem& d : backend.renderer().lastFrame()) drawn += d.kind == DrawItem::Kind::Sprite;
        std::size_t alive = 0;
        for (const Piece& p : pieces) {
            if (!p.object) continue;
            auto* s = p.object->GetComponent<SpriteRenderer>();
            if (s && s->isActiveAndEnabled()) ++alive;
        }
        ASSERT_EQ(drawn, alive) << "step " << step;
    }
}

// Each component knows its slot in the world's list of every component, also after the list closed
// its gaps: what ForEachComponent visits is exactly the live ones (ASan tells a freed one left in).
TEST_F(Registry, TheListOfEveryComponentFollowsRemovalsAcrossCompaction) {
    std::vector<Ref<GameObject>> objects;
    for (int i = 0; i < 200; ++i) {
        GameObject* o = world.CreateObject("c");
        o->AddComponent<BoxCollider2D>();
        objects.emplace_back(o);
    }
    auto visited = [&] {
        std::size_t n = 0;
        world.ForEachComponent([&](Component* c) { n += c->gameObject() != nullptr; }, true);
        return n;
    };
    // Two in three go, at once or at the end of the frame; the end of the frame closes the gaps.
    for (int i = 0; i < 200; ++i)
        if (i % 3 == 1)
            DestroyImmediate(objects[i].get());
        else if (i % 3 == 2)
            Destroy(objects[i].get());
    backend.Step(0.01f);
    ASSERT_EQ(visited(), 1u + 67u);  // and the camera
    // Then every other survivor, by both ways again, out of the closed-up list.
    for (int i = 0; i < 200; i += 6) {
        DestroyImmediate(objects[i].get());
        if (i + 3 < 200) Destroy(objects[i + 3]->GetComponent<BoxCollider2D>());
    }
    backend.Step(0.01f);
    EXPECT_EQ(visited(), 1u);
}

TEST_F(Registry, AResetWorldStartsWithEmptyLists) {
    for (int i = 0; i < 5; ++i) {
        GameObject* o = world.CreateObject("p");
        o->AddComponent<BoxCollider2D>();
        o->AddComponent<SpriteRenderer>()->sprite = {"s", 10, 10, 10};
    }
    world.Reset(1);
    world.CreateObject("Main Camera")->AddComponent<Camera>()->gameObject()->SetPosition({0, 0, -10});
    GameObject* fresh = world.CreateObject("fresh");
    fresh->AddComponent<BoxCollider2D>();
    fresh->AddComponent<SpriteRenderer>()->sprite = {"s", 10, 10, 10};
    ASSERT_EQ(Physics2D::OverlapPointAll(Vec2{0, 0}).size(), 1u);
    DestroyImmediate(fresh);
    EXPECT_TRUE(Physics2D::OverlapPointAll(Vec2{0, 0}).empty());
    backend.Step(0.01f);
    EXPECT_TRUE(backend.renderer().lastFrame().empty());
}

// Routines and timed calls are counted per owner to skip the search at teardown: after every way
// one ends (by itself, stopped, run, reset) a later one must still die with its owner. ASan tells
// a resume into a freed component; the flags tell a call that should not have come.
TEST(OwnerCounts, LaterRoutinesAndCallsStillDieWithTheirOwner) {
    struct Owner : Component {
        bool* resumed = nullptr;
        bool* called = nullptr;
        Routine Short() { co_await Wait(0.01f); }
        Routine Long() {
            co_await Wait(0.5f);
            *resumed = true;
        }
    };
    enum class End { ByItself, Stopped, StopAll, InvokeRan, StartedInOnDestroy, Reset };
    for (End end :
         {End::ByItself, End::Stopped, End::StopAll, End::InvokeRan, End::StartedInOnDestroy, End::Reset}) {
        SCOPED_TRACE(static_cast<int>(end));
        HeadlessBackend backend;
        World& world = backend.world();
        bool resumed = false, called = false;
        auto* owner = world.CreateObject("O")->AddComponent<Owner>();
        owner->resumed = &resumed;
        owner->called = &called;
        switch (end) {
            case End::ByItself:
                owner->StartRoutine(owner->Short());
                break;
            case End::Stopped:
                owner->StopRoutine(owner->StartRoutine(owner->Long()));
                break;
            case End::StopAll:
                owner->StartRoutine(owner->Long());
                owner->StartRoutine(owner->Long());
                owner->StopAllRoutines();
                break;
            case End::InvokeRan:
                owner->Invoke([] {}, 0.0f);
                break;
            case End::StartedInOnDestroy: {
                struct Restarts : Component {
                    bool* resumed = nullptr;
                    Routine Later() {
                        co_await Wait(0.2f);
                        *resumed = true;
                    }
                    void OnDestroy() override {
                        StartRoutine(Later());
                        Invoke([r = resumed] { *r = true; }, 0.2f);
                    }
                };
                auto* r = world.CreateObject("R")->AddComponent<Restarts>();
                r->resumed = &resumed;
                Destroy(r->gameObject());
                break;
            }
            case End::Reset:
                owner->StartRoutine(owner->Long());
                owner->Invoke([&called] { called = true; }, 0.3f);
                world.Reset(2);
                owner = world.CreateObject("O")->AddComponent<Owner>();
                owner->resumed = &resumed;
                owner->called = &called;
                break;
        }
        backend.RunFixed(0.1f, 0.02f);
        // Now a routine and a call that must go with the owner; new owners after it may reuse its memory.
        // Beside a routine and a call that end first, so the owner's count goes down but not out.
        owner->StartRoutine(owner->Long());
        owner->StartRoutine(owner->Short());
        owner->Invoke([&called] { called = true; }, 0.3f);
        owner->Invoke([] {}, 0.0f);
        backend.RunFixed(0.05f, 0.01f);
        Destroy(owner->gameObject());
        backend.Step(0.02f);
        for (int i = 0; i < 4; ++i) {
            auto* other = world.CreateObject("X")->AddComponent<Owner>();
            other->resumed = &resumed;
            other->called = &called;
        }
        backend.RunFixed(1.0f, 0.02f);
        EXPECT_FALSE(resumed);
        EXPECT_FALSE(called);
    }
}

// Start comes once, before the first Update, never while inactive, by every way a component becomes
// active and enabled.
TEST(StartLine, EveryWayToBecomeActiveStartsOnceBeforeTheFirstUpdate) {
    struct Watch : Component {
        int starts = 0, updates = 0;
        bool updateBeforeStart = false, startInactive = false;
        std::function<void()> onStart, onUpdate;
        void Start() override {
            ++starts;
            startInactive |= !isActiveAndEnabled();
            if (onStart) onStart();
        }
        void Update() override {
            ++updates;
            updateBeforeStart |= starts == 0;
            if (onUpdate) onUpdate();
        }
    };
    struct Case {
        const char* name;
        // Builds the situation and returns what makes it active later (null: nothing to do).
        std::function<std::function<void()>(World&, Watch*&, HeadlessBackend&)> setUp;
        int frameStarts;  // starts expected after the set-up frames, before the change
    };
    const std::vector<Case> cases = {
        {"added to an inactive object",
         [](World& w, Watch*& c, HeadlessBackend&) -> std::function<void()> {
             GameObject* o = w.CreateObject("O");
             o->SetActive(false);
             c = o->AddComponent<Watch>();
             return [o] { o->SetActive(true); };
         },
         0},
        {"under an inactive ancestor",
         [](World& w, Watch*& c, HeadlessBackend&) -> std::function<void()> {
             GameObject* top = w.CreateObject("Top");
             GameObject* mid = w.CreateObject("Mid", top);
             top->SetActive(false);
             c = w.CreateObject("C", mid)->AddComponent<Watch>();
             return [top] { top->SetActive(true); };
         },
         0},
        {"moved from an inactive parent to an active one",
         [](World& w, Watch*& c, HeadlessBackend&) -> std::function<void()> {
             GameObject* hidden = w.CreateObject("Hidden");
             hidden->SetActive(false);
             GameObject* shown = w.CreateObject("Shown");
             GameObject* o = w.CreateObject("C", hidden);
             c = o->AddComponent<Watch>();
             return [o, shown] { o->SetParent(shown); };
         },
         0},
        {"disabled at once, enabled later",
         [](World& w, Watch*& c, HeadlessBackend&) -> std::function<void()> {
             c = w.CreateObject("O")->AddComponent<Watch>();
             c->SetEnabled(false);
             Watch* self = c;
             return [self] { self->SetEnabled(true); };
         },
         0},
        {"enabled then disabled in one frame, enabled later",
         [](World& w, Watch*& c, HeadlessBackend& b) -> std::function<void()> {
             c = w.CreateObject("O")->AddComponent<Watch>();
             c->SetEnabled(false);
             b.Step(0.01f);
             c->SetEnabled(true);
             c->SetEnabled(false);
             Watch* self = c;
             return [self] { self->SetEnabled(true); };
         },
         0},
        {"shown and hidden in one frame, shown later",
         [](World& w, Watch*& c, HeadlessBackend& b) -> std::function<void()> {
             GameObject* o = w.CreateObject("O");
             o->SetActive(false);
             c = o->AddComponent<Watch>();
             b.Step(0.01f);
             o->SetActive(true);
             o->SetActive(false);
             return [o] { o->SetActive(true); };
         },
         0},
        {"activated by another's Start in the same frame",
         [](World& w, Watch*& c, HeadlessBackend&) -> std::function<void()> {
             GameObject* o = w.CreateObject("Later");
             o->SetActive(false);
             auto* first = w.CreateObject("First")->AddComponent<Watch>();
             c = o->AddComponent<Watch>();
             first->onStart = [o] { o->SetActive(true); };
             return nullptr;
         },
         1},
        {"activated by another's Update, hidden by its own Start",
         [](World& w, Watch*& c, HeadlessBackend&) -> std::function<void()> {
             GameObject* o = w.CreateObject("Later");
             o->SetActive(false);
             c = o->AddComponent<Watch>();
             auto* trigger = w.CreateObject("Trigger")->AddComponent<Watch>();
             Watch* self = c;
             trigger->onUpdate = [o, trigger] {
                 o->SetActive(true);
                 trigger->onUpdate = nullptr;
             };
             self->onStart = [o] {
                 o->SetActive(false);
                 o->SetActive(true);
             };
             return nullptr;
         },
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HeadlessBackend backend;
        World& world = backend.world();
        Watch* c = nullptr;
        auto change = k.setUp(world, c, backend);
        for (int i = 0; i < 3; ++i) backend.Step(0.01f);
        EXPECT_EQ(c->starts, k.frameStarts);
        if (change) change();
        for (int i = 0; i < 3; ++i) backend.Step(0.01f);
        EXPECT_EQ(c->starts, 1);
        EXPECT_GT(c->updates, 0);
        EXPECT_FALSE(c->updateBeforeStart);
        EXPECT_FALSE(c->startInactive);
    }
}

// Components join the update lists only when they start, yet every frame calls them in the order
// they were made, whenever each started: late starters, ones whose Update ends (base hook), and ones
// made by another's Start or Update.
TEST(StartLine, UpdatesRunInCreationOrderWhateverTheOrderOfStarting) {
    struct Tick : Component {
        std::vector<int>* log = nullptr;
        int name = 0;
        std::function<void()> onStart;
        void Start() override {
            if (onStart) onStart();
        }
        void Update() override { log->push_back(name); }
    };
    struct Quiet : Component {};  // base Update: leaves the lists after one call
    HeadlessBackend backend;
    World& world = backend.world();
    std::vector<int> log;
    auto make = [&](int name, GameObject* parent = nullptr) {
        Tick* t = world.CreateObject("T", parent)->AddComponent<Tick>();
        t->log = &log;
        t->name = name;
        return t;
    };
    GameObject* hidden = world.CreateObject("Hidden");
    hidden->SetActive(false);
    make(1);
    world.CreateObject("Q")->AddComponent<Quiet>();
    make(2, hidden);
    Tick* third = make(3);
    make(4, hidden);
    third->onStart = [&] { make(5); };
    backend.Step(0.01f);
    backend.Step(0.01f);
    log.clear();
    backend.Step(0.01f);
    EXPECT_EQ(log, (std::vector<int>{1, 3, 5}));
    hidden->SetActive(true);
    backend.Step(0.01f);
    log.clear();
    backend.Step(0.01f);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace crumble
