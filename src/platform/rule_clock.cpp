#include "platform/rule_clock.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/log.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

namespace {
thread_local RuleClock* g_running = nullptr;
constexpr float kDefaultFixedStep = 0.02f;  // TimeState's, for a clock alone
}  // namespace

RuleClock::~RuleClock() {
    Close();
}

void RuleClock::Attach(World* world) {
    if (world_ == world) return;
    if (world_) world_->RemoveTimedSource(this);
    if (world) time_ = world->clock().time;
    world_ = world;
    ++epoch_;  // seqs from another counter from now on
    if (world_) world_->AddTimedSource(this);
}

void RuleClock::Close() {
    closed_ = true;
    Attach(nullptr);
    // In id order, as the world ends an owner's routines; a running one is freed when it yields.
    std::vector<std::uint64_t> ids;
    for (const auto& task : tasks_) ids.push_back(task->id);
    for (std::uint64_t id : ids) Kill(id);
    ClearQueue();
    fixedWaiters_.clear();
    fixedScheduled_ = false;
}

double RuleClock::Now() const {
    return world_ ? world_->impl().clock.time : time_;
}

std::uint64_t RuleClock::TakeSeq() {
    return world_ ? world_->impl().nextSeq++ : nextSeq_++;
}

void RuleClock::Schedule(double time, Kind kind, std::uint64_t target) {
    Push(Entry{time, TakeSeq(), target, kind});
}

void RuleClock::Push(const Entry& e) {
    // Made for this moment and not before the list's last: the list stays in (time, seq) order, as
    // seqs only grow. (A drained list is emptied as it drains.)
    if (e.time <= Now() && (now_.empty() || now_.back().time <= e.time)) {
        now_.push_back(e);
        FindHead();
        return;
    }
    heap_.push_back(e);
    std::size_t k = heap_.size() - 1;
    while (k > 0) {
        const std::size_t up = (k - 1) / 2;
        if (!e.Before(heap_[up])) break;
        heap_[k] = heap_[up];
        k = up;
    }
    heap_[k] = e;
    FindHead();
}

void RuleClock::PopHead() {
    if (headInList_) {
        if (++nowHead_ == now_.size()) {
            now_.clear();
            nowHead_ = 0;
        }
        FindHead();
        return;
    }
    const Entry last = heap_.back();
    heap_.pop_back();
    const std::size_t n = heap_.size();
    if (n == 0) {
        FindHead();
        return;
    }
    std::size_t k = 0;
    for (;;) {
        std::size_t child = 2 * k + 1;
        if (child >= n) break;
        if (child + 1 < n && heap_[child + 1].Before(heap_[child])) ++child;
        if (!heap_[child].Before(last)) break;
        heap_[k] = heap_[child];
        k = child;
    }
    heap_[k] = last;
    FindHead();
}

void RuleClock::ClearQueue() {
    heap_.clear();
    now_.clear();
    nowHead_ = 0;
    headInList_ = false;
    ++epoch_;
}

bool RuleClock::FindLiveHead() {
    while (!Empty()) {
        const Entry& e = Head();
        if (KnownLive(e)) return true;
        if (Live(e)) {
            liveSeq_ = e.seq;
            liveEpoch_ = epoch_;
            return true;
        }
        PopHead();
    }
    return false;
}

RuleClock::Task* RuleClock::Find(std::uint64_t id) {
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), id,
                               [](const std::unique_ptr<Task>& t, std::uint64_t k) { return t->id < k; });
    return it != tasks_.end() && (*it)->id == id ? it->get() : nullptr;
}

const RuleClock::Task* RuleClock::Find(std::uint64_t id) const {
    return const_cast<RuleClock*>(this)->Find(id);
}

RoutineHandle RuleClock::Start(Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (closed_) {
        h.destroy();
        return {};
    }
    auto task = std::make_unique<Task>();
    task->id = nextTask_++;
    task->root = h;
    task->leaf = h;
    const std::uint64_t id = task->id;
    tasks_.push_back(std::move(task));  // ids only grow, so the table stays sorted
    // Started from outside a frame (a test, a tool), the routine still sees its world as current.
    std::optional<World::Scope> scope;
    if (world_ && World::TryCurrent() != world_) scope.emplace(*world_);
    Resume(id);
    return RoutineHandle{id};
}

