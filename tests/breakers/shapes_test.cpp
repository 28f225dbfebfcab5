// Which special a match makes and where: swaps of four and five (the swap's axis decides), runs made by
// falls, and the crossing shapes with the walk that picks a bomb or an X breaker.
// Most fixtures keep row 0 without cells, so nothing refills and the pictures are exact.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/item.h"
#include "board/node.h"
#include "breaker_scenarios.h"

namespace crumble::test {
namespace {

// What sets off the match in a case. Swap drags one item and needs the board to keep the exchange,
// Destroy removes cells so that the falls above them complete a run, and Resolve searches a
// fixture that already holds its lines. ScheduleAndCreate has one branch for each and no default,
// so a new value needs its own branch there.
enum class Action { Swap, Destroy, Resolve };

// The cases fill this by position, so the order of the fields is part of the table. The name and
// the board have the same type, and exchanging those two would still compile.
struct ShapeCase {
    // Becomes the last part of the gtest name, so it has to be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    // One line per row and one token per cell, with "#" where the grid has no cell. Cells are
    // given as row, then column, both from zero and with the "#" row counted: in the first case
    // {2,2} is the y in the middle of "o b y r g".
    const char* board;
    Action action;
    // A Swap case reads only the first entry, so it must have one. Destroy hands over the whole
    // list, and Resolve leaves it empty.
    std::vector<std::pair<int, int>> cells;  // the swapped item, or the cells destroyed
    // Read only by Swap; the other cases pass NONE.
    SWAP_DIRECTION direction;
    // A token is the colour letter and a mark: "|" for a column breaker, "-" for a row breaker,
    // "*" for a bomb and "x" for an X breaker. The rainbow is "@" with no colour. The cell is the
    // one chosen when the special is scheduled, not where it comes to rest: the column of four
    // made by a fall gives "2,1 y-", but its quiet board shows the breaker in row 5.
    std::vector<std::string> specials;  // "i,j token" in the order they are scheduled
    const char* expected;               // the quiet board afterwards; null when refills make it random
};

// gtest finds this by argument lookup when it prints a parameter, so it must stay in the namespace
// of ShapeCase. Without it a failure would show the raw bytes of the struct instead of the name.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state and only ties the parameter type to the suite; each case builds its own Scenario,
// so nothing carries over from one board to the next.
class SpecialShapes : public ::testing::TestWithParam<ShapeCase> {};

// Loads the fixture, sets off the match in the way the case asks, then checks three things in
// turn: which specials were scheduled and in what order, that the same ones were created, and,
// where the case gives a picture, the board left at the end.
TEST_P(SpecialShapes, ScheduleAndCreate) {
    const ShapeCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = c.board, .target1 = "2,500,1"}));
    // The coordinates of a case point into the picture as written, so a board that changed while
    // loading would make the action hit other items. For Resolve it also shows that the ready-made
    // lines are still there to be found. Both sides are compared in picture form, hence Pic around
    // the fixture text.
    ASSERT_EQ(s.Picture(), Pic(c.board)) << "fixture changed while the board was built";
    // Drops what was recorded while loading, so the checks below see only events that come from
    // the action.
    s.ClearEvents();
    switch (c.action) {
        case Action::Swap:
            // In the horizontal row case, dragging the y at (1,4) to the left exchanges it with
            // the p at (1,3), and "y y y p y" becomes "y y y y p" with the breaker at (1,3). The
            // dragged item need not be the one that matches: in the Partners cases a b goes up,
            // and the y it displaces completes the row in the cell the b has left. Unlike Resolve,
            // this branch has no RunUntilQuiet, so the checks rely on Drag to bring the board to
            // rest.
            s.Drag(c.cells[0].first, c.cells[0].second, c.direction);
            // A swap the board does not keep leaves no match to examine, so the case stops here
            // instead of failing later on an unrelated difference.
            ASSERT_EQ(s.EventsNamed("swap").back().fields["result"], "kept");
            break;
        case Action::Destroy:
            // The run is made by what falls into the gaps. With (3,2) destroyed in the first fall
            // case, the y above it drops from row 2 and turns "y y g y b" into four in a row, with
            // the breaker at the left end, (3,0). The row of six needs two gaps filled in the same
            // way, so its cells are destroyed in one call.
            s.DestroyCells(c.cells);
            break;
        case Action::Resolve:
            // FindMatches is called directly here, with no swap or destroy leading up to it, so
            // the test sets both of these values by hand first. The walk test further down
            // prepares its board in the same way.
            s.board().lockSwap = true;
            s.board().dropTime = 1;
            s.board().FindMatches();
            // FindMatches has scheduled the specials and begun to destroy by the time it returns,
            // but the falls still need game time. The picture can only be compared once they have
            // finished.
            s.RunUntilQuiet();
            break;
    }
    // Compares the whole list in order. A special scheduled later by a chance line after the falls
    // fails the case too, so a fixture must not give one.
    EXPECT_EQ(Scheduled(s), c.specials);
    // Creation is matched against the cell of the schedule, before any later fall: the rainbow of
    // the column of five is expected at (3,1) here, though the final picture has it at (7,1).
    std::vector<std::string> created = SpecialsCreated(s);
    std::vector<std::string> scheduled = c.specials;
    // Specials may appear in another order than they were scheduled, and only the schedule order
    // is under test. Sorting both lists still compares them entry by entry, so a missing, extra or
    // doubled special shows. The scheduled list is a copy because the case itself is const.
    std::sort(created.begin(), created.end());
    std::sort(scheduled.begin(), scheduled.end());
    EXPECT_EQ(created, scheduled) << "every scheduled special appears in its cell";
    // With null, only the specials are checked and the rest of the board is left open.
    if (c.expected) {
        EXPECT_EQ(s.Picture(), Pic(c.expected));
    }
}

