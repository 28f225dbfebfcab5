#pragma once

// A clock of timed entries owned by the rules that wait on it, not by the world: routine resumes,
// fixed steps and tagged calls, ordered by (time, seq) and run by the owner's clock.
//
// While it lives in a world it is one of the world's timed sources: its entries run among the
// world's own, and take their seq from the world's counter, so an entry made at one moment keeps its
// place among everything else made then. Without a world it counts its own seqs and its time moves
// only when RunUntil handles an entry.
//
// Deadlines are computed as the world computes them (now + double(float seconds)), so a routine on
// this clock and one on the world reach the same moments to the bit.

#include <coroutine>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/routine.h"

namespace crumble {

class World;

// An ordered source of timed entries the world runs among its own (World::AddTimedSource).
class TimedSource {
  public:
    virtual ~TimedSource() = default;
    // The earliest live entry, false when none is left.
    virtual bool PeekNext(double& time, std::uint64_t& seq) = 0;
    // Handles the entry PeekNext gave; the world has set its clock to the entry's time.
    virtual void RunNext() = 0;
};

class RuleClock : public TimedSource {
  public:
    // What a tagged call is sent to.
    class Handler {
      public:
        virtual ~Handler() = default;
        virtual void OnClockCall(std::uint64_t tag) = 0;
        // A call whose reason is gone is dropped unseen, as a resume of an ended routine is. The
        // clock keeps the answer for the entry at its head: one that can change other than inside
        // this handler's own calls is announced with CallsChanged().
        virtual bool IsCallLive(std::uint64_t) const { return true; }
        // Every entry of this clock due at the moment just handled has run (the next one, if any, is
        // later).
        virtual void OnMomentEnd() {}
    };

    RuleClock() = default;
    ~RuleClock() override;
    RuleClock(const RuleClock&) = delete;
    RuleClock& operator=(const RuleClock&) = delete;

    // Runs among `world`'s entries from now on (null: alone). Entries already queued keep their seqs.
    void Attach(World* world);
    World* world() const { return world_; }
    void SetHandler(Handler* handler) {
        handler_ = handler;
        ++epoch_;
    }
    // Ends every routine and drops every entry; later starts are refused.
    void Close();
    bool closed() const { return closed_; }

    double Now() const;

    // Routines: started at once up to their first wait, resumed by this clock's entries.
    RoutineHandle Start(Routine routine);
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;
    // Calls the handler with `tag` `delay` seconds on (at once is later at this moment).
    void Call(float delay, std::uint64_t tag);
    // The same call at the moment a routine's Wait(seconds) would resume (no time: later now).
    void CallAfterWait(float seconds, std::uint64_t tag);
    // The same call at the next fixed step, as a routine's FixedStep() would resume.
    void CallAtFixedStep(std::uint64_t tag);

    // Handles every entry due at or before `time`, then stands at `time` (alone only).
    void RunUntil(double time);
    // The earliest live entry's time, or +infinity.
    double NextDeadline();
    // Room for this many queued entries, made now rather than in play.
    void Reserve(std::size_t entries) {
        heap_.reserve(entries);
        now_.reserve(entries);
    }
    // Live routines, and entries still queued (stale ones included): what tests look at.
    std::size_t RoutineCount() const { return tasks_.size(); }
    std::size_t QueuedCount() const { return heap_.size() + (now_.size() - nowHead_); }
    // The handler's IsCallLive may answer differently for a queued call than it did.
    void CallsChanged() { ++epoch_; }

    // The queue as data, for a copy of the rules' state: entries in (time, seq) order.
    struct Snapshot {
        struct Entry {
            double time = 0.0;
            std::uint64_t tag = 0;
            bool fixedStep = false;  // the fixed step the calls below wait for, else a call of `tag`
        };
        std::vector<Entry> entries;
        std::vector<std::uint64_t> fixedCalls;
        bool fixedScheduled = false;
        double time = 0.0;
    };
    // False (and nothing saved) while a coroutine routine runs on it: its frame cannot be copied.
    bool Save(Snapshot& out) const;
    // Replaces the queue with a saved one. The entries take fresh seqs in their order, so at each
    // moment they come after what is queued already and before what is queued next.
    void Load(const Snapshot& in);

