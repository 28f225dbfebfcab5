// The title and loading screens and the small screen helpers.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/headless/headless.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/play_scene.h"
#include "scenes/title_scene.h"
#include "ui/loading.h"
#include "ui/title.h"
#include "ui/title_widgets.h"

namespace crumble::test {
namespace {

// The splash scene is wired by hand with two plain objects, the exit panel hidden and the other
// panel showing. Each back press then gets one frame and moves one stage on: the first hides the
// open panel and nothing else, the second shows the exit panel, the third leaves it up.
TEST(TitleScreen, TheBackKeyShowsTheQuitPanelOnceAndClosesMoreAppsFirst) {
    HeadlessBackend backend;
    World& world = backend.world();
    GameObject* object = world.CreateObject("SplashScene");
    auto* splash = object->AddComponent<SplashScene>();
    GameObject* exit = world.CreateObject("ExitMenu");
    GameObject* more = world.CreateObject("MoreApps");
    exit->SetActive(false);
    splash->exitMenu = Ref<GameObject>(exit);
    splash->splaceExit = Ref<GameObject>(more);
    backend.BackKey();
    backend.Step(0.02f);
    EXPECT_FALSE(more->activeSelf());
    EXPECT_FALSE(exit->activeSelf());
    backend.BackKey();
    backend.Step(0.02f);
    EXPECT_TRUE(exit->activeSelf());
    backend.BackKey();
    backend.Step(0.02f);
    EXPECT_TRUE(exit->activeSelf()) << "a second press changes nothing";
    // Quitting is read from a flag on the app, so the test can ask for it and still run to its
    // end.
    splash->QuitGame();
    EXPECT_TRUE(world.app().quitRequested);
}

// Whether every named object lies whole on the screen (pixels, y up from the bottom under a canvas).
void ExpectOnScreen(HeadlessBackend& backend, std::initializer_list<const char*> names) {
    // The limits are read from the world's own screen size, so one check serves whatever window
    // the caller has set.
    const float w = static_cast<float>(backend.world().app().screenWidth);
    const float h = static_cast<float>(backend.world().app().screenHeight);
    for (const char* name : names) {
        GameObject* obj = World::Find(name);
        // A failed ASSERT leaves this helper but not the test that called it: the names after a
        // missing one go unchecked and the caller carries on.
        ASSERT_NE(obj, nullptr) << name;
        // Corner 0 is held against the low edges and corner 2, the opposite one, against the high
        // edges. Two corners are enough only for a rectangle that is not turned.
        const std::array<Vec3, 4> c = obj->GetComponent<RectTransform>()->GetWorldCorners();
        // Half a pixel either way is allowed, so a rounded edge does not count as cut off.
        const float slack = 0.5f;
        EXPECT_GE(c[0].x, -slack) << name;
        EXPECT_GE(c[0].y, -slack) << name;
        EXPECT_LE(c[2].x, w + slack) << name;
        EXPECT_LE(c[2].y, h + slack) << name;
    }
}

TEST(TitleScreen, NothingIsCutOffUprightOrOnItsSide) {
    // Windows as they open on 720x1280, 1280x720 and 480x854 screens.
    for (const auto& [width, height] : {std::pair{648, 1152}, std::pair{1152, 648}, std::pair{432, 768}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        HeadlessBackend backend;
        // The size is set before the scene is built, so the layout never sees another window
        // first.
        backend.SetScreenSize(width, height);
        World& world = backend.world();
        EnsureGameServices(world);
        BuildTitleScene(world);
        backend.RunFixed(0.1f);
        ExpectOnScreen(backend, {"Logo", "Name", "Start"});
        // One press must be enough to open the quit panel, so nothing on a freshly built title may
        // take the back key before it. The panel's parts are measured only once it is showing.
        backend.BackKey();
        backend.RunFixed(0.1f);
        ASSERT_TRUE(World::Find("ExitMenu")->activeSelf());
        ExpectOnScreen(backend, {"Panel", "Ribbon", "Question", "Yes", "No"});
    }
}

// The scene is measured after a single frame of 0.02 s, so its layout has to be right from the
// start rather than settle later.
TEST(LoadingScreen, NothingIsCutOffUprightOrOnItsSide) {
    for (const auto& [width, height] : {std::pair{648, 1152}, std::pair{1152, 648}, std::pair{432, 768}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        HeadlessBackend backend;
        backend.SetScreenSize(width, height);
        BuildLoadingScene(backend.world());
        backend.Step(0.02f);
        ExpectOnScreen(backend, {"Logo", "Name", "Bar", "Text"});
    }
}

// The builder registered here leaves an object called Title behind, which proves that the scene
// really opened. The component is never told which scene to open, so it has to reach this one by
// its own defaults.
TEST(LoadingScreen, OpensItsSceneWhenTheBarIsFullAndTheDelaysHavePassed) {
    struct Case {
        float delayStart, duration, delay;
    };
    // The first case adds up to 0.2 + 1.0 + 0.3 = 1.5 s and is looked at after 1.45 s and 1.55 s.
    // The second has no filling time at all and must still wait out both delays, 0.5 s together.
    for (const Case c : {Case{0.2f, 1.0f, 0.3f}, Case{0.2f, 0.0f, 0.3f}}) {
        SCOPED_TRACE("duration " + std::to_string(c.duration));
        HeadlessBackend backend;
        World& world = backend.world();
        SceneManager::RegisterScene("Splash", 1, [](World& w) { w.CreateObject("Title"); });
        GameObject* holder = world.CreateObject("Loading");
        bool activated = false;
        auto* loading = holder->AddComponent<Loading1>();
        loading->delayStart = c.delayStart;
        loading->duration = c.duration;
        loading->delay = c.delay;
        loading->onActivated = [&] { activated = true; };
        const float total = c.delayStart + c.duration + c.delay;
        // Steps of 0.01 s keep the frame error well inside the 0.05 s left on either side of the
        // expected moment.
        backend.RunFixed(total - 0.05f, 0.01f);
        EXPECT_FALSE(activated);
        EXPECT_EQ(World::Find("Title"), nullptr);
        backend.RunFixed(0.1f, 0.01f);
        EXPECT_TRUE(activated);
        EXPECT_NE(World::Find("Title"), nullptr);
    }
}

// Nine frames of 0.01 s after the press nothing may have happened; three more bring the time to
// 0.12 s, past the tenth, and the handler must have run exactly once.
TEST(ScreenHelpers, AnAnimatedButtonActsATenthOfASecondAfterThePress) {
    HeadlessBackend backend;
    GameObject* object = backend.world().CreateObject("Button");
    auto* button = object->AddComponent<AnimatedButton>();
    int clicks = 0;
    button->m_OnClick.push_back([&] { ++clicks; });
    backend.Step(0.01f);
    button->Press();
    backend.RunFixed(0.09f, 0.01f);
    EXPECT_EQ(clicks, 0);
    backend.RunFixed(0.03f, 0.01f);
    EXPECT_EQ(clicks, 1);
}

TEST(ScreenHelpers, MultiResolutionScalesBothAxesByTheWidthsShare) {
    struct Case {
        int width, height;
        float share;
    };
    // The share is the width divided by nine sixteenths of the height. For 480x1000 that is 480 /
    // 562.5, about 0.853, so a scale of 2 becomes about 1.71; for 1280x720 it is 1280 / 405, about
    // 3.16. Any 9:16 screen gives 1, whatever its size.
    for (const Case c : {Case{720, 1280, 1.0f}, Case{1080, 1920, 1.0f}, Case{480, 1000, 480.0f / 562.5f},
                         Case{1280, 720, 1280.0f / 405.0f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Vec3 s = MultiResolution::FittedScale(Vec3{2.0f, 2.0f, 1.0f}, c.width, c.height);
        EXPECT_NEAR(s.x, 2.0f * c.share, 1e-4f);
        EXPECT_NEAR(s.y, 2.0f * c.share, 1e-4f) << "a square stays square";
        EXPECT_EQ(s.z, 1.0f);
    }
    // Both values are compared exactly. Dividing 8 by 0.85 would give about 9.4, so the 9 shows
    // that the half height is not simply scaled by the argument.
    EXPECT_EQ(MultiResolution::CameraHalfHeight(1.0f), 8.0f);
    EXPECT_EQ(MultiResolution::CameraHalfHeight(0.85f), 9.0f);
}

}  // namespace
}  // namespace crumble::test
