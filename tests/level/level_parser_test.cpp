/*
 * These tests fix what ParseLevel and its helpers make of level text, without touching the disk.
 * Most take the JSON of BaseLevel, change one thing, turn it back into text and parse it with a
 * label and a table of known tile names. The result holds either the level, the merged names and
 * the warnings, or an error. Tables of edits paired with expected values, messages or warnings
 * cover the rules, and every case starts from a fresh document so that edits never add up. The
 * closing test feeds in damaged documents and asks only for an orderly answer.
 */
#include "level/level_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "level_fixture.h"

namespace crumble {
namespace {

using test::BaseLevel;
using test::Gid;
using test::Json;
using test::Text;

// The label "levels/12" is only text that begins each message, and no file is opened. The empty
// default table stands for the first level loaded, when no tile names are known yet.
LevelParseResult Parse(const Json& doc, const TileNameTable& known = {}) {
    return ParseLevel(Text(doc), "levels/12", known);
}

TEST(LevelIntegerTest, ReadsSignedDecimalWithBlanksOnly) {
    // Blanks are allowed around the number but not inside it, and at most one sign may stand
    // directly before the digits. Leading zeros stay decimal, so "007" is 7. Both ends of the
    // 32-bit range are accepted, and one step past either end gives nullopt instead of a wrapped
    // value.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"9", 9},
        {" 9 ", 9},
        {"\t-9\n", -9},
        {"+9", 9},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"9.0", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"- 9", std::nullopt},
        {"9 9", std::nullopt},
        {"0x10", std::nullopt},
        {"2x", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseLevelInteger(text), expected) << '"' << text << '"';
}

TEST(LevelTextTest, CommaListsKeepEveryElement) {
    using V = std::vector<std::string>;
    // N commas give N + 1 elements, so empty text gives one empty element and not an empty list.
    // Callers that want "no elements" must treat that case themselves.
    EXPECT_EQ(SplitCommaList(""), V{""});
    // Empty elements keep their place because position carries meaning in some lists: the third
    // element of "cookies" is the flag of colour 3.
    EXPECT_EQ(SplitCommaList("1,,2"), (V{"1", "", "2"}));
    EXPECT_EQ(SplitCommaList(","), (V{"", ""}));
    // Blanks stay in the elements. The integer reader is the one that accepts them around a
    // number.
    EXPECT_EQ(SplitCommaList(" 1 ,2"), (V{" 1 ", "2"}));
}

TEST(LevelTextTest, TileNameIsTheBaseNameBeforeItsFirstDot) {
    // The folder part goes first and the name is cut at a dot afterwards, so the dot in
    // "tiles.v2/red.png" does no harm. The cut is at the first dot, not the last: "a/b.c.d" gives
    // "b". A path ending in a slash gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"../tiles/blue_row_breaker.png", "blue_row_breaker"},
        {"rainbow.png", "rainbow"},
        {"marshmallow", "marshmallow"},
        {"tiles.v2/red.png", "red"},
        {"a/b.c.d", "b"},
        {"tiles/", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(TileNameFromImagePath(path), name) << path;
}

TEST(LevelParserTest, ReadsTheBaseLevel) {
    const LevelParseResult r = Parse(BaseLevel());
    ASSERT_TRUE(r.ok()) << r.error;
    const LevelData& l = r.level;
    EXPECT_EQ(l.column, 3);
    EXPECT_EQ(l.row, 2);
    EXPECT_EQ(l.moves, 20);
    using T = TILE_TYPE;
    // Cells run along the rows, 3 to a row, so the first three entries are the upper row and the
    // last three the lower one. An empty cell reads as NONE.
    EXPECT_EQ(l.tileLayerData, (std::vector<T>{T::LIGHT_TILE, T::DARD_TILE, T::PASS_THROUGH, T::DARD_TILE,
                                               T::LIGHT_TILE, T::NONE}));
    using W = WAFFLE_TYPE;
    EXPECT_EQ(l.waffleLayerData,
              (std::vector<W>{W::WAFFLE_1, W::NONE, W::NONE, W::NONE, W::NONE, W::WAFFLE_3}));
    using I = ITEM_TYPE;
    // Breakers, the rainbow and the random cookie come from the tile's name alone, so the item
    // layer needs no extra data beside its numbers.
    EXPECT_EQ(l.itemLayerData, (std::vector<I>{I::COOKIE_1, I::COOKIE_5_X_BREAKER, I::COOKIE_RAMDOM,
                                               I::COOKIE_RAINBOW, I::MARSHMALLOW, I::NONE}));
    using C = CAGE_TYPE;
    EXPECT_EQ(l.cageLayerData, (std::vector<C>{C::NONE, C::CAGE_1, C::NONE, C::NONE, C::NONE, C::NONE}));
    // Only the enabled colours are listed, in ascending order. usingCookies, usingColors and
    // cookieWeight line up by index: entry 0 is COOKIE_1, colour 1, weight 2.
    EXPECT_EQ(l.usingCookies, (std::vector<I>{I::COOKIE_1, I::COOKIE_2, I::COOKIE_3}));
    EXPECT_EQ(l.usingColors, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(l.cookieWeight, (std::vector<int32_t>{2, 1, 1}));
    EXPECT_TRUE(l.usingGingerbreads.empty());
    // A target slot is read from a comma list of type, amount and an optional third number, here
    // cookies, 30 pieces, colour 4.
    EXPECT_EQ(l.target1Type, TARGET_TYPE::COOKIE);
    EXPECT_EQ(l.target1Amount, 30);
    EXPECT_EQ(l.target1Color, 4);
    EXPECT_EQ(l.target2Type, TARGET_TYPE::WAFFLE);
    EXPECT_EQ(l.target2Amount, 12);
    EXPECT_EQ(l.target2Color, 0);
    EXPECT_EQ(l.target3Type, TARGET_TYPE::NONE);
    EXPECT_EQ(l.target4Amount, 0);
    EXPECT_EQ(l.score1Star, 100);
    EXPECT_EQ(l.score2Star, 200);
    EXPECT_EQ(l.score3Star, 300);
    EXPECT_EQ(l.cake, 2);
    EXPECT_EQ(l.targetText, "Collect 30 purple cookies");
    // The table holds the whole tileset, not just the few tiles that this board uses.
    EXPECT_EQ(r.names.size(), kTilesetTileCount);
    EXPECT_EQ(r.names.at("2"), "blue");
    EXPECT_TRUE(r.warnings.empty());
}

TEST(LevelParserTest, RowMajorFromTheTopLeftCell) {
    Json doc = BaseLevel();
    doc["width"] = 9;
    doc["height"] = 9;
    // Each layer must hold width x height entries, so all of them are refilled with 9 x 9 = 81
    // zeros. Leaving one at its 6 entries would make the parser refuse the file.
    for (Json& layer : doc["layers"]) {
        Json data = Json::array();
        for (int k = 0; k < 81; ++k) data.push_back(0);
        layer["data"] = data;
    }
    // layers[2] is the item layer. Three different colours in three corners would expose swapped
    // rows and columns or a flipped board.
    doc["layers"][2]["data"][0] = Gid("blue");
    doc["layers"][2]["data"][8] = Gid("green");
    doc["layers"][2]["data"][80] = Gid("yellow");
    const LevelParseResult r = Parse(doc);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.level.itemLayerData.size(), 81u);
    // The index is row x width + column, so the bottom-right cell is 8 x 9 + 8 = 80.
    EXPECT_EQ(r.level.itemLayerData[0 * 9 + 0], ITEM_TYPE::COOKIE_1);  // top-left
    EXPECT_EQ(r.level.itemLayerData[0 * 9 + 8], ITEM_TYPE::COOKIE_2);  // top-right
    EXPECT_EQ(r.level.itemLayerData[8 * 9 + 8], ITEM_TYPE::COOKIE_6);  // bottom-right
}

TEST(LevelParserTest, EveryItemTileNameGivesItsType) {
    Json doc = BaseLevel();
    // 73 item kinds on a 10 x 8 board, the last cells empty.
    doc["width"] = 10;
    doc["height"] = 8;
    Json items = Json::array();
    Json empty = Json::array();
    for (int v = 1; v <= 80; ++v) {
        // Cell v - 1 holds kind v. From v = 74 to 80 the value is 0, an empty cell, which fills
        // the board up to its 80 entries.
        items.push_back(v <= 73 ? Gid(kItemTileNames[static_cast<size_t>(v)]) : 0);
        empty.push_back(0);
    }
    // The other three layers must be present and hold 80 entries too. An empty tile_layer costs at
    // most a warning, so the parse is still ok.
    doc["layers"] = Json::array({test::Layer("tile_layer", empty), test::Layer("waffle_layer", empty),
                                 test::Layer("item_layer", items), test::Layer("cage_layer", empty)});
    const LevelParseResult r = Parse(doc);
    ASSERT_TRUE(r.ok()) << r.error;
    // The enumerator's number must equal its index in kItemTileNames. Inserting a name in the
    // middle of that table without the matching type would shift all the kinds after it.
    for (int v = 1; v <= 73; ++v)
        EXPECT_EQ(static_cast<int>(r.level.itemLayerData[static_cast<size_t>(v - 1)]), v);
}

// A layer value takes its meaning from the name of its tile in that layer; names from other layers, or
// unknown names, read as NONE.
TEST(LevelParserTest, TileNamesFromAnotherLayerReadAsNone) {
    // The keys are tile ids, while the functions take layer values, which are one higher. Value 1
    // looks up id 0, "blue", and value 5 looks up id 4, "cage_1".
    TileNameTable names = {
        {"0", "blue"}, {"1", "waffle_2"}, {"2", "none_tile"}, {"3", "Blue"}, {"4", "cage_1"}};
    EXPECT_EQ(DataToItemType(names, 1), ITEM_TYPE::COOKIE_1);
    // "waffle_2" is a known name but not an item, so it reads as NONE.
    EXPECT_EQ(DataToItemType(names, 2), ITEM_TYPE::NONE);
    EXPECT_EQ(DataToItemType(names, 4), ITEM_TYPE::NONE);  // case matters
    EXPECT_EQ(DataToWaffleType(names, 2), WAFFLE_TYPE::WAFFLE_2);
    EXPECT_EQ(DataToWaffleType(names, 1), WAFFLE_TYPE::NONE);
    EXPECT_EQ(DataToTileType(names, 3), TILE_TYPE::NONE);
    EXPECT_EQ(DataToCageType(names, 5), CAGE_TYPE::CAGE_1);
    // Value 0 is the empty cell and needs no entry in the table.
    EXPECT_EQ(DataToCageType(names, 0), CAGE_TYPE::NONE);
    // Value 6 looks up id 5, which is not in the table. That gives nullopt, unlike a known name
    // from another layer, and lets the parser report the cell as an error.
    EXPECT_EQ(DataToCageType(names, 6), std::nullopt);
    EXPECT_EQ(DataToTileType(names, -1), std::nullopt);
    // Target types are plain numbers and use no name table. 13 is the last kind, and numbers
    // outside the range fall back to NONE here, while ParseLevel refuses them with an error.
    EXPECT_EQ(DataToTargetType(0), TARGET_TYPE::NONE);
    EXPECT_EQ(DataToTargetType(13), TARGET_TYPE::ROCK_CANDY);
    EXPECT_EQ(DataToTargetType(14), TARGET_TYPE::NONE);
    EXPECT_EQ(DataToTargetType(-2), TARGET_TYPE::NONE);
}

TEST(LevelParserTest, KnownTileNamesWinOverTheFilesOwn) {
    Json doc = BaseLevel();
    // The file says tile id 2 (value 3) is green; an earlier level already named it blue.
    doc["tilesets"][0]["tiles"]["2"]["image"] = "tiles/green.png";
    // The result is the union of both tables: id 2 keeps its earlier name, and id 500 survives
    // although the file does not mention it.
    const LevelParseResult r = Parse(doc, {{"2", "blue"}, {"500", "red"}});
    ASSERT_TRUE(r.ok()) << r.error;
    // Cell 0 holds value 3, so the merged name decides its type, not the picture named in the
    // file.
    EXPECT_EQ(r.level.itemLayerData[0], ITEM_TYPE::COOKIE_1);
    EXPECT_EQ(r.names.at("2"), "blue");
    EXPECT_EQ(r.names.at("500"), "red");
}

// Property rules, each a small edit of the base level and what the record must then hold.
TEST(LevelParserTest, PropertyRules) {
    struct Case {
        // Shown by SCOPED_TRACE, so that a failure inside one of the lambdas can be traced to its
        // case.
        const char* name;
        // Receives the "properties" object and not the whole document.
        std::function<void(Json&)> edit;
        std::function<void(const LevelData&)> check;
    };
    using I = ITEM_TYPE;
    const Case cases[] = {
        {"all six colours",
         [](Json& p) {
             p["cookies"] = "1,1,1,1,1,1";
             p["cookies_weight"] = "10,10,10,10,10,10";
         },
         [](const LevelData& l) {
             EXPECT_EQ(l.usingColors, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
             EXPECT_EQ(l.usingCookies, (std::vector<I>{I::COOKIE_1, I::COOKIE_2, I::COOKIE_3, I::COOKIE_4,
                                                       I::COOKIE_5, I::COOKIE_6}));
         }},
        {"flags other than 1 disable; weight 0 still enables",
         [](Json& p) {
             // Only a flag of exactly 1 enables a colour, so 2 and -1 do not. Positions 2, 4 and 6
             // remain, with the weights at those positions: 0, 7 and 3. The seventh weight, 99,
             // has no flag and is dropped. More weights than flags is allowed, fewer is an error.
             p["cookies"] = "0,1,2,1,-1,1";
             p["cookies_weight"] = "5,0,5,7,5,3,99";
         },
         [](const LevelData& l) {
             EXPECT_EQ(l.usingColors, (std::vector<int32_t>{2, 4, 6}));
             EXPECT_EQ(l.cookieWeight, (std::vector<int32_t>{0, 7, 3}));
         }},
        {"numbers as strings with blanks",
         [](Json& p) {
             // Integers may come as JSON numbers or as text, and the text form follows the rules
             // of ParseLevelInteger, including blanks and a plus sign.
             p["moves"] = " 25 ";
             p["score_1_star"] = " 5";
             p["cake"] = "+3";
         },
         [](const LevelData& l) {
             EXPECT_EQ(l.moves, 25);
             EXPECT_EQ(l.score1Star, 5);
             EXPECT_EQ(l.cake, 3);
         }},
        {"gingerbread present but empty: weights not read",
         [](Json& p) {
             p["gingerbread"] = "";
             // An object here would be a type error if it were read, so a clean parse proves that
             // the empty "gingerbread" ends the matter first.
             p["gingerbread_weight"] = Json::object();
         },
         [](const LevelData& l) {
             EXPECT_TRUE(l.usingGingerbreads.empty());
             EXPECT_TRUE(l.gingerbreadWeight.empty());
         }},
        {"gingerbread with empty weights is ignored",
         [](Json& p) {
             p["gingerbread"] = "1,1";
             // Empty weights switch the whole feature off even though two flags are set. Leaving
             // the property out altogether is an error instead.
             p["gingerbread_weight"] = "";
         },
         [](const LevelData& l) { EXPECT_TRUE(l.usingGingerbreads.empty()); }},
        {"gingerbread colours",
         [](Json& p) {
             p["gingerbread"] = "0,1,0,0,0,1";
             // Flags at positions 2 and 6 pick weights 3 and 1, the same pairing by position as
             // for the cookies.
             p["gingerbread_weight"] = "0,3,0,0,0,1";
             p["gingerbread_max_on_board"] = "4";
             // The empty middle element is skipped, leaving 0 and 8. Marker lists are collections
             // of cells or columns, so position has no meaning in them.
             p["gingerbread_generate_marker"] = "0,,8";
         },
         [](const LevelData& l) {
             EXPECT_EQ(l.usingGingerbreads, (std::vector<I>{I::GINGERBREAD_2, I::GINGERBREAD_6}));
             EXPECT_EQ(l.gingerbreadWeight, (std::vector<int32_t>{3, 1}));
             EXPECT_EQ(l.maxGingerbread, 4);
             EXPECT_EQ(l.gingerbreadMarkers, (std::vector<int32_t>{0, 8}));
         }},
        {"targets: empty, four elements, collectible, the last kind",
         [](Json& p) {
             p["target_1"] = "";
             // With two elements there is no third number, and the colour stays 0.
             p["target_2"] = "13,5";
             // The third number is taken only from a list of exactly three elements. With four,
             // type and amount are read and the colour stays 0, not 3.
             p["target_3"] = "2,10,3,9";
             // For a collectible the third number says which collectible is meant. It may pass 6,
             // the limit for a cookie colour, and is still stored in the colour field.
             p["target_4"] = "5,3,7";
         },
         [](const LevelData& l) {
             EXPECT_EQ(l.target1Type, TARGET_TYPE::NONE);
             EXPECT_EQ(l.target1Amount, 0);
             EXPECT_EQ(l.target2Type, TARGET_TYPE::ROCK_CANDY);
             EXPECT_EQ(l.target2Amount, 5);
             EXPECT_EQ(l.target3Type, TARGET_TYPE::COOKIE);
             EXPECT_EQ(l.target3Amount, 10);
             EXPECT_EQ(l.target3Color, 0);
             EXPECT_EQ(l.target4Type, TARGET_TYPE::COLLECTIBLE);
             // The indexed getters count slots from 1 to 4. Slot 5 does not exist and answers
             // NONE.
             EXPECT_EQ(l.TargetColor(4), 7);
             EXPECT_EQ(l.TargetAmount(3), 10);
             EXPECT_EQ(l.TargetType(5), TARGET_TYPE::NONE);
         }},
        {"a one-element target is an empty slot even when it is not a number",
         [](Json& p) { p["target_1"] = "x"; },
         [](const LevelData& l) { EXPECT_EQ(l.target1Type, TARGET_TYPE::NONE); }},
        {"markers skip empty elements",
         [](Json& p) {
             // Splitting empty text gives one empty element, and skipping it yields the empty
             // list.
             p["collectible_generate_marker"] = "";
             p["collectible_collect_marker"] = "1,,3";
             // The commas at the start and the end each produce an empty element, and both are
             // dropped.
             p["collectible_collect_node_marker"] = ",80,";
         },
         [](const LevelData& l) {
             EXPECT_TRUE(l.collectibleGenerateMarkers.empty());
             EXPECT_EQ(l.collectibleCollectColumnMarkers, (std::vector<int32_t>{1, 3}));
             EXPECT_EQ(l.collectibleCollectNodeMarkers, (std::vector<int32_t>{80}));
         }},
        {"optional integers: empty text and null count as absent",
         [](Json& p) {
             // Required integers such as "moves" have no such leniency, since leaving one out is
             // an error.
             p["collectible_max_on_board"] = "";
             p["marshmallow_more_than_target"] = nullptr;
             p["gingerbread_max_on_board"] = 3;
         },
         [](const LevelData& l) {
             EXPECT_EQ(l.collectibleMaxOnBoard, 0);
             EXPECT_EQ(l.marshmallowMoreThanTarget, 0);
             EXPECT_EQ(l.maxGingerbread, 3);
         }},
        {"target text from any scalar", [](Json& p) { p["target_text"] = 42; },
         [](const LevelData& l) { EXPECT_EQ(l.targetText, "42"); }},
        {"unknown properties are ignored",
         [](Json& p) {
             // An array would be refused in a property that the parser knows, so this also shows
             // that values of unknown properties are not looked at.
             p["difficulty"] = Json::array({1, 2});
         },
         [](const LevelData& l) { EXPECT_EQ(l.moves, 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so the order of the cases does not matter.
        Json doc = BaseLevel();
        c.edit(doc["properties"]);
        const LevelParseResult r = Parse(doc);
        // The assertion stops the test before check runs, so a check never looks at the level of a
        // refused document.
        ASSERT_TRUE(r.ok()) << r.error;
        c.check(r.level);
    }
}

// Every defect gives one line naming the level, where, and what is wrong.
TEST(LevelParserTest, DefectsGiveDesignerReadableErrors) {
    struct Case {
        // Receives the whole document here, since a defect can also sit in the layers, the
        // tilesets or the size.
        std::function<void(Json&)> edit;
        // The complete message, compared word for word. Changing any wording in the parser means
        // changing it here too.
        const char* error;
    };
    // Builds an edit that sets one property. The returned lambda outlives this call, so it must
    // capture by value. The value keeps its JSON type: 1e3 is a floating-point number and refused
    // although it is whole, while 4294967296 is an integer and refused for its size.
    auto prop = [](const char* key, Json value) {
        return [key, value](Json& d) { d["properties"][key] = value; };
    };
    // Removing a property is a different defect from setting it to empty text: an empty target is
    // an unused slot, a missing one is an error.
    auto drop = [](const char* key) { return [key](Json& d) { d["properties"].erase(key); }; };
    // Among the rows on flipped tiles, 2147483651 is 2^31 + 3 and 536870989 is 2^29 + 77, so the
    // messages name tiles 3 and 77. With the top four bits cleared, 4294967295 leaves 268435455.
    // One more, 4294967296, no longer fits 32 bits and gets the range message instead. Two layers
    // of the same name count their cells together, which is how waffle_layer comes to 12.
    const Case cases[] = {
        {prop("moves", "2x"), "levels/12: property \"moves\": \"2x\" is not an integer"},
        {prop("moves", 2.5), "levels/12: property \"moves\": 2.5 is not an integer"},
        {prop("moves", 1e3), "levels/12: property \"moves\": 1000.0 is not an integer"},
        {prop("moves", true), "levels/12: property \"moves\": true is not an integer"},
        {prop("moves", Json::array()),
         "levels/12: property \"moves\" must be a number or a string, found array"},
        {prop("moves", "99999999999"),
         "levels/12: property \"moves\": \"99999999999\" is out of the 32-bit integer range"},
        {prop("moves", 4294967296LL),
         "levels/12: property \"moves\": 4294967296 is out of the 32-bit integer range"},
        {drop("moves"), "levels/12: property \"moves\" is missing"},
        {drop("target_3"), "levels/12: property \"target_3\" is missing"},
        {drop("target_text"), "levels/12: property \"target_text\" is missing"},
        {drop("cookies_weight"), "levels/12: property \"cookies_weight\" is missing"},
        {prop("target_text", Json::object()),
         "levels/12: property \"target_text\" must be a text, found object"},
        {prop("cookies", 111),
         "levels/12: property \"cookies\" must be a string (a comma list), found number"},
        {prop("cookies_weight", "2,1"),
         "levels/12: property \"cookies_weight\" has 2 elements, but \"cookies\" has 6"},
        {prop("cookies_weight", "2,1,x,0,0,0"),
         "levels/12: property \"cookies_weight\" element 3: \"x\" is not an integer"},
        {prop("cookies_weight", "2,1,1,,0,0"),
         "levels/12: property \"cookies_weight\" element 4: \"\" is not an integer"},
        {prop("cookies", ""), "levels/12: property \"cookies\" element 1: \"\" is not an integer"},
        {prop("cookies", "0,0,0,0,0,0"),
         "levels/12: property \"cookies\": no colour is enabled (flag 1 in one of the first six elements)"},
        {prop("cookies_weight", "0,0,0,5,5,5"),
         "levels/12: property \"cookies_weight\": every enabled colour has weight 0, so no cookie can be "
         "drawn"},
        {prop("cookies_weight", "2147483647,2147483647,1,0,0,0"),
         "levels/12: property \"cookies_weight\": the weights of the enabled colours add up to more than "
         "2147483647"},
        {prop("target_2", "4,many"),
         "levels/12: property \"target_2\" element 2: \"many\" is not an integer"},
        {prop("target_1", "2,30,blue"),
         "levels/12: property \"target_1\" element 3: \"blue\" is not an integer"},
        {prop("target_4", 5),
         "levels/12: property \"target_4\" must be a string (a comma list), found number"},
        {prop("collectible_collect_marker", "1, x"),
         "levels/12: property \"collectible_collect_marker\" element 2: \" x\" is not an integer"},
        {prop("gingerbread", "1,1"),
         "levels/12: property \"gingerbread_weight\" is missing; it is needed because \"gingerbread\" is "
         "set"},
        {prop("gingerbread_max_on_board", "lots"),
         "levels/12: property \"gingerbread_max_on_board\": \"lots\" is not an integer"},
        {[](Json& d) { d["width"] = "3x"; }, "levels/12: member \"width\": \"3x\" is not an integer"},
        {[](Json& d) { d.erase("height"); }, "levels/12: member \"height\" is missing"},
        {[](Json& d) { d["width"] = 0; }, "levels/12: member \"width\": 0 must be at least 1"},
        {[](Json& d) { d["height"] = -4; }, "levels/12: member \"height\": -4 must be at least 1"},
        {[](Json& d) {
             // The product is 2^32, which wraps to 0 in 32-bit arithmetic. The limit applies to
             // each side separately, so the message speaks of the width and not of the cell count.
             d["width"] = 65536;
             d["height"] = 65536;
         },
         "levels/12: member \"width\": 65536 is more than 20 cells"},
        // Bounds that keep every sum of the board inside 32 bits and every target reachable.
        {[](Json& d) { d["height"] = 21; }, "levels/12: member \"height\": 21 is more than 20 cells"},
        {prop("moves", -5), "levels/12: property \"moves\": -5 is outside 0 to 999"},
        {prop("score_1_star", "-2147483648"),
         "levels/12: property \"score_1_star\": -2147483648 is outside 0 to 100000000"},
        {prop("score_3_star", 2147483647),
         "levels/12: property \"score_3_star\": 2147483647 is outside 0 to 100000000"},
        {prop("target_1", "2,2147483647,1"),
         "levels/12: property \"target_1\" amount: 2147483647 is outside 0 to 9999"},
        {prop("target_2", "4,-3"), "levels/12: property \"target_2\" amount: -3 is outside 0 to 9999"},
        {prop("target_1", "2,5,99"), "levels/12: property \"target_1\" cookie colour: 99 is outside 0 to 6"},
        // A slot of no known kind never counts down: the level could never be won.
        {prop("target_1", "99,5"),
         "levels/12: property \"target_1\" type: 99 is not a target kind (1 to 13); leave the text empty for "
         "no target"},
        {prop("target_2", "0,5"),
         "levels/12: property \"target_2\" type: 0 is not a target kind (1 to 13); leave the text empty for "
         "no target"},
        {prop("target_3", "-1,5"),
         "levels/12: property \"target_3\" type: -1 is not a target kind (1 to 13); leave the text empty for "
         "no target"},
        {prop("target_4", "14,0"),
         "levels/12: property \"target_4\" type: 14 is not a target kind (1 to 13); leave the text empty for "
         "no target"},
        {prop("target_4", "5,2,25"),
         "levels/12: property \"target_4\" collectible number: 25 is outside 0 to 20"},
        {prop("marshmallow_more_than_target", 2147483647),
         "levels/12: property \"marshmallow_more_than_target\": 2147483647 is outside 0 to 6"},
        {prop("collectible_max_on_board", -1),
         "levels/12: property \"collectible_max_on_board\": -1 is outside 0 to 6"},
        {[](Json& d) { d.erase("properties"); }, "levels/12: member \"properties\" is missing"},
        {[](Json& d) { d["properties"] = "cookies=1"; },
         "levels/12: member \"properties\" must be an object of name: value or an array of {\"name\", "
         "\"value\"} (as Tiled saves a map: File > Save As, \"JSON map files (*.json)\"), found string"},
        {[](Json& d) {
             // Properties in array form: the name is known here, so the message can use it even
             // though the value is absent.
             d["properties"] = Json::array({Json{{"name", "moves"}}});
         },
         "levels/12: property \"moves\": member \"value\" is missing"},
        {[](Json& d) {
             // Without a name the message falls back to the element's position, counted from 1.
             d["properties"] = Json::array({Json{{"value", 3}}});
         },
         "levels/12: member \"properties\" element 1: member \"name\" must be a string"},
        {[](Json& d) { d["properties"] = Json::array({7}); },
         "levels/12: member \"properties\" element 1 must be an object with a \"name\" and a \"value\", "
         "found number"},
        {[](Json& d) {
             // Both entries are valid on their own. Taking the first or the last silently would
             // hide one of two conflicting move counts from the designer.
             d["properties"] =
                 Json::array({Json{{"name", "moves"}, {"value", 3}}, Json{{"name", "moves"}, {"value", 30}}});
         },
         "levels/12: property \"moves\" appears twice"},
        {[](Json& d) { d["tilesets"] = Json::object(); },
         "levels/12: member \"tilesets\" must be an array, found object"},
        {[](Json& d) { d["tilesets"] = Json::array(); },
         "levels/12: member \"tilesets\" is empty; the level needs the shared tileset"},
        {[](Json& d) {
             // An external reference has no tile names in the level file, and without names the
             // layer values have no meaning.
             d["tilesets"][0] = Json{{"firstgid", 1}, {"source", "tileset.json"}};
         },
         "levels/12: \"tilesets\"[0] refers to the external tileset \"tileset.json\"; embed the tileset in "
         "the map "
         "(Tiled: Embed Tileset) so the level carries its tile names"},
        {[](Json& d) { d["tilesets"][0]["tiles"] = 81; },
         "levels/12: \"tilesets\"[0].\"tiles\" must be an object keyed by tile id or an array of tiles "
         "with an \"id\" (as Tiled saves a map: File > Save As, \"JSON map files (*.json)\"), found number"},
        {[](Json& d) {
             // In the array form the id has to be written in each tile, because the position in
             // the array does not stand in for it.
             d["tilesets"][0]["tiles"] = Json::array({Json{{"image", "blue.png"}}});
         },
         "levels/12: \"tilesets\"[0].\"tiles\"[0]: member \"id\" is missing"},
        {[](Json& d) {
             // A number in quotes is refused as an id, although the keys of the object form are
             // strings by nature.
             d["tilesets"][0]["tiles"] = Json::array({Json{{"id", "3"}, {"image", "blue.png"}}});
         },
         "levels/12: \"tilesets\"[0].\"tiles\"[0]: member \"id\": \"3\" is not a tile id (a whole number "
         "from 0)"},
        {[](Json& d) {
             // Id 2 would be both blue and red, so the second entry is refused. The message gives
             // its index, counted from 0.
             d["tilesets"][0]["tiles"] =
                 Json::array({Json{{"id", 2}, {"image", "blue.png"}}, Json{{"id", 2}, {"image", "red.png"}}});
         },
         "levels/12: \"tilesets\"[0].\"tiles\"[1]: tile id 2 appears twice"},
        {[](Json& d) { d["tilesets"][0]["tiles"] = Json::array({"blue.png"}); },
         "levels/12: \"tilesets\"[0].\"tiles\"[0] must be an object with an \"id\" and an \"image\", found "
         "string"},
        {[](Json& d) { d["tilesets"][0]["tiles"]["4"] = "blue.png"; },
         "levels/12: tile \"4\" must be an object with an \"image\", found string"},
        {[](Json& d) { d["tilesets"][0]["tiles"]["4"].erase("image"); },
         "levels/12: tile \"4\": member \"image\" is missing"},
        {[](Json& d) { d["layers"][2]["data"][4] = 500; },
         "levels/12: layer \"item_layer\" cell 4 (x 1, y 1): tile number 500 refers to tile id 499, which "
         "the "
         "tileset does not name"},
        // Tiled's flip and rotation flags are the top bits of a tile number: refused as such.
        {[](Json& d) { d["layers"][2]["data"][1] = 2147483651LL; },
         "levels/12: layer \"item_layer\" cell 1 (x 1, y 0): tile number 2147483651 is tile 3 flipped or "
         "rotated; flipped or rotated tiles are refused"},
        {[](Json& d) { d["layers"][0]["data"][0] = 536870989; },
         "levels/12: layer \"tile_layer\" cell 0 (x 0, y 0): tile number 536870989 is tile 77 flipped or "
         "rotated; flipped or rotated tiles are refused"},
        {[](Json& d) { d["layers"][3]["data"][2] = 4294967295LL; },
         "levels/12: layer \"cage_layer\" cell 2 (x 2, y 0): tile number 4294967295 is tile 268435455 "
         "flipped or rotated; flipped or rotated tiles are refused"},
        {[](Json& d) { d["layers"][3]["data"][2] = 4294967296LL; },
         "levels/12: layer \"cage_layer\" cell 2 (x 2, y 0): 4294967296 is out of the 32-bit integer range"},
        {[](Json& d) { d["layers"][0]["data"][5] = -1; },
         "levels/12: layer \"tile_layer\" cell 5 (x 2, y 1): tile number -1 refers to tile id -2, which the "
         "tileset does not name"},
        {[](Json& d) { d["layers"][3]["data"] = "AAAAAA=="; },
         "levels/12: layer \"cage_layer\": \"data\" must be a JSON array of tile numbers (Tiled: layer "
         "format CSV), "
         "found string"},
        {[](Json& d) { d["layers"][1].erase("name"); }, "levels/12: layer 2: member \"name\" is missing"},
        {[](Json& d) {
             // A layer whose name the game does not use must still have data. Object layers from
             // the editor therefore make the file invalid.
             d["layers"].push_back(Json{{"name", "objects"}});
         },
         "levels/12: layer \"objects\": member \"data\" is missing"},
        {[](Json& d) { d["layers"].erase(3); },
         "levels/12: layer \"cage_layer\" is missing; every level needs tile_layer, waffle_layer, item_layer "
         "and "
         "cage_layer"},
        {[](Json& d) { d["layers"][0]["data"].erase(5); },
         "levels/12: layer \"tile_layer\" has 5 cells, but the board is 3 x 2 = 6"},
        {[](Json& d) { d["layers"].push_back(d["layers"][1]); },
         "levels/12: layer \"waffle_layer\" has 12 cells (it appears 2 times), but the board is 3 x 2 = 6"},
        {[](Json& d) { d["width"] = 2; },
         "levels/12: layer \"tile_layer\" has 6 cells, but the board is 2 x 2 = 4"},
    };
    for (const Case& c : cases) {
        Json doc = BaseLevel();
        c.edit(doc);
        const LevelParseResult r = Parse(doc);
        // A case that wrongly parses shows up here as well, because its error would not match the
        // expected text.
        EXPECT_EQ(r.error, c.error);
        // A refused document reports its one error and no warnings beside it.
        EXPECT_TRUE(r.warnings.empty());
    }
}

// The map as Tiled 1.2 and later save it: tiles as an array of {"id", "image"}, properties as an array
// of {"name", "type", "value"}, in any order.
Json InArrayForm(Json doc) {
    // The document came in by value, so the caller keeps its object form to compare with.
    Json tiles = Json::array();
    for (const auto& [key, tile] : doc["tilesets"][0]["tiles"].items()) {
        Json t = tile;
        // The object form carries the id in the key as text. The array form needs it inside the
        // tile as a number.
        t["id"] = std::stoi(key);
        tiles.insert(tiles.begin(), t);  // reversed: ids, not positions, number the tiles
    }
    doc["tilesets"][0]["tiles"] = tiles;
    Json props = Json::array();
    // Iterating a JSON object yields names in sorted order, not the order in which the test wrote
    // them. The parser must not depend on it.
    for (const auto& [name, value] : doc["properties"].items())
        props.push_back(
            Json{{"name", name}, {"type", value.is_number() ? "int" : "string"}, {"value", value}});
    doc["properties"] = props;
    return doc;
}

// Gathers the fields into a tuple of references for a single comparison. The references point into
// the argument, so it must outlive the tuple. A field added to LevelData is compared only once it
// is listed here too.
auto Fields(const LevelData& l) {
    return std::tie(l.column, l.row, l.moves, l.tileLayerData, l.waffleLayerData, l.itemLayerData,
                    l.cageLayerData, l.usingColors, l.cookieWeight, l.usingGingerbreads, l.gingerbreadWeight,
                    l.gingerbreadMarkers, l.maxGingerbread, l.target1Type, l.target1Amount, l.target1Color,
                    l.target2Type, l.target2Amount, l.target3Type, l.target4Type, l.score1Star, l.score2Star,
                    l.score3Star, l.targetText, l.collectibleCollectColumnMarkers,
                    l.collectibleCollectNodeMarkers, l.collectibleGenerateMarkers, l.collectibleMaxOnBoard,
                    l.marshmallowMoreThanTarget, l.cake);
}

TEST(LevelParserTest, TiledArrayFormReadsAsTheObjectForm) {
    Json doc = BaseLevel();
    // These optional properties are filled in so that the comparison covers real values and not
    // just defaults that are equal on both sides.
    doc["properties"]["gingerbread"] = "1,0,1,0,0,0";
    doc["properties"]["gingerbread_weight"] = "3,0,1,0,0,0";
    doc["properties"]["collectible_collect_marker"] = "0,2";
    doc["properties"]["marshmallow_more_than_target"] = 2;
    const LevelParseResult object = Parse(doc);
    ASSERT_TRUE(object.ok()) << object.error;
    // The same document goes through both forms, so any difference in the result comes from the
    // form alone.
    const LevelParseResult array = Parse(InArrayForm(doc));
    ASSERT_TRUE(array.ok()) << array.error;
    EXPECT_TRUE(Fields(array.level) == Fields(object.level));
    // The tiles were listed in reverse, so equal tables show that the ids were used and not the
    // positions.
    EXPECT_EQ(array.names, object.names);
    // Known names still win over the file's own in the array form.
    const TileNameTable known{{std::to_string(Gid("red_x_breaker") - 1), "orange"}};
    // Cell 1 shows the red_x_breaker tile. With its id already known as "orange", it reads as
    // COOKIE_3 and not as COOKIE_5_X_BREAKER. Gid gives the layer value, so one is subtracted
    // above to get the id.
    EXPECT_EQ(Parse(InArrayForm(doc), known).level.itemLayerData[1], ITEM_TYPE::COOKIE_3);
}

TEST(LevelParserTest, DocumentLevelErrors) {
    // This is valid JSON, so it passes the syntax check and fails on the kind of its top-level
    // value.
    EXPECT_EQ(ParseLevel("[1, 2]", "levels/3").error,
              "levels/3: the document must be a JSON object, found array");
    const std::string broken = ParseLevel("{\"width\": 9,", "levels/3").error;
    // rfind with position 0 tests for a prefix, because what follows is the JSON library's own
    // wording. The text has 12 characters, so the error lies at column 13, just past its end.
    EXPECT_EQ(broken.rfind("levels/3: not valid JSON: parse error at line 1, column 13", 0), 0u) << broken;
    EXPECT_EQ(ParseLevel("", "levels/3").error.rfind("levels/3: not valid JSON: ", 0), 0u);
    // 1e400 is beyond the largest double, about 1.8e308, so the number fails in the JSON reader
    // before any rule about the width applies.
    const std::string huge = ParseLevel("{\"width\": 1e400}", "levels/3").error;
    EXPECT_EQ(huge, "levels/3: not valid JSON: number overflow parsing '1e400'") << huge;
    // Bytes after the document: garbage, and garbage behind a NUL byte the JSON reader would stop at.
    const std::string level = Text(BaseLevel());
    ASSERT_TRUE(ParseLevel(level, "levels/3").ok());
    // Blanks and line ends after the closing brace are fine, as many editors add them.
    EXPECT_TRUE(ParseLevel(level + "\n \t\n", "levels/3").ok());
    const std::string garbage = ParseLevel(level + "garbage", "levels/3").error;
    EXPECT_EQ(garbage.rfind("levels/3: not valid JSON: parse error", 0), 0u) << garbage;
    // The NUL is built with std::string(1, '\0') because a string literal converted from a char
    // pointer would end at it.
    const std::string withNul = level + std::string(1, '\0') + "garbage";
    // Bytes are counted from 1. The NUL follows level.size() bytes, so it is number level.size() +
    // 1, and the total also includes the 7 letters of "garbage".
    EXPECT_EQ(ParseLevel(withNul, "levels/3").error, "levels/3: not valid JSON: a NUL byte at byte " +
                                                         std::to_string(level.size() + 1) + " of " +
                                                         std::to_string(withNul.size()));
    // A NUL with nothing behind it is refused as well.
    EXPECT_FALSE(ParseLevel(level + std::string(1, '\0'), "levels/3").ok());
}

TEST(LevelParserTest, LooksLikeMistakesBecomeWarnings) {
    Json doc = BaseLevel();
    // 400 stands above the third score, 300, and breaks the ascending order.
    doc["properties"]["score_2_star"] = 400;
    doc["properties"]["cookies"] = "1,1,1,0,0,0,1";
    doc["properties"]["cookies_weight"] = "2,1,1,0,0,0,3";
    // Values are still read as tile id plus one, so the level itself comes out unchanged and only
    // a warning is given.
    doc["tilesets"][0]["firstgid"] = 2;
    const LevelParseResult r = Parse(doc);
    ASSERT_TRUE(r.ok()) << r.error;
    // The seventh flag keeps its weight without a colour, as the format says.
    EXPECT_EQ(r.level.usingColors, (std::vector<int32_t>{1, 2, 3}));
    // Here cookieWeight is longer than usingColors. The lists still pair by index over the first
    // three entries, and the extra 3 at the end belongs to no colour.
    EXPECT_EQ(r.level.cookieWeight, (std::vector<int32_t>{2, 1, 1, 3}));
    // The count is asserted first because the lines below index the list. They also fix the order
    // of the warnings.
    ASSERT_EQ(r.warnings.size(), 3u);
    EXPECT_EQ(r.warnings[0],
              "levels/12: \"tilesets\"[0].\"firstgid\" is 2, but tile numbers are read as if it were 1");
    EXPECT_EQ(
        r.warnings[1],
        "levels/12: property \"cookies\" element 7 enables a colour past the sixth; only its weight is kept");
    EXPECT_EQ(r.warnings[2], "levels/12: the star scores 100, 400, 300 are not in ascending order");
}

// Levels that load but cannot be played as meant are flagged, once per kind of problem.
TEST(LevelParserTest, UnplayableLevelsAreFlagged) {
    struct Case {
        // Receives the whole document, because some of these problems lie in the layers.
        std::function<void(Json&)> edit;
        const char* warning;
    };
    const Case cases[] = {
        {[](Json& d) {
             // With two colours a refill keeps forming new lines by chance, so a cascade might
             // never settle.
             d["properties"]["cookies"] = "1,1,0,0,0,0";
             d["properties"]["cookies_weight"] = "1,1,0,0,0,0";
         },
         "levels/12: property \"cookies\": only 2 colours, so refills make lines without end"},
        // Refills draw by weight: colours of weight 0 never fall, however many are enabled.
        {[](Json& d) {
             // Five colours are enabled, but only the first has a weight, so refills would drop a
             // single colour. The sum is exactly 2147483647, the largest allowed, so the level
             // loads instead of failing on the weight limit.
             d["properties"]["cookies"] = "1,1,1,1,1,0";
             d["properties"]["cookies_weight"] = "2147483647,0,0,0,0,0";
         },
         "levels/12: property \"cookies\": only 1 colour with a weight above 0 (of 5 enabled), so refills "
         "make lines without end"},
        {[](Json& d) {
             d["properties"]["cookies"] = "1,1,1,1,0,0";
             // Colours 1 and 3 keep a weight, so 2 of the 4 enabled colours can fall.
             d["properties"]["cookies_weight"] = "3,0,5,0,0,0";
         },
         "levels/12: property \"cookies\": only 2 colours with a weight above 0 (of 4 enabled), so refills "
         "make lines without end"},
        {[](Json& d) {
             // Neither an empty cell nor a pass-through tile holds a piece, so the whole board
             // counts as unusable although one tile is drawn on it.
             d["layers"][0]["data"] = Json::array({0, 0, Gid("pass_through_tile"), 0, 0, 0});
         },
         "levels/12: no cell of tile_layer can hold a piece, so no swap can ever be made"},
        {[](Json& d) {
             const int m = Gid("marshmallow");
             // The base board has a pass-through tile in cell 2 and no tile in cell 5. The
             // marshmallows fill the other four, which are all the cells that can hold a piece.
             d["layers"][2]["data"] = Json::array({m, m, 0, m, m, 0});
         },
         "levels/12: every cell holds marshmallow, so no swap can ever be made"},
        // Thousands of flags past the sixth colour give one line, not one each.
        {[](Json& d) {
             std::string flags = "1,1,1,0,0,0";
             std::string weights = "1,1,1,0,0,0";
             for (int k = 0; k < 5000; ++k) {
                 // Each round adds one more enabled flag and its weight, so elements 7 to 5006 are
                 // the surplus. The first three colours keep the level otherwise playable.
                 flags += ",1";
                 weights += ",1";
             }
             d["properties"]["cookies"] = flags;
             d["properties"]["cookies_weight"] = weights;
         },
         "levels/12: property \"cookies\": 5000 elements (from element 7) enable colours past the sixth; "
         "only their weights are kept"},
    };
    for (const Case& c : cases) {
        Json doc = BaseLevel();
        c.edit(doc);
        const LevelParseResult r = Parse(doc);
        // These levels load despite the problem, because a warning does not refuse a file.
        ASSERT_TRUE(r.ok()) << r.error;
        // The comparison with a list of one also fails if an edit sets off a second, unrelated
        // warning.
        EXPECT_EQ(r.warnings, std::vector<std::string>{c.warning});
    }
}

// Whatever shape a damaged file has, the reader answers with a result and never crashes: every member
// replaced by every kind of wrong value, and the valid text cut at every length.
TEST(LevelParserTest, SurvivesDamagedDocuments) {
    // Beside one value of most JSON kinds, the list holds numbers that are awkward to convert:
    // 1e300 fits no integer type, 18446744073709551615 does not fit a signed 64-bit integer, and
    // INT64_MIN is the lowest one that does.
    const Json wrong[] = {nullptr,
                          true,
                          -1,
                          2.5,
                          1e300,
                          "x",
                          "",
                          Json::array(),
                          Json::object(),
                          Json::array({Json::object()}),
                          18446744073709551615ULL,
                          INT64_MIN};
    // Each path is tried with all twelve wrong values and each prefix of the text is parsed as
    // well, so the running time grows quickly with the size of this document.
    const Json base = test::CompactLevel();
    // The undamaged document must parse, or the failures below would prove nothing about the
    // damage.
    ASSERT_TRUE(Parse(base).ok());
    std::set<std::string> paths;
    // flatten() maps the path of each leaf, such as /layers/0/data/5, to its value. Inner objects
    // and arrays do not appear by themselves.
    const Json flat = base.flatten();
    for (const auto& [path, value] : flat.items()) {
        Json::json_pointer p(path);
        // Every ancestor too, so whole objects and arrays are replaced as well.
        while (!p.empty()) {
            // Many leaves share the same ancestors, and the set keeps each path once. The walk up
            // stops before the empty pointer, so the document as a whole is not replaced.
            paths.insert(p.to_string());
            p = p.parent_pointer();
        }
    }
    size_t ok = 0;
    for (const auto& path : paths) {
        const Json::json_pointer p(path);
        for (const Json& w : wrong) {
            Json doc = base;
            // The pointer refers to a member that exists in the copy, so the assignment replaces
            // it in place and leaves the rest alone.
            doc[p] = w;
            const LevelParseResult r = Parse(doc);
            if (r.ok()) {
                ++ok;
                // An accepted level must still be whole. A layer that does not match the board
                // size should have been refused.
                EXPECT_EQ(r.level.tileLayerData.size(), 6u) << p.to_string();
            } else {
                // Even for these inputs the error must start with the label, so that it names the
                // level like any other message.
                EXPECT_EQ(r.error.rfind("levels/12: ", 0), 0u) << r.error;
            }
        }
    }
    EXPECT_GT(ok, 0u);  // some replacements are harmless (an image path, an unread member)
    const std::string text = Text(base);
    // The loop stops one short of the full length, because the whole text is valid. A shorter
    // piece lacks at least the closing brace of the document.
    for (size_t n = 0; n < text.size(); ++n) EXPECT_FALSE(ParseLevel(text.substr(0, n), "cut").ok()) << n;
    // Nesting far deeper than any level.
    const std::string deep = "{\"width\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(ParseLevel(deep, "deep").ok());
}

}  // namespace
}  // namespace crumble