// In the crossing shapes the shared cell decides. The L meets at (3,0) with matching neighbours on
// two sides, above and right, and gives a bomb. A T or a plus has them on three or four sides and
// gives an X breaker, except in the first or last row of the grid, where the T gives a bomb. A row
// of "#" counts as a row for this: the T at (1,2) has only "#" above it and still gives the X,
// while the same T at (0,2) does not.
INSTANTIATE_TEST_SUITE_P(Specials, SpecialShapes,
                         ::testing::Values(
                             // ---- made by the player's swap: the swap's axis decides row or column ----
                             ShapeCase{"RowOfFourByVerticalSwapGivesColumnBreaker",
                                       "# # # # #\n"
                                       "y y p y b\n"
                                       "o b y r g\n"
                                       "g r o b p",
                                       Action::Swap,
                                       {{2, 2}},
                                       SWAP_DIRECTION::TOP,
                                       {"1,2 y|"},
                                       "# # # # #\n"
                                       ". . y| . b\n"
                                       "o b p r g\n"
                                       "g r o b p"},
                             ShapeCase{"RowOfFourByHorizontalSwapGivesRowBreaker",
                                       "# # # # #\n"
                                       "y y y p y\n"
                                       "o b g r g\n"
                                       "g r o b p",
                                       Action::Swap,
                                       {{1, 4}},
                                       SWAP_DIRECTION::LEFT,
                                       {"1,3 y-"},
                                       "# # # # #\n"
                                       ". . . y- p\n"
                                       "o b g r g\n"
                                       "g r o b p"},
                             ShapeCase{"ColumnOfFourByHorizontalSwapGivesRowBreaker",
                                       "# # # # #\n"
                                       "g p y r b\n"
                                       "p o y b r\n"
                                       "o r g y p\n"
                                       "b g y p o",
                                       Action::Swap,
                                       {{3, 3}},
                                       SWAP_DIRECTION::LEFT,
                                       {"3,2 y-"},
                                       "# # # # #\n"
                                       "g . . . b\n"
                                       "p o r b r\n"
                                       "o r p g p\n"
                                       "b g y- p o"},
                             ShapeCase{"PartnersRowOfFourGivesItTheBreaker",
                                       "# # # # #\n"
                                       "g o y p r\n"
                                       "y y b y o\n"
                                       "p r o b g",
                                       Action::Swap,
                                       {{2, 2}},
                                       SWAP_DIRECTION::TOP,
                                       {"2,2 y|"},
                                       "# # # # #\n"
                                       ". . b . r\n"
                                       "g o y| p o\n"
                                       "p r o b g"},
                             ShapeCase{"PartnersRowOfFiveGivesItTheRainbow",
                                       "# # # # # #\n"
                                       "g o y p r b\n"
                                       "y y b y y o\n"
                                       "p r o b g p",
                                       Action::Swap,
                                       {{2, 2}},
                                       SWAP_DIRECTION::TOP,
                                       {"2,2 @"},
                                       "# # # # # #\n"
                                       ". . b . . b\n"
                                       "g o @ p r o\n"
                                       "p r o b g p"},
                             // ---- made by falls: the board picks the cell ----
                             ShapeCase{"RowOfFourByAFallGivesColumnBreakerAtTheLeft",
                                       "# # # # #\n"
                                       "p b o r g\n"
                                       "o g y b p\n"
                                       "y y g y b\n"
                                       "b p r o y",
                                       Action::Destroy,
                                       {{3, 2}},
                                       SWAP_DIRECTION::NONE,
                                       {"3,0 y|"},
                                       "# # # # #\n"
                                       "p . . . g\n"
                                       "o b . r p\n"
                                       "y| g o b b\n"
                                       "b p r o y"},
                             ShapeCase{"ColumnOfFourByAFallGivesRowBreakerAtTheTop",
                                       "# # # #\n"
                                       "g y o b\n"
                                       "b y p r\n"
                                       "p g o y\n"
                                       "o y b r\n"
                                       "r y g o",
                                       Action::Destroy,
                                       {{3, 1}},
                                       SWAP_DIRECTION::NONE,
                                       {"2,1 y-"},
                                       "# # # #\n"
                                       ". . . b\n"
                                       "b . p r\n"
                                       "p o o y\n"
                                       "o g b r\n"
                                       "r y- g o"},
                             ShapeCase{"RowOfFiveByAFallGivesRainbowInTheCentre",
                                       "# # # # #\n"
                                       "p b o r g\n"
                                       "o g y b p\n"
                                       "y y g y y\n"
                                       "b p r o b",
                                       Action::Destroy,
                                       {{3, 2}},
                                       SWAP_DIRECTION::NONE,
                                       {"3,2 @"},
                                       "# # # # #\n"
                                       ". . . . .\n"
                                       "p b o r g\n"
                                       "o g @ b p\n"
                                       "b p r o b"},
                             ShapeCase{"ColumnOfFiveByFallsGivesRainbowAtTheTop",
                                       "# # #\n"
                                       "g y o\n"
                                       "b y p\n"
                                       "p g o\n"
                                       "o y b\n"
                                       "r o g\n"
                                       "b y r\n"
                                       "g y p",
                                       Action::Destroy,
                                       {{3, 1}, {5, 1}},
                                       SWAP_DIRECTION::NONE,
                                       {"3,1 @"},
                                       "# # #\n"
                                       ". . .\n"
                                       ". . .\n"
                                       "p p o\n"
                                       "o b b\n"
                                       "r o g\n"
                                       "b g r\n"
                                       "g @ p"},
                             ShapeCase{"RowOfSixByFallsGivesRainbowInTheThirdCell",
                                       "# # # # # #\n"
                                       "p b o r g b\n"
                                       "o b y p y r\n"
                                       "y y g y g y\n"
                                       "b p r o b g",
                                       Action::Destroy,
                                       {{3, 2}, {3, 4}},
                                       SWAP_DIRECTION::NONE,
                                       {"3,2 @"},
                                       "# # # # # #\n"
                                       ". . . . . .\n"
                                       "p b o r . b\n"
                                       "o b @ p g r\n"
                                       "b p r o b g"},
                             // ---- crossing lines found by the scan ----
                             ShapeCase{"LShapeGivesBombInTheCorner",
                                       "# # # #\n"
                                       "r b o g\n"
                                       "r g b o\n"
                                       "r r r b\n"
                                       "b o g p",
                                       Action::Resolve,
                                       {},
                                       SWAP_DIRECTION::NONE,
                                       {"3,0 r*"},
                                       "# # # #\n"
                                       ". . . g\n"
                                       ". b o o\n"
                                       "r* g b b\n"
                                       "b o g p"},
                             ShapeCase{"TShapeWithTheStemAboveGivesXBreaker",
                                       "# # # # #\n"
                                       "g o y b p\n"
                                       "b r y g o\n"
                                       "o y y y r\n"
                                       "p b g o b",
                                       Action::Resolve,
                                       {},
                                       SWAP_DIRECTION::NONE,
                                       {"3,2 yx"},
                                       nullptr},
                             ShapeCase{"TShapeWithTheStemBelowGivesXBreaker",
                                       "# # # # #\n"
                                       "o y y y r\n"
                                       "b r y g o\n"
                                       "g o y b p\n"
                                       "p b g o b",
                                       Action::Resolve,
                                       {},
                                       SWAP_DIRECTION::NONE,
                                       {"1,2 yx"},
                                       nullptr},
                             ShapeCase{"PlusGivesXBreaker",
                                       "# # # # #\n"
                                       "g o y b p\n"
                                       "b y y y o\n"
                                       "o r y g r\n"
                                       "p b g o b",
                                       Action::Resolve,
                                       {},
                                       SWAP_DIRECTION::NONE,
                                       {"2,2 yx"},
                                       nullptr},
                             ShapeCase{"TOnItsSideGivesXBreaker",
                                       "# # # # #\n"
                                       "g o y b p\n"
                                       "b r y y y\n"
                                       "o b y g r\n"
                                       "p b g o b",
                                       Action::Resolve,
                                       {},
                                       SWAP_DIRECTION::NONE,
                                       {"2,2 yx"},
                                       nullptr},
                             // The grid's own top row has no cell above, so the shared cell becomes a bomb.
                             ShapeCase{"TInTheTopRowGivesBomb",
                                       "o y y y r\n"
                                       "b r y g o\n"
                                       "g o y b p\n"
                                       "p b g o b",
                                       Action::Resolve,
                                       {},
                                       SWAP_DIRECTION::NONE,
                                       {"0,2 y*"},
                                       nullptr},
                             ShapeCase{"TInTheBottomRowGivesBomb",
                                       "# # # # #\n"
                                       "g o y b p\n"
                                       "b r y g o\n"
                                       "o y y y r",
                                       Action::Resolve,
                                       {},
                                       SWAP_DIRECTION::NONE,
                                       {"3,2 y*"},
                                       "# # # # #\n"
                                       "g . . . p\n"
                                       "b o . b o\n"
                                       "o r y* g r"},
                             // The walk ends at the X it schedules, so the red L on the right of the same row
                             // is never met by it; its row of four is then handled as a plain line of four.
                             ShapeCase{"WalkStopsAtTheFirstXBreaker",
                                       "# # # # # # # # #\n"
                                       "g y o b p o g b p\n"
                                       "y y y y g r r r r\n"
                                       "b y p o b r o g b\n"
                                       "p g b g o r b p g",
                                       Action::Resolve,
                                       {},
                                       SWAP_DIRECTION::NONE,
                                       {"2,1 yx", "2,5 r|"},
                                       nullptr}),
                         [](const ::testing::TestParamInfo<ShapeCase>& param) {
                             // Names each case by its own text instead of its index, so a filter
                             // can pick one out and adding a case in the middle does not rename
                             // those after it.
                             return std::string(param.param.name);
                         });

