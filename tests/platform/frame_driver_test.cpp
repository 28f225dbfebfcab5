// Landing the clock on a moment and timed pointer input: the same input at the same moment whatever
// the frame length.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/frame_driver.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/routine.h"
#include "platform/rule_clock.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {
namespace {

// What the pointer did in each frame's Update, with the clock and the frame's length.
struct PointerLog : Component {
    struct Seen {
        const char* what;
        double at;
        float dt;
        Vec2 where;
    };
    std::vector<Seen> seen;
    void Update() override {
        const World& w = gameObject()->world();
        const Vec2 where = Input::mousePosition().xy();
        if (Input::GetMouseButtonDown(0))
            seen.push_back({"down", w.clock().unscaledTime, Time::deltaTime(), where});
        if (Input::GetMouseButtonUp(0))
            seen.push_back({"up", w.clock().unscaledTime, Time::deltaTime(), where});
    }
};

struct Mode {
    const char* name;
    RunMode mode;
    float step;
};

const Mode kModes[] = {{"1/30", RunMode::Fixed, 1.0f / 30.0f},
                       {"1/144", RunMode::Fixed, 1.0f / 144.0f},
                       {"fast-forward", RunMode::FastForward, 0.0f}};

class FrameDriverTest : public ::testing::Test {
  protected:
    FrameDriverTest() { log = backend.world().CreateObject("log")->AddComponent<PointerLog>(); }
    HeadlessBackend backend;
    FrameDriver& driver = backend.driver();
    PointerLog* log;
    double Now() { return backend.world().clock().unscaledTime; }
};

TEST_F(FrameDriverTest, RunToLandsExactlyWithTheLastFrameCut) {
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        backend.Reset(1);
        // Moments no sum of these steps lands on, one of them far from the start.
        for (double target : {0.1234567, 0.5, 1.0 / 7.0 + 3.0, 41.3}) {
            driver.RunTo(target, m.mode, m.step);
            EXPECT_EQ(Now(), target);
            EXPECT_EQ(backend.world().clock().time, target);
        }
        const std::int64_t frames = backend.world().clock().frameCount;
        driver.RunTo(Now(), m.mode, m.step);
        driver.RunTo(Now() - 1.0, m.mode, m.step);
        EXPECT_EQ(backend.world().clock().frameCount, frames) << "a moment reached or passed runs nothing";
    }
}

// A run to a moment that may stop early: it stops after the first frame whose end sees the reason,
// and otherwise lands on the moment exactly.
TEST_F(FrameDriverTest, RunToStopsAfterTheFrameThatSeesTheReason) {
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        backend.Reset(1);
        EXPECT_TRUE(driver.RunTo(
            0.7, [] { return false; }, m.mode, m.step));
        EXPECT_EQ(Now(), 0.7);
        EXPECT_FALSE(driver.RunTo(
            5.0, [&] { return Now() >= 1.0; }, m.mode, m.step));
        EXPECT_GE(Now(), 1.0);
        EXPECT_LT(Now(), 1.3) << "no frame after the one that saw it";
        EXPECT_TRUE(driver.RunTo(
            Now(), [] { return true; }, m.mode, m.step))
            << "already there: nothing to stop";
    }
}

TEST_F(FrameDriverTest, FixedRunToKeepsTheStepUntilTheEnd) {
    backend.Reset(1);
    std::vector<float> dts;
    int hook = backend.world().AddFrameStartHook([&] { dts.push_back(Time::deltaTime()); });
    driver.RunTo(0.3, RunMode::Fixed, 0.125f);
    backend.world().RemoveFrameStartHook(hook);
    ASSERT_EQ(dts.size(), 3u);
    EXPECT_FLOAT_EQ(dts[0], 0.125f);
    EXPECT_FLOAT_EQ(dts[1], 0.125f);
    EXPECT_NEAR(dts[2], 0.05f, 1e-6f);
}