void RuleClock::Stop(RoutineHandle handle) {
    if (handle) Kill(handle.id);
}

bool RuleClock::IsRunning(RoutineHandle handle) const {
    const Task* t = handle ? Find(handle.id) : nullptr;
    return t && !t->cancelled;
}

void RuleClock::Resume(std::uint64_t id) {
    Task* task = Find(id);
    if (!task || task->cancelled || task->running) return;
    // A world routine started from inside this one waits on the world: it sets its own task, and
    // this one's waits find no world task while it runs.
    detail::RoutineTask* worldTask = detail::CurrentTask();
    detail::SetCurrentTask(nullptr);
    RuleClock* previousClock = g_running;
    Task* previous = current_;
    g_running = this;
    current_ = task;
    task->running = true;
    task->leaf.resume();
    task->running = false;
    current_ = previous;
    g_running = previousClock;
    detail::SetCurrentTask(worldTask);
    ++epoch_;
    if (task->cancelled || task->root.done()) Kill(id);
}

void RuleClock::Kill(std::uint64_t id) {
    ++epoch_;
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), id,
                               [](const std::unique_ptr<Task>& t, std::uint64_t k) { return t->id < k; });
    if (it == tasks_.end() || (*it)->id != id) return;
    if ((*it)->running) {
        (*it)->cancelled = true;  // freed once it gives control back
        return;
    }
    // Out of the table first: destructors of the frame's locals may call back in here.
    std::unique_ptr<Task> task = std::move(*it);
    tasks_.erase(it);
    task->root.destroy();
}

void RuleClock::Call(float delay, std::uint64_t tag) {
    if (closed_) return;
    // The moment exactly as the world's timed calls compute it.
    Schedule(Now() + std::max(0.0f, delay), Kind::Call, tag);
}

RuleClock* RuleClock::Running() {
    return g_running;
}

double RuleClock::WaitDeadline(float seconds) const {
    const double now = Now();
    const double due = now + static_cast<double>(seconds);
    // A wait of no time would be the next frame on the world; there are no frames here, so it is
    // later at this moment.
    return seconds > 0.0f && std::isfinite(due) && due > now ? due : now;
}

bool RuleClock::WaitSeconds(std::coroutine_handle<> leaf, float seconds) {
    if (!current_) return false;
    current_->leaf = leaf;
    Schedule(WaitDeadline(seconds), Kind::Resume, current_->id);
    return true;
}

void RuleClock::CallAfterWait(float seconds, std::uint64_t tag) {
    if (!closed_) Schedule(WaitDeadline(seconds), Kind::Call, tag);
}

void RuleClock::CallAtFixedStep(std::uint64_t tag) {
    if (!closed_) WaitForFixedStep(FixedWaiter{tag, true});
}

bool RuleClock::WaitFixedStep(std::coroutine_handle<> leaf) {
    if (!current_) return false;
    current_->leaf = leaf;
    WaitForFixedStep(FixedWaiter{current_->id, false});
    return true;
}

void RuleClock::WaitForFixedStep(FixedWaiter waiter) {
    fixedWaiters_.push_back(waiter);
    if (!fixedScheduled_) {
        const float fixed = world_ ? world_->clock().fixedDeltaTime : kDefaultFixedStep;
        const double step = static_cast<double>(fixed);
        const double k = std::floor(Now() / step + 1e-9) + 1.0;
        Schedule(k * step, Kind::FixedStep, 0);
        fixedScheduled_ = true;
    }
}

bool RuleClock::WaitFrame(std::coroutine_handle<> leaf) {
    if (!current_) return false;
    current_->leaf = leaf;
    Schedule(Now(), Kind::Resume, current_->id);
    return true;
}

