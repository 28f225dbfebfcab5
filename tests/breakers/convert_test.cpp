// In-place conversions into specials, and a scheduled special turning up with its sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/board_templates.h"
#include "board/item.h"
#include "board/node.h"
#include "breaker_scenarios.h"
#include "level/configure.h"
#include "platform/render.h"

namespace crumble::test {
namespace {

// One of each kind in row 1; row 2 keeps the board from refilling into it.
const char* const kKinds =
    "# # # # # # # # # #\n"
    "b g| o- p* rx @ m Gy C2 $3\n"
    "o p r y g b o p r y";

// Gives the name of the picture the item shows now, so a test can tell a changed type from a
// changed picture. Nothing is checked for null: the item must have a view that carries a
// SpriteRenderer.
std::string SpriteOf(const Item* item) {
    return item->view()->GetComponent<SpriteRenderer>()->sprite.name;
}

// Runs each of the three conversions over all ten items of row 1. Only column 0, the plain blue
// cookie, may change; columns 1 to 9 must keep both type and picture.
TEST(Conversions, OnlyPlainCookiesBecomeBreakers) {
    using Convert = void (Item::*)();
    struct Case {
        const char* name;
        Convert convert;
        // Null means that either a column or a row breaker is accepted, because that conversion
        // draws one of the two.
        bool (*isKind)(ITEM_TYPE);
    };
    const Case cases[] = {
        {"ChangeToColRowBreaker", &Item::ChangeToColRowBreaker, nullptr},
        {"ChangeToBombBreaker", &Item::ChangeToBombBreaker, &Item::IsBombBreaker},
        {"ChangeToXBreaker", &Item::ChangeToXBreaker, &Item::IsXBreaker},
    };
    for (const Case& c : cases) {
        // A fresh board for each conversion, since the calls change the items in place and column
        // 0 must start as a plain cookie again.
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = kKinds}));
        for (int j = 0; j < 10; ++j) {
            Item* item = s.ItemAt(1, j);
            const ITEM_TYPE before = item->type;
            const std::string sprite = SpriteOf(item);
            (item->*c.convert)();
            if (j == 0) {
                const bool colRow = Item::IsColumnBreaker(item->type) || Item::IsRowBreaker(item->type);
                EXPECT_TRUE(c.isKind ? c.isKind(item->type) : colRow)
                    << c.name << " " << ToString(item->type);
                // The item's own colour and the one derived from its type are separate values, so
                // both must still say 1, the blue of the original cookie.
                EXPECT_EQ(item->color, 1) << c.name;
                EXPECT_EQ(ItemKind::ColorOf(item->type), 1) << c.name;
                EXPECT_EQ(SpriteOf(item), ItemTemplatePath(item->type)) << c.name << " takes the new picture";
            } else {
                EXPECT_EQ(item->type, before) << c.name << " on " << ToString(before);
                EXPECT_EQ(SpriteOf(item), sprite) << c.name << " on " << ToString(before);
            }
            // The conversion acts on the item itself at once and must not leave a special
            // scheduled for when the item is destroyed.
            EXPECT_EQ(item->next, ITEM_TYPE::NONE);
        }
    }
}

TEST(Conversions, ColumnOrRowIsDrawnForEachCookie) {
    Scenario s;
    // The equal cookies come in pairs, so the row never has three in a line.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # # # # # # # # #\n"
                                             "b b g g b b g g b b g g\n"
                                             "o p r y o p r y o p r y"}));
    int columns = 0;
    for (int j = 0; j < 12; ++j) {
        Item* item = s.ItemAt(1, j);
        item->ChangeToColRowBreaker();
        // Adds one for a column breaker and nothing otherwise. A total strictly between 0 and 12
        // shows that the kind is drawn per cookie and not fixed.
        columns += Item::IsColumnBreaker(item->type);
    }
    EXPECT_GT(columns, 0);
    EXPECT_LT(columns, 12);
}

TEST(Conversions, AnythingBecomesARainbow) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kKinds}));
    // A plain cookie, a bomb, a marshmallow and a gingerbread. The last three are items that the
    // breaker conversions leave alone.
    for (int j : {0, 3, 6, 7}) {
        Item* item = s.ItemAt(1, j);
        item->ChangeToRainbow();
        EXPECT_EQ(item->type, ITEM_TYPE::COOKIE_RAINBOW);
        // The former colour is dropped: the blue cookie of column 0 goes from 1 to 0.
        EXPECT_EQ(item->color, 0);
        EXPECT_EQ(SpriteOf(item), Configure::CookieRainbow());
    }
}

