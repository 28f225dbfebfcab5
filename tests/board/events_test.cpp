// The event log of the board's changes: score, targets, layers, gingerbread, collectibles and the
// dead-board recolouring, each checked against the board it describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

// A sink that takes some names gets only those, and the others are not built for it.
TEST(GameEventsSink, TakesOnlyTheNamesItAsksFor) {
    std::vector<std::string> got;
    GameEvents::SetSink(
        [&](std::string_view name, const nlohmann::ordered_json&, float) { got.emplace_back(name); },
        {"swap", "level_end"});
    EXPECT_TRUE(GameEvents::Wants("swap"));
    EXPECT_FALSE(GameEvents::Wants("create"));
    for (const char* name : {"create", "swap", "score", "level_end"})
        GameEvents::Emit(std::string_view(name), nlohmann::ordered_json::object());
    EXPECT_EQ(got, (std::vector<std::string>{"swap", "level_end"}));
    GameEvents::SetSink(
        [&](std::string_view name, const nlohmann::ordered_json&, float) { got.emplace_back(name); });
    EXPECT_TRUE(GameEvents::Wants("create"));
    EXPECT_TRUE(GameEvents::Wants("not_a_game_event"));
    GameEvents::ClearSink();
    EXPECT_FALSE(GameEvents::Wants("swap"));
    EXPECT_FALSE(GameEvents::Wants("not_a_game_event"));
}

// The names the game emits and any other name are told apart the same way, whether the name is
// known when the code is built or only as it runs.
TEST(GameEventsSink, NamesOutsideTheGamesOwnAreTakenByName) {
    const auto sink = [](const Event&) {};
    struct Case {
        std::vector<std::string> only;
        std::vector<std::string> wanted, unwanted;
    };
    const std::vector<Case> cases = {
        {{"custom"}, {"custom"}, {"swap", "custom2", "custo", ""}},
        {{"swap"}, {"swap"}, {"custom", "swapx", "level_end"}},
        {{"custom", "level_end", "session_end"}, {"custom", "level_end", "session_end"}, {"other", "session"}},
        {{}, {"custom", "swap", "recolour", ""}, {}},
    };
    for (const Case& c : cases) {
        GameEvents::SetEventSink(sink, c.only);
        for (const std::string& name : c.wanted) EXPECT_TRUE(GameEvents::Wants(name)) << name;
        for (const std::string& name : c.unwanted) EXPECT_FALSE(GameEvents::Wants(name)) << name;
    }
    GameEvents::SetEventSink(sink, {"swap", "custom"});
    EXPECT_TRUE(GameEvents::Wants("swap"));
    EXPECT_TRUE(GameEvents::Wants("custom"));
    EXPECT_FALSE(GameEvents::Wants("level_end"));
    GameEvents::ClearSink();
    for (const std::string_view name : EventName::kNames) EXPECT_FALSE(GameEvents::Wants(name)) << name;
}

// A log line is the whole object dumped: time, name, then the fields in their order, escapes and
// nesting kept; a field named like the line's own keys takes their place.
TEST(EventLine, WritesWhatDumpingTheWholeLineWrites) {
    using json = nlohmann::ordered_json;
    const std::vector<json> cases = {
        json::object(),
        {{"cell", {2, 3}}, {"type", 7}, {"cause", "refill"}},
        {{"board", {{1, nullptr}, {json::array()}}}, {"odd \"key\"\n", "tab\there"}},
        {{"left", 0.25}, {"ok", true}, {"off", false}, {"neg", -5}},
        {{"big", std::uint64_t{18446744073709551615u}}, {"nested", {{"a", {1, "b"}}, {"c", json::object()}}}},
        {{"name", "cr\u00e8me \u2603"}, {"ctl", std::string("a\x01b")}, {"slash", "a/b\\c"}},
        {{"t", 9}, {"points", 60}},
        {{"points", 60}, {"ev", "other"}},
    };
    for (const json& fields : cases) {
        json line = {{"t", 1.0 / 3.0}, {"ev", "score"}};
        for (const auto& [key, value] : fields.items()) line[key] = value;
        EXPECT_EQ(EventLine("score", fields, 1.0 / 3.0), line.dump()) << fields.dump();
    }
}

