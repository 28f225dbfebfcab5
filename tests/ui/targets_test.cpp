// The target slots: the icon and scale per target type, hidden slots, amounts counting down as pieces
// land, the tick and the icon pulse once a target is met.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hud_scene.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/hud_widgets.h"

namespace crumble::test {
namespace {

// Three rows of four pieces. No row or column holds the same letter twice, so the board starts
// without a line of three; the equal letters lie on diagonals.
const char* const kSmallBoard =
    "b g o p\n"
    "g o p r\n"
    "o p r y";

// Largest icon scale seen over the next `frames` frames.
float LargestScale(HudScene& hud, const Ref<GameObject>& icon, int frames) {
    // Each pass steps one frame before it reads the scale, so the scale on entry is not counted.
    // The starting value of 0 lies below the scales in use here and cannot win.
    float largest = 0.0f;
    for (int k = 0; k < frames; ++k) {
        hud.Frames(1);
        largest = std::max(largest, icon->localScale().x);
    }
    return largest;
}

// Calls the lookup alone, with no scene. An empty path means there is no picture for that colour.
// Cookies know the colours 1 to 6 and collectibles 1 to 20, so 0, 7 and 21 probe just outside
// those ranges and still get scale 1.
TEST(TargetSlots, IconAndScalePerTargetType) {
    struct Case {
        TARGET_TYPE type;
        int color;
        std::string_view path;
        float scale;  // 0 = the icon keeps its scale
    };
    const Case cases[] = {
        {TARGET_TYPE::COOKIE, 1, Configure::Cookie1(), 1.0f},
        {TARGET_TYPE::COOKIE, 6, Configure::Cookie6(), 1.0f},
        {TARGET_TYPE::COOKIE, 7, "", 1.0f},
        {TARGET_TYPE::COOKIE, 0, "", 1.0f},
        {TARGET_TYPE::MARSHMALLOW, 0, Configure::Marshmallow(), 1.0f},
        {TARGET_TYPE::WAFFLE, 0, Configure::Waffle1(), 0.75f},
        {TARGET_TYPE::COLLECTIBLE, 1, Configure::Collectible1(), 1.0f},
        {TARGET_TYPE::COLLECTIBLE, 20, Configure::Collectible20(), 1.0f},
        {TARGET_TYPE::COLLECTIBLE, 21, "", 1.0f},
        {TARGET_TYPE::COLUMN_ROW_BREAKER, 3, Configure::ColumnRowBreaker(), 0.0f},
        {TARGET_TYPE::BOMB_BREAKER, 0, Configure::GenericBombBreaker(), 0.0f},
        {TARGET_TYPE::X_BREAKER, 0, Configure::GenericXBreaker(), 0.0f},
        {TARGET_TYPE::CAGE, 0, Configure::Cage1(), 0.75f},
        {TARGET_TYPE::RAINBOW, 0, Configure::CookieRainbow(), 0.0f},
        {TARGET_TYPE::GINGERBREAD, 2, Configure::GingerbreadGeneric(), 0.0f},
        {TARGET_TYPE::CHOCOLATE, 0, Configure::Chocolate1(), 0.0f},
        {TARGET_TYPE::ROCK_CANDY, 4, Configure::RockCandyGeneric(), 0.0f},
    };
    for (const Case& c : cases) {
        // The colour matters only for cookies and collectibles in this table. The 3 given to the
        // column-row breaker, the 2 for gingerbread and the 4 for rock candy lead to the one
        // generic picture of their type.
        const UITarget::Icon icon = UITarget::IconFor(c.type, c.color);
        EXPECT_EQ(icon.path, c.path) << "type " << static_cast<int>(c.type) << " colour " << c.color;
        EXPECT_FLOAT_EQ(icon.scale, c.scale) << "type " << static_cast<int>(c.type);
    }
}

// A target string reads type, amount and, where the type needs it, colour: "2,5,5" is five cookies
// of colour 5, and "4,3" is three waffles. Target 3 is left out and "1,500" is a score target, so
// two of the four slots stay visible.
TEST(TargetSlots, SetUpShowsCollectTargetsAndHidesTheOthers) {
    LevelFixture level{.items = kSmallBoard, .target1 = "2,5,5", .target2 = "4,3", .target4 = "1,500"};
    HudScene hud(level);
    UITarget& t = hud.targets();
    EXPECT_EQ(PictureIn(t.target1), Configure::Cookie5());
    EXPECT_EQ(TextIn(t.target1Amount), "5");
    EXPECT_TRUE(t.target1Amount->activeSelf());
    EXPECT_FALSE(t.target1Tick->activeSelf());
    EXPECT_EQ(PictureIn(t.target2), Configure::Waffle1());
    // Waffles are drawn at 0.75, the scale that IconFor returns for them, and it applies to both
    // axes.
    EXPECT_FLOAT_EQ(t.target2->localScale().x, 0.75f);
    EXPECT_FLOAT_EQ(t.target2->localScale().y, 0.75f);
    EXPECT_EQ(TextIn(t.target2Amount), "3");
    EXPECT_TRUE(t.target1->parent()->activeInHierarchy());
    EXPECT_TRUE(t.target2->parent()->activeInHierarchy());
    EXPECT_FALSE(t.target3->parent()->activeSelf()) << "an empty target hides its slot";
    EXPECT_FALSE(t.target4->parent()->activeSelf()) << "a score target hides its slot";
    // The two shown slots sit side by side in the middle of the row.
    const float x1 = t.target1->parent()->GetComponent<RectTransform>()->anchoredPosition().x;
    const float x2 = t.target2->parent()->GetComponent<RectTransform>()->anchoredPosition().x;
    // Two slots centred on 0 lie half a spacing to either side: with a spacing of 100 they would
    // sit at -50 and 50. Checking the symmetry and the gap together pins both positions without
    // naming a number.
    EXPECT_NEAR(x1, -x2, 1e-3f);
    EXPECT_NEAR(x2 - x1, t.slotSpacing, 1e-3f);
    // The slot cards drawn in the world follow in the picture: shown under the centred slots, hidden
    // with theirs.
    hud.backend().renderer().lastFrame();
    const GameObject* card1 = World::Find("Slot 1 Picture");
    ASSERT_NE(card1, nullptr);
    const Vec3 onScreen = Camera::main()->WorldToScreenPoint(card1->position());
    EXPECT_NEAR(onScreen.x, ScreenCentre(t.target1->parent()).x, 0.5f);
    // A card is hidden by switching off its renderer, not its object, which is why World::Find can
    // still return the cards of slots 3 and 4 below.
    EXPECT_TRUE(card1->GetComponent<SpriteRenderer>()->enabled());
    EXPECT_FALSE(World::Find("Slot 3 Picture")->GetComponent<SpriteRenderer>()->enabled());
    EXPECT_FALSE(World::Find("Slot 4 Picture")->GetComponent<SpriteRenderer>()->enabled());
}

// The hook changes the loaded level and the icons before the slots are set up. Only so can colour
// 7 reach the set-up, and only so can the 0.9 scales show which icons the set-up rescales.
TEST(TargetSlots, UnknownColourKeepsThePictureAndUnscaledTypesKeepTheirScale) {
    LevelFixture level{.items = kSmallBoard, .target1 = "2,4,1", .target2 = "6,2"};
    std::string configured;
    HudScene hud(level, [&configured] {
        LevelLoader::instance->target1Color = 7;
        UITarget& t = *UITarget::instance;
        // Remembers the picture the slot had before set-up, since a colour without a path must
        // leave exactly that one in place.
        configured = PictureIn(t.target1);
        SetUniformScale(t.target1, 0.9f);
        SetUniformScale(t.target2, 0.9f);
    });
    UITarget& t = hud.targets();
    EXPECT_EQ(PictureIn(t.target1), configured);
    EXPECT_EQ(TextIn(t.target1Amount), "4");
    EXPECT_FLOAT_EQ(t.target1->localScale().x, 1.0f) << "cookies always get scale 1";
    EXPECT_EQ(PictureIn(t.target2), Configure::ColumnRowBreaker());
    // The column-row breaker has scale 0 in IconFor, which means "leave it", so the 0.9 from the
    // hook survives while the cookie next to it is set back to 1.
    EXPECT_FLOAT_EQ(t.target2->localScale().x, 0.9f);
}

// Both targets load as plain cookies and get their types overwritten before set-up. Type 13, rock
// candy, is the last one that shows a slot; 14 is the first past it, so the two cases fix the
// upper bound.
TEST(TargetSlots, TypesOutsideTheCollectRangeHideTheirSlot) {
    LevelFixture level{.items = kSmallBoard, .target1 = "2,4,1", .target2 = "2,4,2"};
    HudScene hud(level, [] {
        LevelLoader::instance->target1Type = static_cast<TARGET_TYPE>(14);
        LevelLoader::instance->target2Type = static_cast<TARGET_TYPE>(13);
    });
    EXPECT_FALSE(hud.targets().target1->parent()->activeSelf());
    EXPECT_TRUE(hud.targets().target2->parent()->activeSelf());
    EXPECT_EQ(PictureIn(hud.targets().target2), Configure::RockCandyGeneric());
}

// Each call to UpdateTargetAmount stands for one landed piece, and its argument is the slot number
// from 1, not an amount. Two waffles are wanted, so the first call leaves 1 and the second meets
// the target.
TEST(TargetSlots, LandingPiecesCountDownThenTheTickShowsAndTheIconPulses) {
    LevelFixture level{.items = kSmallBoard, .target1 = "4,2", .target2 = "2,9,3"};
    HudScene hud(level);
    UITarget& t = hud.targets();
    t.UpdateTargetAmount(1);
    EXPECT_EQ(TextIn(t.target1Amount), "1");
    EXPECT_TRUE(t.target1Amount->activeSelf());
    EXPECT_FALSE(t.target1Tick->activeSelf());
    // Half a second of frames at the waffle's own 0.75 proves that nothing pulsed; a pulse would
    // have reached 1.5.
    EXPECT_FLOAT_EQ(LargestScale(hud, t.target1, 30), 0.75f) << "no pulse before the target is met";

    t.UpdateTargetAmount(1);
    EXPECT_EQ(TextIn(t.target1Amount), "0");
    EXPECT_FALSE(t.target1Amount->activeSelf());
    EXPECT_TRUE(t.target1Tick->activeSelf());
    // Forty frames, about 0.67 s at 60 a second, cover the whole pulse, so both its peak here and
    // its resting scale on the next line can be read from one run.
    EXPECT_FLOAT_EQ(LargestScale(hud, t.target1, 40), 1.5f);
    EXPECT_FLOAT_EQ(t.target1->localScale().x, 1.0f) << "the pulse ends at 1, also for a waffle icon";

    // A further piece lowers the hidden amount and pulses again.
    t.UpdateTargetAmount(1);
    EXPECT_EQ(TextIn(t.target1Amount), "-1");
    EXPECT_FALSE(t.target1Amount->activeSelf());
    // The count does not stop at 0 and the pulse is not limited to the first time: every piece
    // that lands on a met target starts it again.
    EXPECT_FLOAT_EQ(LargestScale(hud, t.target1, 40), 1.5f);

    // Other slot numbers change nothing.
    t.UpdateTargetAmount(0);
    t.UpdateTargetAmount(5);
    // Slots are numbered 1 to 4, so 0 and 5 lie just outside. Slot 2 still shows its full 9, which
    // also proves that the three calls for slot 1 never touched it.
    EXPECT_EQ(TextIn(t.target1Amount), "-1");
    EXPECT_EQ(TextIn(t.target2Amount), "9");
}

}  // namespace
}  // namespace crumble::test
