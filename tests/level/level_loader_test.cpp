/*
 * These tests run the LevelLoader component against real files and check what it holds after a
 * load, a refusal, a Clear or a scene change. The LevelLoaderTest fixture points the static
 * Resources folder at a temporary directory, writes numbered level files there and sets
 * loader->level before calling LoadLevel. The random draw tests skip files and fill the colour and
 * weight lists directly, with a fixed seed so that the counts repeat. LevelLoader::instance and
 * the Resources folder are shared by the whole process, so a test that changes the folder puts it
 * back. The last tests read the level files in the source tree and hold them to one tile
 * numbering.
 */
#include "level/level_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "level/configure.h"
#include "level_fixture.h"
#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/world.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;
using test::BaseLevel;
using test::Json;
using test::Text;

// A world with its own assets folder holding the level files a test writes.
class LevelLoaderTest : public ::testing::Test {
  protected:
    // The folder name contains the running test's name, so two tests of this fixture running in
    // separate processes do not write into each other's files.
    void SetUp() override {
        assets_ =
            fs::temp_directory_path() /
            ("crumble-level-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An interrupted earlier run may have left files here. A stale 40.json, for example, would
        // turn the expected missing level into a found one.
        fs::remove_all(assets_);
        fs::create_directories(assets_ / "data" / "levels");
        Resources::SetAssetsDir(assets_);
    }
    void TearDown() override {
        // The assets folder is static state, so without this reset a later test in the same
        // process would look for its files in a deleted directory.
        Resources::SetAssetsDir({});
        fs::remove_all(assets_);
    }

    // The number becomes the file name, so 12 writes data/levels/12.json. The stream is a
    // temporary that closes at the end of the statement, so the text is on disk before a loader
    // reads it.
    void WriteLevel(int n, const std::string& text) {
        std::ofstream(assets_ / "data" / "levels" / (std::to_string(n) + ".json")) << text;
    }

    // The world owns the component. The returned pointer is good while backend_ lives and must not
    // be deleted by the test.
    LevelLoader* MakeLoader() {
        return backend_.world().CreateObject("LevelLoader")->AddComponent<LevelLoader>();
    }

    fs::path assets_;
    // The argument seeds the world's random draws. GoogleTest builds a new fixture object for each
    // test, so no loader carries over from the test before.
    HeadlessBackend backend_{7};
};

TEST_F(LevelLoaderTest, LoadsTheChosenLevel) {
    WriteLevel(12, Text(BaseLevel()));
    LevelLoader* loader = MakeLoader();
    // The instance is set as soon as the component is added, with no step of the world in between.
    ASSERT_EQ(LevelLoader::instance, loader);
    loader->level = 12;
    const LevelLoadResult r = loader->LoadLevel(false);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(loader->level, 12);
    EXPECT_EQ(loader->column, 3);
    EXPECT_EQ(loader->row, 2);
    // One entry per cell: 3 columns x 2 rows = 6.
    EXPECT_EQ(loader->itemLayerData.size(), 6u);
    EXPECT_EQ(loader->target1Color, 4);
    EXPECT_EQ(loader->names.at("2"), "blue");
    // A layer value is the tile id plus one, so 3 looks up id 2, which the table names "blue", the
    // name of COOKIE_1.
    EXPECT_EQ(loader->DataToItemType(3), ITEM_TYPE::COOKIE_1);
    // An id the table does not name gives nullopt rather than NONE, so a caller can tell an
    // unknown tile from an empty cell.
    EXPECT_EQ(loader->DataToCageType(9999), std::nullopt);
}

TEST_F(LevelLoaderTest, DebugLoadReadsLevel999) {
    Json doc = BaseLevel();
    // The unusual move count proves that the values came from 999.json.
    doc["properties"]["moves"] = 99;
    WriteLevel(999, Text(doc));
    LevelLoader* loader = MakeLoader();
    ASSERT_TRUE(loader->LoadLevel(true).ok());
    // The test never sets level. The debug load picks 999 by itself and stores it.
    EXPECT_EQ(loader->level, 999);
    EXPECT_EQ(loader->moves, 99);
}

// A missing or damaged file leaves the previous level whole, so the board never sees a mixture.
TEST_F(LevelLoaderTest, FailedLoadsKeepThePreviousLevel) {
    WriteLevel(1, Text(BaseLevel()));
    Json bigger = BaseLevel();
    // With the height still 2, the board would need 6 x 2 = 12 entries per layer.
    bigger["width"] = 6;  // layers still hold 6 entries: the file is damaged
    // Tile id 300 is new to the table, so if the refused file's names were merged, the comparison
    // of names at the end would show it.
    bigger["tilesets"][0]["tiles"]["300"] = {{"image", "tiles/blue.png"}};
    WriteLevel(2, Text(bigger));
    LevelLoader* loader = MakeLoader();
    loader->level = 1;
    ASSERT_TRUE(loader->LoadLevel(false).ok());
    // This copies the LevelData values out of the component. The name table is saved separately
    // below.
    const LevelData before = *loader;
    const TileNameTable namesBefore = loader->names;

    // Created before the failing loads so that their messages are captured.
    LogCapture log;
    loader->level = 40;
    const LevelLoadResult missing = loader->LoadLevel(false);
    // A file that does not exist has its own status, apart from kInvalid, which stands for
    // something found but refused.
    EXPECT_EQ(missing.status, LevelLoadResult::Status::kMissing);
    EXPECT_TRUE(log.Contains("Can not load level data"));

    loader->level = 2;
    const LevelLoadResult damaged = loader->LoadLevel(false);
    EXPECT_EQ(damaged.status, LevelLoadResult::Status::kInvalid);
    EXPECT_EQ(damaged.error, "levels/2: layer \"tile_layer\" has 6 cells, but the board is 6 x 2 = 12");
    EXPECT_TRUE(log.Contains(damaged.error));

    EXPECT_EQ(loader->column, before.column);
    EXPECT_EQ(loader->itemLayerData, before.itemLayerData);
    EXPECT_EQ(loader->usingColors, before.usingColors);
    EXPECT_EQ(loader->target1Amount, before.target1Amount);
    EXPECT_EQ(loader->names, namesBefore);  // a damaged file teaches no tile names
}

// The game's own files get the checks of `crumble check`: a file too large, one that is no regular file,
// one nested past the limit or one that could never be won is refused at once, and the level before
// stays.
TEST_F(LevelLoaderTest, RefusesFilesCheckRefuses) {
    WriteLevel(1, Text(BaseLevel()));
    const fs::path levels = assets_ / "data" / "levels";
    {
        std::ofstream(levels / "2.json") << Text(BaseLevel());
        // The text at the front is a valid level, so the size is the reason for the refusal. The
        // size is 4 x 2^30 bytes, far above the 16 MB limit.
        fs::resize_file(levels / "2.json", std::uintmax_t{4} << 30);  // sparse: no disk used
    }
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that opened
    // the path before checking its type would hang the test here.
    ASSERT_EQ(::mkfifo((levels / "3.json").c_str(), 0600), 0);
    fs::create_directories(levels / "4.json");
    // The brackets balance, so this is valid JSON 100 levels deep, and the limit of 64 is what
    // refuses it.
    WriteLevel(5, std::string(100, '[') + std::string(100, ']'));
    Json unwinnable = BaseLevel();
    unwinnable["properties"]["target_1"] = "99,5";
    WriteLevel(6, Text(unwinnable));
    LevelLoader* loader = MakeLoader();
    loader->level = 1;
    ASSERT_TRUE(loader->LoadLevel(false).ok());
    const LevelData before = *loader;
    const struct {
        int level;
        const char* error;
    } cases[] = {
        {2, "levels/2: cannot be read: larger than 16 MB"},
        {3, "levels/3: cannot be read: not a regular file"},
        {4, "levels/4: cannot be read: a folder, not a file"},
        {5, "levels/5: not a level file: arrays and objects nest deeper than 64 levels"},
        {6,
         "levels/6: property \"target_1\" type: 99 is not a target kind (1 to 13); leave the text empty "
         "for no target"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // A new capture for each case keeps a message logged by an earlier case from satisfying
        // this one's check.
        LogCapture log;
        loader->level = c.level;
        const LevelLoadResult r = loader->LoadLevel(false);
        // Even the folder and the FIFO count as invalid rather than missing, because something
        // exists at the path.
        EXPECT_EQ(r.status, LevelLoadResult::Status::kInvalid);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_EQ(loader->target1Type, before.target1Type);
        EXPECT_EQ(loader->itemLayerData, before.itemLayerData);
    }
    std::string why;
    // ReadLevelText is called without a loader and reports its reason through the second argument,
    // with no "levels/40" prefix.
    EXPECT_FALSE(LevelLoader::ReadLevelText(40, why));
    EXPECT_EQ(why, "no such file");
    ASSERT_TRUE(LevelLoader::ReadLevelText(1, why)) << why;
}

TEST_F(LevelLoaderTest, TileNamesOfTheFirstLevelStay) {
    WriteLevel(1, Text(BaseLevel()));
    Json other = BaseLevel();
    other["tilesets"][0]["tiles"]["2"]["image"] = "tiles/green.png";  // tile id 2 redrawn as green
    WriteLevel(2, Text(other));
    LevelLoader* loader = MakeLoader();
    loader->level = 1;
    ASSERT_TRUE(loader->LoadLevel(false).ok());
    loader->level = 2;
    ASSERT_TRUE(loader->LoadLevel(false).ok());
    // The second file loads without error, but the name learned first wins. Value 3 in cell 0
    // still means id 2, "blue", and so COOKIE_1 rather than the green cookie.
    EXPECT_EQ(loader->names.at("2"), "blue");
    EXPECT_EQ(loader->itemLayerData[0], ITEM_TYPE::COOKIE_1);
}

TEST_F(LevelLoaderTest, ClearEmptiesPerLevelFieldsOnly) {
    Json doc = BaseLevel();
    // These two optional properties are set so that Clear has something to empty. Otherwise the
    // checks on them could pass without Clear doing anything.
    doc["properties"]["collectible_collect_marker"] = "1,2";
    doc["properties"]["collectible_max_on_board"] = 3;
    WriteLevel(1, Text(doc));
    LevelLoader* loader = MakeLoader();
    loader->level = 1;
    ASSERT_TRUE(loader->LoadLevel(false).ok());
    loader->Clear();
    EXPECT_TRUE(loader->tileLayerData.empty());
    EXPECT_TRUE(loader->itemLayerData.empty());
    EXPECT_TRUE(loader->usingColors.empty());
    EXPECT_TRUE(loader->collectibleCollectColumnMarkers.empty());
    EXPECT_EQ(loader->collectibleMaxOnBoard, 0);
    EXPECT_EQ(loader->target1Type, TARGET_TYPE::NONE);
    EXPECT_EQ(loader->target1Color, 0);
    // Overwritten by every load, so left alone.
    EXPECT_EQ(loader->level, 1);
    EXPECT_EQ(loader->column, 3);
    EXPECT_EQ(loader->moves, 20);
    EXPECT_EQ(loader->score3Star, 300);
    EXPECT_EQ(loader->targetText, "Collect 30 purple cookies");
    // The tile names outlive Clear because they are shared by the levels loaded later.
    EXPECT_EQ(loader->names.size(), kTilesetTileCount);
}

// The first loader survives scene changes; later ones remove themselves and the loaded level stays.
TEST_F(LevelLoaderTest, OnlyTheFirstLoaderLives) {
    WriteLevel(5, Text(BaseLevel()));
    // Both scenes create a loader of their own, so entering the second one puts a duplicate beside
    // the survivor of the first.
    SceneManager::RegisterScene("Map", 0,
                                [](World& w) { w.CreateObject("LevelLoader")->AddComponent<LevelLoader>(); });
    SceneManager::RegisterScene("Play", 1,
                                [](World& w) { w.CreateObject("LevelLoader")->AddComponent<LevelLoader>(); });
    SceneManager::LoadScene("Map");
    backend_.Step(1.0f / 60);
    LevelLoader* first = LevelLoader::instance;
    ASSERT_NE(first, nullptr);
    first->level = 5;
    ASSERT_TRUE(first->LoadLevel(false).ok());

    SceneManager::LoadScene("Play");
    // The checks come after two steps, which leaves room for the scene change and for the
    // duplicate's removal.
    backend_.Step(1.0f / 60);
    backend_.Step(1.0f / 60);
    EXPECT_EQ(LevelLoader::instance, first);
    // The duplicate must be gone from the world, not merely passed over as the instance.
    EXPECT_EQ(backend_.world().FindComponents<LevelLoader>(true).size(), 1u);
    EXPECT_EQ(first->level, 5);
    EXPECT_EQ(first->itemLayerData.size(), 6u);
}

TEST(LevelLoaderLifetimeTest, InstanceGoesWithItsWorld) {
    {
        // The inner block destroys the backend before the last check. A fixture member would still
        // be alive at that point, which is why this test uses none.
        HeadlessBackend backend(1);
        backend.world().CreateObject("LevelLoader")->AddComponent<LevelLoader>();
        EXPECT_NE(LevelLoader::instance, nullptr);
    }
    // A pointer left behind would dangle into the destroyed world.
    EXPECT_EQ(LevelLoader::instance, nullptr);
}

class LevelRandomTest : public ::testing::Test {
  protected:
    HeadlessBackend backend_{2024};
    // This initializer uses backend_, so backend_ must stay declared above it: members are
    // initialized in order of declaration.
    LevelLoader* loader_ = backend_.world().CreateObject("LevelLoader")->AddComponent<LevelLoader>();
};

TEST_F(LevelRandomTest, DrawsFollowTheWeightsAndSkipWeightZero) {
    using I = ITEM_TYPE;
    loader_->usingCookies = {I::COOKIE_1, I::COOKIE_2, I::COOKIE_3, I::COOKIE_4};
    loader_->usingColors = {1, 2, 3, 4};
    // Weights pair with usingCookies by index. The total is 2 + 1 + 1 + 0 = 4, so the shares are
    // 2/4, 1/4, 1/4 and 0.
    loader_->cookieWeight = {2, 1, 1, 0};
    std::map<I, int> counts;
    std::map<int, int> colors;
    constexpr int kDraws = 40000;
    for (int k = 0; k < kDraws; ++k) {
        ++counts[loader_->RandomCookie()];
        ++colors[loader_->RandomColor()];
    }
    // count() is used because operator[] would insert the missing key. For 40000 draws at 0.5 the
    // standard deviation is about 0.0025, so the tolerance of 0.02 leaves a wide margin.
    EXPECT_EQ(counts.count(I::COOKIE_4), 0u);
    EXPECT_EQ(colors.count(4), 0u);
    EXPECT_NEAR(counts[I::COOKIE_1] / double(kDraws), 0.5, 0.02);
    EXPECT_NEAR(counts[I::COOKIE_2] / double(kDraws), 0.25, 0.02);
    EXPECT_NEAR(counts[I::COOKIE_3] / double(kDraws), 0.25, 0.02);
    EXPECT_NEAR(colors[1] / double(kDraws), 0.5, 0.02);
    EXPECT_NEAR(colors[3] / double(kDraws), 0.25, 0.02);
}

TEST_F(LevelRandomTest, SixEqualWeightsAreUniform) {
    loader_->usingCookies.clear();
    for (int c = 1; c <= 6; ++c) {
        loader_->usingCookies.push_back(ItemKind::CookieOfColor(c));
        loader_->cookieWeight.push_back(10);
    }
    // Slot 0 catches the "no colour" answer, and colours 1 to 6 use their own number as index.
    // Each should get about 10000 of the 60000 draws, give or take 900.
    std::array<int, 7> colors{};
    constexpr int kDraws = 60000;
    for (int k = 0; k < kDraws; ++k) ++colors[static_cast<size_t>(loader_->RandomColor())];
    EXPECT_EQ(colors[0], 0);
    for (int c = 1; c <= 6; ++c)
        EXPECT_NEAR(colors[static_cast<size_t>(c)] / double(kDraws), 1.0 / 6, 0.015) << c;
}

TEST_F(LevelRandomTest, GingerbreadDrawsOnlyGingerbread) {
    using I = ITEM_TYPE;
    // A type that does not belong in the list is never drawn, whatever its weight.
    loader_->usingGingerbreads = {I::GINGERBREAD_2, I::COOKIE_1, I::GINGERBREAD_5};
    // The weight 50 must not count towards the total either. Only 1 + 3 = 4 remains, so
    // GINGERBREAD_5 gets 3/4. With the 50 included it would get 3/54.
    loader_->gingerbreadWeight = {1, 50, 3};
    std::map<I, int> counts;
    for (int k = 0; k < 8000; ++k) ++counts[loader_->RandomGingerbread()];
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts[I::GINGERBREAD_5] / 8000.0, 0.75, 0.03);
}

TEST_F(LevelRandomTest, EmptyPoolsGiveNoneAndSaySo) {
    loader_->usingCookies = {ITEM_TYPE::COOKIE_1};
    // The list is not empty, but its total weight is 0, which counts as an empty pool just like
    // the gingerbread lists that are never filled.
    loader_->cookieWeight = {0};
    LogCapture log;
    EXPECT_EQ(loader_->RandomCookie(), ITEM_TYPE::NONE);
    EXPECT_EQ(loader_->RandomColor(), 0);
    EXPECT_EQ(loader_->RandomGingerbread(), ITEM_TYPE::NONE);
    EXPECT_TRUE(log.Contains("RandomCookie: the level enables no cookie colour with a positive weight"));
    EXPECT_TRUE(
        log.Contains("RandomGingerbread: the level enables no gingerbread colour with a positive weight"));
}

TEST(LevelRandomSeedTest, TheWorldSeedFixesTheDraws) {
    // Each call builds and destroys a complete world, so the 64 colours in the string depend on
    // the seed and not on draws made earlier.
    auto draws = [](uint64_t seed) {
        HeadlessBackend backend(seed);
        auto* loader = backend.world().CreateObject("LevelLoader")->AddComponent<LevelLoader>();
        loader->usingCookies = {ITEM_TYPE::COOKIE_1, ITEM_TYPE::COOKIE_2, ITEM_TYPE::COOKIE_3};
        loader->cookieWeight = {1, 1, 1};
        std::string s;
        for (int k = 0; k < 64; ++k) s += std::to_string(loader->RandomColor());
        return s;
    };
    EXPECT_EQ(draws(11), draws(11));
    EXPECT_NE(draws(11), draws(12));
}

// Every shipped level loads cleanly through the game's own resource path, with the shared tileset.
TEST(ShippedLevelsTest, EveryLevelFileLoads) {
    const fs::path dir = fs::path(CRUMBLE_SOURCE_DIR) / "data" / "levels";
    HeadlessBackend backend(1);
    // The source tree itself serves as the assets folder, because data/levels lies directly
    // beneath it.
    Resources::SetAssetsDir(CRUMBLE_SOURCE_DIR);
    auto* loader = backend.world().CreateObject("LevelLoader")->AddComponent<LevelLoader>();
    // Directory iteration has no guaranteed order, so the numbers are collected here and checked
    // for gaps after the loop.
    std::set<int> numbers;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string stem = entry.path().stem().string();
        // The shared tileset and the campaign's planned difficulty sit beside the levels.
        if (entry.path().extension() != ".json" || stem == "tileset" || stem == "curve") continue;
        // The stem "12" becomes level 12. A name that is not a number stops the test, since there
        // would be no level to load.
        const std::optional<int32_t> n = ParseLevelInteger(stem);
        ASSERT_TRUE(n.has_value()) << "level files are named by number: " << entry.path();
        numbers.insert(*n);
        loader->level = *n;
        const LevelLoadResult r = loader->LoadLevel(false);
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.warnings.empty()) << stem << ": " << (r.warnings.empty() ? "" : r.warnings[0]);
        EXPECT_GE(loader->moves, 1) << stem;
        // The shared numbering: every file's embedded tileset is the canonical one.
        std::ifstream in(entry.path());
        // One loader reads all the files, so names learned from the first would hide a different
        // tileset in a later one. The file is therefore parsed again here and its tiles are
        // compared directly.
        const Json doc = Json::parse(in);
        const Json& tiles = doc["tilesets"][0]["tiles"];
        // A layer value is read as tile id plus one, which matches the file only if its numbering
        // starts at 1.
        EXPECT_EQ(doc["tilesets"][0]["firstgid"], 1) << stem;
        EXPECT_EQ(tiles.size(), kTilesetTileCount) << stem;
        for (size_t id = 0; id < kTilesetTileCount; ++id) {
            EXPECT_EQ(tiles[std::to_string(id)]["image"],
                      "tiles/" + std::string(TilesetTileName(id)) + ".png")
                << stem << " tile " << id;
        }
    }
    Resources::SetAssetsDir({});
    EXPECT_TRUE(numbers.count(999)) << "the debug level must exist";
    // The map opens every level up to the last one.
    const int last = backend.world().CreateObject("Configure")->AddComponent<Configure>()->maxLevel;
    // A gap below maxLevel would be a level that the map offers but the loader cannot find.
    for (int n = 1; n <= last; ++n) EXPECT_TRUE(numbers.count(n)) << "level " << n << " is missing";
}

