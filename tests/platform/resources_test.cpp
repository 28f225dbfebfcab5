/*
 * Checks how named assets turn into text, sprite names, objects, pooled effects, scenes and sound
 * calls. Text tests run against a temporary assets folder that the fixture installs and later
 * resets; the object tests register a builder under a path and then ask for it by that path, with
 * a HeadlessBackend supplying the world it builds in. Failures are mostly expected as a null or
 * fallback result plus a log line, so a LogCapture has to be in place before the failing call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/effects.h"
#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/world.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

class AssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("crumble-assets-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data" / "levels");
        std::ofstream(root / "data" / "levels" / "12.json") << "{\"level\":12}";
        std::ofstream(root / "data" / "notes.txt") << "plain";
        // Lies beside data, so "../secret" would find a real file if the path were not refused.
        std::ofstream(root / "secret.json") << "outside";
        Resources::SetAssetsDir(root);
    }
    void TearDown() override {
        // Clears the override before the folder is deleted, so later tests do not look in a
        // missing directory.
        Resources::SetAssetsDir({});
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(AssetsTest, LoadTextFindsJsonThenTxt) {
    // Names carry no extension: this one resolves to 12.json and the next to notes.txt. value_or
    // turns a missing file into a failed comparison instead of an exception.
    EXPECT_EQ(Resources::LoadText("levels/12").value_or(""), "{\"level\":12}");
    EXPECT_EQ(Resources::LoadText("notes").value_or(""), "plain");
    EXPECT_FALSE(Resources::LoadText("levels/13"));
}

TEST_F(AssetsTest, PathsEscapingTheDataRootAreRefused) {
    // Covers climbing out, an absolute path, an empty one, doubled and dotted segments, a
    // backslash and a control character.
    for (const char* bad : {"../secret", "levels/../../secret", "/etc/passwd", "", "levels//12",
                            "./levels/12", "levels\\12", "levels/12\n"}) {
        // Made anew for each path, so a message from an earlier one cannot satisfy the check.
        LogCapture log;
        EXPECT_FALSE(Resources::LoadText(bad)) << bad;
        EXPECT_TRUE(log.Contains("refused")) << bad;
    }
    // Spaces and parentheses are allowed inside a name.
    EXPECT_TRUE(Resources::IsSafeResourcePath("Prefs/Cookies/blue"));
    EXPECT_TRUE(Resources::IsSafeResourcePath("Effects/Explosion (Blue)"));
}

TEST_F(AssetsTest, TheSourceTreeIsTheFallbackAssetsFolder) {
    // Undoes the folder set by SetUp so that the default lookup is what gets tested.
    Resources::SetAssetsDir({});
    if (std::getenv("CRUMBLE_ASSETS")) GTEST_SKIP() << "CRUMBLE_ASSETS is set";
    // Both sides are normalised, since the same folder may be spelled with links or dot segments.
    EXPECT_EQ(fs::weakly_canonical(Resources::AssetsDir()), fs::weakly_canonical(CRUMBLE_SOURCE_DIR));
}

// Sprite names are kept once: the same text made anywhere, on any thread, is the same name, and a
// name reads as the text it was made from.
TEST(SpriteNames, TheSameTextIsTheSameNameOnEveryThread) {
    const SpriteName a = std::string("Cakes/") + "pink";
    const SpriteName b("Cakes/pink");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.str().data(), b.str().data()) << "one text for both";
    EXPECT_EQ(a, "Cakes/pink");
    EXPECT_FALSE(a == SpriteName("Cakes/pinkish"));
    EXPECT_TRUE(SpriteName().empty());
    EXPECT_EQ(SpriteName(), SpriteName(""));
    // Sized before the threads start: each one writes its own slot, and the vector does not
    // reallocate under them.
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < seen.size(); ++k)
        threads.emplace_back([&seen, k] {
            // Eight threads create the same 200 names, so first insertions of one text compete
            // with each other.
            for (int n = 0; n < 200; ++n) (void)SpriteName("Cakes/thread" + std::to_string(n));
            seen[k] = SpriteName("Cakes/shared").str().data();
        });
    // The slots may be read only after the joins.
    for (std::thread& t : threads) t.join();
    for (const char* text : seen) EXPECT_EQ(text, SpriteName("Cakes/shared").str().data());
}

TEST(ResourcesTest, TemplatesBuildNamedObjects) {
    HeadlessBackend b;
    // The builder returns the root of what it made; the shadow comes along because it is a child
    // of that root.
    Resources::RegisterTemplate("Prefabs/Cookies/blue", [](World& w) {
        GameObject* o = w.CreateObject("blue");
        w.CreateObject("Shadow", o)->SetLocalPosition({0, -0.1f, 0});
        return o;
    });
    GameObject* parent = b.world().CreateObject("Node");
    parent->SetPosition({5, 5, 0});
    EXPECT_TRUE(Resources::Has("Prefabs/Cookies/blue"));
    GameObject* a = Resources::Instantiate("Prefabs/Cookies/blue", parent);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "blue");
    EXPECT_EQ(a->parent(), parent);
    EXPECT_EQ(a->position(), Vec3(5, 5, 0));  // keeps its local placement under the parent
    // The name replaces the one given by the builder, while the built children stay.
    GameObject* c = Resources::InstantiateNamed("Prefabs/Cookies/blue", "LosePopup(Clone)");
    EXPECT_EQ(c->name(), "LosePopup(Clone)");
    EXPECT_NE(c->Find("Shadow"), nullptr);
    // The vector is a world position: under a parent at (5, 5, 0) the local position has to become
    // (-4, -3, 0).
    GameObject* at = Resources::Instantiate("Prefabs/Cookies/blue", Vec3{1, 2, 0}, parent);
    EXPECT_EQ(at->position(), Vec3(1, 2, 0));

    LogCapture log;
    EXPECT_EQ(Resources::Instantiate("Prefabs/Nope"), nullptr);
    EXPECT_TRUE(log.Contains("no template at 'Prefabs/Nope'"));
    // An exception from a builder must not reach the caller; it becomes a null result and a log
    // line that carries its text.
    Resources::RegisterTemplate("Prefabs/Broken",
                                [](World&) -> GameObject* { throw std::runtime_error("bad"); });
    EXPECT_EQ(Resources::Instantiate("Prefabs/Broken"), nullptr);
    EXPECT_TRUE(log.Contains("template builder failed: bad"));
}

// Builders run in place: one that replaces itself (and builds another template) mid-build must
// still be alive when it goes on, and the next build takes the replacement.
TEST(ResourcesTest, ABuilderMayReplaceItselfWhileItRuns) {
    HeadlessBackend b;
    // The length matters: the captured text lies in heap memory, so reading it from a destroyed
    // builder is more likely to show.
    const std::string tag = "a name too long to sit inside the string itself";
    Resources::RegisterTemplate("Prefabs/Self", [tag](World& w) {
        Resources::RegisterTemplate("Prefabs/Self", [](World& w2) { return w2.CreateObject("second"); });
        Resources::RegisterTemplate("Prefabs/Inner", [](World& w2) { return w2.CreateObject("inner"); });
        // A build inside a build, using a template registered a moment ago by the same builder.
        GameObject* inner = Resources::Instantiate("Prefabs/Inner");
        GameObject* o = w.CreateObject(tag);  // reads the capture after the replacement
        if (inner) inner->SetParent(o, false);
        return o;
    });
    GameObject* first = Resources::Instantiate("Prefabs/Self");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), tag);
    EXPECT_NE(first->Find("inner"), nullptr);
    GameObject* second = Resources::Instantiate("Prefabs/Self");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "second");

    LogCapture log;
    EXPECT_EQ(Resources::TryInstantiate("Prefabs/Nope"), nullptr);
    EXPECT_EQ(Resources::TryInstantiate("Prefabs/Inner")->name(), "inner");
    EXPECT_TRUE(log.lines().empty());  // a missing path is no error here
}

TEST(ResourcesTest, SpritesKnownAndUnknown) {
    HeadlessBackend b;
    Resources::RegisterSprite({"Cakes/cake_3_4", 300, 200, 100});
    EXPECT_EQ(Resources::LoadSprite("Cakes/cake_3_4").width, 300);
    LogCapture log;
    // An unknown sprite still comes back usable, with the requested name and a width of 100.
    Sprite s = Resources::LoadSprite("Cakes/none");
    EXPECT_EQ(s.name, "Cakes/none");
    EXPECT_EQ(s.width, 100);
    Resources::LoadSprite("Cakes/none");
    EXPECT_EQ(log.lines().size(), 1u);  // logged once
}

TEST(EffectPoolTest, InstancesReturnToThePoolAfterTheirDuration) {
    HeadlessBackend b;
    int built = 0;
    Resources::RegisterTemplate("Effects/Rainbow", [&](World& w) {
        // Counts builder runs, which tells a reused instance from a new one.
        ++built;
        GameObject* o = w.CreateObject("Rainbow");
        o->AddComponent<ParticleEffect>()->duration = 0.5f;
        return o;
    });
    auto& pool = b.world().effects();
    GameObject* first = pool.Get("Effects/Rainbow", {1, 1, 0});
    // The first instance is still playing, so a second must be built.
    GameObject* second = pool.Get("Effects/Rainbow", {2, 2, 0});
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(second->position(), Vec3(2, 2, 0));
    b.RunFixed(0.6f);
    // The finished instance is switched off, not destroyed, which is why the pointer can still be
    // read.
    EXPECT_FALSE(first->activeSelf());
    GameObject* again = pool.Get("Effects/Rainbow", {3, 3, 0});
    // Both are free by now, and which of them is handed out is left open.
    EXPECT_TRUE(again == first || again == second);
    EXPECT_TRUE(again->activeSelf());
    EXPECT_EQ(built, 2);
    EXPECT_EQ(pool.InstanceCount("Effects/Rainbow"), 2);
    // Restarted: it runs its whole duration again.
    b.RunFixed(0.4f);
    // 0.4 s is less than the 0.5 s duration. A timer that had kept its earlier time would have
    // switched it off already.
    EXPECT_TRUE(again->activeSelf());
    LogCapture log;
    EXPECT_EQ(pool.Get("Effects/Unknown", {}), nullptr);
    EXPECT_TRUE(log.Contains("no template"));
}

TEST(SceneTest, LoadingReplacesAllButPersistentObjects) {
    HeadlessBackend b;
    SceneManager::RegisterScene("Splash", 0, [](World& w) { w.CreateObject("Title"); });
    SceneManager::RegisterScene("Map", 2, [](World& w) { w.CreateObject("MapScene"); });
    SceneManager::LoadScene("Splash");
    b.Step(0.01f);
    EXPECT_EQ(SceneManager::activeSceneName(), "Splash");
    GameObject* keeper = b.world().CreateObject("GameData");
    DontDestroyOnLoad(keeper);
    // A ref, because loading the next scene destroys this object and the test must be able to see
    // that.
    Ref<GameObject> title = World::Find("Title");
    ASSERT_TRUE(title);

    auto op = SceneManager::LoadSceneAsync("Map");
    ASSERT_TRUE(op);
    // Holds the load at 0.9: the old scene stays and isDone remains false until this is set back
    // to true.
    op->allowSceneActivation = false;
    b.Step(0.01f);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_TRUE(title);
    op->allowSceneActivation = true;
    b.Step(0.01f);
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(title);
    EXPECT_NE(World::Find("MapScene"), nullptr);
    EXPECT_NE(World::Find("GameData"), nullptr);
    // The index given at registration, not the position in the order of registration, which would
    // be 1.
    EXPECT_EQ(SceneManager::activeSceneBuildIndex(), 2);

    LogCapture log;
    SceneManager::LoadScene("Nowhere");
    EXPECT_TRUE(log.Contains("no scene named 'Nowhere'"));
    // The asynchronous form reports an unknown scene with a null operation, so callers have to
    // check before using it.
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
}

}  // namespace
}  // namespace crumble

namespace crumble {
namespace {

TEST(AudioTest, CallsReachTheDeviceClampedAndAreDroppedWithoutOne) {
    HeadlessBackend b;
    Audio::PlayOneShot("swap", 1.7f);
    Audio::PlayMusic("map_theme");
    Audio::SetListenerVolume(-1.0f);
    // A reference to the device's own list, so the last check also sees calls made after this
    // point.
    const auto& calls = b.audio().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].clip, "swap");
    // The volume 1.7 is cut to 1 and the listener volume -1 is raised to 0 before they are
    // recorded.
    EXPECT_FLOAT_EQ(calls[0].value, 1.0f);
    EXPECT_TRUE(calls[1].loop);
    EXPECT_FLOAT_EQ(calls[2].value, 0.0f);
    // Music and volume calls are left out of this list.
    EXPECT_EQ(b.audio().OneShots(), (std::vector<std::string>{"swap"}));
    // Detaches the device from the world; its record can still be read through the backend.
    b.world().SetAudio(nullptr);
    Audio::PlayOneShot("drop");  // no device: nothing happens
    EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
}  // namespace crumble