    bool PeekNext(double& time, std::uint64_t& seq) override;
    void RunNext() override;

    // The clock whose routine runs on this thread (null when none, or when a world routine runs
    // inside it). The waits of routine.h ask it first.
    static RuleClock* Running();
    // A wait of `seconds` for the running routine (false: none runs on a rule clock).
    bool WaitSeconds(std::coroutine_handle<> leaf, float seconds);
    bool WaitFixedStep(std::coroutine_handle<> leaf);
    // No frames here: a wait for the next frame or the frame's end comes later at this moment.
    bool WaitFrame(std::coroutine_handle<> leaf);

  private:
    enum class Kind : std::uint8_t { Resume, FixedStep, Call };
    struct Entry {
        double time = 0.0;
        std::uint64_t seq = 0;
        std::uint64_t target = 0;
        Kind kind = Kind::Resume;
        bool Before(const Entry& o) const { return time != o.time ? time < o.time : seq < o.seq; }
    };
    struct Task {
        std::uint64_t id = 0;
        Routine::Handle root;
        std::coroutine_handle<> leaf;
        bool running = false;
        bool cancelled = false;
    };

    std::uint64_t TakeSeq();
    void Schedule(double time, Kind kind, std::uint64_t target);
    bool Live(const Entry& e);
    // No live entry is left at the moment just handled (stale ones at its head are dropped).
    bool MomentOver();
    void Handle(const Entry& e);
    Task* Find(std::uint64_t id);
    const Task* Find(std::uint64_t id) const;
    void Resume(std::uint64_t id);
    void Kill(std::uint64_t id);

    World* world_ = nullptr;
    Handler* handler_ = nullptr;
    double time_ = 0.0;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t nextTask_ = 1;
    bool closed_ = false;
    bool fixedScheduled_ = false;
    struct FixedWaiter {
        std::uint64_t id = 0;
        bool call = false;  // a tagged call, else a routine
    };
    std::vector<FixedWaiter> fixedWaiters_;
    void WaitForFixedStep(FixedWaiter waiter);
    double WaitDeadline(float seconds) const;
    std::vector<std::unique_ptr<Task>> tasks_;  // by id, ascending
    // The queue: entries made for their own moment (most of them: a move's start, a step that goes on
    // at once) come in (time, seq) order already and wait in a plain list; the rest in a binary heap.
    // The head is the earlier of the two heads.
    std::vector<Entry> heap_;
    std::vector<Entry> now_;
    std::size_t nowHead_ = 0;
    // Which of the two holds the head, found again whenever either changes: the head is read far
    // more often than the queue changes.
    bool headInList_ = false;
    void FindHead() {
        headInList_ = nowHead_ != now_.size() && (heap_.empty() || now_[nowHead_].Before(heap_.front()));
    }
    bool Empty() const { return !headInList_ && heap_.empty(); }
    const Entry& Head() const { return headInList_ ? now_[nowHead_] : heap_.front(); }
    void PopHead();
    void Push(const Entry& e);
    void ClearQueue();
    // The head entry last found live (its seq), and the epoch it was found in: anything that may
    // end an entry's reason moves the epoch on.
    std::uint64_t liveSeq_ = 0;
    std::uint64_t liveEpoch_ = 0;
    std::uint64_t epoch_ = 1;
    // The head is the entry last found live and nothing may have ended it since.
    bool KnownLive(const Entry& head) const { return head.seq == liveSeq_ && liveEpoch_ == epoch_; }
    // Drops stale entries at the head; false when none is left.
    bool LiveHead() { return (!Empty() && KnownLive(Head())) || FindLiveHead(); }
    bool FindLiveHead();
    Task* current_ = nullptr;
};

}  // namespace crumble
