/*
 * Drives the object tree, component hooks, weak references and component lookups through a
 * headless backend and checks the exact results. Most tests build objects in the fixture's world,
 * attach small components that append strings to one shared log, advance frames with Step or
 * RunFixed, and compare the log with the expected order. Calls made between frames matter as much
 * as the frames: some hooks fire at once inside the call, others wait for the next step or the end
 * of the frame. The last test needs no world and checks how references behave when an object is
 * rebuilt at the same address.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/world.h"

namespace crumble {
namespace {

// Points at the running fixture's log, so it is valid only while an ObjectTest exists. Component
// types that write through it cannot be used in a plain TEST.
std::vector<std::string>* g_events = nullptr;

// Writes "tag.Hook" for the hooks it overrides. LateUpdate and BeforeDraw are not among them, so a
// Probe leaves no trace of those phases.
struct Probe : Component {
    std::string tag;
    // The tag has to arrive through the constructor: on an active object Awake and OnEnable log it
    // before AddComponent returns, too early for the caller to set a field.
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}
    void Awake() override { g_events->push_back(tag + ".Awake"); }
    void OnEnable() override { g_events->push_back(tag + ".OnEnable"); }
    void Start() override { g_events->push_back(tag + ".Start"); }
    void Update() override { g_events->push_back(tag + ".Update"); }
    void OnDisable() override { g_events->push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_events->push_back(tag + ".OnDestroy"); }
};

class ObjectTest : public ::testing::Test {
  protected:
    // The body runs after the members are built, so the log exists by now, and hooks of components
    // added in a test find it.
    ObjectTest() { g_events = &events; }
    std::vector<std::string> events;  // outlives the backend, whose teardown still logs hooks
    HeadlessBackend backend;
    // Initialised from backend, so it has to stay declared after it.
    World& world = backend.world();
};

TEST_F(ObjectTest, LifecycleHooksRunInOrder) {
    GameObject* o = world.CreateObject("A");
    o->AddComponent<Probe>("a");
    // No frame has run yet: both hooks fired inside AddComponent, while Start waits for the first
    // step.
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    backend.Step(0.01f);
    backend.Step(0.01f);
    // Two steps give two Updates but one Start, which comes just before the first Update.
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));
    events.clear();
    o->SetActive(false);
    backend.Step(0.01f);  // inactive: no Update
    // Coming back logs OnEnable only; Awake and Start are not repeated.
    o->SetActive(true);
    // Only marks the object. The next step still delivers Update, then OnDisable and OnDestroy at
    // its end.
    Destroy(o);
    backend.Step(0.01f);
    EXPECT_EQ(events, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.Update", "a.OnDisable",
                                                "a.OnDestroy"}));
}

TEST_F(ObjectTest, AwakeWaitsUntilTheObjectIsActive) {
    GameObject* parent = world.CreateObject("P");
    parent->SetActive(false);
    // The child's own flag stays on; it is inactive only through its parent, so switching the
    // parent on is enough to wake it.
    GameObject* child = world.CreateObject("C", parent);
    child->AddComponent<Probe>("c");
    backend.Step(0.01f);
    EXPECT_TRUE(events.empty());
    // Awake and OnEnable were held back since AddComponent and come now; Start and Update follow
    // in the next step.
    parent->SetActive(true);
    backend.Step(0.01f);
    EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.Update"}));
}

TEST_F(ObjectTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject* o = world.CreateObject("Doomed");
    auto* probe = o->AddComponent<Probe>();
    // References see the object end, raw pointers do not: after the step, o and probe must not be
    // dereferenced.
    Ref<GameObject> ref = o;
    Ref<Probe> pref = probe;

    // Requests the destruction from inside Update, then looks again in the same call to see that
    // neither the reference nor the name lookup has lost the object yet.
    struct Killer : Component {
        Ref<GameObject> target;
        bool sawAliveAfterDestroy = false;
        void Update() override {
            // An empty target means there is nothing left to destroy, so later frames would do
            // nothing.
            if (!target) return;
            Destroy(target);
            // Still there for the rest of this frame.
            sawAliveAfterDestroy = static_cast<bool>(target) && World::Find("Doomed") != nullptr;
        }
    };
    auto* killer = world.CreateObject("Killer")->AddComponent<Killer>();
    killer->target = ref;
    backend.Step(0.01f);
    EXPECT_TRUE(killer->sawAliveAfterDestroy);
    EXPECT_FALSE(ref);
    // The component ends with its object, so a reference to it empties too.
    EXPECT_FALSE(pref);
    EXPECT_EQ(World::Find("Doomed"), nullptr);
    // The object that carries Killer is the one left.
    EXPECT_EQ(world.ObjectCount(), 1u);
}

TEST_F(ObjectTest, DestroyAfterADelayWaitsForThatFrame) {
    Ref<GameObject> ref = world.CreateObject("Later");
    Destroy(ref, 0.5f);
    // 49 frames of 0.01 stay just short of the 0.5 delay.
    backend.RunFixed(0.49f, 0.01f);
    EXPECT_TRUE(ref);
    // Two more frames bring the total to 0.51, one frame past the delay, so rounding in the summed
    // times does not decide the result.
    backend.RunFixed(0.02f, 0.01f);
    EXPECT_FALSE(ref);
}

TEST_F(ObjectTest, ChildrenDieWithTheirParent) {
    GameObject* root = world.CreateObject("Root");
    GameObject* mid = world.CreateObject("Mid", root);
    GameObject* leaf = world.CreateObject("Leaf", mid);
    leaf->AddComponent<Probe>("leaf");
    Ref<GameObject> rmid = mid, rleaf = leaf;
    // Takes the whole subtree before it returns, two levels deep here, with no step needed.
    DestroyImmediate(root);
    EXPECT_FALSE(rmid);
    EXPECT_FALSE(rleaf);
    EXPECT_EQ(world.ObjectCount(), 0u);
    EXPECT_EQ(events.back(), "leaf.OnDestroy");
}

TEST_F(ObjectTest, DestroyedChildLeavesItsParent) {
    GameObject* root = world.CreateObject("Root");
    GameObject* a = world.CreateObject("A", root);
    world.CreateObject("B", root);
    Destroy(a);
    // Until the frame ends, a destroyed child still counts and keeps its place.
    EXPECT_EQ(root->childCount(), 2);
    backend.Step(0.01f);
    // ASSERT rather than EXPECT, because GetChild(0) on the next line relies on a child being
    // there.
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->GetChild(0)->name(), "B");
}

TEST_F(ObjectTest, ReparentingKeepsWorldOrLocalPlacement) {
    GameObject* parent = world.CreateObject("Parent");
    parent->SetPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 1});
    parent->SetLocalRotation({0, 0, 90});

    GameObject* kept = world.CreateObject("Kept");
    kept->SetPosition({1, 2, 0});
    // With true the world placement is kept and the local values are recomputed. World scale 1
    // under a parent scaled by 2 needs a local scale of 0.5 in x and y.
    kept->SetParent(parent, true);
    EXPECT_EQ(kept->position(), Vec3(1, 2, 0));
    EXPECT_EQ(kept->lossyScale(), Vec3(1, 1, 1));
    // The offset (-9, 2) turned back by 90 degrees is (2, 9), and half of that is (1, 4.5).
    EXPECT_EQ(kept->localPosition(), Vec3(1, 4.5f, 0));  // (1-10, 2) turned back by 90 and halved

    GameObject* local = world.CreateObject("Local");
    local->SetPosition({1, 0, 0});
    // With false the local values are kept, so the object moves in the world.
    local->SetParent(parent, false);
    EXPECT_EQ(local->localPosition(), Vec3(1, 0, 0));
    // Local (1, 0) doubled is (2, 0), turned is (0, 2), and adding the parent's (10, 0) gives (10,
    // 2).
    EXPECT_EQ(local->position(), Vec3(10, 2, 0));  // turned 90 degrees, doubled

    // Back to the root keeping the world placement.
    local->SetParent(nullptr, true);
    EXPECT_EQ(local->position(), Vec3(10, 2, 0));
    // With no parent left to supply the factor 2, the object's own scale has to take it over.
    EXPECT_EQ(local->localScale(), Vec3(2, 2, 1));
}

TEST_F(ObjectTest, ReparentingIntoItsOwnSubtreeIsRefused) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B", a);
    // Must exist before the SetParent call to catch the message it logs.
    LogCapture log;
    a->SetParent(b);
    // A refused call leaves both links as they were: a is still a root and b still its child.
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
    EXPECT_TRUE(log.Contains("cannot become a child"));
}

TEST_F(ObjectTest, FindByNameAndPath) {
    GameObject* canvas = world.CreateObject("Canvas");
    GameObject* popup = world.CreateObject("LosePopup(Clone)", canvas);
    GameObject* button = world.CreateObject("Button", popup);
    // A bare name matches at any depth; a name with slashes is followed as a path, from the root
    // here and from the object's children in GameObject::Find.
    EXPECT_EQ(World::Find("LosePopup(Clone)"), popup);
    EXPECT_EQ(World::Find("Canvas/LosePopup(Clone)/Button"), button);
    EXPECT_EQ(canvas->Find("LosePopup(Clone)/Button"), button);
    EXPECT_EQ(canvas->Find("Nope/Button"), nullptr);
    popup->SetActive(false);
    // Button's own flag is still on; its inactive parent hides it.
    EXPECT_EQ(World::Find("Button"), nullptr);                   // inactive objects are not found
    EXPECT_EQ(canvas->Find("LosePopup(Clone)/Button"), button);  // but children are
    // The second argument makes the search include inactive objects.
    EXPECT_EQ(world.FindObject("Button", true), button);
}

TEST_F(ObjectTest, RefComparesAndCasts) {
    GameObject* o = world.CreateObject("O");
    auto* p = o->AddComponent<Probe>();
    Ref<Component> base = p;
    // Narrows the base reference to the concrete type; the result still equals both the base
    // reference and the raw pointer.
    Ref<Probe> derived = base.As<Probe>();
    EXPECT_TRUE(derived == base);
    EXPECT_TRUE(derived == p);
    EXPECT_FALSE(derived == nullptr);
    Ref<Probe> copy = derived;
    // Ends the component alone. The object lives on, which is why o can still be asked for a Probe
    // below.
    DestroyImmediate(p);
    // The copy was made before the end and turns null as well; a dead reference equals a default
    // one.
    EXPECT_TRUE(copy == nullptr);
    EXPECT_TRUE(copy == Ref<Probe>());
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
}

TEST_F(ObjectTest, ObjectAddedByOnDestroyIsDestroyedToo) {
    // Adds a child to the object while that object is being destroyed. Teardown has to pick up
    // children that appear during its own hooks, or this one would remain in the world.
    struct Spawner : Component {
        void OnDestroy() override { gameObject()->world().CreateObject("Orphan?", gameObject()); }
    };
    GameObject* o = world.CreateObject("O");
    o->AddComponent<Spawner>();
    DestroyImmediate(o);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST_F(ObjectTest, ComponentSearchInChildren) {
    GameObject* root = world.CreateObject("Root");
    GameObject* a = world.CreateObject("A", root);
    GameObject* b = world.CreateObject("B", root);
    auto* pa = a->AddComponent<Probe>("a");
    auto* pb = b->AddComponent<Probe>("b");
    // The search follows child order, so a's component comes before b's.
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), pa);
    a->SetActive(false);
    // An inactive child is passed over by default; passing true brings it back, as the next check
    // shows.
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), pb);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(true), pa);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
    // The search upwards begins with the object itself, so b finds its own component.
    EXPECT_EQ(b->GetComponentInParent<Probe>(), pb);
}

TEST_F(ObjectTest, DestroyImmediateDuringUpdateSkipsTheVictim) {
    struct Hunter : Component {
        Ref<GameObject> prey;
        void Update() override { DestroyImmediate(prey); }
    };
    // The hunter must be created before the prey, since updates run in creation order and the
    // prey's would otherwise already have run.
    auto* hunter = world.CreateObject("H")->AddComponent<Hunter>();
    GameObject* prey = world.CreateObject("Prey");
    prey->AddComponent<Probe>("prey");
    hunter->prey = prey;
    backend.Step(0.01f);  // both start; the hunter's Update comes first and removes the prey
    EXPECT_EQ(std::count(events.begin(), events.end(), "prey.Update"), 0);
    EXPECT_EQ(events.back(), "prey.OnDestroy");
    // The prey reference is empty by now, so this frame has Hunter pass an empty reference to
    // DestroyImmediate, which must do nothing.
    backend.Step(0.01f);
}

TEST_F(ObjectTest, DisabledComponentsSkipUpdateAndStartOnce) {
    GameObject* o = world.CreateObject("O");
    auto* p = o->AddComponent<Probe>("p");
    // Awake and OnEnable have already run inside AddComponent; only Start is still pending and is
    // held back while disabled.
    p->SetEnabled(false);
    backend.Step(0.01f);
    p->SetEnabled(true);
    backend.Step(0.01f);
    // Switching off and on between frames logs OnDisable and OnEnable at once but brings no second
    // Start.
    p->SetEnabled(false);
    p->SetEnabled(true);
    backend.Step(0.01f);
    EXPECT_EQ(events,
              (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnEnable", "p.Start",
                                        "p.Update", "p.OnDisable", "p.OnEnable", "p.Update"}));
}

// A component that waits inactive for many frames starts in the frame it becomes active, by its
// object, by a parent or by a move under an active parent, and only once.
TEST_F(ObjectTest, InactiveComponentsStartWhenTheyBecomeActive) {
    GameObject* hidden = world.CreateObject("Hidden");
    hidden->SetActive(false);
    hidden->AddComponent<Probe>("a");
    GameObject* parked = world.CreateObject("Parked");
    parked->SetActive(false);
    GameObject* child = world.CreateObject("Child", parked);
    child->AddComponent<Probe>("b");
    backend.RunFixed(0.05f, 0.01f);
    EXPECT_TRUE(events.empty());
    hidden->SetActive(true);
    backend.Step(0.01f);
    // Leaving the inactive parent makes the child active, so b.Awake and b.OnEnable are logged
    // inside this call.
    child->SetParent(nullptr);
    backend.Step(0.01f);
    hidden->SetActive(false);
    hidden->SetActive(true);
    backend.Step(0.01f);
    // b.Start stands before a.Update: pending Starts run ahead of the frame's Updates, even those
    // of components created earlier.
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "b.Awake",
                                                "b.OnEnable", "b.Start", "a.Update", "b.Update",
                                                "a.OnDisable", "a.OnEnable", "a.Update", "b.Update"}));
}

TEST_F(ObjectTest, DestroyingAComponentLeavesItsObject) {
    GameObject* o = world.CreateObject("O");
    auto* p = o->AddComponent<Probe>("p");
    Ref<Probe> ref = p;
    Destroy(p, 0.1f);
    backend.RunFixed(0.05f, 0.01f);
    EXPECT_TRUE(ref);
    // The total is now 0.15, past the delay of 0.1.
    backend.RunFixed(0.1f, 0.01f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(World::Find("O"), o);
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
}

TEST_F(ObjectTest, FrameStartHooksRunBeforeUpdate) {
    struct Reader : Component {
        int* value;
        int seen = -1;
        void Update() override { seen = *value; }
    };
    // The hook and Reader refer to this local while the backend outlives the test body, so no
    // frame may run after the body ends.
    int delivered = 0;
    int id = world.AddFrameStartHook([&] { ++delivered; });
    auto* r = world.CreateObject("R")->AddComponent<Reader>();
    r->value = &delivered;
    backend.Step(0.01f);
    // Seeing 1 and not 0 means the hook ran earlier in the same frame.
    EXPECT_EQ(r->seen, 1);
    world.RemoveFrameStartHook(id);
    backend.Step(0.01f);
    EXPECT_EQ(delivered, 1);
}

// Only components that override a hook stay in its per-frame list; the calls keep creation order,
// an override inherited from a base class counts, and what Update adds waits for the next frame.
TEST_F(ObjectTest, UpdateAndLateUpdateKeepCreationOrderForEveryKindOfComponent) {
    struct Updates : Component {
        std::string tag;
        // Optional action that runs once, in the next Update.
        std::function<void()> also;
        void Update() override {
            g_events->push_back(tag + ".Update");
            // Emptying the field before the call makes the action run once, and the local f keeps
            // the callable alive while it adds components.
            if (auto f = std::exchange(also, nullptr)) f();
        }
    };
    struct LateOnly : Component {
        void LateUpdate() override { g_events->push_back("late.LateUpdate"); }
    };
    struct Both : Updates {  // Update from its base class
        void LateUpdate() override { g_events->push_back(tag + ".LateUpdate"); }
    };
    struct Neither : Component {};
    GameObject* o = world.CreateObject("O");
    auto* first = o->AddComponent<Updates>();
    first->tag = "first";
    o->AddComponent<Neither>();
    o->AddComponent<LateOnly>();
    // Lives on another object but is created between first and later, so the order checked is that
    // of the world and not of one object.
    auto* both = world.CreateObject("B")->AddComponent<Both>();
    both->tag = "both";
    auto* later = o->AddComponent<Updates>();
    later->tag = "later";
    // Keeps its place by creation while disabled: once enabled it runs before "spawned", although
    // that one was active earlier.
    later->SetEnabled(false);
    first->also = [&] { o->AddComponent<Both>()->tag = "spawned"; };
    backend.Step(0.01f);
    // "spawned" was added during this frame's Update and misses its LateUpdate too. The Updates
    // all come before the first LateUpdate.
    EXPECT_EQ(events, (std::vector<std::string>{"first.Update", "both.Update", "late.LateUpdate",
                                                "both.LateUpdate"}));
    events.clear();
    later->SetEnabled(true);
    backend.RunFixed(0.02f, 0.01f);
    const std::vector<std::string> frame{"first.Update",      "both.Update",     "later.Update",
                                         "spawned.Update",    "late.LateUpdate", "both.LateUpdate",
                                         "spawned.LateUpdate"};
    std::vector<std::string> twice = frame;
    twice.insert(twice.end(), frame.begin(), frame.end());
    EXPECT_EQ(events, twice);
}

// BeforeDraw belongs to the picture: it runs after the frame's updates when a frame is drawn, on a
// frame nobody draws only once its draw list is asked for, and never for components without it.
TEST_F(ObjectTest, BeforeDrawRunsOnlyForAPictureSomeoneDraws) {
    struct Follows : Component {
        void Update() override { g_events->push_back("Update"); }
        void BeforeDraw() override { g_events->push_back("BeforeDraw"); }
    };
    struct Plain : Component {};
    GameObject* o = world.CreateObject("O");
    o->AddComponent<Plain>();
    o->AddComponent<Follows>();
    backend.Step(0.01f);  // drawn on demand: nobody asked
    backend.Step(0.01f);
    EXPECT_EQ(events, (std::vector<std::string>{"Update", "Update"}));
    // Asking for the list prepares the latest frame only: two steps have passed, but BeforeDraw is
    // logged once.
    backend.renderer().lastFrame();
    backend.renderer().lastFrame();  // the same frame's list again: nothing to prepare
    EXPECT_EQ(events, (std::vector<std::string>{"Update", "Update", "BeforeDraw"}));
    events.clear();
    backend.renderer().DrawOnDemand(nullptr);  // now every frame is drawn
    backend.Step(0.01f);
    EXPECT_EQ(events, (std::vector<std::string>{"Update", "BeforeDraw"}));
}

// The cached activeInHierarchy against the flags it stands for, through random activation,
// reparenting and destruction; OnEnable / OnDisable must agree with it too.
TEST_F(ObjectTest, ActiveInHierarchyFollowsFlagsAndParentsThroughRandomChanges) {
    struct Tracker : Component {
        // Counts OnEnable minus OnDisable, so it must be 1 or 0; a doubled or lost call shows up
        // as another value.
        int enabled = 0;
        void OnEnable() override { ++enabled; }
        void OnDisable() override { --enabled; }
    };
    std::vector<Ref<GameObject>> objects;
    for (int k = 0; k < 10; ++k) {
        GameObject* o = world.CreateObject("o" + std::to_string(k));
        o->AddComponent<Tracker>();
        objects.emplace_back(o);
    }
    Random random(5);
    // The upper bound has to be exclusive, as the valid indices are 0 to 9. Yields null for a slot
    // whose object has been destroyed.
    auto pick = [&] { return objects[static_cast<std::size_t>(random.Range(0, 10))].get(); };
    for (int step = 0; step < 400; ++step) {
        GameObject* o = pick();
        if (!o) continue;
        switch (random.Range(0, 10)) {
            case 0:
                o->SetParent(nullptr, random.Range(0, 2) == 0);
                break;
            case 1:
                // Only 20 of the 400 steps qualify, and each then has a one in ten chance, so
                // about two destructions happen in a run.
                if (step % 20 != 0) break;
                DestroyImmediate(o);  // its children too; fresh objects take their places
                for (auto& ref : objects)
                    if (!ref) {
                        // May be null while dead slots are still being refilled; the fresh object
                        // then becomes a root.
                        GameObject* parent = pick();
                        ref = world.CreateObject("fresh", parent);
                        ref->AddComponent<Tracker>();
                    }
                break;
            case 2:
            case 3:
            case 4:
                // The pick may be o itself or one of its descendants, so refusals are part of the
                // run.
                o->SetParent(pick(), random.Range(0, 2) == 0);  // cycles are refused
                break;
            default:
                o->SetActive(!o->activeSelf());
        }
        // One change can affect a whole subtree, so the check covers all the objects and not just
        // o.
        for (const auto& ref : objects) {
            const GameObject* g = ref.get();
            if (!g) continue;
            bool expected = true;
            // Recomputes the answer from the flags alone: active only if the object and its
            // ancestors up to the root are switched on.
            for (const GameObject* p = g; p; p = p->parent()) expected = expected && p->activeSelf();
            ASSERT_EQ(g->activeInHierarchy(), expected) << g->name() << " after step " << step;
            ASSERT_EQ(g->GetComponent<Tracker>()->enabled, expected ? 1 : 0)
                << g->name() << " after step " << step;
        }
    }
}

// Lookups are kept per type: they must see a base class or an interface, keep the order components
// were added in, and notice every add and removal.
TEST_F(ObjectTest, ComponentLookupsSeeBasesAndInterfacesAndFollowAddsAndRemovals) {
    // Not a Component, so finding it means asking the concrete object whether it implements the
    // interface.
    struct Closable {
        virtual ~Closable() = default;
        virtual int Close() = 0;
    };
    struct Panel : Component {};
    struct Dialog : Panel, Closable {  // the interface lies at an offset from the component
        int n = 0;
        int Close() override { return n; }
    };
    struct Plain : Component {};
    GameObject* o = world.CreateObject("O");
    // Has to come before the adds: it gives the lookup a miss to remember, which the later check
    // needs.
    EXPECT_EQ(o->GetComponent<Closable>(), nullptr);
    auto* plain = o->AddComponent<Plain>();
    auto* d1 = o->AddComponent<Dialog>();
    auto* d2 = o->AddComponent<Dialog>();
    d1->n = 1;
    d2->n = 2;
    ASSERT_NE(o->GetComponent<Closable>(), nullptr) << "an add must undo a cached miss";
    EXPECT_EQ(o->GetComponent<Closable>()->Close(), 1);
    EXPECT_EQ(o->GetComponent<Panel>(), d1);
    // Any component matches the base type, so the first one added wins.
    EXPECT_EQ(o->GetComponent<Component>(), plain);
    // Converting d1 and d2 to Closable* shifts the addresses, so a lookup returning the unshifted
    // component address would fail here.
    EXPECT_EQ(o->GetComponents<Closable>(), (std::vector<Closable*>{d1, d2}));
    EXPECT_EQ(plain->GetComponent<Dialog>(), d1);
    // d1 dangles from here on; d2 must move up as the first match.
    DestroyImmediate(d1);
    EXPECT_EQ(o->GetComponent<Closable>(), static_cast<Closable*>(d2));
    EXPECT_EQ(o->GetComponents<Component>(), (std::vector<Component*>{plain, d2}));
    Destroy(d2);
    EXPECT_EQ(o->GetComponent<Panel>(), d2) << "found until the end of the frame";
    backend.Step(0.01f);
    EXPECT_EQ(o->GetComponent<Panel>(), nullptr);
    EXPECT_EQ(o->GetComponents<Closable>().size(), 0u);
    EXPECT_EQ(o->GetComponent<Plain>(), plain);
}

// Something made again in the memory of one that ended, as the board remakes its pieces.
struct Remade : RefTarget {
    Remade() = default;
    // Receives the life token of the object that stood here before. Whether it can serve again
    // depends on who else still holds it, the two cases tested below.
    explicit Remade(std::shared_ptr<detail::Life> spent) : RefTarget(std::move(spent)) {}
};

TEST(RemadeLifetime, AReferenceToTheOneThatEndedNeverReadsTheNewOne) {
    Remade piece;
    {
        // Held by a reference: the new life must not revive what it reads.
        Ref<Remade> old(&piece);
        // Must be fetched before destroy_at, since the object's members are gone afterwards.
        std::shared_ptr<detail::Life> token = piece.RefToken();
        std::destroy_at(&piece);
        // The address is the same as before, so old cannot tell the two objects apart by pointer;
        // only the life it holds can say that its target ended.
        std::construct_at(&piece, std::move(token));
        EXPECT_FALSE(old);
        EXPECT_EQ(Ref<Remade>(&piece).get(), &piece);
    }
    // Held by nothing but the remaking: the same token serves again, alive.
    const detail::Life* before = piece.RefToken().get();
    std::shared_ptr<detail::Life> token = piece.RefToken();
    std::destroy_at(&piece);
    // Moving hands over the token without leaving a second owner behind in the local variable.
    std::construct_at(&piece, std::move(token));
    EXPECT_EQ(piece.RefToken().get(), before);
    EXPECT_EQ(Ref<Remade>(&piece).get(), &piece);
}

}  // namespace
}  // namespace crumble
