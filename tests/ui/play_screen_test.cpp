// The HUD on a played board and on screens of other shapes: what the board reports shows up, pieces fly
// to the slots the player sees, and the layout stays on the screen.
#include <gtest/gtest.h>

#include <string>

#include "hud_scene.h"
#include "level/configure.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/scenario.h"
#include "ui/hud_widgets.h"

namespace crumble::test {
namespace {

// A blue line of three is one swap away: (2,2) dragged up.
const char* const kOneMoveToBlue =
    "# # # # #\n"
    "b b p g o\n"
    "o g b r p\n"
    "g r o b y";

TEST(PlayScreen, AMoveShowsTheBoardsScoreMovesAndTargets) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 5, .target1 = "2,5,1", .score1 = 50}));
    Board& b = s.board();
    UITop& top = *b.UITop.As<UITop>();
    UITarget& targets = *b.UITarget.As<UITarget>();
    EXPECT_EQ(TextIn(top.movesText), "5");
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    ASSERT_GT(b.score, 50) << "the fixture's move scores into the second band";
    EXPECT_EQ(TextIn(top.scoreText), std::to_string(b.score));
    EXPECT_EQ(TextIn(top.movesText), std::to_string(b.moveLeft));
    EXPECT_EQ(TextIn(targets.target1Amount), std::to_string(b.target1Left));
    EXPECT_TRUE(targets.target1Amount->activeSelf());
    EXPECT_NEAR(ImageOf(top.progess)->fillAmount, top.progress, 1e-6f);
    EXPECT_GT(top.progress, top.progress1);
    EXPECT_EQ(PictureIn(top.progressStar1), Configure::ProgressGoldStar());
}

TEST(PlayScreen, MetTargetShowsItsTickAfterTheLastFlightLands) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,3,1"}));
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    UITarget& targets = *s.board().UITarget.As<UITarget>();
    EXPECT_EQ(s.board().target1Left, 0);
    EXPECT_EQ(TextIn(targets.target1Amount), "0");
    EXPECT_FALSE(targets.target1Amount->activeSelf());
    EXPECT_TRUE(targets.target1Tick->activeSelf());
}

// Where collected pieces fly and where the top bar's picture lies, for screens of several shapes.
TEST(PlayScreen, SlotObjectsAndTheBarFollowTheHudOnEveryScreen) {
    struct Screen {
        int width, height;
    };
    for (const Screen sc : {Screen{720, 1280}, Screen{1080, 2340}, Screen{1536, 2048}, Screen{600, 1300}}) {
        SCOPED_TRACE(std::to_string(sc.width) + "x" + std::to_string(sc.height));
        HudScene hud(LevelFixture{.items = kOneMoveToBlue,
                                  .target1 = "2,5,1",
                                  .target2 = "2,5,2",
                                  .target3 = "2,5,3",
                                  .target4 = "2,5,4"},
                     {}, sc.width, sc.height);
        Camera* camera = Camera::main();
        ASSERT_NE(camera, nullptr);
        hud.backend().renderer().lastFrame();  // the world objects follow the HUD in a drawn picture
        const Ref<GameObject>* icons[4] = {&hud.targets().target1, &hud.targets().target2,
                                           &hud.targets().target3, &hud.targets().target4};
        for (int k = 0; k < 4; ++k) {
            const GameObject* slot = World::Find("Target " + std::to_string(k + 1));
            ASSERT_NE(slot, nullptr);
            const Vec3 onScreen = camera->WorldToScreenPoint(slot->position());
            const Vec2 icon = ScreenCentre(icons[k]->get());
            EXPECT_NEAR(onScreen.x, icon.x, 0.5f) << "slot " << k + 1;
            EXPECT_NEAR(onScreen.y, icon.y, 0.5f) << "slot " << k + 1;
        }
        // Every HUD picture and label lies on the screen.
        for (const DrawItem& d : CollectDrawList(hud.world())) {
            if (d.space != DrawItem::Space::Screen) continue;
            EXPECT_GE(d.x - d.width * 0.5f, -0.5f) << d.objectName;
            EXPECT_LE(d.x + d.width * 0.5f, static_cast<float>(sc.width) + 0.5f) << d.objectName;
            EXPECT_GE(d.y - d.height * 0.5f, -0.5f) << d.objectName;
        }
        // The bar's picture spans the screen's width along its top edge.
        const GameObject* plate = World::Find("Top Bar");
        ASSERT_NE(plate, nullptr);
        const Bounds bounds = plate->GetComponent<SpriteRenderer>()->bounds();
        const Vec3 topLeft = camera->WorldToScreenPoint(Vec3{bounds.min().x, bounds.max().y, 0});
        const Vec3 bottomRight = camera->WorldToScreenPoint(Vec3{bounds.max().x, bounds.min().y, 0});
        EXPECT_NEAR(topLeft.x, 0.0f, 1.0f);
        EXPECT_NEAR(topLeft.y, static_cast<float>(sc.height), 1.0f);
        EXPECT_NEAR(bottomRight.x, static_cast<float>(sc.width), 1.0f);
        EXPECT_LT(bottomRight.y, static_cast<float>(sc.height));
        // The moves badge's picture lies under the moves number, where the ring effect shows.
        const GameObject* badge = World::Find("Moves Badge Picture");
        ASSERT_NE(badge, nullptr);
        const Vec3 badgeOnScreen = camera->WorldToScreenPoint(badge->position());
        const Vec2 number = ScreenCentre(hud.top().movesText->parent());
        EXPECT_NEAR(badgeOnScreen.x, number.x, 0.5f);
        EXPECT_NEAR(badgeOnScreen.y, number.y, 0.5f);
    }
}

}  // namespace
}  // namespace crumble::test
