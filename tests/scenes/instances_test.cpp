#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/headless/headless.h"
#include "platform/scene.h"
#include "platform/world.h"
#include "progress/game_data.h"
#include "scenes/play_scene.h"
#include "services/admob_manager.h"
#include "ui/help.h"
#include "ui/ui_settings.h"
#include "ui/ui_top.h"

namespace crumble {
namespace {

// What the game reaches through `X::instance` across a change of scene: the services and saved
// progress stay the same objects, the play screen's parts go with the play scene.
TEST(SingleInstances, ServicesOutliveTheSceneAndScreensGoWithIt) {
    HeadlessBackend b;
    SceneManager::RegisterScene("Play", 1, [](World& w) { BuildPlayScene(w); });
    // The map scene brings its own copies of two services, as a scene opened first would.
    SceneManager::RegisterScene("Map", 2, [](World& w) {
        w.CreateObject("GameData")->AddComponent<GameData>();
        w.CreateObject("AdmobManager1")->AddComponent<AdmobManager1>();
    });
    SceneManager::LoadScene("Play");
    b.Step(0.01f);
    GameData* data = GameData::instance;
    AdmobManager1* ads = AdmobManager1::Instance();
    const Configure* config = Configure::instance;
    const LevelLoader* loader = LevelLoader::instance;
    const AudioManager* audio = AudioManager::instance;
    ASSERT_TRUE(data && ads && config && loader && audio);
    ASSERT_NE(Board::Instance, nullptr);
    ASSERT_NE(UITop::instance, nullptr);
    ASSERT_NE(Help::instance, nullptr);
    data->SavePlayerCoin(77);

    SceneManager::LoadScene("Map");
    b.Step(0.01f);
    b.Step(0.01f);
    EXPECT_EQ(GameData::instance, data);
    EXPECT_EQ(AdmobManager1::Instance(), ads);
    EXPECT_EQ(Configure::instance, config);
    EXPECT_EQ(LevelLoader::instance, loader);
    EXPECT_EQ(AudioManager::instance, audio);
    EXPECT_EQ(GameData::instance->GetPlayerCoin(), 77);
    EXPECT_EQ(b.world().FindComponents<GameData>().size(), 1u) << "the map's copy gave way";
    EXPECT_EQ(b.world().FindComponents<AdmobManager1>().size(), 1u);
    EXPECT_EQ(Board::Instance, nullptr);
    EXPECT_EQ(UITop::instance, nullptr);
    EXPECT_EQ(Help::instance, nullptr);
    EXPECT_EQ(UISettings::instance, nullptr);
}

TEST(SingleInstances, TheLatestScreenPartIsTheInstanceUntilItGoes) {
    HeadlessBackend b;
    World& w = b.world();
    auto* first = w.CreateObject("Help")->AddComponent<Help>();
    auto* second = w.CreateObject("Help")->AddComponent<Help>();
    EXPECT_EQ(Help::instance, second);
    DestroyImmediate(first->gameObject());
    EXPECT_EQ(Help::instance, second) << "an older copy going does not clear the newer one";
    DestroyImmediate(second->gameObject());
    EXPECT_EQ(Help::instance, nullptr);
}

TEST(SingleInstances, WithoutTheObjectsTuningAndSoundHaveStandIns) {
    HeadlessBackend b;
    ASSERT_EQ(Configure::instance, nullptr);
    ASSERT_EQ(AudioManager::instance, nullptr);
    // The shipped defaults, not zeros: a bare board swaps as slowly as the real one.
    const Configure& defaults = Configure::Current();
    EXPECT_GT(defaults.swapTime, 0.0f);
    auto* real = b.world().CreateObject("Configure")->AddComponent<Configure>();
    EXPECT_EQ(&Configure::Current(), real);
    EXPECT_EQ(AudioManager::Current().gameObject(), nullptr);
    AudioManager::Current().SwapAudio();  // plays nothing and needs no object
}

}  // namespace
}  // namespace crumble
