/*
 * Pins down the resource paths and storage keys that Configure hands out, and how it takes tuning
 * values from JSON text. The catalogue tests use only static members, while the tuning tests share
 * a fixture that points Resources at a temporary assets folder and builds components in a headless
 * world. A component reads data/configure.json as it is created, so a test writes the file and
 * starts its log capture before making one. Other tests pass text straight to ApplyTuning and
 * compare the problems it returns. The assets folder and Configure::instance are static state, so
 * the order of setup, creation and teardown matters.
 */
#include "level/configure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/world.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

// The catalogue as the rules state it, built here by its naming rules rather than copied.
std::vector<std::pair<std::string, std::string>> ExpectedCatalogue() {
    // Position gives the cookie number, from 1 for blue to 6 for yellow. Cookie paths use the
    // lower-case words and effect paths the capitalised ones, so both arrays must keep the same
    // order.
    const char* words[] = {"blue", "green", "orange", "purple", "red", "yellow"};
    const char* Words[] = {"Blue", "Green", "Orange", "Purple", "Red", "Yellow"};
    std::vector<std::pair<std::string, std::string>> e;
    auto add = [&](std::string n, std::string p) { e.emplace_back(std::move(n), std::move(p)); };
    add("NodePrefab", "Prefabs/PlayScene/Node");
    for (const char* t : {"Light", "Dark", "None"})
        add(std::string(t) + "TilePrefab", "Prefabs/PlayScene/TileLayer/" + std::string(t) + "Tile");
    // Border paths end in a slash, as in "Prefabs/PlayScene/TileLayer/Top/", unlike the tile paths
    // before them.
    for (const char* s : {"Top", "Bottom", "Left", "Right"})
        add(std::string("TileBorder") + s, "Prefabs/PlayScene/TileLayer/" + std::string(s) + "/");
    // Each pair holds the suffix of the accessor name and that of the path; the empty pair gives
    // the plain cookies. Kind is the outer loop, so all six plain cookies come before
    // Cookie1ColumnBreaker. Cookie2RowBreaker, for example, gets
    // "Prefabs/Cookies/green_row_breaker".
    const std::pair<const char*, const char*> kinds[] = {{"", ""},
                                                         {"ColumnBreaker", "_column_breaker"},
                                                         {"RowBreaker", "_row_breaker"},
                                                         {"BombBreaker", "_bomb_breaker"},
                                                         {"XBreaker", "_x_breaker"}};
    for (const auto& [suffix, path] : kinds)
        for (int c = 1; c <= 6; ++c)
            add("Cookie" + std::to_string(c) + suffix, "Prefabs/Cookies/" + std::string(words[c - 1]) + path);
    add("CookieRainbow", "Prefabs/Cookies/rainbow");
    add("Marshmallow", "Prefabs/Items/marshmallow");
    // Appends the same number to name and path, counting from 1, so Waffle3 maps to
    // "Prefabs/Items/waffle_3".
    auto numbered = [&](const std::string& name, const std::string& path, int count) {
        for (int n = 1; n <= count; ++n) add(name + std::to_string(n), path + std::to_string(n));
    };
    numbered("Gingerbread", "Prefabs/Items/gingerbread_", 6);
    add("GingerbreadGeneric", "Prefabs/Items/gingerbread_generic");
    numbered("Chocolate", "Prefabs/Items/chocolate_", 6);
    numbered("RockCandy", "Prefabs/Items/rock_candy_", 6);
    add("RockCandyGeneric", "Prefabs/Items/rock_candy_generic");
    numbered("Collectible", "Prefabs/Items/collectible_", 20);
    add("CollectibleBox", "Prefabs/Items/collectible_box");
    for (const char* w : Words)
        add(std::string(w) + "CookieExplosion", "Effects/Cookie Explosion (" + std::string(w) + ")");
    // Here the name carries the number and the path the colour: BreakerExplosion3 is
    // "Effects/Explosion (Orange)".
    for (int c = 1; c <= 6; ++c)
        add("BreakerExplosion" + std::to_string(c), "Effects/Explosion (" + std::string(Words[c - 1]) + ")");
    for (int c = 1; c <= 6; ++c)
        add("ColRowBreaker" + std::to_string(c), "Effects/Striped (" + std::string(Words[c - 1]) + ")");
    numbered("ColumnBreakerAnimation", "StripeAnim/StripeAnim", 6);
    numbered("BigColumnBreakerAnimation", "StripeAnim/BigStripeAnim", 6);
    add("ColumnRowBreaker", "Prefabs/Items/column_row_breaker");
    add("GenericBombBreaker", "Prefabs/Items/generic_bomb_breaker");
    add("GenericXBreaker", "Prefabs/Items/generic_x_breaker");
    add("RainbowExplosion", "Effects/Rainbow");
    add("RingExplosion", "Effects/Moves Ring");
    add("MarshmallowExplosion", "Effects/Marshmallow Explosion");
    add("ChocolateExplosion", "Effects/Chocolate Explosion");
    add("BoosterActive", "Effects/Booster Active");
    numbered("Waffle", "Prefabs/Items/waffle_", 3);
    add("Cage1", "Prefabs/Items/cage_1");
    add("StarGold", "Prefabs/PlayScene/UI/StarGold");
    // Shares its path with StarGold, so paths may repeat in the catalogue although names may not.
    add("ProgressGoldStar", "Prefabs/PlayScene/UI/StarGold");
    add("Mask", "Prefabs/PlayScene/Mask");
    // Pairs of help level and its number of steps: 3 + 3 + 5 + 3 + 2 gives 16 entries.
    for (const auto& [level, steps] :
         std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 5}, {4, 3}, {5, 2}}) {
        for (int s = 1; s <= steps; ++s) {
            const std::string name = "Level" + std::to_string(level) + "Step" + std::to_string(s);
            add(name, "Prefabs/PlayScene/Help/" + name);
        }
    }
    add("LoadingImage", "Prefabs/MapScene/Loading Image");
    add("StarExplode", "Effects/StarExplode");
    return e;
}

