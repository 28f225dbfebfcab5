#pragma once

// Timed routines: C++20 coroutines started on a component. A routine runs at once up to its first
// wait, then resumes from the world's frame loop. It is dropped (never resumed, its frame freed)
// when its owner is destroyed or stops it.
//
//   Routine Board::DestroyMatches() {
//       while (destroyingItems > 0) co_await Wait(0.1f);
//       co_await EndOfFrame();
//       co_await Helper(3);   // runs the child routine to its end
//   }
//   StartRoutine(DestroyMatches());
//
// Routine functions take their arguments by value: the frame outlives the caller's locals.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace crumble {

namespace detail {
struct RoutineTask;
// The routine whose frame (or child frame) is running on this thread, or null.
RoutineTask* CurrentTask();
}  // namespace detail

// Identifies a started routine; empty (id 0) when nothing was started.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class [[nodiscard]] Routine {
  public:
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        std::coroutine_handle<> continuation;  // the awaiting parent, when run as a child

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        // Logged, not rethrown: the routine ends and whoever awaited it continues.
        void unhandled_exception() const noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }

    // co_await of a routine runs it as a child until it finishes.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() const noexcept {}

    // Hands the frame over (used by the world when the routine is started).
    Handle Release() { return std::exchange(h_, {}); }

  private:
    explicit Routine(Handle h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// co_await Wait(s): resume after s seconds of game time (scaled by Time::timeScale). A wait of
// zero or less resumes on the next frame.
struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
// co_await WaitRealtime(s): like Wait but in unscaled time (runs while the game is paused).
struct WaitRealtimeSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
// Resume in the next frame, after the components' Update.
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
// Resume at the end of this frame, after drawing and before pending destruction.
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
// Resume at the next fixed step (every Time::fixedDeltaTime of game time).
struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

inline WaitSeconds Wait(float seconds) {
    return WaitSeconds{seconds};
}
inline WaitRealtimeSeconds WaitRealtime(float seconds) {
    return WaitRealtimeSeconds{seconds};
}
inline WaitNextFrame NextFrame() {
    return {};
}
inline WaitEndOfFrame EndOfFrame() {
    return {};
}
inline WaitFixedStep FixedStep() {
    return {};
}

// co_await WaitUntil(pred): returns at once if pred() holds, else checks once per frame (after
// Update) until it does.
Routine WaitUntil(std::function<bool()> pred);

}  // namespace crumble
