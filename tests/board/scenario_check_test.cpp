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
     [](Scenario& s) { s.ItemAt(1, 1)->SetPosition(s.board().NodeLocalPosition(2, 2)); }},
    {"droppingItems = 1", [](Scenario& s) { s.board().droppingItems = 1; }},
};

void LoadBroken(Scenario& s, const Break& broken) {
    ASSERT_TRUE(s.Load(LevelFixture{.items = kBoard}));
    broken.apply(s);
}

TEST(ScenarioCheck, BrokenInvariantFailsTheTestWhenTheScenarioEnds) {
    for (const Break& broken : kBreaks) {
        SCOPED_TRACE(broken.report);
        EXPECT_NONFATAL_FAILURE(
            {
                Scenario s;
                LoadBroken(s, broken);
            },
            broken.report);
    }
}

TEST(ScenarioCheck, EndsMidResolveSkipsTheCheckAtTheEndOnly) {
    for (const Break& broken : kBreaks) {
        SCOPED_TRACE(broken.report);
        {
            Scenario s;
            LoadBroken(s, broken);
            s.EndsMidResolve();
        }
        // A check asked for mid-test still reports.
        EXPECT_NONFATAL_FAILURE(
            {
                Scenario s;
                LoadBroken(s, broken);
                s.EndsMidResolve();
                EXPECT_FALSE(s.ExpectInvariantsHold());
            },
            broken.report);
    }
}

// Every layer form written into a level reads back the same, and separate layer pictures read back in
// the same form.
TEST(ScenarioPicture, LayersReadBackAsWritten) {
    const char* const layered =
        "#      #    #    ~\n"
        "[b]_1  Gb_2 ._3  o\n"
        "[C3]   m_1  r|_2 $1_3\n"
        "g      [y]  p    b";
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = layered, .target1 = "5,1,1"}));
    EXPECT_EQ(s.Picture(), Pic(layered));

    Scenario separate;
    ASSERT_TRUE(separate.Load(LevelFixture{.items = "b g\no p", .waffles = "1 .\n. 3", .cages = ". c\nc ."}));
    EXPECT_EQ(separate.Picture(), Pic("b_1 [g]\n[o] p_3"));
}

}  // namespace
}  // namespace crumble::test