TEST(ConfigureCatalogueTest, EveryAccessorReturnsItsPath) {
    const auto expected = ExpectedCatalogue();
    // The list built above has 144 entries. Cake takes an argument and so has no fixed path to
    // list, which makes 145 accessors in all.
    ASSERT_EQ(expected.size() + 1, 145u);  // + Cake(name)
    const auto& catalogue = Configure::Catalogue();
    // A fatal check, because the loop below indexes both lists with the same k.
    ASSERT_EQ(catalogue.size(), expected.size());
    std::set<std::string_view> names;
    // Entries are compared by position, so a new accessor has to be added at the same place in the
    // expected list as in the catalogue.
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(catalogue[k].name, expected[k].first) << k;
        EXPECT_EQ(catalogue[k].path(), expected[k].second) << expected[k].first;
        names.insert(catalogue[k].name);
    }
    // The set drops duplicates, so equal sizes prove that every name is unique.
    EXPECT_EQ(names.size(), expected.size());
    // Spot checks through the accessors themselves.
    EXPECT_EQ(Configure::Cookie1ColumnBreaker(), "Prefabs/Cookies/blue_column_breaker");
    EXPECT_EQ(Configure::Collectible7(), "Prefabs/Items/collectible_7");
    EXPECT_EQ(Configure::Cookie6XBreaker(), "Prefabs/Cookies/yellow_x_breaker");
    EXPECT_EQ(Configure::PurpleCookieExplosion(), "Effects/Cookie Explosion (Purple)");
    EXPECT_EQ(Configure::Level3Step5(), "Prefabs/PlayScene/Help/Level3Step5");
}

TEST(ConfigureCatalogueTest, CakeAppendsTheName) {
    EXPECT_EQ(Configure::Cake("cake_3_4"), "Cakes/cake_3_4");
    EXPECT_EQ(Configure::Cake(""), "Cakes/");
}