TEST(ShippedLevelsTest, StandaloneTilesetHasTheSharedNumbering) {
    std::ifstream in(fs::path(CRUMBLE_SOURCE_DIR) / "data" / "levels" / "tileset.json");
    ASSERT_TRUE(in) << "data/levels/tileset.json";
    const Json ts = Json::parse(in);
    EXPECT_EQ(ts["type"], "tileset");
    EXPECT_EQ(ts["tilecount"], kTilesetTileCount);
    const Json& tiles = ts["tiles"];
    ASSERT_EQ(tiles.size(), kTilesetTileCount);
    std::set<std::string> seen;
    for (size_t id = 0; id < kTilesetTileCount; ++id) {
        const std::string image = tiles[std::to_string(id)]["image"];
        EXPECT_EQ(image, "tiles/" + std::string(TilesetTileName(id)) + ".png") << id;
        // Tiled shows the picture; a missing one leaves the designer a blank palette entry.
        EXPECT_TRUE(fs::exists(fs::path(CRUMBLE_SOURCE_DIR) / "data" / "levels" / image)) << image;
        seen.insert(image);
    }
    // The set drops repeats, so a full count means that all the names differ.
    EXPECT_EQ(seen.size(), kTilesetTileCount);  // no name twice
}

}  // namespace
}  // namespace crumble
