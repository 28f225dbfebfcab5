// The window's frame pacing on a simulated clock: a display whose presenting waits for its refresh
// or not, frames that take some work, a picture that moves or stands still.
#include "platform/sdl/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace crumble {
namespace {

constexpr double kPeriod = 1.0 / 60.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs frames through a pacer. The clock jumps to each wait's end (or to an input, when one is
// due earlier and the wait takes it), the frame's work and its presenting follow.
struct Loop {
    FramePacer pacer;
    bool vsyncWorks;
    double work = 0.002;
    double now = 0.0;
    std::vector<double> starts;
    std::vector<FramePacer::Wait> waits;

    Loop(bool claimed, bool works) : pacer(kPeriod, claimed), vsyncWorks(works) {}

    // One frame that shows a new picture when `shown`; `input` is when the next event arrives.
    FramePacer::Wait Frame(bool shown, double untilDeadline = kInf, bool wants = false, double input = kInf,
                           bool hidden = false) {
        const double start = now;
        starts.push_back(start);
        now += work;
        // A working vsync holds the present until the next refresh.
        if (shown && vsyncWorks) now = std::ceil(now / kPeriod - 1e-9) * kPeriod;
        FramePacer::Frame f;
        f.start = start;
        f.end = now;
        f.shown = shown;
        f.wantsFrame = wants;
        f.untilDeadline = untilDeadline;
        f.hidden = hidden;
        const FramePacer::Wait w = pacer.After(f);
        waits.push_back(w);
        now = std::max(now, (w.input && input < w.until) ? input : w.until);
        return w;
    }
    double Interval(std::size_t k) const { return starts[k + 1] - starts[k]; }
};

TEST(FramePacer, AVsyncThatDoesNotWaitIsCaughtAndNeverSpins) {
    Loop loop(true, false);
    for (int k = 0; k < 3 * FramePacer::kVsyncSamples; ++k) loop.Frame(true);
    EXPECT_FALSE(loop.pacer.vsyncPacing());
    EXPECT_TRUE(loop.pacer.TakeVsyncLoss());
    EXPECT_FALSE(loop.pacer.TakeVsyncLoss()) << "reported once";
    // Before the measurement caught it the floor held the frames near the display's rate, after
    // it the sleep schedule keeps the rate exactly.
    for (std::size_t k = 0; k + 1 < loop.starts.size(); ++k) {
        EXPECT_GE(loop.Interval(k), 0.9 * kPeriod - 1e-9) << k;
        if (k > FramePacer::kVsyncSamples + 1) {
            EXPECT_NEAR(loop.Interval(k), kPeriod, 1e-9) << k;
        }
    }
}

TEST(FramePacer, AWorkingVsyncIsTrustedAndKeepsTheRefresh) {
    Loop loop(true, true);
    for (int k = 0; k < 3 * FramePacer::kVsyncSamples; ++k) loop.Frame(true);
    EXPECT_TRUE(loop.pacer.vsyncPacing());
    EXPECT_FALSE(loop.pacer.TakeVsyncLoss());
    for (std::size_t k = 1; k + 1 < loop.starts.size(); ++k)
        EXPECT_NEAR(loop.Interval(k), kPeriod, 1e-9) << k;
}

TEST(FramePacer, SleepingKeepsTheRateAndRestartsAfterAnOverrun) {
    Loop loop(false, false);
    for (int k = 0; k < 10; ++k) loop.Frame(true);
    loop.work = 3.5 * kPeriod;  // one slow frame
    loop.Frame(true);
    loop.work = 0.002;
    for (int k = 0; k < 10; ++k) loop.Frame(true);
    for (std::size_t k = 0; k + 1 < loop.starts.size(); ++k) {
        if (k == 10) {
            EXPECT_NEAR(loop.Interval(k), 3.5 * kPeriod, 1e-9) << "the slow frame starts the next at once";
        } else {
            EXPECT_NEAR(loop.Interval(k), kPeriod, 1e-9) << k << ": no burst to catch up";
        }
    }
}

TEST(FramePacer, AStillPictureIdlesUntilInputOrDeadline) {
    Loop loop(false, false);
    loop.Frame(true);
    // Unchanged frames right after a change still come at the display's rate and no input cuts them.
    int paced = 0;
    while (!loop.Frame(false).input) ++paced;
    EXPECT_NEAR(paced, FramePacer::kIdlePeriod / kPeriod, 1.5);
    EXPECT_TRUE(loop.pacer.idle());
    EXPECT_NEAR(loop.waits.back().until - loop.starts.back(), FramePacer::kIdlePeriod, 1e-9);

    struct Case {
        const char* what;
        double deadline;
        bool wants;
        bool hidden;
        double expectedWait;  // from the frame's start; 0 = not idle
    };
    const Case cases[] = {
        {"no deadline", kInf, false, false, FramePacer::kIdlePeriod},
        {"a deadline soon", 0.03, false, false, 0.002 + 0.03},
        {"a deadline now: not faster than the display", 0.0, false, false, kPeriod},
        {"the world wants a frame", kInf, true, false, 0.0},
        {"hidden", kInf, false, true, FramePacer::kIdlePeriod},
    };
    for (const Case& c : cases) {
        const FramePacer::Wait w = loop.Frame(false, c.deadline, c.wants, kInf, c.hidden);
        const double waited = w.until - loop.starts.back();
        if (c.expectedWait > 0.0) {
            EXPECT_TRUE(w.input) << c.what;
            EXPECT_NEAR(waited, c.expectedWait, 1e-9) << c.what;
        } else {
            EXPECT_FALSE(w.input) << c.what;
            EXPECT_NEAR(waited, kPeriod, 1e-9) << c.what;
        }
    }
}

TEST(FramePacer, InputEndsAnIdleWaitAndTheNextFramesFollowAtOnce) {
    Loop loop(false, false);
    loop.Frame(true);
    while (!loop.Frame(false).input) {
    }
    const double pressed = loop.now + 0.04;  // within the next idle wait
    loop.Frame(false, kInf, false, pressed);
    EXPECT_DOUBLE_EQ(loop.now, pressed);
    // The press moves the picture: the frame after comes one period later, not one after the idle
    // wait's planned end.
    loop.Frame(true);
    loop.Frame(true);
    EXPECT_NEAR(loop.Interval(loop.starts.size() - 2), kPeriod, 1e-9);
    EXPECT_FALSE(loop.pacer.idle());
}

}  // namespace
}  // namespace crumble