TEST(ConfigureCatalogueTest, SaveAndPreferenceKeys) {
    // Some keys differ from the names of their constants, such as exit_date_time with
    // "string_exit_date_time", so renaming a constant must not change its text. Data stored under
    // an old key would no longer be found under a new one.
    const std::pair<std::string_view, const char*> keys[] = {
        {Configure::game_data, "cookie.dat"},
        {Configure::opened_level, "opened_level"},
        {Configure::level_statistics, "level_statistics"},
        {Configure::level_star, "level_star"},
        {Configure::level_score, "level_score"},
        {Configure::level_number, "level_number"},
        {Configure::player_coin, "player_coin"},
        {Configure::single_breaker, "single_breaker"},
        {Configure::row_breaker, "row_breaker"},
        {Configure::column_breaker, "column_breaker"},
        {Configure::rainbow_breaker, "rainbow_breaker"},
        {Configure::oven_breaker, "oven_breaker"},
        {Configure::begin_five_moves, "begin_five_moves"},
        {Configure::begin_rainbow, "begin_rainbow"},
        {Configure::begin_bomb_breaker, "begin_bomb_breaker"},
        {Configure::exit_date_time, "string_exit_date_time"},
        {Configure::stringLife, "string_life"},
        {Configure::stringTimer, "string_timer"},
    };
    // The key is a string_view, so this compares characters and not pointers.
    for (const auto& [key, text] : keys) EXPECT_EQ(key, text);
}

