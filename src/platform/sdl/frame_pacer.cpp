#include "platform/sdl/frame_pacer.h"

#include <algorithm>

namespace crumble {

namespace {

// Under a presented frame when vsync is trusted: short enough never to make a working vsync miss a
// refresh, long enough that a broken one cannot spin.
constexpr double kVsyncFloor = 0.9;
// Frames coming faster than this share of the period on average are not paced by the display.
constexpr double kVsyncTolerance = 0.95;

}  // namespace

FramePacer::FramePacer(double period, bool vsyncClaimed)
    : period_(period > 0.0 ? period : 1.0 / 60.0), vsync_(vsyncClaimed) {}

bool FramePacer::TakeVsyncLoss() {
    const bool lost = vsyncLost_;
    vsyncLost_ = false;
    return lost;
}

FramePacer::Wait FramePacer::After(const Frame& f) {
    // Two presented frames in a row with no idle wait between them show what presenting waits for.
    if (vsync_ && havePrevious_ && previousActive_ && f.shown) {
        sampled_ += f.start - previousStart_;
        if (++samples_ == kVsyncSamples) {
            if (sampled_ / samples_ < kVsyncTolerance * period_) {
                vsync_ = false;
                vsyncLost_ = true;
            }
            samples_ = 0;
            sampled_ = 0.0;
        }
    }
    if (f.shown) lastChange_ = f.end;
    const bool afterIdle = !havePrevious_ || idle_;
    havePrevious_ = true;
    previousStart_ = f.start;

    double due;
    if (vsync_ && f.shown) {
        due = f.start + kVsyncFloor * period_;
    } else {
        // A schedule of deadlines one period apart, so sleeping keeps the display's rate on average;
        // a frame that overran starts the schedule again instead of being caught up with a burst.
        due = (afterIdle ? f.start : due_) + period_;
        if (due < f.end) due = f.end;
    }

    const bool still = f.hidden || (!f.shown && !f.wantsFrame && f.end - lastChange_ >= kIdlePeriod);
    idle_ = still;
    previousActive_ = f.shown && !still;
    if (still) {
        double until = std::min(f.start + kIdlePeriod, f.end + std::max(0.0, f.untilDeadline));
        until = std::max(until, due);  // never faster than the display
        due_ = until;
        return {until, true};
    }
    due_ = due;
    return {due, false};
}

}  // namespace crumble
