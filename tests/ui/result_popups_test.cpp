// The popups that end a level, pressed through their buttons on the play scene the game builds: what
// they pay, what they give and what the board does next.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/game_data.h"
#include "support/scenario.h"
#include "ui/popup.h"
#include "ui/ui_top.h"

namespace crumble::test {
namespace {

// A blue line of three is one swap away: (2,2) dragged up.
const char* const kOneMoveToBlue =
    "# # # # #\n"
    "b b p g o\n"
    "o g b r p\n"
    "g r o b y";

GameObject* Below(GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    for (GameObject* child : root->children()) {
        if (child->name() == name) return child;
        if (GameObject* found = Below(child, name)) return found;
    }
    return nullptr;
}

std::string TextOf(GameObject* root, const std::string& name) {
    GameObject* obj = Below(root, name);
    auto* text = obj ? obj->GetComponent<UIText>() : nullptr;
    return text ? text->text : "<none>";
}

// Presses the button `name` of the open popup `popup`, as a finger would once it has grown in.
void Press(Scenario& s, const char* popup, const char* name) {
    s.Run(0.4f);
    GameObject* button = Below(World::Find(popup), name);
    ASSERT_NE(button, nullptr) << name << " in " << popup;
    button->GetComponent<UIButton>()->Click();
    s.Run(0.1f);
}

bool Open(const char* popup) {
    GameObject* obj = World::Find(popup);
    auto* p = obj ? obj->GetComponent<Popup>() : nullptr;
    return p && !p->closing();
}

// The level lost with its only move; the lose popup is up.
void Lose(Scenario& s, int coins) {
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,10,1", .score1 = 5000}));
    GameData::instance->SavePlayerCoin(coins);
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    s.Run(1.0f);
    ASSERT_TRUE(Open("LosePopup(Clone)"));
}

TEST(LosePopup, FiveMoreMovesCostTheirPriceAndNeverACoinTooFew) {
    const int cost = Configure::Current().keepPlayingCost;
    struct Case {
        int coins;
        bool bought;
    };
    for (const Case c : {Case{cost, true}, Case{cost - 1, false}}) {
        SCOPED_TRACE(c.coins);
        Scenario s;
        Lose(s, c.coins);
        EXPECT_EQ(TextOf(World::Find("LosePopup(Clone)"), "CoinText"), std::to_string(c.coins));
        Press(s, "LosePopup(Clone)", "Keep");
        Board& b = s.board();
        if (c.bought) {
            EXPECT_EQ(GameData::instance->GetPlayerCoin(), 0);
            EXPECT_EQ(b.moveLeft, 5);
            EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
            EXPECT_FALSE(Open("LosePopup(Clone)"));
            EXPECT_EQ(UITop::instance->moves, 5);
            s.ClearEvents();
            s.Drag(2, 3, SWAP_DIRECTION::TOP);
            const auto swaps = s.EventsNamed("swap");
            ASSERT_EQ(swaps.size(), 1u);
            EXPECT_NE(swaps[0].fields["result"], "refused") << "play goes on with the moves bought";
        } else {
            EXPECT_EQ(GameData::instance->GetPlayerCoin(), cost - 1) << "nothing is spent";
            EXPECT_TRUE(Open("ShopPopupPlay(Clone)")) << "too few coins open the shop";
            EXPECT_TRUE(Open("LosePopup(Clone)"));
            EXPECT_EQ(b.moveLeft, 0);
        }
    }
}

TEST(LosePopup, SkipRecordsTheLevelWithNoStarsAndOpensTheNext) {
    Scenario s;
    Lose(s, 1000);
    const int level = LevelLoader::instance->level;
    GameData::instance->SaveOpendedLevel(level);
    s.ClearEvents();
    Press(s, "LosePopup(Clone)", "Skip");
    EXPECT_EQ(GameData::instance->GetPlayerCoin(), 1000 - Configure::Current().skipLevelCost);
    EXPECT_EQ(GameData::instance->GetLevelStar(level), 0);
    EXPECT_EQ(GameData::instance->GetOpendedLevel(), level + 1);
    EXPECT_EQ(Configure::Current().autoPopup, level + 1);
    const auto restarts = s.EventsNamed("restart");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].fields["button"], "skip");
}

