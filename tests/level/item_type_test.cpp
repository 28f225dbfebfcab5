/*
 * Checks the item kind rules against the raw numbers of the enumerators, so that a renumbered or
 * misplaced item type fails here. The predicate test runs over the values 0 to 73 and compares
 * each answer with a set built by Range and Union. The conversion tests rest on arithmetic within
 * a colour family instead of lists. The remaining tests use enumerator names, which ties the names
 * to the numbers and covers the special cases of cages, directions, colours and texts.
 */
#include "kinds/item_type.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace crumble {
namespace {

using T = ITEM_TYPE;

// Both ends are included, so Range(54, 73) holds 20 values; a greater than b gives an empty set.
std::set<int> Range(int a, int b) {
    std::set<int> s;
    for (int v = a; v <= b; ++v) s.insert(v);
    return s;
}

// The first set is taken by value and extended as a copy, so calls can be nested without changing
// the sets passed in.
std::set<int> Union(std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Every predicate against the exact number sets of the rules, over all 74 values.
TEST(ItemKindTest, PredicatesHoldForExactlyTheirSets) {
    const std::set<int> collectibles = Range(54, 73);
    const std::set<int> chocolate = Range(35, 40);
    const std::set<int> rockCandy = Range(42, 47);
    struct Case {
        const char* name;
        bool (*pred)(ITEM_TYPE);
        std::set<int> trueFor;
    };
    const std::set<int> all = Range(0, 73);
    // Starts from all 74 values and takes away 20 collectibles, 6 chocolates, 6 rock candies, 2
    // and the marshmallow 27, which leaves 40. The value 41 lies between the chocolate and rock
    // candy ranges and stays matchable and movable.
    std::set<int> matchable = all;
    for (int v : Union(Union(Union(collectibles, chocolate), rockCandy), {2, 27})) matchable.erase(v);
    std::set<int> destroyable = all;
    for (int v : collectibles) destroyable.erase(v);
    std::set<int> movable = all;
    for (int v : Union(chocolate, rockCandy)) movable.erase(v);
    // The three breaker lists advance by four per colour, right behind the plain cookie: colour 2
    // has cookie 7, column 8, row 9 and bomb 10. The X breakers don't fit that pattern and form a
    // block of their own, 48 to 53.
    const std::set<int> column = {4, 8, 12, 16, 20, 24};
    const std::set<int> row = {5, 9, 13, 17, 21, 25};
    const std::set<int> bomb = {6, 10, 14, 18, 22, 26};
    const std::set<int> x = Range(48, 53);

    const Case cases[] = {
        {"IsCookie", ItemKind::IsCookie, {3, 7, 11, 15, 19, 23}},
        {"IsMarshmallow", ItemKind::IsMarshmallow, {27}},
        {"IsGingerbread", ItemKind::IsGingerbread, Range(29, 34)},
        {"IsChocolate", ItemKind::IsChocolate, chocolate},
        {"IsRockCandy", ItemKind::IsRockCandy, rockCandy},
        {"IsCollectible", ItemKind::IsCollectible, collectibles},
        {"Matchable", ItemKind::Matchable, matchable},
        {"Destroyable", ItemKind::Destroyable, destroyable},
        {"MovableType", ItemKind::MovableType, movable},
        {"IsColumnBreaker", ItemKind::IsColumnBreaker, column},
        {"IsRowBreaker", ItemKind::IsRowBreaker, row},
        {"IsBombBreaker", ItemKind::IsBombBreaker, bomb},
        {"IsXBreaker", ItemKind::IsXBreaker, x},
        {"IsBreaker", ItemKind::IsBreaker, Union(Union(Union(column, row), bomb), x)},
    };
    for (const Case& c : cases) {
        // Every predicate is asked about every value, so a wrong true is caught as well as a wrong
        // false.
        for (int v = 0; v <= 73; ++v) {
            EXPECT_EQ(c.pred(static_cast<ITEM_TYPE>(v)), c.trueFor.count(v) == 1)
                << c.name << "(" << v << ")";
        }
    }
}

// The random variants aren't members of the coloured kinds: ROCK_CANDY_RANDOM matches and moves
// precisely because IsRockCandy is false for it.
TEST(ItemKindTest, GingerbreadAndRandomRockCandyMatchButColouredRockCandyDoesNot) {
    EXPECT_TRUE(ItemKind::Matchable(T::GINGERBREAD_3));
    EXPECT_TRUE(ItemKind::Matchable(T::ROCK_CANDY_RANDOM));
    EXPECT_TRUE(ItemKind::MovableType(T::ROCK_CANDY_RANDOM));
    EXPECT_FALSE(ItemKind::Matchable(T::ROCK_CANDY_4));
    EXPECT_FALSE(ItemKind::MovableType(T::ROCK_CANDY_4));
    EXPECT_FALSE(ItemKind::IsRockCandy(T::ROCK_CANDY_RANDOM));
    EXPECT_FALSE(ItemKind::IsGingerbread(T::GINGERBREAD_RANDOM));
    EXPECT_FALSE(ItemKind::IsBreaker(T::COOKIE_RAINBOW));
}

// Movable needs both the item and the cage to allow it: a caged cookie stays put, and chocolate
// does so even without a cage. Matchable and Destroyable take no cage at all.
TEST(ItemKindTest, CageOneEnforcesStillnessButLeavesMatchingAndDestruction) {
    EXPECT_FALSE(ItemKind::Movable(T::COOKIE_2, CAGE_TYPE::CAGE_1));
    EXPECT_TRUE(ItemKind::Movable(T::COOKIE_2, CAGE_TYPE::NONE));
    EXPECT_TRUE(ItemKind::Matchable(T::COOKIE_2));
    EXPECT_TRUE(ItemKind::Destroyable(T::COOKIE_2));
    EXPECT_FALSE(ItemKind::Movable(T::CHOCOLATE_1_LAYER, CAGE_TYPE::NONE));
}

// For each colour c the family is the plain cookie 4c-1, its breakers 4c..4c+2 and the X breaker 47+c;
// every member converts to every kind of the same colour, everything else to NONE.
TEST(ItemKindTest, ConversionsStayWithinTheColourFamily) {
    using Conv = ITEM_TYPE (*)(ITEM_TYPE);
    // The order must be that of the expected array below, since both are indexed by k.
    const Conv conversions[] = {ItemKind::GetCookie, ItemKind::GetColumnBreaker, ItemKind::GetRowBreaker,
                                ItemKind::GetBombBreaker, ItemKind::GetXBreaker};
    std::set<int> members;
    for (int c = 1; c <= 6; ++c) {
        // The same five numbers serve as inputs here and as results in expected. For colour 2 the
        // bomb breaker 10 converts to 7, 8, 9, 10 and 49, so converting to its own kind gives the
        // item back.
        const int family[] = {4 * c - 1, 4 * c, 4 * c + 1, 4 * c + 2, 47 + c};
        const int expected[] = {4 * c - 1, 4 * c, 4 * c + 1, 4 * c + 2, 47 + c};
        for (int m : family) {
            members.insert(m);
            EXPECT_EQ(ItemKind::ColorOf(static_cast<T>(m)), c) << m;
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(static_cast<int>(conversions[k](static_cast<T>(m))), expected[k])
                    << m << " kind " << k;
            }
        }
    }
    // The range reaches past both ends of 0 to 73, so numbers that aren't item types must give
    // colour 0 and NONE too. The 30 family members are skipped.
    for (int v = -1; v <= 80; ++v) {
        if (members.count(v)) continue;
        EXPECT_EQ(ItemKind::ColorOf(static_cast<T>(v)), 0) << v;
        for (Conv conv : conversions) EXPECT_EQ(conv(static_cast<T>(v)), T::NONE) << v;
        EXPECT_EQ(ItemKind::GetColRowBreaker(static_cast<T>(v), Vec3{1, 0, 0}), T::NONE) << v;
    }
    EXPECT_EQ(ItemKind::GetBombBreaker(T::COOKIE_2_X_BREAKER), T::COOKIE_2_BOMB_BREAKER);
    EXPECT_EQ(ItemKind::GetCookie(T::COOKIE_6_BOMB_BREAKER), T::COOKIE_6);
    EXPECT_EQ(ItemKind::GetBombBreaker(T::COOKIE_4_ROW_BREAKER), T::COOKIE_4_BOMB_BREAKER);
}

// Row needs |x| to be strictly greater than |y|; everything else is column, including the zero
// vector. (-2, 1) gives row since 2 > 1, (-0.5, 0.5) is a tie and gives column, and the z of 5 in
// (1, 0, 5) plays no part.
TEST(ItemKindTest, ColRowBreakerFollowsTheDominantAxisWithTiesToColumn) {
    struct Case {
        Vec3 direction;
        ITEM_TYPE expected;
    };
    const Case cases[] = {
        {{1, 1, 0}, T::COOKIE_3_COLUMN_BREAKER},  {{-2, 1, 0}, T::COOKIE_3_ROW_BREAKER},
        {{0, -1, 0}, T::COOKIE_3_COLUMN_BREAKER}, {{0, 0, 0}, T::COOKIE_3_COLUMN_BREAKER},
        {{1, 0, 5}, T::COOKIE_3_ROW_BREAKER},     {{-0.5f, 0.5f, 0}, T::COOKIE_3_COLUMN_BREAKER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemKind::GetColRowBreaker(T::COOKIE_3, c.direction), c.expected)
            << c.direction.x << "," << c.direction.y;
        // Any family member works as the argument.
        EXPECT_EQ(ItemKind::GetColRowBreaker(T::COOKIE_3_X_BREAKER, c.direction), c.expected);
    }
}

// CreationColor is wider than ColorOf: it gives 6 for GINGERBREAD_6, where ColorOf gives 0, and
// for collectibles it returns their number up to 20, so the result can't be used as a cookie
// colour unchecked. The 4 of CHOCOLATE_4_LAYER counts layers and isn't a colour.
TEST(ItemKindTest, CreationColourAndColourConstructors) {
    const std::pair<ITEM_TYPE, int> cases[] = {
        {T::COOKIE_RAINBOW, 0},     {T::MARSHMALLOW, 0},        {T::CHOCOLATE_4_LAYER, 0},
        {T::COOKIE_RAMDOM, 0},      {T::GINGERBREAD_RANDOM, 0}, {T::ROCK_CANDY_RANDOM, 0},
        {T::COOKIE_5_X_BREAKER, 5}, {T::GINGERBREAD_6, 6},      {T::ROCK_CANDY_1, 1},
        {T::COLLECTIBLE_1, 1},      {T::COLLECTIBLE_20, 20},
    };
    for (const auto& [t, color] : cases) EXPECT_EQ(ItemKind::CreationColor(t), color) << ToString(t);
    EXPECT_EQ(ItemKind::CookieOfColor(4), T::COOKIE_4);
    EXPECT_EQ(ItemKind::GingerbreadOfColor(1), T::GINGERBREAD_1);
    EXPECT_EQ(ItemKind::RockCandyOfColor(6), T::ROCK_CANDY_6);
    // The values just outside 1 to 6 must give NONE, not a neighbouring enumerator.
    for (int bad : {0, 7, -1}) {
        EXPECT_EQ(ItemKind::CookieOfColor(bad), T::NONE);
        EXPECT_EQ(ItemKind::GingerbreadOfColor(bad), T::NONE);
        EXPECT_EQ(ItemKind::RockCandyOfColor(bad), T::NONE);
    }
}

// The text has to equal the enumerator letter for letter, RAMDOM and DARD_TILE included.
TEST(ItemKindTest, NamesMatchTheEnumerators) {
    EXPECT_EQ(ToString(T::COOKIE_RAMDOM), "COOKIE_RAMDOM");
    EXPECT_EQ(ToString(T::ROCK_CANDY_RANDOM), "ROCK_CANDY_RANDOM");
    EXPECT_EQ(ToString(T::COOKIE_1_X_BREAKER), "COOKIE_1_X_BREAKER");
    EXPECT_EQ(ToString(T::COLLECTIBLE_20), "COLLECTIBLE_20");
    // 74 and -1 are the first values beyond either end of the item types.
    EXPECT_EQ(ToString(static_cast<T>(74)), "?");
    EXPECT_EQ(ToString(static_cast<T>(-1)), "?");
    EXPECT_EQ(ToString(TILE_TYPE::DARD_TILE), "DARD_TILE");
    EXPECT_EQ(ToString(WAFFLE_TYPE::WAFFLE_3), "WAFFLE_3");
    EXPECT_EQ(ToString(CAGE_TYPE::CAGE_1), "CAGE_1");
    EXPECT_EQ(ToString(FIND_DIRECTION::COLUMN), "COLUMN");
    EXPECT_EQ(ToString(SWAP_DIRECTION::LEFT), "LEFT");
    EXPECT_EQ(ToString(GAME_STATE::DESTROYING_ITEMS), "DESTROYING_ITEMS");
    EXPECT_EQ(ToString(GAME_STATE::PRE_WIN_AUTO_PLAYING), "PRE_WIN_AUTO_PLAYING");
    EXPECT_EQ(ToString(BREAKER_EFFECT::NONE), "NONE");
    EXPECT_EQ(ToString(BREAKER_EFFECT::BOMB_X_BREAKER), "BOMB_X_BREAKER");
    EXPECT_EQ(ToString(TARGET_TYPE::ROCK_CANDY), "ROCK_CANDY");
    EXPECT_EQ(ToString(TARGET_TYPE::COLUMN_ROW_BREAKER), "COLUMN_ROW_BREAKER");
    // The numbering the level files and the tileset rely on.
    EXPECT_EQ(static_cast<int>(T::COOKIE_6_BOMB_BREAKER), 26);
    // Together with 26 above these mark the ends of three blocks: 4 * 6 + 2 = 26, the last rock
    // candy 47, and 47 + 6 = 53. An enumerator inserted in between shifts everything after it.
    EXPECT_EQ(static_cast<int>(T::ROCK_CANDY_6), 47);
    EXPECT_EQ(static_cast<int>(T::COOKIE_6_X_BREAKER), 53);
    // NONE isn't zero in this enum, so a zero-initialised BREAKER_EFFECT doesn't mean no effect.
    EXPECT_EQ(static_cast<int>(BREAKER_EFFECT::NONE), 6);
}

}  // namespace
}  // namespace crumble