TEST(Conversions, GingerbreadTakesTheColourOfItsType) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "Gy o b g\n"
                                             "p b- r y\n"
                                             "g o y r"}));
    auto& audio = s.backend().audio();
    // Below a gingerbread: nothing happens, not even the sound.
    audio.Clear();
    // Cell (2,0) holds a purple cookie, COOKIE_4, directly under the gingerbread of (1,0).
    Item* below = s.ItemAt(2, 0);
    below->ChangeToGingerbread(ITEM_TYPE::GINGERBREAD_2);
    EXPECT_EQ(below->type, ITEM_TYPE::COOKIE_4);
    EXPECT_TRUE(audio.OneShots().empty());
    // A gingerbread is not turned into another.
    Item* ginger = s.ItemAt(1, 0);
    ginger->ChangeToGingerbread(ITEM_TYPE::GINGERBREAD_2);
    EXPECT_EQ(ginger->type, ITEM_TYPE::GINGERBREAD_6);
    // A breaker elsewhere becomes gingerbread of the asked colour and forgets its effect.
    Item* breaker = s.ItemAt(2, 1);
    // Set to something other than NORMAL first, or the check for the reset below would prove
    // nothing.
    breaker->effect = BREAKER_EFFECT::CROSS;
    breaker->ChangeToGingerbread(ITEM_TYPE::GINGERBREAD_3);
    EXPECT_EQ(breaker->type, ITEM_TYPE::GINGERBREAD_3);
    EXPECT_EQ(breaker->color, 3);
    EXPECT_EQ(breaker->effect, BREAKER_EFFECT::NORMAL);
    EXPECT_EQ(SpriteOf(breaker), Configure::Gingerbread3());
    const auto played = audio.OneShots();
    // The sounds were last cleared before the first attempt, so this count covers all three calls.
    // One in total means that the gingerbread that refused to change was silent too.
    EXPECT_EQ(std::count(played.begin(), played.end(), "gingerbread"), 1);
}

// ---- A scheduled special appears when its item's destruction ends ----

struct RealiseCase {
    const char* name;
    ITEM_TYPE next;
    bool sound;
    const char* clip;  // the creation sound expected, null when none
};

// GoogleTest finds this overload by the argument's type and shows the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const RealiseCase& c, std::ostream* os) {
    *os << c.name;
}

class Realise : public ::testing::TestWithParam<RealiseCase> {};

TEST_P(Realise, SpecialAppearsWithItsSound) {
    const RealiseCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # #\n"
                                             "b g o p\n"
                                             "o p r y\n"
                                             "g o y r"}));
    Item* item = s.ItemAt(2, 1);
    item->next = c.next;
    item->nextSound = c.sound;
    s.backend().audio().Clear();
    s.ClearEvents();
    s.board().lockSwap = true;
    item->Destroy(false);
    // Read before any time passes, so the event must already be recorded when Destroy returns;
    // otherwise this is -1 and the timing check below fails.
    const float start = FirstTime(s, "destroy");
    s.Run(0.15f);
    EXPECT_EQ(s.ItemAt(2, 1), item) << "the special waits for the shrink to end";
    s.Run(0.1f);
    // Fetched again because the special is a newly created item; the old pointer is not used after
    // this.
    Item* special = s.ItemAt(2, 1);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->type, c.next);
    ASSERT_EQ(SpecialsCreated(s).size(), 1u);
    // Takes the first "create" event of all, which is the special only as long as no refill comes
    // before it. Match resolution is therefore started only at the end of the test.
    EXPECT_NEAR(s.EventsNamed("create")[0].time - start, Configure::instance->destroyTime, 0.03f);
    const auto played = s.backend().audio().OneShots();
    // All three clips are counted, so a wrong extra sound fails as well. For the X breaker, "bomb"
    // must play once and the other two not at all.
    for (const char* clip : {"bomb", "colRowBreaker", "rainbow"}) {
        // The null test has to come first, because a std::string must not be built from a null
        // pointer.
        const bool expected = c.clip && std::string(c.clip) == clip;
        EXPECT_EQ(std::count(played.begin(), played.end(), clip), expected ? 1 : 0) << clip;
    }
    // The item was destroyed directly and not through a swap, so the test starts match resolution
    // itself and lets the board settle.
    s.board().FindMatches();
    s.RunUntilQuiet();
}

// Every coloured special is of colour 4, like the purple cookie in (2,1) that it replaces.
// SilentBomb differs from Bomb only in the sound flag, which shows that the flag alone mutes the
// clip.
INSTANTIATE_TEST_SUITE_P(
    Specials, Realise,
    ::testing::Values(RealiseCase{"ColumnBreaker", ITEM_TYPE::COOKIE_4_COLUMN_BREAKER, true, "colRowBreaker"},
                      RealiseCase{"RowBreaker", ITEM_TYPE::COOKIE_4_ROW_BREAKER, true, "colRowBreaker"},
                      RealiseCase{"Bomb", ITEM_TYPE::COOKIE_4_BOMB_BREAKER, true, "bomb"},
                      RealiseCase{"XBreaker", ITEM_TYPE::COOKIE_4_X_BREAKER, true, "bomb"},
                      RealiseCase{"Rainbow", ITEM_TYPE::COOKIE_RAINBOW, true, "rainbow"},
                      RealiseCase{"SilentBomb", ITEM_TYPE::COOKIE_4_BOMB_BREAKER, false, nullptr}),
    [](const ::testing::TestParamInfo<RealiseCase>& param) { return std::string(param.param.name); });

// The auto play's random breaker is reported like every other scheduled special.
TEST(Scheduling, RandomNextTypeIsReported) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # #\n"
                                             "b g- o\n"
                                             "o p r"}));
    s.ClearEvents();
    s.ItemAt(1, 1)->SetRandomNextType();
    EXPECT_TRUE(s.EventsNamed("schedule").empty()) << "a breaker keeps its next";
    Item* cookie = s.ItemAt(1, 0);
    cookie->SetRandomNextType();
    ASSERT_EQ(Scheduled(s).size(), 1u);
    // The kind is random, so the expected text is built from what was drawn: a column breaker on
    // this blue cookie gives "1,0 b|".
    EXPECT_EQ(Scheduled(s)[0], "1,0 " + TypeToken(cookie->next));
    EXPECT_TRUE(Item::IsColumnBreaker(cookie->next) || Item::IsRowBreaker(cookie->next));
}

}  // namespace
}  // namespace crumble::test