// The time is written as dump() writes that double, whether the last line had the same time or not:
// every time the goldens logged, in their order, and doubles of every kind.
TEST(EventLine, WritesTheTimeAsDumpDoes) {
    using json = nlohmann::ordered_json;
    std::vector<double> times;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(CRUMBLE_TEST_DIR) / "golden")) {
        if (entry.path().extension() != ".events") continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const json parsed = json::parse(line, nullptr, false);
            if (parsed.is_object() && parsed.contains("t")) times.push_back(parsed["t"].get<double>());
        }
    }
    ASSERT_GT(times.size(), 1000u) << "the goldens' event logs were not found";
    std::mt19937_64 random(20241224);
    for (int k = 0; k < 20000; ++k) {
        const std::uint64_t bits = random();
        times.push_back(std::bit_cast<double>(bits));  // any exponent, subnormals, NaNs, infinities
        times.push_back(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits))));
        times.push_back(static_cast<double>(static_cast<float>(bits % 6000000) / 1000.0f));  // game times
        times.push_back(times.back());
    }
    for (const double t : {0.0, -0.0, 0.0, 1e15, 1e16, 1e-4, 1e-5, 0.1, 1.0 / 60.0, -2.5}) times.push_back(t);
    for (const double t : times)
        ASSERT_EQ(EventLine("state", json::object(), t), (json{{"t", t}, {"ev", "state"}}.dump()))
            << std::bit_cast<std::uint64_t>(t);
}

constexpr const char* kManyKeys[] = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"};

