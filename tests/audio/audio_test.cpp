// Effects with their throttle, the music's volume and fades, the two switches and their preferences.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/background_music.h"
#include "audio/sound_buttons.h"
#include "board/game_events.h"
#include "platform/headless/headless.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

// Drives the audio manager, the background music and the two switch buttons in a headless world,
// then checks the calls its device recorded. Each test gets its own data directory, so preferences
// begin unset and what a test saves stays with it. Start() builds the world; a test calls it again
// to play a restart, and only what was saved in preferences carries over. Sound windows and fades
// advance when a test calls RunFixed, so the times in the tests are exact game seconds rather than
// real waiting.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep tests that run side by side out of each other's
        // directory.
        dir = fs::temp_directory_path() /
              ("crumble-audio-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The directory is set before the reload and before the world is made, so both read this
        // test's empty preferences and not those of the place used before.
        Storage::SetDataDir(dir);
        Prefs::Reload();
        Start();
    }
    void TearDown() override {
        // The sinks set by tests capture local variables by reference, and those are gone once the
        // test body has returned. Clearing the sink first keeps a late event from writing into
        // them.
        GameEvents::ClearSink();
        backend.reset();
        Storage::SetDataDir({});
        Prefs::Reload();
        fs::remove_all(dir);
    }

    // A new run of the game: a fresh world that reads the preferences from the file again.
    void Start() {
        // The old world is torn down before the preferences are read again; emplace() alone would
        // destroy it only after the reload. Pointers into the old world dangle from here on:
        // `manager` is replaced below, but a test must make its own music and buttons anew.
        backend.reset();
        Prefs::Reload();
        backend.emplace();
        manager = backend->world().CreateObject("AudioManager")->AddComponent<AudioManager>();
    }

    // Belongs to the current backend, so a reference kept across Start() would dangle.
    RecordingAudioDevice& device() { return backend->audio(); }
    long Played(const std::string& clip) {
        const auto shots = device().OneShots();
        return std::count(shots.begin(), shots.end(), clip);
    }
    // Copies the matching calls in the order they were made, so back() is the latest one.
    std::vector<AudioCall> CallsOf(AudioCall::Kind kind) {
        std::vector<AudioCall> out;
        for (const AudioCall& c : device().calls())
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    fs::path dir;
    std::optional<HeadlessBackend> backend;
    // Owned by the world; Start() points it at the new world's manager.
    AudioManager* manager = nullptr;
};

// One row ties an effect's method to the flag it raises and the clip name the device should
// record. Member pointers let a single loop test them all.
struct ThrottledCase {
    void (AudioManager::*play)();
    bool AudioManager::*flag;
    const char* clip;
};

// A new throttled effect is covered only once it has a row here. Plain effects such as SwapAudio
// have no flag and stay out.
const ThrottledCase kThrottled[] = {
    {&AudioManager::CookieCrushAudio, &AudioManager::playingCookieCrush, "cookieCrush"},
    {&AudioManager::BombBreakerAudio, &AudioManager::playingBomb, "bomb"},
    {&AudioManager::BombExplodeAudio, &AudioManager::playingBombExplode, "bombExplode"},
    {&AudioManager::ColRowBreakerAudio, &AudioManager::playingColRowBreaker, "colRowBreaker"},
    {&AudioManager::ColRowBreakerExplodeAudio, &AudioManager::playingColRowBreakerExplode, "colRowBreakerExplode"},
    {&AudioManager::RainbowAudio, &AudioManager::playingRainbow, "rainbow"},
    {&AudioManager::RainbowExplodeAudio, &AudioManager::playingRainbowExplode, "rainbowExplode"},
    {&AudioManager::DropAudio, &AudioManager::playingDrop, "drop"},
    {&AudioManager::WaffleExplodeAudio, &AudioManager::playingWaffleExplode, "waffleExplode"},
    {&AudioManager::CageExplodeAudio, &AudioManager::playingCageExplode, "cageExplode"},
    {&AudioManager::MarshmallowExplodeAudio, &AudioManager::playingMarshmallowExplode, "marshmallowExplode"},
    {&AudioManager::ChocolateExplodeAudio, &AudioManager::playingChocolateExplode, "chocolateExplode"},
    {&AudioManager::RockCandyExplodeAudio, &AudioManager::playingRockCandyExplode, "rockCandyExplode"},
};

