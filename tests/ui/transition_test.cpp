// The fading change of scene: covered over the first half, the scene loaded at full cover, uncovered
// over the second half, and the overlay gone after.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/transition.h"

namespace crumble {
namespace {

float CoverAlpha() {
    return Transition::m_overlay ? Transition::m_overlay->GetComponent<UIImage>()->color.a : -1.0f;
}

TEST(Transition, CoversLoadsAtFullCoverAndUncovers) {
    HeadlessBackend backend(1);
    World& world = backend.world();
    World::Scope scope(world);
    int built = 0;
    double builtAt = -1.0;
    SceneManager::RegisterScene("Next", 1, [&](World& w) {
        ++built;
        builtAt = w.clock().time;
        w.CreateObject("Next Scene");
    });
    GameObject* old = world.CreateObject("Old Scene");
    Ref<GameObject> oldRef(old);
    Transition::LoadLevel("Next", 1.0f, Color::black);
    Transition::LoadLevel("Next", 1.0f, Color::black);  // a second press while one runs: dropped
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
    EXPECT_EQ(built, 1);
}

}  // namespace
}  // namespace crumble
