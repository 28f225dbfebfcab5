// Item kinds of the play board and the small enumerations every board system shares, with the pure
// rules that classify and convert item types. Header-only: the level reader, the board, the checker and
// the simulator all ask these functions instead of testing type numbers themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/math.h"

namespace crumble {

// The numbering is shared with the level files (the tileset's item ids follow it), so values must never
// be renumbered.
enum class ITEM_TYPE : int32_t {
    NONE = 0,
    COOKIE_RAMDOM = 1,  // a cookie of random colour; only in level data and spawn requests
    COOKIE_RAINBOW = 2,
    COOKIE_1 = 3,
    COOKIE_1_COLUMN_BREAKER = 4,
    COOKIE_1_ROW_BREAKER = 5,
    COOKIE_1_BOMB_BREAKER = 6,
    COOKIE_2 = 7,
    COOKIE_2_COLUMN_BREAKER = 8,
    COOKIE_2_ROW_BREAKER = 9,
    COOKIE_2_BOMB_BREAKER = 10,
    COOKIE_3 = 11,
    COOKIE_3_COLUMN_BREAKER = 12,
    COOKIE_3_ROW_BREAKER = 13,
    COOKIE_3_BOMB_BREAKER = 14,
    COOKIE_4 = 15,
    COOKIE_4_COLUMN_BREAKER = 16,
    COOKIE_4_ROW_BREAKER = 17,
    COOKIE_4_BOMB_BREAKER = 18,
    COOKIE_5 = 19,
    COOKIE_5_COLUMN_BREAKER = 20,
    COOKIE_5_ROW_BREAKER = 21,
    COOKIE_5_BOMB_BREAKER = 22,
    COOKIE_6 = 23,
    COOKIE_6_COLUMN_BREAKER = 24,
    COOKIE_6_ROW_BREAKER = 25,
    COOKIE_6_BOMB_BREAKER = 26,
    MARSHMALLOW = 27,
    GINGERBREAD_RANDOM = 28,  // only in level data and spawn requests
    GINGERBREAD_1 = 29,
    GINGERBREAD_2 = 30,
    GINGERBREAD_3 = 31,
    GINGERBREAD_4 = 32,
    GINGERBREAD_5 = 33,
    GINGERBREAD_6 = 34,
    CHOCOLATE_1_LAYER = 35,
    CHOCOLATE_2_LAYER = 36,
    CHOCOLATE_3_LAYER = 37,
    CHOCOLATE_4_LAYER = 38,
    CHOCOLATE_5_LAYER = 39,
    CHOCOLATE_6_LAYER = 40,
    ROCK_CANDY_RANDOM = 41,  // only in level data and spawn requests
    ROCK_CANDY_1 = 42,
    ROCK_CANDY_2 = 43,
    ROCK_CANDY_3 = 44,
    ROCK_CANDY_4 = 45,
    ROCK_CANDY_5 = 46,
    ROCK_CANDY_6 = 47,
    COOKIE_1_X_BREAKER = 48,
    COOKIE_2_X_BREAKER = 49,
    COOKIE_3_X_BREAKER = 50,
    COOKIE_4_X_BREAKER = 51,
    COOKIE_5_X_BREAKER = 52,
    COOKIE_6_X_BREAKER = 53,
    COLLECTIBLE_1 = 54,
    COLLECTIBLE_2 = 55,
    COLLECTIBLE_3 = 56,
    COLLECTIBLE_4 = 57,
    COLLECTIBLE_5 = 58,
    COLLECTIBLE_6 = 59,
    COLLECTIBLE_7 = 60,
    COLLECTIBLE_8 = 61,
    COLLECTIBLE_9 = 62,
    COLLECTIBLE_10 = 63,
    COLLECTIBLE_11 = 64,
    COLLECTIBLE_12 = 65,
    COLLECTIBLE_13 = 66,
    COLLECTIBLE_14 = 67,
    COLLECTIBLE_15 = 68,
    COLLECTIBLE_16 = 69,
    COLLECTIBLE_17 = 70,
    COLLECTIBLE_18 = 71,
    COLLECTIBLE_19 = 72,
    COLLECTIBLE_20 = 73,
};

// Highest defined ITEM_TYPE value.
inline constexpr int32_t kItemTypeCount = 74;

enum class TILE_TYPE : int32_t {
    NONE = 0,          // no cell: nothing can stay or pass
    PASS_THROUGH = 1,  // falling items cross it but cannot stay
    LIGHT_TILE = 2,
    DARD_TILE = 3,
};

enum class WAFFLE_TYPE : int32_t { NONE = 0, WAFFLE_1 = 1, WAFFLE_2 = 2, WAFFLE_3 = 3 };

enum class CAGE_TYPE : int32_t { NONE = 0, CAGE_1 = 1 };

enum class FIND_DIRECTION : int32_t { NONE = 0, ROW = 1, COLUMN = 2 };  // NONE: row and column

enum class SWAP_DIRECTION : int32_t { NONE = 0, TOP = 1, RIGHT = 2, BOTTOM = 3, LEFT = 4 };

enum class GAME_STATE : int32_t {
    PREPARING_LEVEL = 0,
    WAITING_USER_SWAP = 1,
    PRE_WIN_AUTO_PLAYING = 2,
    OPENING_POPUP = 3,
    NO_MATCHES_REGENERATING = 4,
    DESTROYING_ITEMS = 5,
};

enum class BREAKER_EFFECT : int32_t {
    NORMAL = 0,
    BIG_ROW_BREAKER = 1,
    BIG_COLUMN_BREAKER = 2,
    CROSS = 3,
    CROSS_X_BREAKER = 4,
    BOMB_X_BREAKER = 5,
    NONE = 6,
};

// What a level target counts; the number is what level files write in "target_N".
enum class TARGET_TYPE : int32_t {
    NONE = 0,
    SCORE = 1,
    COOKIE = 2,
    MARSHMALLOW = 3,
    WAFFLE = 4,
    COLLECTIBLE = 5,
    COLUMN_ROW_BREAKER = 6,
    BOMB_BREAKER = 7,
    X_BREAKER = 8,
    CAGE = 9,
    RAINBOW = 10,
    GINGERBREAD = 11,
    CHOCOLATE = 12,
    ROCK_CANDY = 13,
};

namespace item_type_detail {

inline constexpr std::array<std::string_view, kItemTypeCount> kItemTypeNames = {
    "NONE",
    "COOKIE_RAMDOM",
    "COOKIE_RAINBOW",
    "COOKIE_1",
    "COOKIE_1_COLUMN_BREAKER",
    "COOKIE_1_ROW_BREAKER",
    "COOKIE_1_BOMB_BREAKER",
    "COOKIE_2",
    "COOKIE_2_COLUMN_BREAKER",
    "COOKIE_2_ROW_BREAKER",
    "COOKIE_2_BOMB_BREAKER",
    "COOKIE_3",
    "COOKIE_3_COLUMN_BREAKER",
    "COOKIE_3_ROW_BREAKER",
    "COOKIE_3_BOMB_BREAKER",
    "COOKIE_4",
    "COOKIE_4_COLUMN_BREAKER",
    "COOKIE_4_ROW_BREAKER",
    "COOKIE_4_BOMB_BREAKER",
    "COOKIE_5",
    "COOKIE_5_COLUMN_BREAKER",
    "COOKIE_5_ROW_BREAKER",
    "COOKIE_5_BOMB_BREAKER",
    "COOKIE_6",
    "COOKIE_6_COLUMN_BREAKER",
    "COOKIE_6_ROW_BREAKER",
    "COOKIE_6_BOMB_BREAKER",
    "MARSHMALLOW",
    "GINGERBREAD_RANDOM",
    "GINGERBREAD_1",
    "GINGERBREAD_2",
    "GINGERBREAD_3",
    "GINGERBREAD_4",
    "GINGERBREAD_5",
    "GINGERBREAD_6",
    "CHOCOLATE_1_LAYER",
    "CHOCOLATE_2_LAYER",
    "CHOCOLATE_3_LAYER",
    "CHOCOLATE_4_LAYER",
    "CHOCOLATE_5_LAYER",
    "CHOCOLATE_6_LAYER",
    "ROCK_CANDY_RANDOM",
    "ROCK_CANDY_1",
    "ROCK_CANDY_2",
    "ROCK_CANDY_3",
    "ROCK_CANDY_4",
    "ROCK_CANDY_5",
    "ROCK_CANDY_6",
    "COOKIE_1_X_BREAKER",
    "COOKIE_2_X_BREAKER",
    "COOKIE_3_X_BREAKER",
    "COOKIE_4_X_BREAKER",
    "COOKIE_5_X_BREAKER",
    "COOKIE_6_X_BREAKER",
    "COLLECTIBLE_1",
    "COLLECTIBLE_2",
    "COLLECTIBLE_3",
    "COLLECTIBLE_4",
    "COLLECTIBLE_5",
    "COLLECTIBLE_6",
    "COLLECTIBLE_7",
    "COLLECTIBLE_8",
    "COLLECTIBLE_9",
    "COLLECTIBLE_10",
    "COLLECTIBLE_11",
    "COLLECTIBLE_12",
    "COLLECTIBLE_13",
    "COLLECTIBLE_14",
    "COLLECTIBLE_15",
    "COLLECTIBLE_16",
    "COLLECTIBLE_17",
    "COLLECTIBLE_18",
    "COLLECTIBLE_19",
    "COLLECTIBLE_20",
};

template <size_t N>
constexpr std::string_view NameAt(const std::array<std::string_view, N>& names, int32_t v) {
    return v >= 0 && static_cast<size_t>(v) < N ? names[static_cast<size_t>(v)] : std::string_view("?");
}

}  // namespace item_type_detail

// Enumeration names as written in the code, for logs and replay output. Values outside an enumeration
// give "?".
constexpr std::string_view ToString(ITEM_TYPE t) {
    return item_type_detail::NameAt(item_type_detail::kItemTypeNames, static_cast<int32_t>(t));
}
constexpr std::string_view ToString(TILE_TYPE t) {
    constexpr std::array<std::string_view, 4> names = {"NONE", "PASS_THROUGH", "LIGHT_TILE", "DARD_TILE"};
    return item_type_detail::NameAt(names, static_cast<int32_t>(t));
}
constexpr std::string_view ToString(WAFFLE_TYPE t) {
    constexpr std::array<std::string_view, 4> names = {"NONE", "WAFFLE_1", "WAFFLE_2", "WAFFLE_3"};
    return item_type_detail::NameAt(names, static_cast<int32_t>(t));
}
constexpr std::string_view ToString(CAGE_TYPE t) {
    constexpr std::array<std::string_view, 2> names = {"NONE", "CAGE_1"};
    return item_type_detail::NameAt(names, static_cast<int32_t>(t));
}
constexpr std::string_view ToString(FIND_DIRECTION t) {
    constexpr std::array<std::string_view, 3> names = {"NONE", "ROW", "COLUMN"};
    return item_type_detail::NameAt(names, static_cast<int32_t>(t));
}
constexpr std::string_view ToString(SWAP_DIRECTION t) {
    constexpr std::array<std::string_view, 5> names = {"NONE", "TOP", "RIGHT", "BOTTOM", "LEFT"};
    return item_type_detail::NameAt(names, static_cast<int32_t>(t));
}
constexpr std::string_view ToString(GAME_STATE t) {
    constexpr std::array<std::string_view, 6> names = {"PREPARING_LEVEL",         "WAITING_USER_SWAP",
                                                       "PRE_WIN_AUTO_PLAYING",    "OPENING_POPUP",
                                                       "NO_MATCHES_REGENERATING", "DESTROYING_ITEMS"};
    return item_type_detail::NameAt(names, static_cast<int32_t>(t));
}
constexpr std::string_view ToString(BREAKER_EFFECT t) {
    constexpr std::array<std::string_view, 7> names = {"NORMAL", "BIG_ROW_BREAKER", "BIG_COLUMN_BREAKER",
                                                       "CROSS",  "CROSS_X_BREAKER", "BOMB_X_BREAKER",
                                                       "NONE"};
    return item_type_detail::NameAt(names, static_cast<int32_t>(t));
}
constexpr std::string_view ToString(TARGET_TYPE t) {
    constexpr std::array<std::string_view, 14> names = {"NONE",
                                                        "SCORE",
                                                        "COOKIE",
                                                        "MARSHMALLOW",
                                                        "WAFFLE",
                                                        "COLLECTIBLE",
                                                        "COLUMN_ROW_BREAKER",
                                                        "BOMB_BREAKER",
                                                        "X_BREAKER",
                                                        "CAGE",
                                                        "RAINBOW",
                                                        "GINGERBREAD",
                                                        "CHOCOLATE",
                                                        "ROCK_CANDY"};
    return item_type_detail::NameAt(names, static_cast<int32_t>(t));
}

// Type-level rules of the item kinds. The coloured cookie family of colour c is the plain cookie of
// that colour and its column, row, bomb and X breakers. The X breakers are not numbered next to the
// other breakers of their colour, so every conversion goes through the family table below rather than
// arithmetic on the family base.
namespace ItemKind {

struct Family {
    int32_t color;
    ITEM_TYPE cookie;
    ITEM_TYPE column;
    ITEM_TYPE row;
    ITEM_TYPE bomb;
    ITEM_TYPE x;
};

inline constexpr std::array<Family, 6> kFamilies = {{
    {1, ITEM_TYPE::COOKIE_1, ITEM_TYPE::COOKIE_1_COLUMN_BREAKER, ITEM_TYPE::COOKIE_1_ROW_BREAKER,
     ITEM_TYPE::COOKIE_1_BOMB_BREAKER, ITEM_TYPE::COOKIE_1_X_BREAKER},
    {2, ITEM_TYPE::COOKIE_2, ITEM_TYPE::COOKIE_2_COLUMN_BREAKER, ITEM_TYPE::COOKIE_2_ROW_BREAKER,
     ITEM_TYPE::COOKIE_2_BOMB_BREAKER, ITEM_TYPE::COOKIE_2_X_BREAKER},
    {3, ITEM_TYPE::COOKIE_3, ITEM_TYPE::COOKIE_3_COLUMN_BREAKER, ITEM_TYPE::COOKIE_3_ROW_BREAKER,
     ITEM_TYPE::COOKIE_3_BOMB_BREAKER, ITEM_TYPE::COOKIE_3_X_BREAKER},
    {4, ITEM_TYPE::COOKIE_4, ITEM_TYPE::COOKIE_4_COLUMN_BREAKER, ITEM_TYPE::COOKIE_4_ROW_BREAKER,
     ITEM_TYPE::COOKIE_4_BOMB_BREAKER, ITEM_TYPE::COOKIE_4_X_BREAKER},
    {5, ITEM_TYPE::COOKIE_5, ITEM_TYPE::COOKIE_5_COLUMN_BREAKER, ITEM_TYPE::COOKIE_5_ROW_BREAKER,
     ITEM_TYPE::COOKIE_5_BOMB_BREAKER, ITEM_TYPE::COOKIE_5_X_BREAKER},
    {6, ITEM_TYPE::COOKIE_6, ITEM_TYPE::COOKIE_6_COLUMN_BREAKER, ITEM_TYPE::COOKIE_6_ROW_BREAKER,
     ITEM_TYPE::COOKIE_6_BOMB_BREAKER, ITEM_TYPE::COOKIE_6_X_BREAKER},
}};

inline constexpr std::array<ITEM_TYPE, 6> kGingerbreads = {
    ITEM_TYPE::GINGERBREAD_1, ITEM_TYPE::GINGERBREAD_2, ITEM_TYPE::GINGERBREAD_3,
    ITEM_TYPE::GINGERBREAD_4, ITEM_TYPE::GINGERBREAD_5, ITEM_TYPE::GINGERBREAD_6};

inline constexpr std::array<ITEM_TYPE, 6> kRockCandies = {ITEM_TYPE::ROCK_CANDY_1, ITEM_TYPE::ROCK_CANDY_2,
                                                          ITEM_TYPE::ROCK_CANDY_3, ITEM_TYPE::ROCK_CANDY_4,
                                                          ITEM_TYPE::ROCK_CANDY_5, ITEM_TYPE::ROCK_CANDY_6};

constexpr int32_t Value(ITEM_TYPE t) {
    return static_cast<int32_t>(t);
}

constexpr bool InRange(ITEM_TYPE t, ITEM_TYPE first, ITEM_TYPE last) {
    return Value(t) >= Value(first) && Value(t) <= Value(last);
}

// The family a type belongs to, or nullptr for anything outside 3..26 and 48..53.
constexpr const Family* FamilyOf(ITEM_TYPE t) {
    for (const Family& f : kFamilies) {
        if (t == f.cookie || t == f.column || t == f.row || t == f.bomb || t == f.x) return &f;
    }
    return nullptr;
}

// Colour number 1..6 of a coloured cookie family member, 0 for every other type.
constexpr int32_t ColorOf(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f ? f->color : 0;
}

// The colour number an item of this type gets when it is created: family colour, gingerbread and rock
// candy colour, collectible number; 0 for the rainbow, marshmallow, chocolate and the random kinds.
constexpr int32_t CreationColor(ITEM_TYPE t) {
    if (const Family* f = FamilyOf(t)) return f->color;
    if (InRange(t, ITEM_TYPE::GINGERBREAD_1, ITEM_TYPE::GINGERBREAD_6))
        return Value(t) - Value(ITEM_TYPE::GINGERBREAD_1) + 1;
    if (InRange(t, ITEM_TYPE::ROCK_CANDY_1, ITEM_TYPE::ROCK_CANDY_6))
        return Value(t) - Value(ITEM_TYPE::ROCK_CANDY_1) + 1;
    if (InRange(t, ITEM_TYPE::COLLECTIBLE_1, ITEM_TYPE::COLLECTIBLE_20))
        return Value(t) - Value(ITEM_TYPE::COLLECTIBLE_1) + 1;
    return 0;
}

constexpr bool IsCookie(ITEM_TYPE t) {
    for (const Family& f : kFamilies) {
        if (t == f.cookie) return true;
    }
    return false;
}
constexpr bool IsMarshmallow(ITEM_TYPE t) {
    return t == ITEM_TYPE::MARSHMALLOW;
}
constexpr bool IsGingerbread(ITEM_TYPE t) {
    return InRange(t, ITEM_TYPE::GINGERBREAD_1, ITEM_TYPE::GINGERBREAD_6);
}
constexpr bool IsChocolate(ITEM_TYPE t) {
    return InRange(t, ITEM_TYPE::CHOCOLATE_1_LAYER, ITEM_TYPE::CHOCOLATE_6_LAYER);
}
constexpr bool IsRockCandy(ITEM_TYPE t) {
    return InRange(t, ITEM_TYPE::ROCK_CANDY_1, ITEM_TYPE::ROCK_CANDY_6);
}
constexpr bool IsCollectible(ITEM_TYPE t) {
    return InRange(t, ITEM_TYPE::COLLECTIBLE_1, ITEM_TYPE::COLLECTIBLE_20);
}

constexpr bool IsColumnBreaker(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f && t == f->column;
}
constexpr bool IsRowBreaker(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f && t == f->row;
}
constexpr bool IsBombBreaker(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f && t == f->bomb;
}
constexpr bool IsXBreaker(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f && t == f->x;
}
// The rainbow is not a breaker.
constexpr bool IsBreaker(ITEM_TYPE t) {
    return IsColumnBreaker(t) || IsRowBreaker(t) || IsBombBreaker(t) || IsXBreaker(t);
}

// Gingerbread and ROCK_CANDY_RANDOM match by colour; the coloured rock candies do not.
constexpr bool Matchable(ITEM_TYPE t) {
    return !(t == ITEM_TYPE::COOKIE_RAINBOW || IsMarshmallow(t) || IsChocolate(t) || IsRockCandy(t) ||
             IsCollectible(t));
}
constexpr bool Destroyable(ITEM_TYPE t) {
    return !IsCollectible(t);
}

// The type part of Item.Movable; the item adds the cage rule of its cell.
constexpr bool MovableType(ITEM_TYPE t) {
    return !(IsChocolate(t) || IsRockCandy(t));
}

// Movable with the cell's cage taken into account.
constexpr bool Movable(ITEM_TYPE t, CAGE_TYPE cage) {
    return MovableType(t) && cage != CAGE_TYPE::CAGE_1;
}

// Conversions within a coloured cookie family; anything outside the families gives NONE.
constexpr ITEM_TYPE GetCookie(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f ? f->cookie : ITEM_TYPE::NONE;
}
constexpr ITEM_TYPE GetColumnBreaker(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f ? f->column : ITEM_TYPE::NONE;
}
constexpr ITEM_TYPE GetRowBreaker(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f ? f->row : ITEM_TYPE::NONE;
}
constexpr ITEM_TYPE GetBombBreaker(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f ? f->bomb : ITEM_TYPE::NONE;
}
constexpr ITEM_TYPE GetXBreaker(ITEM_TYPE t) {
    const Family* f = FamilyOf(t);
    return f ? f->x : ITEM_TYPE::NONE;
}

// A horizontal swap makes a row breaker; vertical swaps and ties make a column breaker.
constexpr ITEM_TYPE GetColRowBreaker(ITEM_TYPE t, float dx, float dy) {
    const float ax = dx < 0 ? -dx : dx;
    const float ay = dy < 0 ? -dy : dy;
    return ax > ay ? GetRowBreaker(t) : GetColumnBreaker(t);
}
constexpr ITEM_TYPE GetColRowBreaker(ITEM_TYPE t, const Vec3& direction) {
    return GetColRowBreaker(t, direction.x, direction.y);
}

// Plain cookie, gingerbread and rock candy of colour 1..6; NONE for other numbers.
constexpr ITEM_TYPE CookieOfColor(int32_t color) {
    return color >= 1 && color <= 6 ? kFamilies[static_cast<size_t>(color - 1)].cookie : ITEM_TYPE::NONE;
}
constexpr ITEM_TYPE GingerbreadOfColor(int32_t color) {
    return color >= 1 && color <= 6 ? kGingerbreads[static_cast<size_t>(color - 1)] : ITEM_TYPE::NONE;
}
constexpr ITEM_TYPE RockCandyOfColor(int32_t color) {
    return color >= 1 && color <= 6 ? kRockCandies[static_cast<size_t>(color - 1)] : ITEM_TYPE::NONE;
}

// True for the values 0..73 that name an item type (level data and casts from integers can hold others).
constexpr bool IsValid(ITEM_TYPE t) {
    return Value(t) >= 0 && Value(t) < kItemTypeCount;
}

}  // namespace ItemKind

}  // namespace crumble