TEST_F(AudioTest, EachThrottledEffectSoundsOncePerWindow) {
    AudioManager& m = *manager;
    for (const ThrottledCase& c : kThrottled) {
        SCOPED_TRACE(c.clip);
        device().Clear();
        (m.*c.play)();
        (m.*c.play)();  // the same frame: dropped, not queued
        EXPECT_EQ(Played(c.clip), 1);
        EXPECT_TRUE(m.*c.flag);
        // The window must end between 0.25 s and 0.31 s after the first play. The call dropped at
        // 0.25 s must not start it afresh: if it did, the flag would still be up at 0.31 s.
        backend->RunFixed(0.25f);
        (m.*c.play)();  // still inside the window
        EXPECT_EQ(Played(c.clip), 1);
        backend->RunFixed(0.06f);  // 0.31 s after the first
        EXPECT_FALSE(m.*c.flag);
        (m.*c.play)();
        EXPECT_EQ(Played(c.clip), 2);
        // The last play opened a new window. It runs out here, so the flags are down again when
        // the cookie and drop effects are played after the loop.
        backend->RunFixed(0.4f);
    }
    // One effect's window holds back no other.
    device().Clear();
    manager->CookieCrushAudio();
    manager->DropAudio();
    manager->SwapAudio();
    manager->SwapAudio();  // plain effects are never throttled
    EXPECT_EQ(device().OneShots(), (std::vector<std::string>{"cookieCrush", "drop", "swap", "swap"}));
}

TEST_F(AudioTest, WithEffectsSwitchedOffNothingPlaysButTheWindowStillRuns) {
    // Set after the manager was made, so the switch has to work without a restart.
    Prefs::SetInt("sound_on", 0);
    manager->CookieCrushAudio();
    manager->SwapAudio();
    manager->PlaySingleSound(manager->great);
    EXPECT_TRUE(device().OneShots().empty());
    // The flag goes up although nothing sounded: the throttle does not depend on the switch.
    EXPECT_TRUE(manager->playingCookieCrush);
    backend->RunFixed(0.31f);
    EXPECT_FALSE(manager->playingCookieCrush);
    // Back on: the next effect plays at once, the window having closed while silent.
    Prefs::SetInt("sound_on", 1);
    manager->CookieCrushAudio();
    EXPECT_EQ(Played("cookieCrush"), 1);
}

TEST_F(AudioTest, ALogHearsOfEveryEffectThatPlaysWhateverTheSwitch) {
    std::vector<std::string> heard;
    GameEvents::SetSink([&](std::string_view name, const nlohmann::ordered_json& fields, float) {
        if (name == "sound") heard.push_back(fields.at("clip").get<std::string>());
    });
    Prefs::SetInt("sound_on", 0);
    manager->CookieCrushAudio();
    manager->CookieCrushAudio();
    manager->SwapAudio();
    // Three calls give two events, since the second cookieCrush falls inside the first one's
    // window and is not reported either.
    EXPECT_EQ(heard, (std::vector<std::string>{"cookieCrush", "swap"}));
    // A sink that does not take them hears nothing, and the manager tells nobody.
    heard.clear();
    bool called = false;
    // This sink replaces the first and asks for "state" events only, so a "sound" event should
    // reach neither lambda.
    GameEvents::SetSink([&](std::string_view, const nlohmann::ordered_json&, float) { called = true; },
                        {"state"});
    manager->SwapAudio();
    EXPECT_FALSE(called);
    EXPECT_TRUE(heard.empty());
}