// Fields added one by one give the line and the json of the same fields given as json.
TEST(EventFields, GiveTheLineAndJsonOfTheSameFieldsAsJson) {
    using json = nlohmann::ordered_json;
    struct Case {
        const char* name;
        EventFields (*fields)();
        json expected;
    };
    const std::vector<Case> cases = {
        {"none", [] { return EventFields(); }, json::object()},
        {"create",
         [] {
             return EventFields().Add("cell", EventCell(2, 3)).Add("type", 7).Add("cause", "refill").Take();
         },
         {{"cell", {2, 3}}, {"type", 7}, {"cause", "refill"}}},
        {"cells",
         [] { return EventFields().Add("from", EventCell(nullptr)).Add("to", EventCell(-1, 12)).Take(); },
         {{"from", nullptr}, {"to", {-1, 12}}}},
        {"numbers",
         [] {
             return EventFields()
                 .Add("min", std::numeric_limits<std::int64_t>::min())
                 .Add("max", std::numeric_limits<std::uint64_t>::max())
                 .Add("neg", -5)
                 .Add("ok", true)
                 .Add("off", false)
                 .Add("none", nullptr)
                 .Take();
         },
         {{"min", std::numeric_limits<std::int64_t>::min()},
          {"max", std::numeric_limits<std::uint64_t>::max()},
          {"neg", -5},
          {"ok", true},
          {"off", false},
          {"none", nullptr}}},
        {"texts",
         [] {
             return EventFields()
                 .Add("state", std::string_view("WAITING_USER_SWAP"))
                 .Add("quote", std::string("say \"hi\"\\"))
                 .Add("ctl",
                      "a\x01"
                      "b\n")
                 .Add("utf8", "cr\u00e8me \u2603")
                 .Add("odd \"key\"\t", "")
                 .Add(std::string_view("made \"as it runs\""), 1)
                 .Take();
         },
         {{"state", "WAITING_USER_SWAP"},
          {"quote", "say \"hi\"\\"},
          {"ctl",
           "a\x01"
           "b\n"},
          {"utf8", "cr\u00e8me \u2603"},
          {"odd \"key\"\t", ""},
          {"made \"as it runs\"", 1}}},
        {"long",
         [] {
             return EventFields()
                 .Add("a", std::string(60, 'a'))
                 .Add("b", std::string(60, 'b'))  // no longer fits beside the first
                 .Add("c", std::string(200, 'c'))
                 .Take();
         },
         {{"a", std::string(60, 'a')}, {"b", std::string(60, 'b')}, {"c", std::string(200, 'c')}}},
        {"json",
         [] {
             return EventFields()
                 .Add("left", 0.25)
                 .Add("board", json{{1, nullptr}, json::array()})
                 .Add("nested", json{{"a", {1, "b"}}, {"c", json::object()}})
                 .Add("cell", json(EventCell(4, 5)))
                 .Take();
         },
         {{"left", 0.25},
          {"board", {{1, nullptr}, json::array()}},
          {"nested", {{"a", {1, "b"}}, {"c", json::object()}}},
          {"cell", {4, 5}}}},
        // More fields than are kept in place.
        {"many",
         [] {
             EventFields f;
             for (const char* key : kManyKeys) f.Add(std::string_view(key), key[1] - '0');
             return f.Add("last", EventCell(1, 2)).Take();
         },
         [] {
             json j = json::object();
             for (const char* key : kManyKeys) j[key] = key[1] - '0';
             j["last"] = {1, 2};
             return j;
         }()},
        // A field named like the line's own keys takes their place.
        {"own t",
         [] { return EventFields().Add("points", 60).Add("t", 9).Take(); },
         {{"points", 60}, {"t", 9}}},
        {"own ev", [] { return EventFields().Add("ev", "other").Take(); }, {{"ev", "other"}}},
    };
    for (const Case& c : cases) {
        const EventFields fields = c.fields();
        // The game's own names, and others written as they run.
        for (const std::string name : {"score", "custom", "odd \"name\"\n"}) {
            json line = {{"t", static_cast<double>(1.0f / 3.0f)}, {"ev", name}};
            for (const auto& [key, value] : c.expected.items()) line[key] = value;
            EXPECT_EQ(Event(name, 1.0f / 3.0f, fields).Line(), line.dump()) << c.name << " " << name;
        }
        const Event event("score", 1.0f / 3.0f, fields);
        EXPECT_EQ(event.fields(), c.expected) << c.name;
        ASSERT_EQ(event.fields().size(), c.expected.size()) << c.name;
        for (auto got = event.fields().begin(), want = c.expected.begin(); want != c.expected.end();
             ++got, ++want) {
            EXPECT_EQ(got.key(), want.key()) << c.name;
            EXPECT_EQ(static_cast<int>(got.value().type()), static_cast<int>(want.value().type()))
                << c.name << " " << want.key();
        }
    }
}

using Cell = std::pair<int, int>;

Cell At(const nlohmann::ordered_json& cell) {
    return {cell.at(0).get<int>(), cell.at(1).get<int>()};
}

std::vector<Cell> DestroyedCells(const Scenario& s) {
    std::vector<Cell> cells;
    for (const RecordedEvent& e : s.EventsNamed("destroy")) cells.push_back(At(e.fields["cell"]));
    return cells;
}

// Dragging (1,1) up makes the blue row b b b at the top; the refill may add cascades.
const LevelFixture kBlueLine{.items =
                                 "b g b o\n"
                                 "o b p r\n"
                                 "g o p y",
                             .target1 = "2,5,1"};

TEST(BoardEvents, ScoreAddsUpToTheBoardsScore) {
    Scenario s;
    ASSERT_TRUE(s.Load(kBlueLine));
    // Right after loading no cascade runs: a destruction then scores nothing and reports nothing.
    s.DestroyCells({{2, 3}});
    EXPECT_EQ(s.board().score, 0);
    EXPECT_TRUE(s.EventsNamed("score").empty());
    s.ClearEvents();

    s.Drag(1, 1, SWAP_DIRECTION::TOP);
    const auto scores = s.EventsNamed("score");
    ASSERT_GE(scores.size(), 3u);
    // Every destruction of the move scored once.
    EXPECT_EQ(scores.size(), s.EventsNamed("destroy").size());
    EXPECT_EQ(scores.front().fields["cascade"], 1);
    int total = 0;
    for (const RecordedEvent& e : scores) {
        const int cascade = e.fields["cascade"].get<int>();
        EXPECT_EQ(e.fields["points"], cascade * Configure::instance->scoreItem);
        total += e.fields["points"].get<int>();
        EXPECT_EQ(e.fields["total"], total);
    }
    EXPECT_EQ(total, s.board().score);
}

