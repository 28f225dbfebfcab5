// What the play screen asks of the board: the settings and the back key, the booster bar and keeping
// on after a loss. The board takes each request only when it may be interrupted, so no button or key,
// pressed at any moment, leaves a level waiting behind a popup.
#include <gtest/gtest.h>

#include <string>

#include "board/game_events.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "progress/ui_booster_popup.h"
#include "scenes/play_scene.h"
#include "support/scenario.h"
#include "ui/popup.h"
#include "ui/ui_settings.h"

namespace crumble::test {
namespace {

// A blue line of three is one swap away: (2,2) dragged up.
const char* const kOneMoveToBlue =
    "# # # # #\n"
    "b b p g o\n"
    "o g b r p\n"
    "g r o b y";

// The settings popup as a real game registers it: a popup with its close handler.
void RegisterSettingsPopup() {
    Resources::RegisterTemplate(PlayPopupTemplate("SettingsPopup"), [](World& world) {
        GameObject* popup = world.CreateObject("SettingsPopup");
        popup->AddComponent<Popup>();
        popup->AddComponent<UISettingsPopup>();
        return popup;
    });
}

std::vector<std::string> CommandResults(const Scenario& s) {
    std::vector<std::string> out;
    for (const RecordedEvent& e : s.EventsNamed("command")) {
        std::string line = e.fields["kind"].get<std::string>() + " " + e.fields["result"].get<std::string>();
        if (e.fields.contains("reason")) line += " " + e.fields["reason"].get<std::string>();
        out.push_back(line);
    }
    return out;
}

TEST(PlayCommands, BackKeyOpensTheSettingsOnAnIdleBoardAndClosesThem) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue}));
    RegisterSettingsPopup();
    Board& b = s.board();
    s.ClearEvents();
    s.backend().BackKey();
    s.Run(0.1f);
    ASSERT_NE(World::Find("SettingsPopup(Clone)"), nullptr);
    EXPECT_EQ(b.state, GAME_STATE::OPENING_POPUP);
    EXPECT_EQ(b.playerPopup, PlayerPopup::Settings);
    EXPECT_FALSE(b.IsIdle()) << "covered by a popup, the board is not idle";
    s.backend().BackKey();
    s.Run(0.7f);
    EXPECT_EQ(World::Find("SettingsPopup(Clone)"), nullptr);
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
    EXPECT_EQ(b.playerPopup, PlayerPopup::None);
    EXPECT_EQ(CommandResults(s), (std::vector<std::string>{"open_settings taken", "close_popup taken"}));
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    EXPECT_EQ(b.moveLeft, 19) << "play goes on after the settings";
}

TEST(PlayCommands, ASettingsPopupThatCannotBeShownIsNeverOpened) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue}));
    // A settings menu whose popup has no face.
    ASSERT_TRUE(UISettings::instance && UISettings::instance->settingsPopup);
    UISettings::instance->settingsPopup->popupPrefab = "Popups/NoSuchPopup";
    Board& b = s.board();
    for (int k = 0; k < 5; ++k) {
        s.backend().BackKey();
        s.Run(0.1f);
    }
    EXPECT_EQ(World::Find("SettingsPopup(Clone)"), nullptr);
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    EXPECT_EQ(b.moveLeft, 19);
}

// The back key pressed in every frame of the last move's cascade: the settings stay shut while pieces
// fall, and the level still ends with its lose popup.
TEST(PlayCommands, BackKeyDuringTheLastCascadeNeverFreezesTheLevel) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,10,1"}));
    RegisterSettingsPopup();
    Board& b = s.board();
    s.ClearEvents();
    int presses = 0;
    s.onEvent = [&](const RecordedEvent& e) {
        if (e.name == "level_end") return;
        s.backend().BackKey();
        ++presses;
    };
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    s.Run(2.0f);
    s.onEvent = nullptr;
    EXPECT_GT(presses, 10);
    ASSERT_EQ(s.EventsNamed("level_end").size(), 1u);
    EXPECT_EQ(s.EventsNamed("level_end")[0].fields["result"], "lose");
    EXPECT_EQ(World::Find("SettingsPopup(Clone)"), nullptr);
    EXPECT_NE(World::Find("LosePopup(Clone)"), nullptr);
    EXPECT_EQ(b.playerPopup, PlayerPopup::None);
    for (const std::string& line : CommandResults(s)) EXPECT_EQ(line, "open_settings refused busy");
}