// The pointer's moments fall between every run's frames; each run cuts one frame to land on each
// moment, and the frame that lands there is the one that sees the event, whatever runs the frames.
TEST_F(FrameDriverTest, TimedInputAppliesAtItsMomentAtEveryFrameLength) {
    const std::vector<std::pair<const char*, std::function<void(const Mode&)>>> runners = {
        {"RunTo", [&](const Mode& m) { driver.RunTo(1.0, m.mode, m.step); }},
        {"RunUntil",
         [&](const Mode& m) {
             driver.RunUntil([&] { return Now() >= 1.0; }, 1.0f, m.mode, m.step > 0 ? m.step : 1.0f / 60.0f);
         }},
        {"RunFixed or RunFastForward",
         [&](const Mode& m) {
             if (m.mode == RunMode::Fixed) {
                 driver.RunFixed(1.0f, m.step);
             } else {
                 driver.RunFastForward(1.0f);
             }
         }},
        {"Step", [&](const Mode& m) {
             while (Now() < 1.0) driver.Step(m.step > 0 ? m.step : 0.25f);
         }}};
    for (const auto& [runnerName, run] : runners) {
        for (const Mode& m : kModes) {
            SCOPED_TRACE(std::string(runnerName) + " " + m.name);
            backend.Reset(1);
            log = backend.world().CreateObject("log")->AddComponent<PointerLog>();
            driver.Step(1.0f / 60.0f);
            driver.PressAt(0.2137, {10, 20});
            driver.MoveToAt(0.2201, {30, 20});
            driver.ReleaseAt(0.2265);
            driver.PressAt(0.7003, {40, 50});
            driver.ReleaseAt(0.9001);
            run(m);
            ASSERT_EQ(log->seen.size(), 4u);
            EXPECT_STREQ(log->seen[0].what, "down");
            EXPECT_EQ(log->seen[0].at, 0.2137);
            EXPECT_EQ(log->seen[0].where, Vec2(10, 20));
            EXPECT_STREQ(log->seen[1].what, "up");
            EXPECT_EQ(log->seen[1].at, 0.2265);
            EXPECT_EQ(log->seen[1].where, Vec2(30, 20)) << "released where the pointer last moved";
            EXPECT_EQ(log->seen[2].at, 0.7003);
            EXPECT_EQ(log->seen[2].where, Vec2(40, 50));
            EXPECT_EQ(log->seen[3].at, 0.9001);
            EXPECT_FALSE(driver.HasTimedInput());
            // The cut frames are never longer than the run's step.
            if (m.mode == RunMode::Fixed) {
                for (const auto& s : log->seen) EXPECT_LE(s.dt, m.step + 1e-6f);
            }
        }
    }
}

// Late input is taken at once; several events of one moment are taken there one after the other.
TEST_F(FrameDriverTest, TimedInputAlreadyDueIsTakenAtOnceAndAMomentHoldsMany) {
    driver.RunTo(0.5, RunMode::Fixed, 1.0f / 60.0f);
    driver.PressAt(0.25, {1, 1});
    driver.Step(0.125f);
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_EQ(log->seen[0].at, 0.5);
    driver.ReleaseAt(0.75);
    driver.PressAt(0.75, {2, 2});
    driver.RunTo(1.0, RunMode::Fixed, 0.125f);
    ASSERT_EQ(log->seen.size(), 3u);
    EXPECT_STREQ(log->seen[1].what, "up");
    EXPECT_EQ(log->seen[1].at, 0.75);
    EXPECT_STREQ(log->seen[2].what, "down");
    EXPECT_EQ(log->seen[2].at, 0.75);
}

// A gate that opens at a deadline, and the presses it lets through: input comes after every deadline
// up to its moment, at it included, and before those after it, however the frames cut time.
struct Gate : Component {
    bool open = false;
    std::vector<double> let;  // moments of the presses taken while open
    int refused = 0;
    Routine Opens(float after) {
        co_await Wait(after);
        open = true;
    }
    void Update() override {
        if (!Input::GetMouseButtonDown(0)) return;
        if (open) {
            let.push_back(gameObject()->world().clock().time);
        } else {
            ++refused;
        }
    }
};