TEST(BoardEvents, TargetCountsDownWhereThePiecesWere) {
    Scenario s;
    ASSERT_TRUE(s.Load(kBlueLine));
    s.Drag(1, 1, SWAP_DIRECTION::TOP);
    const auto targets = s.EventsNamed("target");
    ASSERT_GE(targets.size(), 3u);
    const std::vector<Cell> destroyed = DestroyedCells(s);
    int left = 5;
    for (const RecordedEvent& e : targets) {
        EXPECT_EQ(e.fields["slot"], 1);
        EXPECT_EQ(e.fields["left"], --left);
        const Cell cell = At(e.fields["cell"]);
        EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), cell), destroyed.end())
            << "a target counted from a cell nothing was destroyed in: " << cell.first << "," << cell.second;
    }
    EXPECT_EQ(left, s.board().target1Left);
    EXPECT_EQ(At(targets[0].fields["cell"]), (Cell{0, 0}));
}

struct LayerCase {
    const char* name;
    LevelFixture level;
    std::vector<std::vector<Cell>> hits;  // one DestroyCells each
    const char* event;
    // Expected events in order: cell and layers left (-1: the event has no "left").
    std::vector<std::pair<Cell, int>> expected;
    std::string after;  // the board at the end
};

void PrintTo(const LayerCase& c, std::ostream* os) {
    *os << c.name;
}

class Layers : public ::testing::TestWithParam<LayerCase> {};

// Each layer lost is one event in its cell, and each counts for the layer's target in the same cell.
TEST_P(Layers, EachLayerLostIsReportedAndCounted) {
    const LayerCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Load(c.level));
    const int targetBefore = s.board().target1Left;
    for (const auto& cells : c.hits) s.DestroyCells(cells);
    const auto events = s.EventsNamed(c.event);
    ASSERT_EQ(events.size(), c.expected.size()) << s.Picture();
    for (size_t k = 0; k < events.size(); ++k) {
        EXPECT_EQ(At(events[k].fields["cell"]), c.expected[k].first) << k;
        if (c.expected[k].second >= 0) {
            EXPECT_EQ(events[k].fields["left"], c.expected[k].second) << k;
        } else {
            EXPECT_FALSE(events[k].fields.contains("left"));
        }
    }
    const auto targets = s.EventsNamed("target");
    ASSERT_EQ(targets.size(), c.expected.size());
    for (size_t k = 0; k < targets.size(); ++k) {
        EXPECT_EQ(At(targets[k].fields["cell"]), c.expected[k].first) << k;
        EXPECT_EQ(targets[k].fields["left"], targetBefore - static_cast<int>(k) - 1) << k;
    }
    EXPECT_EQ(s.board().target1Left, targetBefore - static_cast<int>(c.expected.size()));
    EXPECT_EQ(s.Picture(), Pic(c.after));
}

// No refill below a row without cells, so only the hits change the board.
INSTANTIATE_TEST_SUITE_P(
    BoardEvents, Layers,
    ::testing::Values(
        // A marshmallow's destruction (hit by the green cookie above it) leaves its waffle alone.
        LayerCase{"waffle",
                  {.items = "#   #   #   #\n"
                            "b_3 g_2 o_1 y\n"
                            "o   m_1 p   r",
                   .target1 = "4,10,0"},
                  {{{1, 0}, {1, 1}, {1, 2}}},
                  "waffle",
                  {{{1, 0}, 2}, {{1, 1}, 1}, {{1, 2}, 0}},
                  "#   #   #   #\n"
                  "._2 ._1 .   y\n"
                  "o   ._1 p   r"},
        // The first hit breaks the cage only; the second destroys the cookie and reports no cage.
        LayerCase{"cage",
                  {.items = "# # #\n"
                            "[b] g o\n"
                            "o p r",
                   .target1 = "9,3,0"},
                  {{{1, 0}}, {{1, 0}}},
                  "cage",
                  {{{1, 0}, -1}},
                  "# # #\n"
                  ". g o\n"
                  "o p r"},
        // The blue cookie beside it and the purple one below each take one layer; the orange one
        // slides down into the purple one's cell.
        LayerCase{"chocolate",
                  {.items = "# # #\n"
                            "b C2 o\n"
                            "o p r",
                   .target1 = "12,5,0"},
                  {{{1, 0}}, {{2, 1}}},
                  "chocolate",
                  {{{1, 1}, 1}, {{1, 1}, 0}},
                  "# # #\n"
                  ". . .\n"
                  "o o r"}),
    [](const ::testing::TestParamInfo<LayerCase>& param) { return std::string(param.param.name); });

