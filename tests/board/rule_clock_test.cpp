// The rules wait on the board's own clock: while a move resolves (destroys, falls, a special, a
// target flight, the end of the turn and the hint), the world's queue holds no entry of the board.
#include <gtest/gtest.h>

#include <queue>

#include "board/board.h"
#include "platform/world_impl.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

// World entries that belong to the board: its routines' resumes and its timed calls.
int BoardEntriesOnTheWorld(const Board& board) {
    const detail::WorldImpl& w = board.world().impl();
    int found = 0;
    auto events = w.events;  // a copy to walk
    for (; !events.empty(); events.pop()) {
        const detail::Event& e = events.top();
        if (e.kind == detail::EventKind::ResumeTask) {
            auto it = w.tasks.find(e.target);
            if (it != w.tasks.end() && it->second->owner == &board) ++found;
        }
    }
    for (const detail::TimerEntry& t : w.timers)
        if (t.pending && t.owner == &board) ++found;
    return found;
}

TEST(BoardRuleClock, AResolvingMoveLeavesNoBoardEntryOnTheWorld) {
    Scenario s(ScenarioOptions{.showHint = true});
    // (1,3) dragged left makes four reds in row 1: a breaker, falls and refills.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b g y p o b\n"
                                             "r r y r g o\n"
                                             "g b p y b y\n"
                                             "o y b g p r"}));
    Board& b = s.board();
    std::size_t mostQueued = 0;
    int onWorld = 0;
    s.onEvent = [&](const RecordedEvent&) {
        mostQueued = std::max(mostQueued, b.rules().QueuedCount());
        onWorld += BoardEntriesOnTheWorld(b);
    };
    s.Drag(1, 3, SWAP_DIRECTION::LEFT);
    s.Run(8.0f);  // the hint's delay and its polls
    EXPECT_FALSE(s.EventsNamed("destroy").empty());
    EXPECT_FALSE(s.EventsNamed("hint").empty());
    EXPECT_GT(mostQueued, 2u) << "the rules' waits were queued on the board's clock";
    EXPECT_EQ(onWorld, 0);
    EXPECT_EQ(BoardEntriesOnTheWorld(b), 0);
}

}  // namespace
}  // namespace crumble::test