bool RuleClock::Live(const Entry& e) {
    switch (e.kind) {
        case Kind::Resume: {
            const Task* t = Find(e.target);
            return t && !t->cancelled;
        }
        case Kind::FixedStep:
            if (fixedWaiters_.empty()) {
                fixedScheduled_ = false;  // the next fixed-step wait schedules a fresh one
                return false;
            }
            return true;
        case Kind::Call:
            return !handler_ || handler_->IsCallLive(e.target);
    }
    return false;
}

void RuleClock::Handle(const Entry& e) {
    switch (e.kind) {
        case Kind::Resume:
            Resume(e.target);
            break;
        case Kind::FixedStep: {
            fixedScheduled_ = false;
            std::vector<FixedWaiter> waiters = std::move(fixedWaiters_);
            fixedWaiters_.clear();
            for (const FixedWaiter& w : waiters) {
                if (!w.call)
                    Resume(w.id);
                else if (handler_)
                    handler_->OnClockCall(w.id);
            }
            break;
        }
        case Kind::Call:
            if (handler_) handler_->OnClockCall(e.target);
            break;
    }
}

bool RuleClock::PeekNext(double& time, std::uint64_t& seq) {
    if (!LiveHead()) return false;
    const Entry& e = Head();
    time = e.time;
    seq = e.seq;
    return true;
}

void RuleClock::RunNext() {
    if (!LiveHead()) return;
    const Entry e = Head();
    PopHead();
    time_ = e.time;
    Handle(e);
    ++epoch_;  // what it did may have ended the reasons of others
    if (handler_ && !closed_ && MomentOver()) handler_->OnMomentEnd();
}

bool RuleClock::MomentOver() {
    while (!Empty()) {
        const Entry& e = Head();
        if (e.time > time_) return true;
        // A fixed step with no waiter yet may get one later at this moment: it is not dropped here,
        // and the moment is not taken as over.
        if (e.kind == Kind::FixedStep || KnownLive(e)) return false;
        if (Live(e)) {
            liveSeq_ = e.seq;
            liveEpoch_ = epoch_;
            return false;
        }
        PopHead();
    }
    return true;
}

bool RuleClock::Save(Snapshot& out) const {
    if (!tasks_.empty()) return false;
    out = Snapshot{};
    std::vector<Entry> queue(heap_.begin(), heap_.end());
    queue.insert(queue.end(), now_.begin() + static_cast<std::ptrdiff_t>(nowHead_), now_.end());
    std::sort(queue.begin(), queue.end(), [](const Entry& a, const Entry& b) { return a.Before(b); });
    for (const Entry& e : queue) {
        // With no routine left, a resume is stale.
        if (e.kind == Kind::Resume) continue;
        out.entries.push_back(Snapshot::Entry{e.time, e.target, e.kind == Kind::FixedStep});
    }
    for (const FixedWaiter& w : fixedWaiters_)
        if (w.call) out.fixedCalls.push_back(w.id);
    out.fixedScheduled = fixedScheduled_;
    out.time = Now();
    return true;
}

void RuleClock::Load(const Snapshot& in) {
    ClearQueue();
    for (const Snapshot::Entry& e : in.entries)
        Schedule(e.time, e.fixedStep ? Kind::FixedStep : Kind::Call, e.tag);
    fixedWaiters_.clear();
    for (std::uint64_t tag : in.fixedCalls) fixedWaiters_.push_back(FixedWaiter{tag, true});
    fixedScheduled_ = in.fixedScheduled;
    if (!world_) time_ = in.time;
}

double RuleClock::NextDeadline() {
    double t;
    std::uint64_t s;
    return PeekNext(t, s) ? t : std::numeric_limits<double>::infinity();
}

void RuleClock::RunUntil(double time) {
    if (world_) {
        Log("RuleClock::RunUntil: this clock runs with its world's frames");
        return;
    }
    double t;
    std::uint64_t s;
    while (PeekNext(t, s) && t <= time) RunNext();
    time_ = std::max(time_, time);
}

}  // namespace crumble