TEST(BoardEvents, GingerbreadClimbsAndEscapes) {
    Scenario s;
    // (2,4) dragged down makes o o o in the bottom row. Then the red gingerbread under the row without
    // cells escapes and the yellow one climbs into (1,1); no gingerbread is made on an escape's move.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "#  #  # # #\n"
                                             "Gr y  p o g\n"
                                             "b  Gy o p o\n"
                                             "y  b  o o p",
                                    .target1 = "11,5,0"}));
    s.Drag(2, 4, SWAP_DIRECTION::BOTTOM);
    const auto moves = s.EventsNamed("gingerbread");
    ASSERT_EQ(moves.size(), 2u) << s.Picture();
    const int escapedAs = static_cast<int>(s.ItemAt(1, 0)->type);
    EXPECT_EQ(moves[0].fields, (nlohmann::ordered_json{{"escaped", {1, 0}}, {"type", escapedAs}}));
    EXPECT_EQ(moves[1].fields, (nlohmann::ordered_json{{"from", {2, 1}}, {"to", {1, 1}}}));
    EXPECT_TRUE(s.ItemAt(1, 0)->IsCookie());
    // The log says it too as a change of the escaped one's type and a trade of the climber's cells.
    bool changed = false;
    for (const RecordedEvent& e : s.EventsNamed("change"))
        changed |= e.fields == nlohmann::ordered_json{{"cell", {1, 0}}, {"type", escapedAs}};
    EXPECT_TRUE(changed);
    const auto trades = s.EventsNamed("move");
    EXPECT_NE(std::find_if(trades.begin(), trades.end(),
                           [](const RecordedEvent& e) {
                               return e.fields == nlohmann::ordered_json{
                                                      {"from", {2, 1}}, {"to", {1, 1}}, {"swap", true}};
                           }),
              trades.end());
    EXPECT_EQ(Token(s.ItemAt(1, 1)), "Gy");
    EXPECT_EQ(Token(s.ItemAt(2, 1)), "y");
}

TEST(BoardEvents, GingerbreadCreatedOnlyWhenOneAppears) {
    struct Case {
        const char* middle;  // the row above the entry cell (2,1)
        bool appears;
    };
    for (const Case c : {Case{"b g  o", true}, Case{"b Gy o", false}}) {
        Scenario s;
        LevelFixture level{.items = std::string("# # #\n") + c.middle + "\no r g", .target1 = "11,5,0"};
        level.extraProperties = {{"gingerbread", "1,0,0,0,0,0"},
                                 {"gingerbread_weight", "1,0,0,0,0,0"},
                                 {"gingerbread_max_on_board", 3},
                                 {"gingerbread_generate_marker", "1"}};
        ASSERT_TRUE(s.Load(level));
        // Generation skips by chance at most twice in a row.
        bool generated = false;
        for (int attempt = 0; attempt < 3 && !generated; ++attempt)
            generated = s.board().GenerateGingerbread();
        ASSERT_TRUE(generated) << c.middle;
        const auto created = s.EventsNamed("gingerbread");
        if (c.appears) {
            ASSERT_EQ(created.size(), 1u);
            EXPECT_EQ(created[0].fields,
                      (nlohmann::ordered_json{{"created", {2, 1}}, {"type", static_cast<int>(ITEM_TYPE::GINGERBREAD_1)}}));
            EXPECT_EQ(Token(s.ItemAt(2, 1)), "Gb");
        } else {
            // None is made right below another: nothing appeared, nothing is reported.
            EXPECT_TRUE(created.empty());
            EXPECT_EQ(Token(s.ItemAt(2, 1)), "r");
        }
    }
}