// With moves left the board still "waits for a swap" while a cascade resolves: the settings stay shut
// until it is quiet, and then open.
TEST(PlayCommands, BackKeyDuringACascadeWaitsForTheBoardToSettle) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 5, .target1 = "2,10,1"}));
    RegisterSettingsPopup();
    Board& b = s.board();
    s.ClearEvents();
    int presses = 0;
    s.onEvent = [&](const RecordedEvent& e) {
        if (e.name == "command" || b.IsQuiet()) return;
        s.backend().BackKey();
        ++presses;
    };
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    s.onEvent = nullptr;
    EXPECT_GT(presses, 5);
    const std::vector<std::string> during = CommandResults(s);
    ASSERT_FALSE(during.empty());
    for (const std::string& line : during) EXPECT_EQ(line, "open_settings refused busy");
    EXPECT_EQ(b.moveLeft, 4);
    EXPECT_EQ(World::Find("SettingsPopup(Clone)"), nullptr);
    s.backend().BackKey();
    s.Run(0.1f);
    EXPECT_EQ(b.playerPopup, PlayerPopup::Settings) << "at rest the same key opens the settings";
}

TEST(PlayCommands, KeepPlayingAfterALossGivesMovesAndPlayGoesOn) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,10,1"}));
    Board& b = s.board();
    EXPECT_FALSE(b.Command({.kind = BoardCommandKind::KeepPlaying, .moves = 5})) << "not lost yet";
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    s.Run(1.5f);
    ASSERT_EQ(b.moveLeft, 0);
    EXPECT_FALSE(b.Command({.kind = BoardCommandKind::KeepPlaying, .moves = 0}));
    EXPECT_TRUE(b.Command({.kind = BoardCommandKind::KeepPlaying, .moves = 5}));
    EXPECT_EQ(b.moveLeft, 5);
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
    EXPECT_FALSE(b.Command({.kind = BoardCommandKind::KeepPlaying, .moves = 5})) << "only once per loss";
    EXPECT_FALSE(b.Command({.kind = BoardCommandKind::SkipLevel}));
    s.RunUntilQuiet();
    EXPECT_TRUE(b.IsIdle());
}

TEST(PlayCommands, SkippingALostLevelSoundsOnce) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue, .moves = 1, .target1 = "2,10,1"}));
    Board& b = s.board();
    const auto skipped = [&s] {
        int n = 0;
        for (const RecordedEvent& e : s.EventsNamed("sound")) n += e.fields["clip"] == "UIPopupLevelSkipped";
        return n;
    };
    EXPECT_FALSE(b.Command({.kind = BoardCommandKind::SkipLevel})) << "not lost yet";
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    s.Run(1.5f);
    ASSERT_EQ(b.moveLeft, 0);
    EXPECT_EQ(skipped(), 0);
    EXPECT_TRUE(b.Command({.kind = BoardCommandKind::SkipLevel}));
    EXPECT_EQ(skipped(), 1);
}

TEST(PlayCommands, TheBoosterBarArmsOnlyAnIdleBoard) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = kOneMoveToBlue}));
    Board& b = s.board();
    struct Case {
        BoardCommand command;
        bool taken;
        BOOSTER_TYPE armed;
    };
    const Case cases[] = {
        {{.kind = BoardCommandKind::CancelBooster}, false, BOOSTER_TYPE::NONE},
        {{.kind = BoardCommandKind::ArmBooster, .booster = BOOSTER_TYPE::BEGIN_RAINBOW_BREAKER}, false,
         BOOSTER_TYPE::NONE},
        {{.kind = BoardCommandKind::ArmBooster, .booster = BOOSTER_TYPE::OVEN_BREAKER}, true,
         BOOSTER_TYPE::OVEN_BREAKER},
        {{.kind = BoardCommandKind::CancelBooster}, true, BOOSTER_TYPE::NONE},
        {{.kind = BoardCommandKind::ArmBooster, .booster = BOOSTER_TYPE::SINGLE_BREAKER}, true,
         BOOSTER_TYPE::SINGLE_BREAKER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.Command(c.command), c.taken) << CommandName(c.command.kind);
        EXPECT_EQ(b.booster, c.armed) << CommandName(c.command.kind);
    }
    EXPECT_EQ(b.dropTime, 1);
    // Used on a piece, the booster disarms itself through the bar.
    s.Drag(2, 2, SWAP_DIRECTION::TOP);
    EXPECT_EQ(b.booster, BOOSTER_TYPE::NONE);
    // While a purchase popup covers the board nothing arms; closing it gives the board back.
    EXPECT_TRUE(b.Command({.kind = BoardCommandKind::OpenBoosterPurchase}));
    EXPECT_FALSE(b.Command({.kind = BoardCommandKind::OpenSettings}));
    EXPECT_FALSE(b.Command({.kind = BoardCommandKind::ArmBooster, .booster = BOOSTER_TYPE::ROW_BREAKER}));
    EXPECT_TRUE(b.Command({.kind = BoardCommandKind::ClosePopup}));
    EXPECT_FALSE(b.Command({.kind = BoardCommandKind::ClosePopup}));
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
}

}  // namespace
}  // namespace crumble::test