TEST(LosePopup, ALostLevelShowsNoGoldStars) {
    Scenario s;
    // The only move scores past the first star and still loses.
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,10,1", .score1 = 10}));
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    s.Run(2.0f);
    ASSERT_TRUE(Open("LosePopup(Clone)"));
    UIImage* mark = UITop::instance->progressStar1->GetComponent<UIImage>();
    EXPECT_EQ(mark->sprite.name.str(), "ui/star_empty");
}

// Won with the last move: the stars come in one by one, then the continue button.
TEST(WinPopup, ShowsTheStarsThenTheButtonAndGivesALife) {
    struct Case {
        int life;
        int maxLevel;  // the level won is the last one when it is this fixture's
        int lifeAfter;
        const char* button;
    };
    Configure& config = Configure::Current();
    for (const Case c : {Case{2, 100, 3, "Next"}, Case{config.maxLife, 0, config.maxLife, "Close"}}) {
        SCOPED_TRACE(c.button);
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,3,1", .score1 = 10,
                                        .score2 = 20, .score3 = 100000}));
        Configure::instance->life = c.life;
        Configure::instance->maxLevel = c.maxLevel ? c.maxLevel : LevelLoader::instance->level;
        s.Drag(2, 2, SWAP_DIRECTION::TOP);
        s.Run(0.2f);
        GameObject* win = World::Find("WinPopup(Clone)");
        ASSERT_TRUE(Open("WinPopup(Clone)"));
        EXPECT_EQ(Configure::instance->life, c.lifeAfter);
        GameObject* next = Below(win, "Continue");
        EXPECT_FALSE(next->activeSelf());
        EXPECT_FALSE(Below(win, "Star Slot 1")->children()[0]->activeSelf());
        s.Run(3.2f);
        EXPECT_TRUE(next->activeSelf());
        EXPECT_EQ(TextOf(next, "Caption"), c.button);
        EXPECT_EQ(s.board().star, 2);
        EXPECT_TRUE(Below(win, "Star Slot 2")->children()[0]->activeSelf());
        EXPECT_FALSE(Below(win, "Star Slot 3")->children()[0]->activeSelf());
        EXPECT_EQ(TextOf(win, "ScoreText"), "Score: " + std::to_string(s.board().score));
    }
}

}  // namespace
// The settings' sound and music switches: one press switches once, the stored state is what the icon
// shows, and a settings popup opened later shows what was stored.
TEST(SettingsPopup, EachSwitchTurnsOnceAPressAndShowsTheStoredState) {
    for (const char* which : {"SoundButton", "MusicButton"}) {
        SCOPED_TRACE(which);
        const std::string key = std::string(which) == "SoundButton" ? "sound_on" : "music_on";
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue}));
        Prefs::SetInt(key, 1);
        const auto icon = [which] {
            GameObject* obj = Below(Below(World::Find("SettingsPopup(Clone)"), which), "Icon");
            auto* image = obj ? obj->GetComponent<UIImage>() : nullptr;
            return image ? std::string(image->sprite.name) : std::string("<none>");
        };
        s.backend().BackKey();
        s.Run(0.1f);
        ASSERT_TRUE(Open("SettingsPopup(Clone)"));
        const std::string on = icon();
        Press(s, "SettingsPopup(Clone)", which);
        EXPECT_EQ(Prefs::GetInt(key, 1), 0);
        const std::string off = icon();
        EXPECT_NE(off, on);
        s.backend().BackKey();
        s.Run(0.7f);
        ASSERT_FALSE(Open("SettingsPopup(Clone)"));
        s.backend().BackKey();
        s.Run(0.1f);
        EXPECT_EQ(icon(), off) << "a new popup shows the stored state";
        Press(s, "SettingsPopup(Clone)", which);
        EXPECT_EQ(Prefs::GetInt(key, 0), 1);
        EXPECT_EQ(icon(), on);
    }
}

}  // namespace crumble::test
