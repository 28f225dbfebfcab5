// World::Reset: a world run, reset and run again tells the same story as a new world with the seed,
// and keeps what the host registered.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/effects.h"
#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {
namespace {

constexpr const char* kSpark = "Effects/Spark";

// A little game: routines that wait, draw random numbers and make objects, a tween with a callback,
// an invoke, a pooled effect and a fixed step. Everything it sees goes to the log.
struct Script : Component {
    std::vector<std::string>* log = nullptr;
    void Note(const std::string& what) {
        log->push_back(what + " t=" + std::to_string(world().clock().time) +
                       " frame=" + std::to_string(world().clock().frameCount));
    }
    Routine Spawner() {
        for (int k = 0; k < 4; ++k) {
            co_await Wait(0.1f + 0.05f * static_cast<float>(k));
            GameObject* o = world().CreateObject("Spawned");
            Note("spawn id=" + std::to_string(o->id()) +
                 " r=" + std::to_string(Random::Current().Range(0, 1000)));
            Tweens::MoveTo(o, Vec3{1.0f, 2.0f, 0.0f},
                           {.duration = 0.2f, .onComplete = [this, o](const TweenParams&) {
                                Note("moved id=" + std::to_string(o->id()));
                            }});
            GameObject* fx = EffectPool::Current().Get(kSpark, Vec3{});
            Note("effect id=" + std::to_string(fx->id()));
        }
    }
    Routine Stepper() {
        for (int k = 0; k < 3; ++k) {
            co_await FixedStep();
            Note("fixed");
        }
    }
    void Start() override {
        StartRoutine(Spawner());
        StartRoutine(Stepper());
        Invoke([this] { Note("invoked r=" + std::to_string(Random::Current().Range(0, 1000))); }, 0.33f);
    }
};

// Counts its teardown, to see that a reset runs the hooks of what it destroys.
struct Watched : Component {
    int* destroyed = nullptr;
    void OnDestroy() override { ++*destroyed; }
};

void Register(World& world) {
    world.resources().RegisterTemplate(kSpark, [](World& w) {
        GameObject* root = w.CreateObject("Spark");
        root->AddComponent<ParticleEffect>()->duration = 0.25f;
        return root;
    });
}

std::vector<std::string> RunScript(HeadlessBackend& backend, float seconds = 1.2f) {
    std::vector<std::string> log;
    backend.world().CreateObject("Script")->AddComponent<Script>()->log = &log;
    backend.RunFixed(seconds);
    log.push_back("objects=" + std::to_string(backend.world().ObjectCount()) +
                  " next=" + std::to_string(backend.world().random().NextU64()));
    return log;
}

TEST(WorldReset, ARunAfterAResetIsTheRunOfANewWorld) {
    HeadlessBackend fresh(5);
    Register(fresh.world());
    const std::vector<std::string> expected = RunScript(fresh);
    ASSERT_GT(expected.size(), 10u);

    HeadlessBackend reused(99);
    Register(reused.world());
    // Another seed and other moments, stopped with routines, tweens, invokes and effects under way.
    reused.RunFixed(0.07f);
    RunScript(reused, 0.3f);
    reused.Press(Vec2{10.0f, 10.0f});  // input queued for a frame that never comes
    reused.world().SetTimeScale(2.0f);
    reused.Reset(5);
    EXPECT_EQ(RunScript(reused), expected);

    // Nothing of a run is left after a reset (asked after the run above: asking for the next
    // deadline drops stale events, which would hide any the reset kept).
    reused.RunFixed(0.1f);
    reused.Reset(5);
    EXPECT_EQ(reused.world().ObjectCount(), 0u);
    EXPECT_EQ(reused.world().clock().frameCount, 0);
    EXPECT_TRUE(std::isinf(reused.world().NextDeadline())) << "a deadline of the last run survived";
    EXPECT_EQ(reused.world().effects().InstanceCount(kSpark), 0);
    EXPECT_TRUE(reused.world().resources().Has(kSpark)) << "templates are kept";
}

TEST(WorldReset, DestroysEveryObjectWithItsHooks) {
    HeadlessBackend backend(1);
    int destroyed = 0;
    GameObject* root = backend.world().CreateObject("Root");
    root->AddComponent<Watched>()->destroyed = &destroyed;
    GameObject* child = backend.world().CreateObject("Child", root);
    child->AddComponent<Watched>()->destroyed = &destroyed;
    child->SetActive(false);
    DontDestroyOnLoad(root);
    Ref<GameObject> ref(child);
    backend.Step(1.0f / 60.0f);
    backend.Reset(1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(backend.world().CreateObject("Again")->id(), 1u);
}

TEST(WorldReset, IsRefusedInsideAFrame) {
    HeadlessBackend backend(1);
    LogCapture logs;
    struct Resetter : Component {
        void Update() override { world().Reset(3); }
    };
    backend.world().CreateObject("Resetter")->AddComponent<Resetter>();
    backend.RunFixed(0.1f);
    EXPECT_NE(backend.world().FindObject("Resetter"), nullptr);
    EXPECT_GT(backend.world().clock().frameCount, 1);
    EXPECT_TRUE(logs.Contains("World::Reset called from inside a frame"));
}

}  // namespace
}  // namespace crumble
