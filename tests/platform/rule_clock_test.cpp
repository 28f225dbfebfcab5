// The rules' own clock: its entries run among a world's entries of the same moment in the order they
// were made, reach the same doubles as the world's waits, and run alone without a world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/rule_clock.h"
#include "platform/time.h"
#include "platform/world.h"

namespace crumble {
namespace {

struct Calls : RuleClock::Handler {
    std::vector<std::string>* log = nullptr;
    void OnClockCall(std::uint64_t tag) override {
        log->push_back("clock" + std::to_string(tag) + "@" + std::to_string(Time::timeAsDouble()));
    }
};

struct Host : Component {
    std::vector<std::string>* log = nullptr;
    std::vector<double>* times = nullptr;
    Routine Chain(int n) {
        for (int k = 0; k < n; ++k) {
            co_await Wait(0.1f);
            times->push_back(Time::timeAsDouble());
        }
    }
    // Waits on the world although a rule-clock routine started it.
    Routine Inner() {
        co_await Wait(0.25f);
        log->push_back("inner@" + std::to_string(Time::timeAsDouble()));
    }
};

// Placed as a local in a coroutine, it is destroyed with the frame, even one suspended in a wait,
// so the flag shows when the frame was freed.
struct FrameGuard {
    bool* freed;
    ~FrameGuard() { *freed = true; }
};

// Same loop as Host::Chain, but it reads the clock's Now(), so it also works with no world. The
// pointers are copied into the coroutine frame; what they point at must outlive the routine.
Routine ClockChain(const RuleClock* clock, std::vector<double>* times, int n) {
    for (int k = 0; k < n; ++k) {
        co_await Wait(0.1f);
        times->push_back(clock->Now());
    }
}

Routine Child(std::vector<std::string>* log) {
    log->push_back("child in");
    co_await Wait(0.3f);
    log->push_back("child out");
}

Routine Parent(std::vector<std::string>* log, Host* host) {
    log->push_back("parent in");
    host->StartRoutine(host->Inner());
    co_await Child(log);
    log->push_back("parent after child");
    co_await Wait(0.1f);
    log->push_back("parent out");
}

TEST(RuleClock, EntriesOfOneMomentRunInTheOrderTheyWereMadeAcrossBothQueues) {
    World world(1);
    World::Scope scope(world);
    std::vector<std::string> log;
    auto* host = world.CreateObject("host")->AddComponent<Host>();
    Calls calls;
    calls.log = &log;
    RuleClock clock;
    clock.SetHandler(&calls);
    clock.Attach(&world);
    world.Tick(0.0f);
    // Alternating at one moment, then one of each earlier: time first, then the order of making.
    for (int k = 0; k < 3; ++k) {
        // k is captured by value because the callback runs after the loop variable is gone.
        host->Invoke([&log, k] { log.push_back("world" + std::to_string(k) + "@" + std::to_string(Time::timeAsDouble())); },
                     0.5f);
        clock.Call(0.5f, static_cast<std::uint64_t>(k));
    }
    clock.Call(0.25f, 9);
    // The world's own earliest entry is at 0.5, so 0.25 can only come from the attached clock.
    EXPECT_DOUBLE_EQ(world.NextDeadline(), 0.25);
    // One tick passes both moments; the expected stamps of 0.25 and 0.5 show that each entry sees
    // its own due time, not the frame's end at 1.0.
    world.Tick(1.0f);
    const std::vector<std::string> want{"clock9@0.250000", "world0@0.500000", "clock0@0.500000",
                                        "world1@0.500000", "clock1@0.500000", "world2@0.500000",
                                        "clock2@0.500000"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(world.NextDeadline(), std::numeric_limits<double>::infinity());
    clock.Attach(nullptr);
}

TEST(RuleClock, WaitsReachTheWorldsDoublesWhateverTheFrames) {
    std::vector<double> onWorld, onClock, alone;
    {
        World world(1);
        World::Scope scope(world);
        auto* host = world.CreateObject("host")->AddComponent<Host>();
        host->times = &onWorld;
        RuleClock clock;
        clock.Attach(&world);
        // Both chains start one frame in, at 1/60 s; the lone clock is moved to the same point
        // below, since the sums match exactly only from an equal start.
        world.TickSeconds(1.0 / 60.0);
        host->StartRoutine(host->Chain(40));
        clock.Start(ClockChain(&clock, &onClock, 40));
        // Uneven frames: every third lasts 0.037 s, so 300 of them cover 100 * 0.037 + 200 / 60,
        // about 7 s, past the 40 * 0.1 = 4 s the chains need.
        for (int f = 0; f < 300; ++f) world.TickSeconds(f % 3 ? 1.0 / 60.0 : 0.037);
        clock.Attach(nullptr);
    }
    RuleClock lone;
    lone.RunUntil(1.0 / 60.0);
    lone.Start(ClockChain(&lone, &alone, 40));
    // A single jump serves all 40 waits, each recorded at its own moment instead of at 100.
    lone.RunUntil(100.0);
    ASSERT_EQ(onWorld.size(), 40u);
    EXPECT_EQ(onClock, onWorld);  // exact: the same chain of additions
    EXPECT_EQ(alone, onWorld) << "a clock alone keeps the same moments";
    EXPECT_EQ(lone.RoutineCount(), 0u);
}

TEST(RuleClock, ChildrenResumeTheirParentAtOnceAndWorldRoutinesInsideWaitOnTheWorld) {
    World world(1);
    World::Scope scope(world);
    std::vector<std::string> log;
    auto* host = world.CreateObject("host")->AddComponent<Host>();
    host->log = &log;
    RuleClock clock;
    clock.Attach(&world);
    world.Tick(0.0f);
    clock.Start(Parent(&log, host));
    EXPECT_EQ(log, (std::vector<std::string>{"parent in", "child in"})) << "a start runs to the first wait";
    for (int f = 0; f < 60; ++f) world.Tick(1.0f / 60.0f);
    // Inner ends at 0.25, between the child's start at 0 and its end at 0.3; the parent then waits
    // 0.1 more and ends near 0.4, well inside the 60 frames.
    const std::vector<std::string> want{"parent in", "child in",          "inner@0.250000",
                                        "child out", "parent after child", "parent out"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(clock.RoutineCount(), 0u);
    clock.Attach(nullptr);
}

TEST(RuleClock, StoppedAndClosedRoutinesFreeTheirFramesAndLeaveNoDeadline) {
    bool freedStopped = false, freedClosed = false;
    int resumed = 0;
    // Loops without end, so its guard fires only when the frame is destroyed. The capture lives in
    // the lambda object, not in the frame, so Long must outlive the routines; being declared
    // before the clock, it does.
    auto Long = [&resumed](bool* freed) -> Routine {
        FrameGuard guard{freed};
        for (;;) {
            co_await Wait(1.0f);
            ++resumed;
        }
    };
    RuleClock clock;
    const RoutineHandle a = clock.Start(Long(&freedStopped));
    clock.Start(Long(&freedClosed));
    EXPECT_TRUE(clock.IsRunning(a));
    clock.Stop(a);
    EXPECT_TRUE(freedStopped);
    EXPECT_FALSE(clock.IsRunning(a));
    // The wait ends at 1.0 and the next would end at 2.0, so running to 1.5 wakes a live routine
    // exactly once.
    clock.RunUntil(1.5);
    EXPECT_EQ(resumed, 1) << "only the one left running woke";
    clock.Close();
    EXPECT_TRUE(freedClosed);
    EXPECT_EQ(clock.NextDeadline(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(clock.Start(Long(&freedStopped))) << "a closed clock starts nothing";
}

// Calls that schedule more calls from inside, and calls whose reason can end between moments.
struct Chained : RuleClock::Handler {
    RuleClock* clock = nullptr;
    std::vector<std::string> log;
    std::vector<std::uint64_t> ended;
    void OnClockCall(std::uint64_t tag) override {
        log.push_back(std::to_string(tag) + "@" + std::to_string(clock->Now()));
        if (tag == 1) {
            clock->Call(0.0f, 3);   // at 0.25, after a call made for 0.5 is queued already
            clock->Call(0.25f, 4);  // at 0.5 exactly, made after that call
        }
    }
    bool IsCallLive(std::uint64_t tag) const override {
        return std::find(ended.begin(), ended.end(), tag) == ended.end();
    }
};

struct CallsInUpdate : Component {
    RuleClock* clock = nullptr;
    bool done = false;
    void Update() override {
        if (done) return;
        done = true;
        clock->Call(0.0f, 2);  // at the frame's end, 0.5, before the frame's due entries run
    }
};

TEST(RuleClock, EntriesMadeForAnEarlierMomentThanTheLastKeepTimeOrder) {
    World world(1);
    World::Scope scope(world);
    RuleClock clock;
    Chained calls;
    calls.clock = &clock;
    clock.SetHandler(&calls);
    clock.Attach(&world);
    world.Tick(0.0f);
    clock.Call(0.25f, 1);
    world.CreateObject("host")->AddComponent<CallsInUpdate>()->clock = &clock;
    // The frame's update runs at its end (0.5); its due entries run after, from 0.25 on.
    world.Tick(0.5f);
    // Call 3 is queued after 2 but due earlier, so it runs first. At 0.5, call 2 was made in the
    // update, before call 1 ran and made 4, so 2 precedes 4.
    const std::vector<std::string> want{"1@0.250000", "3@0.250000", "2@0.500000", "4@0.500000"};
    EXPECT_EQ(calls.log, want);
    EXPECT_EQ(clock.QueuedCount(), 0u);
    clock.Attach(nullptr);
}

TEST(RuleClock, ACallWhoseReasonEndedBetweenMomentsIsDroppedUnseen) {
    RuleClock clock;
    Chained calls;
    calls.clock = &clock;
    clock.SetHandler(&calls);
    clock.Call(0.5f, 7);
    clock.Call(0.75f, 8);
    EXPECT_EQ(clock.NextDeadline(), 0.5);  // found live
    calls.ended.push_back(7);
    // The answer of IsCallLive for 7 has just changed, and the clock has already looked at that
    // call, so it is told to look again.
    clock.CallsChanged();
    EXPECT_EQ(clock.NextDeadline(), 0.75);
    clock.RunUntil(1.0);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"8@0.750000"}));
}

}  // namespace
}  // namespace crumble