TEST(BoardEvents, CollectibleAtItsExitIsCollected) {
    Scenario s;
    // The $1 falls onto the exit of column 0 once the cookie under it goes; the $2 already on an exit
    // has no target and stays.
    LevelFixture level{.items =
                           "#  #  #\n"
                           "$1 g  o\n"
                           "b  $2 y",
                       .target1 = "5,2,1"};
    level.extraProperties = {{"collectible_collect_marker", "0,1"}};
    ASSERT_TRUE(s.Load(level));
    s.DestroyCells({{2, 0}});
    const auto collected = s.EventsNamed("collect");
    ASSERT_EQ(collected.size(), 1u) << s.Picture();
    EXPECT_EQ(collected[0].fields, (nlohmann::ordered_json{{"cell", {2, 0}}, {"number", 1}}));
    const auto targets = s.EventsNamed("target");
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].fields, (nlohmann::ordered_json{{"slot", 1}, {"left", 1}, {"cell", {2, 0}}}));
    EXPECT_EQ(s.board().target1Left, 1);
    // The collectible's own destruction follows its collection, once.
    const auto& all = s.events();
    const int collectible = static_cast<int>(ITEM_TYPE::COLLECTIBLE_1);
    size_t collectAt = all.size();
    int destroyedAfter = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        if (all[k].name == "collect") collectAt = k;
        if (all[k].name == "destroy" && all[k].fields["type"] == collectible) {
            EXPECT_GT(k, collectAt);
            EXPECT_EQ(At(all[k].fields["cell"]), (Cell{2, 0}));
            ++destroyedAfter;
        }
    }
    EXPECT_EQ(destroyedAfter, 1);
    EXPECT_EQ(Token(s.ItemAt(2, 1)), "$2");
}

// A board of item type numbers in the picture legend (null for no item).
std::string PictureOf(const nlohmann::ordered_json& board) {
    std::string picture;
    for (const auto& row : board) {
        if (!picture.empty()) picture += "\n";
        std::string line;
        for (const auto& type : row) {
            if (!line.empty()) line += " ";
            line += type.is_null() ? "." : TypeToken(static_cast<ITEM_TYPE>(type.get<int>()));
        }
        picture += line;
    }
    return picture;
}

TEST(BoardEvents, RecolourShowsTheBoardItLeaves) {
    // Cookies among chocolate, no two in touch: no recolouring can give a move, so every try recolours
    // and nothing is destroyed after the last one. With one colour the recolouring changes nothing.
    struct Case {
        const char* items;
        const char* cookies;
        bool reported;
    };
    for (const Case c : {Case{"b C1 g C1 b\nC1 g C1 b C1\ng C1 b C1 g", "1,1,0,0,0,0", true},
                         Case{"b C1 b C1 b\nC1 b C1 b C1\nb C1 b C1 b", "1,0,0,0,0,0", false}}) {
        Scenario s(ScenarioOptions{.showHint = true});
        ASSERT_TRUE(s.Load(LevelFixture{.items = c.items, .cookies = c.cookies, .cookiesWeight = c.cookies}));
        ASSERT_TRUE(s.RunUntilQuiet(20.0f));
        ASSERT_TRUE(s.board().noMoveLeft) << "the dead-board sequence ran to its end";
        const auto recolours = s.EventsNamed("recolour");
        if (!c.reported) {
            EXPECT_TRUE(recolours.empty()) << recolours.size();
            continue;
        }
        ASSERT_FALSE(recolours.empty());
        EXPECT_EQ(PictureOf(recolours.back().fields["board"]), s.Picture());
        // The chocolate stays where it is in every recolouring.
        for (const RecordedEvent& e : recolours) EXPECT_EQ(e.fields["board"][0][1], 35);
    }
}

}  // namespace
}  // namespace crumble::test
