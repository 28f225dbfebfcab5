// The top bar: set-up from the level, the score counting up, the progress bar per star band, the star
// marks turning gold once, and the moves with their ring effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hud_scene.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/hud_widgets.h"

namespace crumble::test {
namespace {

// No letter repeats within a row or column, so no line of three stands at the start and the scores
// in these tests come only from the calls they make.
const char* const kSmallBoard =
    "b g o p\n"
    "g o p r\n"
    "o p r y";

// Stars at 100, 200 and 300 make three bands of equal width, which keeps the expected bar lengths
// easy to work out by hand. Only the number of moves varies between tests.
LevelFixture Level(int moves = 20) {
    return LevelFixture{.items = kSmallBoard, .moves = moves, .score1 = 100, .score2 = 200, .score3 = 300};
}

TEST(TopBar, SetUpShowsTheLevelAnEmptyBarAndTheMoves) {
    HudScene hud(Level(20));
    UITop& top = hud.top();
    EXPECT_EQ(TextIn(top.levelText), "7");
    EXPECT_EQ(TextIn(top.scoreText), "0");
    EXPECT_EQ(TextIn(top.movesText), "20");
    EXPECT_EQ(top.moves, 20);
    EXPECT_EQ(top.star1, 100);
    EXPECT_EQ(top.star2, 200);
    EXPECT_EQ(top.star3, 300);
    EXPECT_FLOAT_EQ(ImageOf(top.progess)->fillAmount, 0.0f);
    EXPECT_EQ(ImageOf(top.progess)->type, ImageType::Filled);
    // The three star marks must start with the empty picture, because later tests tell a reached
    // star by its change to the gold one.
    for (const Ref<GameObject>* star : {&top.progressStar1, &top.progressStar2, &top.progressStar3})
        EXPECT_EQ(PictureIn(*star), "ui/star_empty");
}

// The booster is read during set-up, so each case sets it in the hook and builds a new scene. 20
// moves become 25 or 23 with the booster chosen; without it, plusMoves is ignored and 20 stays.
TEST(TopBar, FiveMovesBoosterAddsTheConfiguredMoves) {
    struct Case {
        bool chosen;
        int plusMoves;
        const char* shown;
    };
    for (const Case& c : {Case{false, 5, "20"}, Case{true, 5, "25"}, Case{true, 3, "23"}}) {
        HudScene hud(Level(20), [&c] {
            Configure::instance->beginFiveMoves = c.chosen;
            Configure::instance->plusMoves = c.plusMoves;
        });
        EXPECT_EQ(TextIn(hud.top().movesText), c.shown) << "booster " << c.chosen << ", plus " << c.plusMoves;
    }
}

// Counting takes 0.5 s, which is 30 frames at 60 a second. The checks fall at frame 15 (about 150
// of 300), frame 29 (just short of the end) and frame 31 (done).
TEST(TopBar, ScoreCountsUpAndEndsOnTheTotalHalfASecondAfterTheCall) {
    HudScene hud(Level());
    // Without a watcher the label would stay at 0 until the count ends, so the halfway check needs
    // this call.
    hud.Watch();
    UITop& top = hud.top();
    top.UpdateScoreAmount(300);
    EXPECT_EQ(TextIn(top.scoreText), "0") << "the count starts from the last total";
    hud.Frames(15);
    const int halfway = std::stoi(TextIn(top.scoreText));
    EXPECT_GT(halfway, 100);
    EXPECT_LT(halfway, 200);
    hud.Frames(14);
    EXPECT_NE(TextIn(top.scoreText), "300") << "still counting just before 0.5 s";
    hud.Frames(2);
    EXPECT_EQ(TextIn(top.scoreText), "300");
    // `start` moves to the new total only when a count ends, and the next count begins from it.
    EXPECT_EQ(top.start, 300);

    // The next count runs from there.
    top.UpdateScoreAmount(420);
    EXPECT_EQ(TextIn(top.scoreText), "300");
    hud.Run(0.6f);
    EXPECT_EQ(TextIn(top.scoreText), "420");
}

// The first count runs from 0 to 0.5 s and the second, called at frame 12, from 0.2 to 0.7 s.
// Frame 32 lies after the first end and before the second, so `start` is 100 there; by frame 43
// both are over and 260 must stand.
TEST(TopBar, OverlappingScoreCountsEndOnTheLastTotal) {
    HudScene hud(Level());
    UITop& top = hud.top();
    top.UpdateScoreAmount(100);
    hud.Frames(12);
    top.UpdateScoreAmount(260);
    hud.Frames(20);
    EXPECT_EQ(top.start, 100) << "the first count has ended";
    hud.Frames(11);
    EXPECT_EQ(TextIn(top.scoreText), "260");
    EXPECT_EQ(top.start, 260);
}

// The first two bands are each worth 0.33 of the bar and the last one 0.34. A score of 150 is half
// way through the second band: 0.33 + 0.5 * 0.33 = 0.495. For 250 it is 0.66 + 0.5 * 0.34 = 0.83.
// From 300 on the bar stays at 1.
TEST(TopBar, ProgressFollowsTheStarBands) {
    struct Case {
        int score;
        float progress;
        int goldStar;  // the one star mark this update turns gold, 0 for none
    };
    const Case cases[] = {
        {0, 0.0f, 0},    {50, 0.165f, 0}, {100, 0.33f, 1}, {150, 0.495f, 1},
        {200, 0.66f, 2}, {250, 0.83f, 2}, {300, 1.0f, 3},  {5000, 1.0f, 3},
    };
    const std::string gold(Configure::ProgressGoldStar());
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        // A new scene for each score, since the greeting flags and gold stars of one case would
        // otherwise still be set in the next.
        HudScene hud(Level());
        UITop& top = hud.top();
        top.UpdateProgressBar(c.score);
        EXPECT_NEAR(top.progress, c.progress, 1e-5f);
        // A jump straight into a band turns only that band's star, not the ones it skipped.
        EXPECT_EQ(top.greeting1, c.goldStar == 1);
        EXPECT_EQ(top.greeting2, c.goldStar == 2);
        EXPECT_EQ(top.greeting3, c.goldStar == 3);
        // Long enough for the 0.5 s fill and for the star, which turns gold after 0.5 s and
        // finishes its pulse at 1.0 s.
        hud.Run(1.2f);
        EXPECT_FLOAT_EQ(ImageOf(top.progess)->fillAmount, top.progress) << "the bar ends on its target";
        // Compares two truth values, so a star that is gold when it should not be fails just like
        // one that stayed empty.
        EXPECT_EQ(PictureIn(top.progressStar1) == gold, c.goldStar == 1);
        EXPECT_EQ(PictureIn(top.progressStar2) == gold, c.goldStar == 2);
        EXPECT_EQ(PictureIn(top.progressStar3) == gold, c.goldStar == 3);
    }
}

TEST(TopBar, BarFillsSmoothlyTowardsEachNewTarget) {
    HudScene hud(Level());
    hud.Watch();
    UITop& top = hud.top();
    top.UpdateProgressBar(100);
    hud.Frames(15);
    // After 15 of 30 frames an even fill towards 0.33 would stand near 0.165; the bounds leave
    // room around that without allowing a jump to either end.
    const float midway = ImageOf(top.progess)->fillAmount;
    EXPECT_GT(midway, 0.1f);
    EXPECT_LT(midway, 0.25f);
    hud.Frames(16);
    EXPECT_FLOAT_EQ(ImageOf(top.progess)->fillAmount, 0.33f);
    // The next fill starts where the bar is.
    top.UpdateProgressBar(200);
    hud.Frames(1);
    // One frame into the second fill the bar is already past 0.33, so it did not drop back to 0
    // first.
    EXPECT_GT(ImageOf(top.progess)->fillAmount, 0.33f);
    hud.Run(0.6f);
    EXPECT_FLOAT_EQ(ImageOf(top.progess)->fillAmount, 0.66f);
}

// The delay and the pulse each take 0.5 s. At 0.45 s the star must still be empty, and the 48
// frames after that catch the peak of 1.5 and the return to 1.
TEST(TopBar, StarTurnsGoldHalfASecondLaterWithOnePulse) {
    HudScene hud(Level());
    UITop& top = hud.top();
    const std::string gold(Configure::ProgressGoldStar());
    top.UpdateProgressBar(100);  // exactly the first star's score: second band
    EXPECT_NEAR(top.progress, 0.33f, 1e-6f);
    hud.Run(0.45f);
    EXPECT_EQ(PictureIn(top.progressStar1), "ui/star_empty");
    float largest = 0.0f;
    for (int k = 0; k < 48; ++k) {  // to 1.25 s: the pulse ends at 1.0 s
        hud.Frames(1);
        largest = std::max(largest, top.progressStar1->localScale().x);
    }
    EXPECT_EQ(PictureIn(top.progressStar1), gold);
    EXPECT_FLOAT_EQ(largest, 1.5f);
    EXPECT_FLOAT_EQ(top.progressStar1->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(top.progressStar1->localScale().y, 1.0f);

    // Staying in the band, or coming back to it, does not pulse the star again.
    top.UpdateProgressBar(150);
    top.UpdateProgressBar(120);
    // 72 frames are 1.2 s, longer than the delay and pulse together, so a second pulse could not
    // slip past the end of the loop.
    for (int k = 0; k < 72; ++k) {
        hud.Frames(1);
        ASSERT_FLOAT_EQ(top.progressStar1->localScale().x, 1.0f);
    }
    // The highest score given was 150, below the second star's 200.
    EXPECT_EQ(PictureIn(top.progressStar2), "ui/star_empty");
}

// Three calls on two moves: the last one finds 0 and must neither go below it nor change the
// label.
TEST(TopBar, MovesCountDownAndStopAtZero) {
    HudScene hud(Level(2));
    UITop& top = hud.top();
    top.DecreaseMoves(false);
    EXPECT_EQ(TextIn(top.movesText), "1");
    top.DecreaseMoves(false);
    EXPECT_EQ(TextIn(top.movesText), "0");
    top.DecreaseMoves(false);
    EXPECT_EQ(TextIn(top.movesText), "0");
    EXPECT_EQ(top.moves, 0);
    EXPECT_EQ(EffectPool::Current().InstanceCount(Configure::RingExplosion()), 0) << "no ring without effect";
}

// Rings are made only in a watched world, hence Watch before the first call. The second ring is a
// separate instance, as the first is still in use, so the count is 2.
TEST(TopBar, RingShowsUnderTheMovesLabel) {
    HudScene hud(Level(1));
    hud.Watch();
    UITop& top = hud.top();
    top.DecreaseMoves(true);
    top.DecreaseMoves(true);  // at 0: the moves stay, the ring still shows
    EXPECT_EQ(TextIn(top.movesText), "0");
    EXPECT_EQ(EffectPool::Current().InstanceCount(Configure::RingExplosion()), 2);
    GameObject* ring = World::Find("Moves Ring");
    ASSERT_NE(ring, nullptr);
    // The ring lives in the world and the label on the screen, so the ring is projected through
    // the camera before the two are compared, to within half a pixel.
    const Vec3 onScreen = Camera::main()->WorldToScreenPoint(ring->position());
    const Vec2 label = ScreenCentre(top.movesText.get());
    EXPECT_NEAR(onScreen.x, label.x, 0.5f);
    EXPECT_NEAR(onScreen.y, label.y, 0.5f);
    EXPECT_NEAR(top.MovesWorldPosition().x, ring->position().x, 1e-4f);
}

// Set5Moves replaces the count instead of adding to it: 3 moves become 5, not 8, and plusMoves,
// set to 3 here, plays no part. It also shows one ring.
TEST(TopBar, KeepPlayingShowsFiveMovesWhateverTheBoosterGives) {
    HudScene hud(Level(3), [] { Configure::instance->plusMoves = 3; });
    hud.Watch();
    UITop& top = hud.top();
    top.Set5Moves();
    EXPECT_EQ(TextIn(top.movesText), "5");
    EXPECT_EQ(top.moves, 5);
    EXPECT_EQ(EffectPool::Current().InstanceCount(Configure::RingExplosion()), 1);
    top.DecreaseMoves(false);
    EXPECT_EQ(TextIn(top.movesText), "4");
}

// Nobody watching: no ring is made, and the score and the bar show their ends without what lies in
// between, at the same moment.
TEST(TopBar, AWorldNobodyWatchesMakesNoLooks) {
    // Same calls as in the watched tests but without Watch. At frame 15 the label and the bar
    // still show their old values, where a watched scene would be half way; at frame 31, past 0.5
    // s, both show the end.
    HudScene hud(Level(1));
    UITop& top = hud.top();
    top.DecreaseMoves(true);
    EXPECT_EQ(EffectPool::Current().InstanceCount(Configure::RingExplosion()), 0);
    top.UpdateScoreAmount(300);
    top.UpdateProgressBar(100);
    hud.Frames(15);
    EXPECT_EQ(TextIn(top.scoreText), "0");
    EXPECT_FLOAT_EQ(ImageOf(top.progess)->fillAmount, 0.0f);
    hud.Frames(16);
    EXPECT_EQ(TextIn(top.scoreText), "300");
    EXPECT_FLOAT_EQ(ImageOf(top.progess)->fillAmount, top.progress);
}

}  // namespace
}  // namespace crumble::test
