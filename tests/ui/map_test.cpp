// The level map: button states and stars from the saved progress, the marker, the level popup with its
// start boosters and Play, the automatic popup, the back key's order, the scroll and a level the game
// does not ship.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/headless/headless.h"
#include "platform/scene.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/game_data.h"
#include "scenes/map_scene.h"
#include "scenes/play_scene.h"
#include "services/admob_manager.h"
#include "ui/hud_widgets.h"
#include "ui/level_popup.h"
#include "ui/map.h"

namespace crumble::test {
namespace {

// Each test has its own backend and an empty data folder, so no progress carries over from another
// test. Configure values that the map reads while it is built must be set before Open(), after a
// first EnsureGameServices().
class MapScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("crumble-map-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
        SceneManager::RegisterScene("Splash", 1, [](World& w) { w.CreateObject("Title"); });
        SceneManager::RegisterScene("Play", 3, [](World& w) { w.CreateObject("Play Screen"); });
    }
    void TearDown() override {
        Storage::SetDataDir({});
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::filesystem::remove_all(dir, ec);
    }

    // The map with `opened` the highest opened level and these stars recorded.
    void Open(int opened, std::initializer_list<std::pair<int, int>> stars = {}) {
        World& world = backend.world();
        // Some tests have already made the services to change Configure; they rely on this second
        // call keeping their values.
        EnsureGameServices(world);
        GameData* data = GameData::instance;
        data->SaveOpendedLevel(opened);
        // The score only fills the record, 3 stars giving 3000; no test here reads it.
        for (const auto& [level, star] : stars) data->SaveLevelStatistics(level, 1000 * star, star);
        map = Ref<MapScene>(BuildMapScene(world));
        backend.RunFixed(0.1f);
    }

    // Level n is child n of the levels object, so anything inserted before the buttons would shift
    // every lookup.
    UILevel* Button(int level) {
        return map->levels->GetChild(level)->GetComponent<UILevel>();
    }
    std::string Sprite(const Ref<GameObject>& image) { return ImageOf(image) ? ImageOf(image)->sprite.name : ""; }
    std::string Text(const Ref<GameObject>& label) { return TextOf(label) ? TextOf(label)->text : ""; }

    // Presses the level's button and returns the popup found 0.1 s later, or null when there is
    // none. The search goes by name, so a popup left open earlier would be found as well.
    UILevelPopup* OpenPopupOf(int level) {
        Button(level)->LevelClick();
        backend.RunFixed(0.1f);
        GameObject* popup = World::Find("LevelPopup(Clone)");
        return popup ? popup->GetComponent<UILevelPopup>() : nullptr;
    }

    // Declared before the map reference, so the world outlives it.
    HeadlessBackend backend;
    Ref<MapScene> map;
    std::filesystem::path dir;
};

TEST_F(MapScreen, AFirstStartHasOneCurrentLevelUnderTheMarker) {
    Open(1);
    ASSERT_TRUE(map);
    EXPECT_EQ(Button(1)->status, MAP_LEVEL_STATUS::CURRENT);
    for (int level : {2, 3, 50, 100}) {
        EXPECT_EQ(Button(level)->status, MAP_LEVEL_STATUS::LOCKED) << level;
        EXPECT_FALSE(Button(level)->number->activeSelf());
        EXPECT_TRUE(Button(level)->lockedBackgroundSprite->activeSelf());
    }
    // One opened level with three stars to win, none of them won.
    EXPECT_EQ(Text(map->starText), "0/3");
    GameObject* person = World::Find("Person");
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->parent(), map->levels.get());
    const Vec2 marker = person->GetComponent<RectTransform>()->anchoredPosition();
    const Vec2 button = Button(1)->gameObject()->GetComponent<RectTransform>()->anchoredPosition();
    EXPECT_NEAR(marker.x, button.x, 0.01f);
    // A range rather than an exact height: the marker must stand above the button, but may be
    // moved a little without breaking the test.
    EXPECT_GT(marker.y, button.y + 60.0f);
    EXPECT_LT(marker.y, button.y + 140.0f);
    // The map is scrolled to its bottom, where level 1 is.
    EXPECT_EQ(map->scroll(), 0.0f);
}