class ConfigureTest : public ::testing::Test {
  protected:
    // The process id and test name keep tests that run in parallel out of each other's folders.
    // Anything left behind under the same name is removed first, so a stale tuning file cannot
    // leak in.
    void SetUp() override {
        assets_ = fs::temp_directory_path() /
                  ("crumble-configure-" + std::to_string(::getpid()) + "-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(assets_);
        fs::create_directories(assets_ / "data");
        Resources::SetAssetsDir(assets_);
    }
    // The assets folder is static and outlives the fixture, so it is reset before the directory it
    // names is deleted.
    void TearDown() override {
        Resources::SetAssetsDir({});
        fs::remove_all(assets_);
    }
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the next Make reads it. A second call replaces the earlier text.
    void WriteTuning(const std::string& text) { std::ofstream(assets_ / "data" / "configure.json") << text; }
    // The world creates and holds the component, so the pointer is only borrowed and should not be
    // used after a Reset.
    Configure* Make() { return backend_.world().CreateObject("Configure")->AddComponent<Configure>(); }

    fs::path assets_;
    HeadlessBackend backend_{3};
};

TEST_F(ConfigureTest, DefaultsWithoutATuningFile) {
    const Configure* c = Make();
    // The instance is already set when AddComponent returns; no world step is needed.
    EXPECT_EQ(Configure::instance, c);
    EXPECT_FLOAT_EQ(c->swapTime, 0.2f);
    EXPECT_EQ(c->scoreItem, 20);
    EXPECT_EQ(c->plusMoves, 5);
    EXPECT_EQ(c->maxLevel, 100);
    EXPECT_EQ(c->maxLife, 5);
    EXPECT_EQ(c->autoPopup, 0);
    EXPECT_FALSE(c->beginRainbow);
    EXPECT_TRUE(c->checkSwap);
}

TEST_F(ConfigureTest, TheTuningFileOverridesByName) {
    // A key with a leading underscore passes as a note: "_note" raises no problem here, while the
    // unknown "swapTme" in a later test does.
    WriteTuning(R"({"swapTime": 0.35, "scoreItem": 25, "showHint": false, "hintDelay": 3, "_note": "x"})");
    LogCapture log;
    const Configure* c = Make();
    EXPECT_FLOAT_EQ(c->swapTime, 0.35f);
    EXPECT_EQ(c->scoreItem, 25);
    EXPECT_FALSE(c->showHint);
    EXPECT_FLOAT_EQ(c->hintDelay, 3.0f);  // an integer is a fine number of seconds
    // GoogleTest evaluates the streamed text only when the check fails, so lines()[0] is never
    // read from an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
}

// Every scene makes a fresh configuration; one made from the same text as the last gives the same
// values and the same problems, and a changed file is read anew.
TEST_F(ConfigureTest, EveryNewConfigurationReadsTheFileAsItIsNow) {
    const auto fresh = [&] {
        // The world is reset first because a configuration made while an earlier one lives is a
        // copy that removes itself. Pointers from earlier calls are not used after this.
        backend_.Reset(3);
        return Make();
    };
    WriteTuning(R"({"swapTime": 0.35, "scoreItem": "many"})");
    LogCapture first;
    const Configure* a = fresh();
    EXPECT_FLOAT_EQ(a->swapTime, 0.35f);
    EXPECT_EQ(a->scoreItem, 20);
    const std::vector<std::string> problems = first.lines();
    // Only "scoreItem" is refused; the valid "swapTime" beside it applies without a message.
    ASSERT_EQ(problems.size(), 1u);

    LogCapture second;
    const Configure* again = fresh();
    EXPECT_FLOAT_EQ(again->swapTime, 0.35f);
    EXPECT_EQ(again->scoreItem, 20);
    // Reading the same text again must report the same problem again, so a bad value is not
    // announced just once per process.
    EXPECT_EQ(second.lines(), problems);

    WriteTuning(R"({"scoreItem": 30})");
    LogCapture third;
    const Configure* changed = fresh();
    // The new text leaves out "swapTime", so it falls back to 0.2 instead of keeping 0.35 from the
    // previous configuration.
    EXPECT_FLOAT_EQ(changed->swapTime, 0.2f);
    EXPECT_EQ(changed->scoreItem, 30);
    EXPECT_TRUE(third.lines().empty());
}

TEST_F(ConfigureTest, BadTuningValuesKeepTheirDefaults) {
    Configure* c = Make();
    LogCapture log;
    // Each bad entry fails in its own way: wrong type, fraction for an integer, below or above its
    // range, number for a flag or text, and a misspelt name.
    const std::vector<std::string> problems = c->ApplyTuning(R"({
        "swapTime": "fast", "scoreItem": 2.5, "maxLife": 0, "showHint": 1, "dropTime": -0.1,
        "bonus1Star": 99999999999, "exitDateTime": 5, "swapTme": 0.3, "keepPlayingCost": 120})");
    EXPECT_FLOAT_EQ(c->swapTime, 0.2f);
    EXPECT_EQ(c->scoreItem, 20);
    EXPECT_EQ(c->maxLife, 5);
    EXPECT_TRUE(c->showHint);
    EXPECT_FLOAT_EQ(c->dropTime, 0.08f);
    // The message quotes 99999999999 in full, so the range has to be checked before the number is
    // narrowed; a 32-bit int would turn it into 1215752191.
    EXPECT_EQ(c->bonus1Star, 10);
    EXPECT_EQ(c->exitDateTime, "");
    EXPECT_EQ(c->keepPlayingCost, 120);  // good values next to bad ones still apply
    // The comparison covers order as well as wording, and the messages come in the order the
    // entries have in the text.
    const std::vector<std::string> expected = {
        "configure: \"swapTime\" must be a number of seconds, found \"fast\"; the default is kept",
        "configure: \"scoreItem\" must be an integer, found 2.5; the default is kept",
        "configure: \"maxLife\" must be from 1 to 100, found 0; the default is kept",
        "configure: \"showHint\" must be true or false, found 1; the default is kept",
        "configure: \"dropTime\" must be from 0.01 to 1 seconds, found -0.1; the default is kept",
        "configure: \"bonus1Star\" must be from 0 to 1000000, found 99999999999; the default is kept",
        "configure: \"exitDateTime\" must be a text, found 5; the default is kept",
        "configure: unknown tuning value \"swapTme\" ignored",
    };
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(log.lines(), expected);  // each problem is also a log line
}