// One walk schedules a bomb at every L it meets before it reaches an X: both are scheduled before the
// first item of the match is destroyed.
TEST(SpecialShapesWalk, BombsBeforeTheFirstXAreScheduledInTheSameWalk) {
    Scenario s;
    // The red L has its corner at (1,0), with row 1 to the right and column 0 below. The y plus
    // has its centre at (3,5), with a neighbour on all four sides. They share no cell and no
    // colour, so two schedules in a row can only come from a walk that goes on past the first
    // shape.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # # # #\n"
                                             "r r r g b o p\n"
                                             "r b g o p y b\n"
                                             "r o p b y y y\n"
                                             "b g b p o y g",
                                    .target1 = "2,500,1"}));
    // Needed for the positions checked below: the first recorded entry has to be the first thing
    // FindMatches does.
    s.ClearEvents();
    s.board().lockSwap = true;
    s.board().dropTime = 1;
    // The events are read straight after this call, before any game time passes, so the list holds
    // only what the call itself did.
    s.board().FindMatches();
    std::vector<std::string> order;
    for (const RecordedEvent& e : s.events()) {
        // Other kinds of event are left out, so an index below is a place among schedules and
        // destroys alone.
        if (e.name == "schedule" || e.name == "destroy") order.push_back(e.name);
    }
    // An assert rather than an expect, because the next lines index the first three entries: two
    // schedules and at least one destroy.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "schedule");
    EXPECT_EQ(order[1], "schedule");
    EXPECT_EQ(order[2], "destroy");
    // The bomb in row 1 comes before the X in row 3, and nothing else is scheduled up to this
    // point.
    EXPECT_EQ(Scheduled(s), (std::vector<std::string>{"1,0 r*", "3,5 yx"}));
    // No check follows; this lets the destroys and falls already begun play out on the board.
    s.RunUntilQuiet();
}

