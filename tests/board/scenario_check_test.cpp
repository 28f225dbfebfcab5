// The scenario driver itself: the board check it runs when a scenario ends, and its layered pictures.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "board/item.h"
#include "board/node.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

const char* const kBoard =
    "# # #\n"
    "b g o\n"
    "o p r";

struct Break {
    const char* report;
    void (*apply)(Scenario&);
};

const Break kBreaks[] = {
    {"item of (1,1) rests away from its cell",
     [](Scenario& s) { s.ItemAt(1, 1)->gameObject()->SetPosition(s.board().NodeLocalPosition(2, 2)); }},
    {"droppingItems = 1", [](Scenario& s) { s.board().droppingItems = 1; }},
};

TEST(ScenarioCheck, BrokenInvariantFailsTheTestWhenTheScenarioEnds) {
    for (const Break& broken : kBreaks) {
        SCOPED_TRACE(broken.report);
        EXPECT_NONFATAL_FAILURE(
            {
                Scenario s;
                ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
                broken.apply(s);
            },
            broken.report);
    }
}

TEST(ScenarioCheck, EndsMidResolveSkipsTheCheckAtTheEndOnly) {
    for (const Break& broken : kBreaks) {
        SCOPED_TRACE(broken.report);
        {
            Scenario s;
            ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
            broken.apply(s);
            s.EndsMidResolve();
        }
        // A check asked for mid-test still reports.
        EXPECT_NONFATAL_FAILURE(
            {
                Scenario s;
                ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
                broken.apply(s);
                s.EndsMidResolve();
                EXPECT_FALSE(s.ExpectInvariantsHold());
            },
            broken.report);
    }
}

}  // namespace
}  // namespace crumble::test