TEST_F(AudioTest, MusicStartsAtHalfVolumeWhenOnAndSilentWhenOff) {
    for (const int on : {1, 0}) {
        SCOPED_TRACE(on);
        Prefs::SetInt("music_on", on);
        // The music takes its opening volume from the preference, so each pass needs a fresh
        // world. That also gives a fresh recorder, which is why exactly one PlayMusic call is
        // expected per pass.
        Start();
        BackgroundMusic* music = AddBackgroundMusic(backend->world());
        ASSERT_EQ(BackgroundMusic::Instance, music);
        ASSERT_NE(music->m_audioSource, nullptr);
        const float want = on ? BackgroundMusic::MAX_VOLUME : 0.0f;
        EXPECT_FLOAT_EQ(music->m_audioSource->volume(), want);
        // The device never hears a full volume, and the music plays on a loop ignoring the listener.
        for (const AudioCall& c : CallsOf(AudioCall::Kind::MusicVolume)) EXPECT_FLOAT_EQ(c.value, want);
        const auto plays = CallsOf(AudioCall::Kind::PlayMusic);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].clip, "backgroundMusic");
        EXPECT_TRUE(plays[0].loop);
        const auto ignores = CallsOf(AudioCall::Kind::MusicIgnoresListener);
        // Stops the test here if the list is empty, as back() on an empty vector is undefined.
        ASSERT_FALSE(ignores.empty());
        EXPECT_FLOAT_EQ(ignores.back().value, 1.0f);
    }
}

TEST_F(AudioTest, AFadeReachesItsEndVolumeInItsTime) {
    BackgroundMusic* music = AddBackgroundMusic(backend->world());
    MusicSource& source = *music->m_audioSource;
    music->FadeOut();
    backend->RunFixed(0.5f);
    // A fade from 0.5 to 0 in one second stands at 0.25 after 0.5 s. The tolerance of 0.02 is
    // worth 0.04 s of fading, room for a frame or two.
    EXPECT_NEAR(source.volume(), 0.25f, 0.02f);  // half-way at half the time
    // 1.02 s in all, just past the end of the fade.
    backend->RunFixed(0.52f);
    EXPECT_FALSE(music->fading());
    EXPECT_FLOAT_EQ(source.volume(), 0.0f);
    music->FadeIn();
    // A fade-in starts from silence and must not jump before time has passed.
    EXPECT_FLOAT_EQ(source.volume(), 0.0f);
    backend->RunFixed(1.02f);
    EXPECT_FALSE(music->fading());
    EXPECT_FLOAT_EQ(source.volume(), BackgroundMusic::MAX_VOLUME);
    // The device was told the end volume, not only the source.
    EXPECT_FLOAT_EQ(CallsOf(AudioCall::Kind::MusicVolume).back().value, BackgroundMusic::MAX_VOLUME);
    // Switched off, the fades leave the music alone.
    Prefs::SetInt("music_on", 0);
    // Silenced by hand first: a fade-in that ran after all would raise the volume, whereas at full
    // volume it would go unnoticed.
    source.SetVolume(0.0f);
    music->FadeIn();
    EXPECT_FALSE(music->fading());
    backend->RunFixed(1.1f);
    EXPECT_FLOAT_EQ(source.volume(), 0.0f);
}

TEST_F(AudioTest, EffectsAndMusicPauseWithTheApplication) {
    // Sent through the world and not to the manager, so the path from the application's pause to
    // the device is covered too. The device records 1 for paused and 0 for resumed.
    backend->world().NotifyPause(true);
    backend->world().NotifyPause(false);
    const auto pauses = CallsOf(AudioCall::Kind::Paused);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_FLOAT_EQ(pauses[0].value, 1.0f);
    EXPECT_FLOAT_EQ(pauses[1].value, 0.0f);
}

// A sprite with nothing but a name, which is all Showing() needs to tell two pictures apart.
Sprite Named(const char* name) {
    Sprite s;
    s.name = name;
    return s;
}

// A settings button as the popup makes it: an image that shows one of two sprites, and a button.
GameObject& MakeButton(World& world, const char* name) {
    GameObject* obj = world.CreateObject(name);
    obj->AddComponent<UIImage>();
    obj->AddComponent<UIButton>();
    return *obj;
}

// Gives "?" when the image shows neither picture, so a failed check prints that instead of passing
// for "off".
const char* Showing(GameObject& button) {
    const Sprite& s = button.GetComponent<UIImage>()->sprite;
    return s.name == Named("on").name ? "on" : s.name == Named("off").name ? "off" : "?";
}

