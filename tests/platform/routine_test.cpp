/*
 * Drives routines, invokes, timers and tweens through a headless world and checks when they
 * resume, in what order, and what becomes of them when their owner is destroyed. A test starts
 * work on a component, moves the clock with Step, RunFixed or RunFastForward, and then looks at
 * counters or at a log of strings stamped with the game time. Starting a routine runs it only to
 * its first wait, so whatever follows needs one of those clock calls. The RoutineOrder tests build
 * a separate world per run, which lets whole logs be compared between step sizes, fast-forward and
 * threads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {
namespace {

std::string At(const char* what) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s@%.4f", what, Time::timeAsDouble());
    return buf;
}

// Sets a flag when a routine frame is freed.
struct FrameGuard {
    // Has to outlive the routine frame, because the destructor writes through it without a null
    // check.
    bool* freed;
    ~FrameGuard() { *freed = true; }
};

struct Runner : Component {
    std::vector<std::string> log;
    int ticks = 0;

    // Has no end of its own; it goes on until its owner is destroyed or its routines are stopped.
    Routine Counter(float every) {
        for (;;) {
            co_await Wait(every);
            ++ticks;
        }
    }
    Routine Guarded(bool* freed) {
        // A local of a coroutine lives in its frame, so the guard fires when the suspended frame
        // is destroyed, although the loop below has no exit.
        FrameGuard g{freed};
        for (;;) co_await Wait(0.1f);
    }
    // The name is taken by value so that the frame holds its own copy; a reference to the caller's
    // temporary would dangle after the first suspension.
    Routine Child(std::string name, int n) {
        for (int i = 0; i < n; ++i) {
            co_await Wait(0.05f);
            log.push_back(At(name.c_str()));
        }
    }
    Routine Parent() {
        co_await Wait(0.25f);
        log.push_back(At("parent-before"));
        // The parent stays suspended until the child has finished: 0.25 + 3 * 0.05 = 0.40, the
        // time of both the child's last entry and "parent-after".
        co_await Child("child", 3);
        log.push_back(At("parent-after"));
    }
    Routine Ticker(std::string name, float every, int n) {
        for (int i = 0; i < n; ++i) {
            co_await Wait(every);
            log.push_back(At(name.c_str()));
        }
    }
    Routine Fixed(int n) {
        for (int i = 0; i < n; ++i) {
            co_await FixedStep();
            log.push_back(At("fixed"));
        }
    }
    Routine Thrower() {
        // The wait makes the exception arise when the clock resumes the routine, not inside
        // StartRoutine.
        co_await Wait(0.1f);
        throw std::runtime_error("boom");
    }
    Routine SurvivesChildFailure() {
        co_await Thrower();
        log.push_back(At("after-failed-child"));
    }
};

class RoutineTest : public ::testing::Test {
  protected:
    // Must stay the first member: world refers into it and runner is created through world, and
    // members are initialised in declaration order.
    HeadlessBackend backend;
    World& world = backend.world();
    Runner* runner = world.CreateObject("Runner")->AddComponent<Runner>();
};

TEST_F(RoutineTest, StartRunsToTheFirstWait) {
    struct Eager : Component {
        int steps = 0;
        Routine Go() {
            ++steps;
            co_await Wait(1.0f);
            ++steps;
        }
    };
    auto* e = world.CreateObject("E")->AddComponent<Eager>();
    e->StartRoutine(e->Go());
    EXPECT_EQ(e->steps, 1);
    // A little more than the 1 s wait, so that rounding in the summed steps cannot leave the
    // deadline unreached.
    backend.RunFixed(1.01f);
    EXPECT_EQ(e->steps, 2);
}

TEST_F(RoutineTest, RoutineEndsWithItsOwner) {
    bool freed = false;
    runner->StartRoutine(runner->Counter(0.1f));
    runner->StartRoutine(runner->Guarded(&freed));
    // Deadlines at 0.1, 0.2 and 0.3 fall inside 0.35 s and the next, at 0.4, does not, hence three
    // ticks.
    backend.RunFixed(0.35f, 0.05f);
    EXPECT_EQ(runner->ticks, 3);
    Ref<Runner> ref = runner;
    Destroy(runner->gameObject());
    EXPECT_FALSE(freed);  // not before the end of the frame
    backend.Step(0.05f);
    EXPECT_TRUE(freed);
    EXPECT_FALSE(ref);
    backend.RunFixed(1.0f);  // nothing resumes into the dead component (ASan would tell)
}

TEST_F(RoutineTest, OwnerDestroyedFromInsideItsOwnRoutine) {
    struct SelfDestruct : Component {
        bool* freed = nullptr;
        bool resumedAfter = false;
        Routine Go() {
            FrameGuard g{freed};
            co_await Wait(0.1f);
            DestroyImmediate(gameObject());
            co_await Wait(0.1f);  // dropped here
            resumedAfter = true;
        }
    };
    // Kept in the test and not in the component, which is gone by the time the flag is read.
    bool freed = false;
    auto* s = world.CreateObject("S")->AddComponent<SelfDestruct>();
    s->freed = &freed;
    s->StartRoutine(s->Go());
    backend.RunFixed(0.5f, 0.05f);
    EXPECT_TRUE(freed);
    EXPECT_EQ(world.ObjectCount(), 1u);  // only the runner
}

TEST_F(RoutineTest, StopAllRoutinesFromInsideARoutine) {
    struct Stopper : Component {
        int after = 0;
        Routine Other() {
            for (;;) {
                co_await Wait(0.05f);
                ++after;
            }
        }
        Routine Go() {
            co_await Wait(0.1f);
            // Stops the calling routine too: it runs on to its next wait and is not resumed from
            // there, so the increment below does not happen.
            StopAllRoutines();
            co_await Wait(0.1f);
            ++after;
        }
    };
    auto* s = world.CreateObject("S")->AddComponent<Stopper>();
    // Starting Other first does not put it ahead at 0.10: it sets that deadline only when it
    // resumes at 0.05, while Go set the same one at time 0.
    s->StartRoutine(s->Other());
    auto h = s->StartRoutine(s->Go());
    EXPECT_TRUE(s->IsRoutineRunning(h));
    backend.RunFixed(0.5f, 0.01f);
    EXPECT_EQ(s->after, 1);  // Other ran at 0.05 only: at 0.10 Go, scheduled first, stops it
    EXPECT_FALSE(s->IsRoutineRunning(h));
}

TEST_F(RoutineTest, ChildRoutineRunsToCompletion) {
    runner->StartRoutine(runner->Parent());
    backend.RunFixed(1.0f);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"parent-before@0.2500", "child@0.3000", "child@0.3500",
                                                     "child@0.4000", "parent-after@0.4000"}));
}

TEST_F(RoutineTest, ExceptionsAreLoggedAndTheAwaiterGoesOn) {
    LogCapture log;
    runner->StartRoutine(runner->SurvivesChildFailure());
    backend.RunFixed(0.5f);
    EXPECT_TRUE(log.Contains("routine failed: boom"));
    // The awaiter resumes at the moment of the throw, with no extra frame in between, and the
    // exception does not come out of its co_await.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"after-failed-child@0.1000"}));
}

TEST_F(RoutineTest, DueRoutinesReadTheirDeadline) {
    runner->StartRoutine(runner->Ticker("t", 0.1f, 3));
    backend.Step(0.25f);  // two deadlines inside one long frame
    // The second wait counts from the first deadline, 0.1, and not from the frame's end at 0.25;
    // otherwise it would be due at 0.35 and be absent here. The third, at 0.3, is still pending.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"t@0.1000", "t@0.2000"}));
    EXPECT_FLOAT_EQ(Time::time(), 0.25f);  // back to the frame time afterwards
}

TEST_F(RoutineTest, FramePhasesComeInOrder) {
    struct Phases : Component {
        std::vector<std::string> log;
        void Update() override { log.push_back("update" + std::to_string(Time::frameCount())); }
        void OnDestroy() override { log.push_back("destroyed"); }
        Routine Go() {
            co_await NextFrame();
            log.push_back("next" + std::to_string(Time::frameCount()));
            co_await EndOfFrame();
            log.push_back("end" + std::to_string(Time::frameCount()));
            Destroy(gameObject());
            co_await Wait(0.0f);  // a zero wait is the next frame, never this one
            log.push_back("never");
        }
    };
    auto* p = world.CreateObject("P")->AddComponent<Phases>();
    p->StartRoutine(p->Go());
    std::vector<std::string>* log = &p->log;
    std::vector<std::string> seen;
    // Copies the log out during destruction, because the vector inside Phases dies with its
    // component.
    struct Watch : Component {
        std::vector<std::string>* from;
        std::vector<std::string>* to;
        void OnDestroy() override { *to = *from; }
    };
    // Added after Phases because the copy must be taken once Phases has logged "destroyed" and
    // while its log still exists.
    auto* w = p->gameObject()->AddComponent<Watch>();
    w->from = log;
    w->to = &seen;
    backend.Step(0.01f);
    backend.Step(0.01f);
    EXPECT_EQ(seen, (std::vector<std::string>{"update1", "next1", "end1", "destroyed"}));
}

TEST_F(RoutineTest, WaitsAreScaledRealtimeWaitsAreNot) {
    struct Both : Component {
        // Negative start values make a routine that did not resume fail the checks.
        double scaledAt = -1, realAt = -1;
        Routine Scaled() {
            co_await Wait(1.0f);
            scaledAt = Time::unscaledTime();
        }
        Routine Real() {
            co_await WaitRealtime(1.0f);
            realAt = Time::unscaledTime();
        }
    };
    world.SetTimeScale(0.5f);
    auto* b = world.CreateObject("B")->AddComponent<Both>();
    b->StartRoutine(b->Scaled());
    b->StartRoutine(b->Real());
    backend.RunFixed(3.0f, 0.1f);
    // At half speed one game second lasts 1 / 0.5 = 2 unscaled seconds, while the realtime wait
    // ends after 1.
    EXPECT_NEAR(b->realAt, 1.0, 1e-6);
    EXPECT_NEAR(b->scaledAt, 2.0, 1e-6);
}

TEST_F(RoutineTest, InvokeRunsLaterAndDiesWithItsOwner) {
    int calls = 0;
    runner->Invoke([&] { ++calls; }, 0.2f);
    // Stops one step short of the 0.2 deadline; the next run ends at 0.21, so neither check
    // depends on exact rounding.
    backend.RunFixed(0.19f, 0.01f);
    EXPECT_EQ(calls, 0);
    backend.RunFixed(0.02f, 0.01f);
    EXPECT_EQ(calls, 1);
    runner->Invoke([&] { ++calls; }, 0.2f);
    Destroy(runner->gameObject());
    backend.RunFixed(1.0f);
    EXPECT_EQ(calls, 1);
}

// Timers come at the moments invokes would, in one order with them, and die with their owner; a
// slot freed by a dead owner's timer serves a later timer without waking the old one.
struct Timed : Component {
    std::vector<std::string>* log = nullptr;

  protected:
    // The tag is the number given to ScheduleTimer, which tells apart several timers of one
    // component.
    void OnTimer(std::uint64_t tag) override { log->push_back(At(("timer" + std::to_string(tag)).c_str())); }
};

TEST_F(RoutineTest, TimersKeepTheInvokeOrderAndDieWithTheirOwner) {
    std::vector<std::string> log;
    auto* timed = world.CreateObject("T")->AddComponent<Timed>();
    timed->log = &log;
    timed->ScheduleTimer(0.2f, 1);
    timed->Invoke([&] { log.push_back(At("invoke")); }, 0.2f);
    timed->ScheduleTimer(0.2f, 2);
    timed->ScheduleTimer(0.0f, 3);
    backend.RunFastForward(0.5f);
    // Equal deadlines come in the order they were scheduled, timers and invokes alike. The
    // zero-delay timer was scheduled last but is due first, at time 0.
    EXPECT_EQ(log,
              (std::vector<std::string>{"timer3@0.0000", "timer1@0.2000", "invoke@0.2000", "timer2@0.2000"}));

    log.clear();
    timed->ScheduleTimer(0.3f, 4);
    Destroy(timed->gameObject());
    auto* later = world.CreateObject("U")->AddComponent<Timed>();
    later->log = &log;
    backend.RunFastForward(0.5f);  // past the dead owner's timer, which goes with its slot
    later->ScheduleTimer(0.5f, 5);
    later->ScheduleTimer(0.25f, 6);
    backend.RunFastForward(1.0f);
    // Two runs of 0.5 s put the clock at 1.0, so delays of 0.25 and 0.5 end at 1.25 and 1.5. Tag 4
    // must not appear.
    EXPECT_EQ(log, (std::vector<std::string>{"timer6@1.2500", "timer5@1.5000"}));
}

// A scene mixing waits, a child routine, fixed steps, invokes and tween callbacks, logged with the
// game time at which each thing happens.
std::vector<std::string> RunScenario(RunMode mode, float step) {
    // A new backend starts its clock at zero, without which logs of separate runs could not be
    // equal.
    HeadlessBackend b;
    auto* r = b.world().CreateObject("R")->AddComponent<Runner>();
    // The order of these calls matters: where deadlines coincide, the one scheduled first comes
    // first in the log.
    r->StartRoutine(r->Ticker("a", 0.1f, 6));
    r->StartRoutine(r->Ticker("b", 0.15f, 4));
    r->StartRoutine(r->Parent());
    r->StartRoutine(r->Fixed(4));
    r->Invoke([r] { r->log.push_back(At("invoke")); }, 0.33f);
    GameObject* mover = b.world().CreateObject("M");
    // The tween ends at 0.15 + 0.2 = 0.35, with the mover at x = 1.
    Tweens::MoveTo(mover, {1, 0, 0},
                   {.duration = 0.2f,
                    .delay = 0.15f,
                    .onStart = [r] { r->log.push_back(At("tween-start")); },
                    .onComplete =
                        [r, mover](const TweenParams& p) {
                            char buf[64];
                            std::snprintf(buf, sizeof buf, "tween-done-%d x=%.3f", GetParam<int>(p, "n", -1),
                                          mover->position().x);
                            r->log.push_back(At(buf));
                        },
                    .onCompleteParams = {{"n", 7}}});
    if (mode == RunMode::Fixed)
        b.RunFixed(1.0f, step);
    else
        b.RunFastForward(1.0f);
    // Copied into the return value before the backend and its components are destroyed.
    return r->log;
}

TEST(RoutineOrder, FixedStepAndFastForwardRunsLogTheSameEvents) {
    auto fixed60 = RunScenario(RunMode::Fixed, 1.0f / 60.0f);
    // A step that does not divide the run or match the waits, and is long enough for several
    // deadlines to fall in one frame.
    auto fixedOdd = RunScenario(RunMode::Fixed, 0.137f);
    auto fast = RunScenario(RunMode::FastForward, 0);
    // A full run logs 6 + 4 + 5 + 4 + 1 + 2 = 22 entries; the bound keeps the comparisons from
    // passing on empty logs.
    ASSERT_GT(fixed60.size(), 15u);
    EXPECT_EQ(fixed60, fast);
    EXPECT_EQ(fixed60, fixedOdd);
    // Spot checks on the shared order.
    EXPECT_EQ(fixed60.front(), "fixed@0.0200");
    EXPECT_NE(std::find(fixed60.begin(), fixed60.end(), "tween-done-7 x=1.000@0.3500"), fixed60.end());
}

TEST(RoutineOrder, WorldsOnSeveralThreadsDoNotMeet) {
    auto alone = RunScenario(RunMode::FastForward, 0);
    // Sized before the threads start, so each one writes only its own element and no lock is
    // needed.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] {
            results[i] = RunScenario(i % 2 ? RunMode::FastForward : RunMode::Fixed, 0.02f);
        });
    // The results may be read only after the joins.
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, alone);
}

TEST(RoutineOrder, FastForwardTakesFewFrames) {
    HeadlessBackend b;
    auto* r = b.world().CreateObject("R")->AddComponent<Runner>();
    r->StartRoutine(r->Ticker("slow", 2.0f, 5));
    // At most 10 / 0.25 = 40 capped frames plus 5 deadlines, 45 in all, which stays under the
    // limit of 60. The fifth deadline falls exactly at the end of the run and must still be
    // served.
    b.RunFastForward(10.0f);
    EXPECT_EQ(r->log.size(), 5u);
    // One frame per deadline plus the cap's frames (0.25 s), not 600 frames.
    EXPECT_LT(b.world().clock().frameCount, 60);
}

}  // namespace
}  // namespace crumble