TEST_F(MapScreen, StarsShowOnPassedLevelsAndOnTheLastOne) {
    EnsureGameServices(backend.world());
    // Makes level 6 both the current and the last one, which is the case where a current level
    // shows its recorded stars. It has to be set before the map is built.
    Configure::instance->maxLevel = 6;
    Open(6, {{1, 3}, {2, 2}, {3, 1}, {6, 2}});
    const std::string gold(Configure::StarGold());
    const std::string grey = "ui/star_empty";
    struct Case {
        int level;
        MAP_LEVEL_STATUS status;
        std::string stars[3];
    };
    for (const Case& c : {Case{1, MAP_LEVEL_STATUS::OPENED, {gold, gold, gold}},
                          Case{2, MAP_LEVEL_STATUS::OPENED, {gold, gold, grey}},
                          Case{3, MAP_LEVEL_STATUS::OPENED, {gold, grey, grey}},
                          Case{4, MAP_LEVEL_STATUS::OPENED, {grey, grey, grey}},
                          Case{6, MAP_LEVEL_STATUS::CURRENT, {gold, gold, grey}}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        UILevel* b = Button(c.level);
        EXPECT_EQ(b->status, c.status);
        EXPECT_EQ(Sprite(b->star1), c.stars[0]);
        EXPECT_EQ(Sprite(b->star2), c.stars[1]);
        EXPECT_EQ(Sprite(b->star3), c.stars[2]);
    }
    // 3 + 2 + 1 + 2 stars won, out of 6 levels times 3.
    EXPECT_EQ(Text(map->starText), "8/18");
}

// The counterpart of the last level above: level 2 is current but more levels follow, so its three
// recorded stars are not painted on the button.
TEST_F(MapScreen, ACurrentLevelBelowTheLastKeepsItsStarsAsMade) {
    Open(2, {{2, 3}});
    EXPECT_EQ(Button(2)->status, MAP_LEVEL_STATUS::CURRENT);
    EXPECT_EQ(Sprite(Button(2)->star1), "ui/star_empty");
}

TEST_F(MapScreen, ALockedLevelOpensNothingAndAnOpenOneItsPopup) {
    Open(2);
    Button(3)->LevelClick();
    backend.RunFixed(0.1f);
    EXPECT_EQ(World::Find("LevelPopup(Clone)"), nullptr);

    UILevelPopup* popup = OpenPopupOf(2);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(LevelLoader::instance->level, 2);
    EXPECT_EQ(Text(popup->levelText), "LEVEL 2");
    // The popup shows the text of the level just loaded. The next check is needed because two
    // empty strings would also be equal.
    EXPECT_EQ(Text(popup->targetText), LevelLoader::instance->targetText);
    EXPECT_FALSE(Text(popup->targetText).empty());
}

TEST_F(MapScreen, ALevelTheGameDoesNotShipSaysSoInsteadOfOpening) {
    // A game folder whose level 40 is missing (the game ships every level up to its last).
    const std::filesystem::path shipped = Resources::AssetsDir();
    // Works on a copy inside the test's own folder, so the shipped level files are never touched.
    const std::filesystem::path assets = dir / "assets";
    std::filesystem::create_directories(assets / "data");
    std::filesystem::copy(shipped / "data", assets / "data", std::filesystem::copy_options::recursive);
    std::filesystem::remove(assets / "data" / "levels" / "40.json");
    Resources::SetAssetsDir(assets);
    // The assets folder is a global setting. The destructor puts it back even when an ASSERT
    // leaves the test early, and does so before TearDown deletes the copy.
    struct Restore {
        std::filesystem::path dir;
        ~Restore() { Resources::SetAssetsDir(dir); }
    } restore{shipped};
    // Level 40 must be opened: a locked button would give no popup either, and the test would
    // prove nothing about the missing file.
    Open(40);
    EXPECT_EQ(OpenPopupOf(40), nullptr);
    ASSERT_TRUE(map->message);
    EXPECT_TRUE(map->message->activeSelf());
    EXPECT_EQ(Text(map->message), "Level 40 is coming soon");
    // With the 0.1 s spent in OpenPopupOf, the message has to be gone 2.2 s after the press.
    backend.RunFixed(2.1f);
    EXPECT_FALSE(map->message->activeSelf());
}

TEST_F(MapScreen, TheAutomaticPopupOpensOnlyForAGameLevel) {
    // 0 asks for no level, 101 lies past the hundred levels of the map, and 2 is a real level
    // within the three opened.
    for (int level : {0, 101, 2}) {
        SCOPED_TRACE("autoPopup " + std::to_string(level));
        backend.Reset(1);
        EnsureGameServices(backend.world());
        Configure::instance->autoPopup = level;
        Open(3);
        backend.RunFixed(0.6f);
        const bool opens = level == 2;
        EXPECT_EQ(World::Find("LevelPopup(Clone)") != nullptr, opens);
        // A request that was served is cleared to 0, so it cannot open the popup again; one that
        // was not served keeps its value, 101 staying 101.
        EXPECT_EQ(Configure::instance->autoPopup, opens ? 0 : level);
        if (opens) {
            EXPECT_EQ(LevelLoader::instance->level, 2);
        }
    }
}

TEST_F(MapScreen, StartBoosterSlotsFollowTheirUnlockLevelAndStock) {
    EnsureGameServices(backend.world());
    Configure::instance->beginFiveMovesLevel = 1;
    // Equal to the opened level on purpose: reaching the unlock level is enough to free the slot.
    Configure::instance->beginRainbowLevel = 2;
    Open(2);
    // Stock is saved before the popup opens, and the number on the slot is checked against it
    // below.
    GameData::instance->SaveBeginFiveMoves(2);
    UILevelPopup* popup = OpenPopupOf(2);
    ASSERT_NE(popup, nullptr);
    // Slots count from 0 but BeginBoosterClick counts from 1, so slots[0] answers to click 1 and
    // slots[2] to click 3.
    auto& five = popup->slots[0];
    auto& rainbow = popup->slots[1];
    auto& bomb = popup->slots[2];
    // Bombs come at level 12: locked, with its level under the lock, and deaf to presses.
    EXPECT_FALSE(bomb.avaialbe);
    EXPECT_TRUE(bomb.locked->activeSelf());
    EXPECT_EQ(Text(bomb.lockedText), "LEVEL 12");
    popup->BeginBoosterClick(3);
    EXPECT_FALSE(Configure::instance->beginBombBreaker);
    // No rainbows in stock: the purchase popup, and nothing chosen.
    EXPECT_TRUE(rainbow.add->activeSelf());
    popup->BeginBoosterClick(2);
    backend.RunFixed(0.1f);
    EXPECT_NE(World::Find("BeginBooster2Popup(Clone)"), nullptr);
    EXPECT_FALSE(Configure::instance->beginRainbow);
    // Two five-move boosters: chosen, then put back.
    EXPECT_EQ(Text(five.number), "2");
    // Calls the handler directly, so the purchase popup opened above does not get in the way. The
    // same press chooses and puts back.
    popup->BeginBoosterClick(1);
    EXPECT_TRUE(Configure::instance->beginFiveMoves);
    EXPECT_TRUE(five.tick->activeSelf());
    popup->BeginBoosterClick(1);
    EXPECT_FALSE(Configure::instance->beginFiveMoves);
    EXPECT_FALSE(five.tick->activeSelf());
}

TEST_F(MapScreen, PlaySpendsALifeOrOffersLives) {
    Open(1);
    UILevelPopup* popup = OpenPopupOf(1);
    ASSERT_NE(popup, nullptr);
    // Emptied after the popup has opened, so the lives must be looked up at the press. The same
    // popup is then pressed again with lives in hand.
    Configure::instance->life = 0;
    popup->PlayButtonClick();
    backend.RunFixed(0.1f);
    EXPECT_NE(World::Find("LifePopup(Clone)"), nullptr);
    EXPECT_FALSE(map->loading->activeSelf());

    Configure::instance->life = 3;
    // Cleared first, so that finding it true afterwards can only come from this press.
    AdmobManager1::Instance()->fullShow = false;
    popup->PlayButtonClick();
    // No frame runs between the press and these checks: the life, the flag and the overlay must
    // all change within the call itself.
    EXPECT_EQ(Configure::instance->life, 2);
    EXPECT_TRUE(AdmobManager1::Instance()->fullShow);
    EXPECT_TRUE(map->loading->activeSelf());
    // The overlay loads the play screen.
    backend.RunFixed(1.5f);
    EXPECT_EQ(SceneManager::activeSceneName(), "Play");
}

TEST_F(MapScreen, TheBackKeyClosesTheNewestKindOfPopupFirstThenLeaves) {
    Open(1);
    ASSERT_NE(OpenPopupOf(1), nullptr);
    // Opened on top of the level popup, so the first back press has two popups to choose from.
    map->lifePopup->OpenPopup();
    backend.RunFixed(0.1f);
    // The 0.6 s lets a closing popup disappear before it is searched for, and lets the scene
    // change finish.
    const auto back = [this] {
        backend.BackKey();
        backend.RunFixed(0.6f);
    };
    back();
    EXPECT_EQ(World::Find("LifePopup(Clone)"), nullptr);
    EXPECT_NE(World::Find("LevelPopup(Clone)"), nullptr);
    back();
    EXPECT_EQ(World::Find("LevelPopup(Clone)"), nullptr);
    EXPECT_NE(World::Find("MapScene"), nullptr);
    back();
    EXPECT_EQ(SceneManager::activeSceneName(), "Splash");
}

TEST_F(MapScreen, ScrollingStopsAtTheEndsAndAFlickGlidesTheSameAtAnyFrameRate) {
    Open(1);
    // A target above the start is taken as the start.
    map->StartRoutine(map->ScrollContent(Vec3{0.0f, 500.0f, 0.0f}));
    backend.RunFixed(1.5f);
    EXPECT_EQ(map->scroll(), 0.0f);
    // Scroll values run from 0 at the bottom down to the negative MinScroll() at the top, so a
    // huge negative value must be held at MinScroll().
    map->SetScroll(-1e9f);
    EXPECT_EQ(map->scroll(), map->MinScroll());
    EXPECT_LT(map->MinScroll(), -10000.0f) << "a hundred levels make a long map";

    // A flick up the map: the same place after the same time, in small frames or in one jump.
    float where[2] = {};
    for (int run = 0; run < 2; ++run) {
        backend.RunFixed(2.0f);  // the glide before has stopped
        // Both runs start from the same place, far from either end, so that the limits cannot stop
        // the glide and hide a difference.
        map->SetScroll(-3000.0f);
        auto* scroller = World::Find("Map View")->GetComponent<MapScroller>();
        scroller->Wheel(-1.0f);
        EXPECT_TRUE(scroller->gliding());
        if (run == 0)
            backend.RunFixed(0.5f);
        else
            backend.RunFixed(0.5f, 0.25f);
        where[run] = map->scroll();
    }
    // The glide must cover more than 300 units; otherwise two runs that never moved would pass the
    // comparison below.
    EXPECT_LT(where[0], -3300.0f);
    // The tolerance is four float steps, about 0.001 at this size, so the glide has to be worked
    // out from elapsed time. Slowing it by a fixed factor each frame would end in different
    // places.
    EXPECT_FLOAT_EQ(where[0], where[1]);
}

}  // namespace
}  // namespace crumble::test
