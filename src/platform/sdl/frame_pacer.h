#pragma once

// When the window's next frame starts. Plain arithmetic on seconds of a steady clock, so it can be
// tested without a display.
//
// While the picture moves, frames come at the display's rate: presenting paces them where vsync
// works, and a sleep to the frame's deadline where it does not. Whether it works is measured from
// the achieved interval, not taken from the driver's flag: some drivers accept vsync and ignore it,
// others stop honouring it while the window is covered. A floor under every frame keeps a driver
// that lies from making the loop spin before the measurement has caught it.
//
// Once nothing on the screen has changed for a while, the loop idles: it wakes for the world's next
// deadline, an input or window event, or at kIdlePeriod, whichever comes first. The game's rules do
// not depend on the frame length, so the longer idle frames change nothing but the work done.

#include <limits>

namespace crumble {

class FramePacer {
  public:
    // Without a new picture for this long the loop idles; also its longest wait.
    static constexpr double kIdlePeriod = 0.1;
    // Frames measured before vsync is judged, and again after every such window.
    static constexpr int kVsyncSamples = 30;

    // `period`: seconds per frame of the display. `vsyncClaimed`: the driver says presenting waits
    // for the display.
    FramePacer(double period, bool vsyncClaimed);

    struct Frame {
        double start = 0.0;  // when the frame began
        double end = 0.0;    // when it was done, presented or not
        bool shown = false;  // a new picture went to the screen
        // The world asks for the next frame regardless of deadlines (a routine waits for it, a
        // component has not started, a scene is loading).
        bool wantsFrame = false;
        // Seconds from `end` to the world's next deadline; infinity for none.
        double untilDeadline = std::numeric_limits<double>::infinity();
        bool hidden = false;  // minimised: nothing is drawn, so the loop idles
    };
    struct Wait {
        double until = 0.0;  // start the next frame no earlier than this
        bool input = false;  // an input or window event may start it earlier
    };
    // Call once after each frame; the frames must come in order.
    Wait After(const Frame& frame);

    // Presenting is believed to wait for the display (else frames are paced by sleeping).
    bool vsyncPacing() const { return vsync_; }
    // The last frame was followed by an idle wait (one an input may end).
    bool idle() const { return idle_; }
    // True once, after the frame where vsync was found not to pace the frames.
    bool TakeVsyncLoss();
    double period() const { return period_; }

  private:
    double period_;
    bool vsync_;
    bool idle_ = false;
    bool vsyncLost_ = false;
    bool havePrevious_ = false;
    bool previousActive_ = false;  // the previous frame was shown and followed by no idle wait
    double previousStart_ = 0.0;
    double lastChange_ = -std::numeric_limits<double>::infinity();
    double due_ = 0.0;  // the sleep schedule's last deadline
    int samples_ = 0;
    double sampled_ = 0.0;
};

}  // namespace crumble