TEST_F(FrameDriverTest, InputComesAfterTheDeadlinesUpToItsMomentAtEveryFrameLength) {
    const Mode modes[] = {
        {"0.1 ms", RunMode::Fixed, 0.0001f},    {"4 ms", RunMode::Fixed, 0.004f},
        {"1/60", RunMode::Fixed, 1.0f / 60.0f}, {"50 ms", RunMode::Fixed, 0.05f},
        {"250 ms", RunMode::Fixed, 0.25f},      {"fast-forward", RunMode::FastForward, 0.0f}};
    for (const Mode& m : modes) {
        for (const double offset : {-1e-3, -1e-6, 0.0, 1e-6, 1e-3}) {
            SCOPED_TRACE(std::string(m.name) + ", press " + std::to_string(offset) + " s from the opening");
            backend.Reset(1);
            Gate* gate = backend.world().CreateObject("gate")->AddComponent<Gate>();
            driver.Step(0.0137f);
            gate->StartRoutine(gate->Opens(0.3f));
            const double opens = backend.world().NextDeadline();
            driver.PressAt(opens + offset, {1, 1});
            driver.ReleaseAt(opens + 0.1);
            driver.RunTo(opens + 0.2, m.mode, m.step);
            EXPECT_TRUE(gate->open);
            if (offset < 0.0) {
                EXPECT_EQ(gate->refused, 1);
                EXPECT_TRUE(gate->let.empty());
            } else {
                EXPECT_EQ(gate->refused, 0);
                EXPECT_EQ(gate->let, std::vector<double>{opens + offset});
            }
        }
    }
}

// Queued input wants a frame: a fast-forward run takes it at the end of a short frame rather than
// jumping to the next deadline first.
TEST_F(FrameDriverTest, QueuedInputWantsAFrame) {
    driver.Step(1.0f / 60.0f);
    EXPECT_FALSE(backend.world().WantsFrame());
    driver.Press({3, 4});
    EXPECT_TRUE(backend.world().WantsFrame());
    driver.RunFastForward(1.0f);
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_NEAR(log->seen[0].at, 2.0 / 60.0, 1e-6) << "no jump to the run's end before the press";
    EXPECT_FALSE(backend.world().WantsFrame());
}

TEST_F(FrameDriverTest, ResetPointerDropsTheInputStillToCome) {
    driver.PressAt(0.5, {1, 1});
    EXPECT_TRUE(driver.HasTimedInput());
    driver.ResetPointer();
    EXPECT_FALSE(driver.HasTimedInput());
    driver.RunTo(1.0, RunMode::Fixed, 1.0f / 60.0f);
    EXPECT_TRUE(log->seen.empty());
}

// A routine's resumes and the frames it saw, for moments run with no frames.
struct Waiter : Component {
    std::vector<double> resumed;
    int updates = 0;
    void Start() override { StartRoutine(Run()); }
    void Update() override { ++updates; }
    Routine Run() {
        co_await Wait(0.5f);
        resumed.push_back(World::Current().clock().time);
        co_await Wait(0.25f);
        resumed.push_back(World::Current().clock().time);
    }
};

TEST_F(FrameDriverTest, MomentsRunEveryDeadlineWithNoFrame) {
    World& world = backend.world();
    auto* waiter = world.CreateObject("waiter")->AddComponent<Waiter>();
    driver.Step(0.0f);  // starts it
    const int updates = waiter->updates;
    const std::int64_t frames = world.clock().frameCount;
    Ref<GameObject> doomed = world.CreateObject("doomed");
    Destroy(doomed, 0.6f);

    // Stops after the first moment at whose end the reason holds, and stands there.
    EXPECT_TRUE(driver.RunMoments(10.0, [&] { return !waiter->resumed.empty(); }));
    EXPECT_EQ(Now(), double(0.5f));
    EXPECT_TRUE(doomed);

    EXPECT_FALSE(driver.RunMoments(2.0));
    EXPECT_EQ(Now(), 2.0);
    EXPECT_EQ(waiter->resumed, (std::vector<double>{double(0.5f), double(0.5f) + double(0.25f)}))
        << "each resume at its deadline, summed as a frame's would be";
    EXPECT_FALSE(doomed) << "what is destroyed at a moment is gone after it";
    EXPECT_EQ(waiter->updates, updates);
    EXPECT_EQ(world.clock().frameCount, frames);
}

// A rule that calls itself again at the same moment, forever.
struct Spinner : RuleClock::Handler {
    RuleClock* clock = nullptr;
    void OnClockCall(std::uint64_t tag) override { clock->Call(0.0f, tag); }
};