// Every number has both ends: the values that overflowed the score or froze the board are refused by
// file and name, and each end itself is taken.
TEST_F(ConfigureTest, EveryNumberIsRefusedOutsideItsRange) {
    // These are extremes of the number types: the largest 32-bit int, a tiny positive fraction,
    // and 1e300, which fits a double but not a float. The message still shows the number as given,
    // so it must not be narrowed before the check.
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {R"({"scoreItem": 2147483647})", "configure: \"scoreItem\" must be from 0 to 10000, found 2147483647"},
        {R"({"dropTime": 1e-30})", "configure: \"dropTime\" must be from 0.01 to 1 seconds, found 1e-30"},
        {R"({"hintDelay": 1e300})", "configure: \"hintDelay\" must be from 0.5 to 3600 seconds, found 1e+300"},
        {R"({"lifeRecoveryMinute": -1})", "configure: \"lifeRecoveryMinute\" must be from 0 to 59, found -1"},
    };
    for (const auto& [text, problem] : hostile) {
        Configure* c = Make();
        const std::vector<std::string> p = c->ApplyTuning(text);
        ASSERT_EQ(p.size(), 1u) << text;
        EXPECT_EQ(p[0], problem + "; the default is kept");
        // Both defaults are checked in every round, whichever field the text names, so a refused
        // value must not disturb another field either.
        EXPECT_EQ(c->scoreItem, 20);
        EXPECT_FLOAT_EQ(c->dropTime, 0.08f);
    }
    // The ranges come from the reader itself, so a newly added tuning number is covered here
    // without editing the test, but it also needs its row in the README.
    const std::vector<Configure::TuningRange> ranges = Configure::TuningRanges();
    // The designers' table in data/README.md states every range as the reader has it.
    std::ifstream readme(fs::path(CRUMBLE_SOURCE_DIR) / "data" / "README.md");
    const std::string documented((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    for (const Configure::TuningRange& r : ranges) {
        const std::string name(r.name);
        std::ostringstream row;
        // Whole bounds are printed as integers because a stream would write the double 1000000 as
        // 1e+06. The range cell for maxLife reads "1 to 100" and the one for dropTime "0.01 to 1
        // s".
        if (r.whole)
            row << "| `" << name << "` | " << static_cast<long long>(r.minimum) << " to "
                << static_cast<long long>(r.maximum) << " |";
        else
            row << "| `" << name << "` | " << r.minimum << " to " << r.maximum << " s |";
        EXPECT_NE(documented.find(row.str()), std::string::npos) << "data/README.md lacks " << row.str();
        EXPECT_LT(r.minimum, r.maximum) << name;
        EXPECT_LE(r.maximum, 1e6) << name;  // sums of them stay far inside 32 bits
        auto document = [&](double v) {
            std::ostringstream text;
            // Seventeen significant digits bring a double back unchanged from text, so the value
            // read is exactly the bound and not a rounded neighbour.
            text.precision(17);
            text << "{\"" << name << "\": ";
            if (r.whole) text << static_cast<long long>(v); else text << v;
            text << "}";
            return text.str();
        };
        // Both bounds belong to the range, so neither may produce a problem.
        for (const double v : {r.minimum, r.maximum})
            EXPECT_EQ(Make()->ApplyTuning(document(v)), std::vector<std::string>{}) << document(v);
        // Picks a distance that lands just outside the range. Whole numbers move by 1, so maxLife
        // is tried with 0 and 101. A positive minimum is halved, so dropTime is tried with 0.005
        // and 1.005, which keeps the low value above zero. A minimum of zero goes to -0.001.
        const double step = r.whole ? 1 : r.minimum > 0 ? r.minimum / 2 : 0.001;
        for (const double v : {r.minimum - step, r.maximum + step}) {
            const std::vector<std::string> p = Make()->ApplyTuning(document(v));
            ASSERT_EQ(p.size(), 1u) << document(v);
            // Only the start of the message is compared, because the way the found number is
            // printed varies with its value.
            EXPECT_NE(p[0].find("configure: \"" + name + "\" must be from"), std::string::npos) << p[0];
        }
    }
}

TEST_F(ConfigureTest, DeepTuningTextKeepsEveryDefault) {
    // A known value nested 100,000 deep: the JSON library would recurse once per level.
    const std::string deep = "{\"scoreItem\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    Configure* c = Make();
    // The second argument names the source and replaces the "configure" prefix that messages
    // otherwise carry.
    const std::vector<std::string> p = c->ApplyTuning(deep, "data/configure.json");
    ASSERT_EQ(p.size(), 1u);
    // Text nested too deeply is refused as a whole, with one message instead of one per field.
    EXPECT_EQ(p[0], "data/configure.json: nests deeper than 64 levels, every tuning value keeps its default");
    EXPECT_EQ(c->scoreItem, 20);
}

TEST_F(ConfigureTest, ABrokenTuningFileKeepsEveryDefault) {
    // "swapTime" is complete and in range, but the object never closes. The value must still not
    // apply, so no field may be set before the whole text has parsed.
    WriteTuning("{\"swapTime\": 0.5,");
    LogCapture log;
    const Configure* c = Make();
    EXPECT_FLOAT_EQ(c->swapTime, 0.2f);
    EXPECT_TRUE(log.Contains("data/configure.json: not valid JSON, every tuning value keeps its default"));
    // Valid JSON of the wrong kind is a separate case with its own message, which names the kind
    // that was found.
    const std::vector<std::string> p = Make()->ApplyTuning("[1]");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0],
              "configure: must be a JSON object of field name: value, found array; every tuning value keeps "
              "its default");
}

