/*
 * Suspends coroutines by filing them with whichever clock is running them. Each awaiter except the
 * realtime one first offers its handle to a running rule clock, which counts only while no world
 * task is current. Otherwise the task's id goes into one of the world's queues or its event
 * schedule, and the awaiter returns true to stay suspended. Returning false lets the coroutine run
 * on at once.
 */
#include "platform/routine.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/log.h"
#include "platform/rule_clock.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

namespace detail {
namespace {
thread_local RoutineTask* g_task = nullptr;
}
RoutineTask* CurrentTask() {
    return g_task;
}
void SetCurrentTask(RoutineTask* task) {
    g_task = task;
}
}  // namespace detail

void Routine::promise_type::unhandled_exception() const noexcept {
    try {
        // The coroutine machinery calls this inside its own catch handler, so a bare throw brings
        // the active exception back to be sorted by type.
        throw;
    } catch (const std::exception& e) {
        Log(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log("routine failed: unknown exception");
    }
}

namespace {

// The running routine and its world, or null (logged) when awaited outside one.
detail::WorldImpl* Suspending(std::coroutine_handle<> h, detail::RoutineTask*& task) {
    task = detail::CurrentTask();
    World* world = World::TryCurrent();
    if (!task || !world) {
        Log("routine: a wait was awaited outside a running routine; it continues at once");
        return nullptr;
    }
    // The awaiting frame may be a child's, while the queues hold only the task id, so the handle
    // to continue is kept here.
    task->leaf = h;
    return &world->impl();
}

// The rule clock whose routine awaits, when no world routine runs.
RuleClock* OnRuleClock() {
    return detail::CurrentTask() ? nullptr : RuleClock::Running();
}

}  // namespace

bool WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
    if (RuleClock* rules = OnRuleClock()) return rules->WaitSeconds(h, seconds);
    detail::RoutineTask* task;
    auto* w = Suspending(h, task);
    if (!w) return false;
    double due = w->now() + static_cast<double>(seconds);
    // NaN, infinite, zero and negative waits go to the next frame, as does one too small to change
    // the sum.
    if (seconds > 0.0f && std::isfinite(due) && due > w->now())
        w->Schedule(due, detail::EventKind::ResumeTask, task->id);
    else
        w->nextFrameTasks.push_back(task->id);
    return true;
}

bool WaitRealtimeSeconds::await_suspend(std::coroutine_handle<> h) const {
    detail::RoutineTask* task;
    auto* w = Suspending(h, task);
    if (!w) return false;
    double due = w->clock.unscaledTime + static_cast<double>(seconds);
    if (seconds > 0.0f && std::isfinite(due) && due > w->clock.unscaledTime)
        w->realtimeWaits.push({due, w->nextSeq++, task->id});
    else
        w->nextFrameTasks.push_back(task->id);
    return true;
}

bool WaitNextFrame::await_suspend(std::coroutine_handle<> h) const {
    if (RuleClock* rules = OnRuleClock()) return rules->WaitFrame(h);
    detail::RoutineTask* task;
    auto* w = Suspending(h, task);
    if (!w) return false;
    w->nextFrameTasks.push_back(task->id);
    return true;
}

bool WaitEndOfFrame::await_suspend(std::coroutine_handle<> h) const {
    if (RuleClock* rules = OnRuleClock()) return rules->WaitFrame(h);
    detail::RoutineTask* task;
    auto* w = Suspending(h, task);
    if (!w) return false;
    w->endOfFrameTasks.push_back(task->id);
    return true;
}

bool WaitFixedStep::await_suspend(std::coroutine_handle<> h) const {
    if (RuleClock* rules = OnRuleClock()) return rules->WaitFixedStep(h);
    detail::RoutineTask* task;
    auto* w = Suspending(h, task);
    if (!w) return false;
    w->fixedTasks.push_back(task->id);
    if (!w->fixedStepScheduled) {
        double step = static_cast<double>(w->clock.fixedDeltaTime);
        // Picks the first multiple of step after now: at 0.6 with step 0.25, k is 3 and the event
        // falls at 0.75. The 1e-9 stops a quotient rounded just below a whole number from choosing
        // the current step again.
        double k = std::floor(w->now() / step + 1e-9) + 1.0;
        w->Schedule(k * step, detail::EventKind::FixedStep, 0);
        w->fixedStepScheduled = true;
    }
    return true;
}

// An empty pred ends the routine without waiting.
Routine WaitUntil(std::function<bool()> pred) {
    while (pred && !pred()) co_await NextFrame();
}

}  // namespace crumble