TEST_F(AudioTest, TheSoundSwitchMutesEffectsNotMusicAndIsKeptAcrossARestart) {
    AddBackgroundMusic(backend->world());
    GameObject& button = MakeButton(backend->world(), "SoundButton");
    SoundButton* sound = AttachSoundSwitch(button, Named("on"), Named("off"));
    // A scene that also binds the sprite handler to the click: one click still switches once.
    button.GetComponent<UIButton>()->AddListener([sound] { sound->ToggleSprite(); });
    EXPECT_TRUE(sound->m_on);
    EXPECT_STREQ(Showing(button), "on");
    // Drops the calls made during set-up, so the single ListenerVolume call expected below can
    // only come from the click.
    device().Clear();
    button.GetComponent<UIButton>()->Click();
    EXPECT_FALSE(sound->m_on);
    EXPECT_STREQ(Showing(button), "off");
    // The fallback is the opposite of the expected value, so a preference that was never saved
    // fails the check. The later reads do the same.
    EXPECT_EQ(Prefs::GetInt("sound_on", 1), 0);
    const auto listener = CallsOf(AudioCall::Kind::ListenerVolume);
    ASSERT_EQ(listener.size(), 1u);
    EXPECT_FLOAT_EQ(listener[0].value, 0.0f);
    EXPECT_TRUE(CallsOf(AudioCall::Kind::MusicVolume).empty()) << "the music is not touched";
    manager->SwapAudio();
    EXPECT_TRUE(device().OneShots().empty());

    Start();
    GameObject& again = MakeButton(backend->world(), "SoundButton");
    SoundButton* restarted = AttachSoundSwitch(again, Named("on"), Named("off"));
    EXPECT_FALSE(restarted->m_on);
    EXPECT_STREQ(Showing(again), "off");
    again.GetComponent<UIButton>()->Click();
    EXPECT_TRUE(restarted->m_on);
    EXPECT_STREQ(Showing(again), "on");
    EXPECT_EQ(Prefs::GetInt("sound_on", 0), 1);
    EXPECT_FLOAT_EQ(CallsOf(AudioCall::Kind::ListenerVolume).back().value, 1.0f);
    // The recorder is new since Start(), so this counts the second click alone.
    EXPECT_EQ(Played("buttonClick"), 1) << "the click is heard once the effects are back";
}

TEST_F(AudioTest, TheMusicSwitchSetsTheMusicAndIsKeptAcrossARestart) {
    BackgroundMusic* music = AddBackgroundMusic(backend->world());
    GameObject& button = MakeButton(backend->world(), "MusicButton");
    MusicButton* toggle = AttachMusicSwitch(button, Named("on"), Named("off"));
    button.GetComponent<UIButton>()->AddListener([toggle] { toggle->ToggleSprite(); });
    music->FadeIn();
    backend->RunFixed(0.3f);
    button.GetComponent<UIButton>()->Click();  // switched off half-way through a fade-in
    // Longer than the 0.7 s the fade-in had left, so a fade that the switch failed to stop would
    // have brought the music back by now.
    backend->RunFixed(1.0f);
    EXPECT_FALSE(toggle->m_on);
    EXPECT_STREQ(Showing(button), "off");
    EXPECT_FLOAT_EQ(music->m_audioSource->volume(), 0.0f);
    EXPECT_EQ(Prefs::GetInt("music_on", 1), 0);

    Start();
    music = AddBackgroundMusic(backend->world());
    EXPECT_FLOAT_EQ(music->m_audioSource->volume(), 0.0f) << "off after a restart too";
    GameObject& again = MakeButton(backend->world(), "MusicButton");
    MusicButton* restarted = AttachMusicSwitch(again, Named("on"), Named("off"));
    EXPECT_FALSE(restarted->m_on);
    EXPECT_STREQ(Showing(again), "off");
    again.GetComponent<UIButton>()->Click();
    EXPECT_TRUE(restarted->m_on);
    EXPECT_STREQ(Showing(again), "on");
    // Checked with no time run since the click: switching on sets the full music volume at once,
    // without a fade.
    EXPECT_FLOAT_EQ(music->m_audioSource->volume(), BackgroundMusic::MAX_VOLUME);
    EXPECT_EQ(Prefs::GetInt("music_on", 0), 1);
}

}  // namespace
}  // namespace crumble