TEST_F(FrameDriverTest, MomentsGiveUpOnAMomentThatNeverEnds) {
    RuleClock clock;
    Spinner spinner;
    spinner.clock = &clock;
    clock.SetHandler(&spinner);
    clock.Attach(&backend.world());
    clock.Call(0.5f, 1);
    EXPECT_FALSE(driver.RunMoments(1.0)) << "returns instead of spinning";
    EXPECT_EQ(Now(), double(0.5f)) << "the clock stays at the moment";
    clock.Attach(nullptr);
}

// Input taken with no frame: the world's input holds it as the frame that took it would, the deadlines
// it makes due at its moment run before it returns, and no frame runs; a moment that needs a frame is
// left to one.
TEST_F(FrameDriverTest, InputWithoutAFrameIsTakenAsItsFrameWouldTakeIt) {
    World& world = backend.world();
    struct Calls : RuleClock::Handler {
        std::vector<double> at;
        void OnClockCall(std::uint64_t) override { at.push_back(World::Current().clock().time); }
    } calls;
    RuleClock clock;
    clock.SetHandler(&calls);
    clock.Attach(&world);
    driver.Step(1.0f / 60.0f);  // starts the log
    const auto frames = world.clock().frameCount;
    driver.RunMoments(0.5);

    struct Seen {
        bool down, held, up;
        Vec2 where;
        double at;
    };
    std::vector<Seen> seen;
    const auto look = [&] {
        seen.push_back({Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                        Input::mousePosition().xy(), world.clock().time});
    };
    ASSERT_TRUE(driver.TakeWithoutFrame(FrameDriver::PointerKind::Down, {3, 4}, [&] {
        look();
        clock.Call(0.0f, 1);
        clock.Call(0.1f, 2);
    }));
    EXPECT_EQ(calls.at, std::vector<double>{0.5}) << "what the press made due at its moment has run";
    ASSERT_TRUE(driver.TakeWithoutFrame(FrameDriver::PointerKind::Move, {5, 6}, look));
    ASSERT_TRUE(driver.TakeWithoutFrame(FrameDriver::PointerKind::Up, {5, 6}, look));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].down && seen[0].held && !seen[0].up);
    EXPECT_EQ(seen[0].where, (Vec2{3, 4}));
    EXPECT_EQ(seen[0].at, 0.5);
    EXPECT_TRUE(!seen[1].down && seen[1].held && !seen[1].up);
    EXPECT_EQ(seen[1].where, (Vec2{5, 6}));
    EXPECT_TRUE(!seen[2].down && !seen[2].held && seen[2].up);
    EXPECT_EQ(world.clock().frameCount, frames);
    EXPECT_TRUE(log->seen.empty()) << "no component's Update ran";
    EXPECT_FALSE(Input::GetMouseButtonUp(0)) << "the release is over once its moment is";

    // A press the next frame takes as a fresh one: the world's input knows the last one ended.
    driver.Press({7, 8});
    driver.Step(0.0f);
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_STREQ(log->seen[0].what, "down");
    driver.Release();
    driver.Step(0.0f);

    const auto refused = [&](FrameDriver::PointerKind kind, Vec2 at) {
        bool ran = false;
        return !driver.TakeWithoutFrame(kind, at, [&] { ran = true; }) && !ran;
    };
    // A component still to start wants its frame first.
    world.CreateObject("late")->AddComponent<PointerLog>();
    EXPECT_TRUE(refused(FrameDriver::PointerKind::Down, {3, 4}));
    driver.Step(0.0f);
    // A press on the UI is the UI's, in a frame; a move over it is nobody's but the gesture's.
    GameObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* panel = world.CreateObject("Panel", canvas);
    panel->AddComponent<RectTransform>()->sizeDelta = Vec2{200, 200};
    panel->AddComponent<UIImage>();
    driver.Step(0.0f);
    ASSERT_NE(UI::RaycastTop({360, 640}), nullptr);
    EXPECT_TRUE(refused(FrameDriver::PointerKind::Down, {360, 640}));
    EXPECT_TRUE(driver.TakeWithoutFrame(FrameDriver::PointerKind::Move, {360, 640}, [] {}));
    EXPECT_TRUE(driver.TakeWithoutFrame(FrameDriver::PointerKind::Down, {3, 4}, [] {}));
    // Input queued for a frame comes first.
    driver.Release();
    EXPECT_TRUE(refused(FrameDriver::PointerKind::Move, {3, 4}));
    clock.Attach(nullptr);
}

}  // namespace
}  // namespace crumble