TEST_F(ConfigureTest, TheShippedTuningFileIsClean) {
    std::ifstream in(fs::path(CRUMBLE_SOURCE_DIR) / "data" / "configure.json");
    // Without this check a missing file would go on as empty text, and the failure would point at
    // the JSON instead of the path.
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A misspelt name, a wrong type or a number outside its range in the shipped file would show
    // up in this list.
    EXPECT_EQ(Make()->ApplyTuning(text), std::vector<std::string>{});
}

// The first configuration object lives on; a later scene's copy removes itself and the values changed
// in the first one stay.
TEST_F(ConfigureTest, OnlyTheFirstConfigurationLives) {
    // Both scenes create a Configure of their own, as each has to work when loaded first, so
    // loading the second one brings in a rival copy.
    SceneManager::RegisterScene("Map", 0,
                                [](World& w) { w.CreateObject("Configure")->AddComponent<Configure>(); });
    SceneManager::RegisterScene("Play", 1,
                                [](World& w) { w.CreateObject("Configure")->AddComponent<Configure>(); });
    SceneManager::LoadScene("Map");
    backend_.Step(1.0f / 60);
    Configure* first = Configure::instance;
    ASSERT_NE(first, nullptr);
    // Both values differ from the defaults of 0 and false, so a replaced or re-read configuration
    // would show.
    first->autoPopup = 7;
    first->beginRainbow = true;
    SceneManager::LoadScene("Play");
    // Two steps run before the checks, so that the scene change and the copy's removal of itself
    // are both done when components are counted.
    backend_.Step(1.0f / 60);
    backend_.Step(1.0f / 60);
    EXPECT_EQ(Configure::instance, first);
    // An unchanged instance pointer alone would not show that the copy is gone, so the components
    // in the world are counted too.
    EXPECT_EQ(backend_.world().FindComponents<Configure>(true).size(), 1u);
    EXPECT_EQ(first->autoPopup, 7);
    EXPECT_TRUE(first->beginRainbow);
}

}  // namespace
}  // namespace crumble
