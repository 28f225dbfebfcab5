/*
 * Runs tweens in a headless world and checks object state at chosen moments. The usual path is to
 * create an object, start a tween on it through Tweens, advance the clock with RunFixed, then read
 * the object or what a callback recorded. RunFixed takes a length of time, not a moment, so
 * successive calls add up. Run lengths are picked to land inside a delay, partway through a tween
 * or past its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {
namespace {

// Runs a fresh world with one tween on one object and samples its position at the given times.
std::vector<Vec3> Sample(float step, const std::vector<float>& times,
                         const std::function<void(GameObject*)>& start) {
    // The times must ascend from zero, because each run covers only the gap since the previous
    // sample. The world ends with this call, so positions are copied out as they are read.
    HeadlessBackend b;
    GameObject* o = b.world().CreateObject("O");
    start(o);
    std::vector<Vec3> out;
    float now = 0;
    for (float t : times) {
        b.RunFixed(t - now, step);
        now = t;
        out.push_back(o->position());
    }
    return out;
}

TEST(Tween, ValueAtATimeDoesNotDependOnTheStep) {
    auto start = [](GameObject* o) {
        Tweens::MoveTo(o, {4, 2, 0}, {.duration = 1.0f, .delay = 0.1f, .ease = Ease::EaseOutBack});
    };
    std::vector<float> times{0.05f, 0.3f, 0.55f, 0.8f, 1.2f};
    auto a = Sample(1.0f / 60.0f, times, start);
    auto b = Sample(0.05f, times, start);
    // A step of 0.013 divides none of the gaps between sample times, so a tween that advanced by
    // whole steps would drift from the other two runs.
    auto c = Sample(0.013f, times, start);
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_TRUE(a[i] == b[i]) << "at " << times[i];
        EXPECT_TRUE(a[i] == c[i]) << "at " << times[i];
    }
    EXPECT_TRUE(a[0].Exactly({0, 0, 0}));  // still in its delay
    // At 0.3 s, 0.1 s went to the delay, which leaves 0.2 of the 1 s duration.
    float p = EaseValue(Ease::EaseOutBack, 0.2f);
    EXPECT_NEAR(a[1].x, 4 * p, 1e-4);
    EXPECT_TRUE(a[4].Exactly({4, 2, 0}));
}

TEST(Tween, EasingsStartAtZeroAndEndAtOne) {
    // Relies on EaseOutBounce being the last enumerator and on values running from zero without
    // gaps; an easing added after it would go untested.
    for (int e = 0; e <= static_cast<int>(Ease::EaseOutBounce); ++e) {
        auto ease = static_cast<Ease>(e);
        EXPECT_NEAR(EaseValue(ease, 0.0f), 0.0f, 1e-5) << e;
        EXPECT_NEAR(EaseValue(ease, 1.0f), 1.0f, 1e-5) << e;
    }
    EXPECT_GT(EaseValue(Ease::EaseOutBack, 0.7f), 1.0f);  // overshoots
    EXPECT_NEAR(EaseValue(Ease::EaseInOutSine, 0.5f), 0.5f, 1e-6);
}

TEST(Tween, PingPongAndRestartLoops) {
    struct Case {
        LoopType loop;
        int loops;
        std::vector<float> expectX;  // at 0.25, 0.75, 1.25, 1.75, 2.5
    };
    // Zero loops means no end: 2.5 s is halfway through a third pass, so x is 0.5. With two loops
    // the tween stops at 2 s. PingPong counts each direction as one loop, so two of them finish
    // back at 0, while Restart finishes at 1.
    std::vector<Case> cases = {
        {LoopType::Restart, 0, {0.25f, 0.75f, 0.25f, 0.75f, 0.5f}},
        {LoopType::PingPong, 0, {0.25f, 0.75f, 0.75f, 0.25f, 0.5f}},
        {LoopType::PingPong, 2, {0.25f, 0.75f, 0.75f, 0.25f, 0.0f}},  // there and back, then rest
        {LoopType::Restart, 2, {0.25f, 0.75f, 0.25f, 0.75f, 1.0f}},
    };
    for (const auto& c : cases) {
        auto got = Sample(0.01f, {0.25f, 0.75f, 1.25f, 1.75f, 2.5f}, [&](GameObject* o) {
            Tweens::MoveTo(o, {1, 0, 0},
                           {.duration = 1.0f, .ease = Ease::Linear, .loop = c.loop, .loops = c.loops});
        });
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i].x, c.expectX[i], 1e-4)
                << "loop " << static_cast<int>(c.loop) << " x" << c.loops << " #" << i;
    }
}

TEST(Tween, CallbacksGetTheirParametersInOrder) {
    HeadlessBackend b;
    GameObject* o = b.world().CreateObject("Item");
    std::vector<std::string> log;
    Ref<GameObject> self = o;
    Tweens::ScaleTo(
        o, {0, 0, 0},
        {.duration = 0.3f,
         .ease = Ease::Linear,
         .onStart = [&] { log.push_back("start"); },
         .onComplete =
             [&](const TweenParams& p) {
                 // The fallback is true, so "forced=0" in the log can only come from the parameter
                 // passed in.
                 log.push_back("complete forced=" + std::to_string(GetParam<bool>(p, "forced", true)));
                 // Without a fallback GetParam gives a pointer, tested for null before it is read.
                 auto* item = GetParam<Ref<GameObject>>(p, "item");
                 log.push_back(item && *item == self ? "item ok" : "item missing");
                 EXPECT_EQ(o->localScale(), Vec3(0, 0, 0));  // final value is set before
             },
         .onCompleteParams = {{"forced", false}, {"item", self}}});
    b.RunFixed(0.2f);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    b.RunFixed(0.2f);
    // At 0.4 s the tween is over. Comparing the whole log also shows that neither callback ran
    // twice.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete forced=0", "item ok"}));
}

TEST(Tween, StopByNameLeavesOthersAndSkipsCallbacks) {
    HeadlessBackend b;
    GameObject* o = b.world().CreateObject("O");
    bool completed = false;
    Tweens::ShakeRotation(
        o, {0, 0, 50}, {.duration = 1.0f, .name = "HintAnimation", .onComplete = [&] { completed = true; }});
    // Has no name, so stopping "HintAnimation" must leave it running.
    auto other = Tweens::MoveTo(o, {1, 0, 0}, {.duration = 1.0f});
    EXPECT_EQ(Tweens::Count(o, "HintAnimation"), 1);
    b.RunFixed(0.3f);
    Tweens::Stop(o, "HintAnimation");
    EXPECT_EQ(Tweens::Count(o, "HintAnimation"), 0);
    EXPECT_TRUE(Tweens::IsRunning(other));
    Vec3 frozen = o->rotation();
    // Brings the total to 1.3 s, past both durations: a shake still alive would have turned the
    // object or completed.
    b.RunFixed(1.0f);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(o->rotation() == frozen);
    EXPECT_EQ(o->position(), Vec3(1, 0, 0));
}

TEST(Tween, ShakeEndsAtRestAndRotateGoesTheShortWay) {
    HeadlessBackend b;
    GameObject* o = b.world().CreateObject("O");
    // A start other than zero shows that the shake returns to where it began, not to zero.
    o->SetRotation({0, 0, 10});
    Tweens::ShakeRotation(o, {0, 0, 50}, {.duration = 1.0f});
    b.RunFixed(0.4f);
    EXPECT_NE(o->rotation().z, 10.0f);
    EXPECT_LE(std::fabs(o->rotation().z - 10.0f), 50.0f);
    b.RunFixed(0.7f);
    EXPECT_EQ(o->rotation(), Vec3(0, 0, 10));

    // The short way from 350 to 10 is +20, so halfway reads 360. The angle is not wrapped during
    // the turn; a wrapped one would read 0 and fail.
    o->SetRotation({0, 0, 350});
    Tweens::RotateTo(o, {0, 0, 10}, {.duration = 1.0f, .ease = Ease::Linear});
    b.RunFixed(0.5f);
    EXPECT_NEAR(o->rotation().z, 360.0f, 1e-3);  // through 360, not back through 180
}

TEST(Tween, MoveAlongKeepsAnEvenSpeed) {
    HeadlessBackend b;
    GameObject* o = b.world().CreateObject("O");
    o->SetPosition({0, 3, 0});
    // Down 2, then right 1: three units in 3 s.
    Tweens::MoveAlong(o, {{0, 1, 0}, {1, 1, 0}}, {.duration = 3.0f, .ease = Ease::Linear});
    b.RunFixed(1.0f);
    EXPECT_EQ(o->position(), Vec3(0, 2, 0));
    // At 2.5 s, two units went down and half a unit right. Time is shared by length: with equal
    // time per leg, y would already be about 1.67 at 1 s.
    b.RunFixed(1.5f);
    EXPECT_EQ(o->position(), Vec3(0.5f, 1, 0));
    b.RunFixed(1.0f);
    EXPECT_EQ(o->position(), Vec3(1, 1, 0));
}

TEST(Tween, LocalMoveByAndWorldMoveTo) {
    HeadlessBackend b;
    GameObject* parent = b.world().CreateObject("P");
    parent->SetPosition({10, 0, 0});
    GameObject* o = b.world().CreateObject("O", parent);
    Tweens::MoveBy(o, {0, -1, 0}, {.duration = 0.5f, .local = true});
    b.RunFixed(0.6f);
    EXPECT_EQ(o->localPosition(), Vec3(0, -1, 0));
    // Without local the target is in world space, so under a parent at x 10 the local x ends at
    // -10.
    Tweens::MoveTo(o, {0, 0, 0}, {.duration = 0.5f});
    b.RunFixed(0.6f);
    EXPECT_EQ(o->position(), Vec3(0, 0, 0));
    EXPECT_EQ(o->localPosition(), Vec3(-10, 0, 0));
}

TEST(Tween, DiesWithItsObject) {
    HeadlessBackend b;
    GameObject* o = b.world().CreateObject("O");
    bool completed = false;
    auto h = Tweens::MoveTo(o, {1, 0, 0}, {.duration = 0.5f, .onComplete = [&] { completed = true; }});
    b.RunFixed(0.1f);
    Destroy(o);
    // Runs well past the 0.5 s duration, so a tween that outlived its object would have completed.
    // Only the handle is asked afterwards, since the object is gone.
    b.RunFixed(1.0f);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(Tweens::IsRunning(h));
}

TEST(Tween, ValueToReportsEasedNumbers) {
    HeadlessBackend b;
    GameObject* o = b.world().CreateObject("O");
    // Lies outside the 0 to 10 range, so it cannot pass for a reported value.
    float last = -1;
    Tweens::ValueTo(o, 0.0f, 10.0f, [&](float v) { last = v; }, {.duration = 1.0f, .ease = Ease::Linear});
    b.RunFixed(0.25f);
    EXPECT_NEAR(last, 2.5f, 1e-4);
    // Ends 0.25 s late; the last report must be the end value 10, not 12.5.
    b.RunFixed(1.0f);
    EXPECT_FLOAT_EQ(last, 10.0f);
}

}  // namespace
}  // namespace crumble
