#pragma once

// Tweens on a game object's transform. A tween's value is a function of game time since its start,
// so its value at a given time does not depend on how the clock got there. Callbacks run from the
// world's frame loop in deadline order (Time::time() reads the moment they are due). A tween dies,
// silently, with its object.
//
//   Tweens::MoveTo(item, target, {.duration = 0.2f, .ease = Ease::Linear,
//                                 .onComplete = [self](const TweenParams& p) { ... },
//                                 .onCompleteParams = {{"forced", false}}});

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

enum class Ease {
    Linear,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseOutBounce,
};
// Eased progress for p in [0, 1] (0 -> 0, 1 -> 1; back easings overshoot in between).
float EaseValue(Ease ease, float p);

enum class LoopType {
    Once,
    Restart,   // jump back to the start after each play
    PingPong,  // play forwards, then backwards, ...
};

using TweenValue = std::variant<int, float, bool, std::string, Vec3, Ref<GameObject>>;
using TweenParams = std::map<std::string, TweenValue>;

// Value under `key` if present and of type T, else null.
template <class T>
const T* GetParam(const TweenParams& params, const std::string& key) {
    auto it = params.find(key);
    return it == params.end() ? nullptr : std::get_if<T>(&it->second);
}
template <class T>
T GetParam(const TweenParams& params, const std::string& key, T fallback) {
    const T* v = GetParam<T>(params, key);
    return v ? *v : fallback;
}

// A callback that takes the parameter table, or none.
class TweenCallback {
  public:
    TweenCallback() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const TweenParams&> ||
                                                std::is_invocable_v<F&>>>
    TweenCallback(F f) {  // NOLINT: implicit so lambdas can be given directly
        if constexpr (std::is_invocable_v<F&, const TweenParams&>) {
            fn_ = std::move(f);
        } else {
            fn_ = [g = std::move(f)](const TweenParams&) mutable { g(); };
        }
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(const TweenParams& params) const {
        if (fn_) fn_(params);
    }

  private:
    std::function<void(const TweenParams&)> fn_;
};

struct TweenOptions {
    float duration = 1.0f;  // seconds of one play
    float delay = 0.0f;     // seconds before it starts (its start values are read then)
    Ease ease = Ease::EaseOutExpo;
    LoopType loop = LoopType::Once;
    // Number of plays for Restart / PingPong (each leg of a ping-pong is one play); 0 = endless.
    int loops = 0;
    bool local = false;  // tween localPosition / localRotation instead of the world values
    // Every member has an initializer so designated initializers may skip any of them.
    std::string name{};  // for Tweens::Stop(obj, name)
    TweenCallback onStart{};
    TweenParams onStartParams{};
    TweenCallback onComplete{};  // after the last play; never for endless loops or stopped tweens
    TweenParams onCompleteParams{};
};

// A move as a value: where a linear-progress MoveTo (no path) or MoveAlong (a path) tween places its
// object at a given time, to the bit. For things that move without an object of their own and must
// agree with what a tween would have done.
struct MoveCurve {
    Vec3 to{};
    std::vector<Vec3> path;  // MoveAlong's points; empty for a straight move to `to`
    float duration = 0.0f;
    Ease ease = Ease::Linear;

    // The tween's start: from `here` at `time` (a path gets `here` in front).
    void Begin(Vec3 here, double time);
    // The point at `time` (held at the end after it).
    Vec3 At(double time) const;
    double Start() const { return start_; }
    double End() const { return start_ + static_cast<double>(duration); }

  private:
    Vec3 from_{};
    std::vector<float> cumulative_;
    double start_ = 0.0;
};

struct TweenHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TweenHandle&) const = default;
};

class Tweens {
  public:
    // To a point (world position, or local with options.local).
    static TweenHandle MoveTo(GameObject* object, Vec3 target, const TweenOptions& options = {});
    // From the current position through the points in order, at even speed along the way.
    static TweenHandle MoveAlong(GameObject* object, std::vector<Vec3> points,
                                 const TweenOptions& options = {});
    // By an offset from the position it has when it starts.
    static TweenHandle MoveBy(GameObject* object, Vec3 offset, const TweenOptions& options = {});
    // Local scale.
    static TweenHandle ScaleTo(GameObject* object, Vec3 target, const TweenOptions& options = {});
    // Euler angles (world, or local with options.local), each axis the short way round.
    static TweenHandle RotateTo(GameObject* object, Vec3 targetEuler, const TweenOptions& options = {});
    // Shakes the rotation around its start by up to `amount` degrees per axis, dying out over the
    // duration and ending exactly at the start rotation. The ease is not used.
    static TweenHandle ShakeRotation(GameObject* object, Vec3 amount, const TweenOptions& options = {});
    // A plain number from `from` to `to`, handed to onUpdate each time the tween is evaluated.
    // `owner` ties its life to an object (required).
    static TweenHandle ValueTo(GameObject* owner, float from, float to, std::function<void(float)> onUpdate,
                               const TweenOptions& options = {});

    // Stops (no callback, values stay where they are) every tween on the object with that name.
    static void Stop(GameObject* object, std::string_view name);
    static void StopAll(GameObject* object);
    static void Stop(TweenHandle handle);
    static bool IsRunning(TweenHandle handle);
    // Tweens on the object, with that name if one is given; delayed ones count too.
    static int Count(GameObject* object, std::string_view name = {});
};

}  // namespace crumble