// A swap making a row of three and a column of four through the moved item counts the row (3), so the
// swap schedules nothing itself; the resolve meets the column of four first and gives its top cell the
// row breaker.
TEST(SpecialShapesWalk, RowOfThreeAndColumnOfFourThroughTheMoverCountAsARowOfThree) {
    Scenario s;
    // Moving the y at (3,3) to the left exchanges it with the p at (3,2). Row 3 then reads "y y y
    // p r", a row of three, and column 2 holds y in rows 1 to 4, a column of four. Both lines pass
    // through the moved item at (3,2).
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "g o y b p\n"
                                             "b r y g o\n"
                                             "y y p y r\n"
                                             "p b y o b\n"
                                             "g r o b p",
                                    .target1 = "2,500,1"}));
    s.ClearEvents();
    s.Drag(3, 3, SWAP_DIRECTION::LEFT);
    ASSERT_EQ(s.EventsNamed("swap").back().fields["result"], "kept");
    // The cell tells who scheduled the breaker. A column of four counted by the swap gives it to
    // the moved item, as in the table's case with "3,2 y-"; here it is at (1,2), the top of the
    // column, where the resolve puts it. The single entry also shows that the swap added none of
    // its own.
    EXPECT_EQ(Scheduled(s), (std::vector<std::string>{"1,2 y-"}));
}

}  // namespace
}  // namespace crumble::test
