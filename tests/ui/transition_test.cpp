// The fading change of scene: covered over the first half, the scene loaded at full cover, uncovered
// over the second half, and the overlay gone after.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "audio/background_music.h"
#include "audio/sound_buttons.h"
#include "platform/headless/headless.h"
#include "platform/scene.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/transition.h"

namespace crumble {
namespace {

// Returns -1 when there is no overlay. No real alpha has that value, so a missing cover cannot
// pass for a transparent one.
float CoverAlpha() {
    return Transition::m_overlay ? Transition::m_overlay->GetComponent<UIImage>()->color.a : -1.0f;
}

TEST(Transition, CoversLoadsAtFullCoverAndUncovers) {
    HeadlessBackend backend(1);
    World& world = backend.world();
    World::Scope scope(world);
    int built = 0;
    double builtAt = -1.0;
    // The builder notes the world's clock itself, so the moment of loading is known to the frame
    // and not just to the next time the test looks.
    SceneManager::RegisterScene("Next", 1, [&](World& w) {
        ++built;
        builtAt = w.clock().time;
        w.CreateObject("Next Scene");
    });
    GameObject* old = world.CreateObject("Old Scene");
    // The reference turns false once its object is destroyed, which a plain pointer could not
    // tell.
    Ref<GameObject> oldRef(old);
    Transition::LoadLevel("Next", 1.0f, Color::black);
    Transition::LoadLevel("Next", 1.0f, Color::black);  // a second press while one runs: dropped
    // With a change of 1 s the scene is due at 0.5 s. The test looks at 0.45 s, just before it, at
    // 0.55 s, just after it, and at 1.05 s, when the overlay must be gone.
    backend.RunFixed(0.45f);
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(oldRef);
    backend.RunFixed(0.1f);
    EXPECT_EQ(built, 1);
    EXPECT_NEAR(builtAt, 0.5, 1.0 / 60.0) << "loaded at the frame of full cover";
    EXPECT_FALSE(oldRef) << "the old scene is gone";
    EXPECT_EQ(CoverAlpha(), 1.0f);
    EXPECT_TRUE(Transition::m_canvas) << "the cover outlives the scene it hides";
    backend.RunFixed(0.5f);
    EXPECT_FALSE(Transition::m_canvas);
    EXPECT_EQ(World::Find("TransitionCanvas"), nullptr);
    EXPECT_NE(World::Find("Next Scene"), nullptr);
    // Had the second call run alongside the first, the scene would have been built twice by now.
    EXPECT_EQ(built, 1);
}

// The window's music across a change of screen, with the switch as it stands or pressed on the way.
struct MusicCase {
    // Becomes the end of the test's name, so it must be unique and hold only characters that a
    // test name allows.
    const char* name;
    // The stored switch before the music is created, 1 for on and 0 for off.
    int musicOn;
    float switchOffAt;  // seconds into the change; < 0: never pressed
    float endVolume;
};

// Gives each case an empty data directory, because the cases write the stored music switch and
// must not see each other's value or one left on the machine.
class TransitionMusic : public ::testing::TestWithParam<MusicCase> {
  protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("crumble-transition-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        Storage::SetDataDir(dir_);
        // Reloading after the directory has changed drops the values read from the earlier place.
        Prefs::Reload();
    }
    void TearDown() override {
        // Storage is pointed elsewhere before the directory is deleted, so nothing goes on using a
        // path that is gone.
        Storage::SetDataDir({});
        Prefs::Reload();
        // With an error code the removal reports failure instead of throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
};

TEST_P(TransitionMusic, FadesOutUnderTheCoverAndBackInAsItLifts) {
    const MusicCase& c = GetParam();
    // The switch has to be stored before the music is added: the starting volume is checked below
    // without a single frame having run.
    Prefs::SetInt("music_on", c.musicOn);
    HeadlessBackend backend(1);
    World& world = backend.world();
    World::Scope scope(world);
    SceneManager::RegisterScene("Next", 1, [](World& w) { w.CreateObject("Next Scene"); });
    BackgroundMusic* music = AddBackgroundMusic(world);
    MusicSource* source = music->m_audioSource;
    Ref<GameObject> musicObject(music->gameObject());
    // A settings switch at hand on either screen.
    GameObject* button = world.CreateObject("MusicButton");
    // Without this the button would go with the old scene, and the press at 0.7 s would find
    // nothing.
    DontDestroyOnLoad(button);
    MusicButton* toggle = AttachMusicSwitch(*button, Sprite{}, Sprite{});
    const float start = c.musicOn ? BackgroundMusic::MAX_VOLUME : 0.0f;
    ASSERT_FLOAT_EQ(source->volume(), start);

    Transition::LoadLevel("Next", 1.0f, Color::black);
    float covered = -1.0f;  // the volume when the cover is full
    float halfway = -1.0f;  // a quarter into the change, while covering
    // The change is walked in slices of 0.05 s, a little past its end at 1 s, so presses and
    // volume readings can fall in the middle of it.
    for (float t = 0.0f; t < 1.2f; t += 0.05f) {
        // Checking that the switch is still on makes this a single press; otherwise each later
        // slice would press again and turn the music back on.
        if (c.switchOffAt >= 0.0f && t >= c.switchOffAt && toggle->m_on) {
            button->GetComponent<UIButton>()->Click();
        }
        backend.RunFixed(0.05f);
        ASSERT_TRUE(musicObject) << "the music outlives the scene it started in";
        // A negative value means not read yet, so each reading is taken once: this one at about
        // 0.25 s, the next in the first slice that ends with the new scene present.
        if (halfway < 0.0f && t + 0.05f >= 0.25f) halfway = source->volume();
        if (covered < 0.0f && World::Find("Next Scene")) covered = source->volume();
    }
    ASSERT_FALSE(Transition::m_canvas) << "the change is over";
    EXPECT_EQ(BackgroundMusic::Instance, music);
    EXPECT_TRUE(source->isPlaying());
    int plays = 0;
    // The log covers the whole run, so the one start it may hold is the one from when the music
    // was added.
    for (const AudioCall& call : backend.audio().calls()) {
        if (call.kind == AudioCall::Kind::PlayMusic) ++plays;
        // Off means silent the whole way, whatever the fades would do.
        if (call.kind == AudioCall::Kind::MusicVolume && !c.musicOn) {
            EXPECT_FLOAT_EQ(call.value, 0.0f);
        }
    }
    EXPECT_EQ(plays, 1) << "faded, never started again";
    // Only the case without a press is judged here, since a press at 0.2 s comes before the
    // reading at 0.25 s and would disturb it.
    if (c.musicOn && c.switchOffAt < 0.0f) {
        EXPECT_GT(halfway, 0.0f);
        EXPECT_LT(halfway, start);
        // The reading comes at the end of a slice, up to 0.05 s after the load, when the volume
        // may already be rising again; hence the tolerance.
        EXPECT_NEAR(covered, 0.0f, 0.06f) << "silent at full cover";
    }
    EXPECT_FLOAT_EQ(source->volume(), c.endVolume);
    // The default of -1 makes a missing entry fail in every case.
    EXPECT_EQ(Prefs::GetInt("music_on", -1), c.switchOffAt >= 0.0f ? 0 : c.musicOn);
}

// The two presses, at 0.2 s and 0.7 s, lie on either side of the load at 0.5 s, so one interrupts
// the fade out and the other the fade in. Both must end silent.
INSTANTIATE_TEST_SUITE_P(
    Switch, TransitionMusic,
    ::testing::Values(MusicCase{"On", 1, -1.0f, BackgroundMusic::MAX_VOLUME}, MusicCase{"Off", 0, -1.0f, 0.0f},
                      MusicCase{"OffWhileCovering", 1, 0.2f, 0.0f}, MusicCase{"OffWhileUncovering", 1, 0.7f, 0.0f}),
    [](const ::testing::TestParamInfo<MusicCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace crumble
