// The first level's tutorial: its cards in order, Next and Skip pressed where the screen shows them,
// the one swap it allows (kept on every seed), touches held by a card, and where it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "board/board.h"
#include "board/game_events.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/headless/headless.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "progress/game_data.h"
#include "scenes/play_scene.h"
#include "scenes/scripted_player.h"
#include "ui/help.h"

namespace crumble::test {
namespace {

// Plays the real play scene through simulated touches. Open brings up a level, Tap and DragCell
// act on it as a finger would, Settle waits for the board, and the events list tells what the
// board and the tutorial made of it.
class Tutorial : public ::testing::Test {
  protected:
    // The test framework builds the fixture without arguments, so its tests play on seed 18 unless
    // they reset the backend themselves.
    explicit Tutorial(std::uint64_t seed = 18) : backend(seed) {}

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("crumble-tutorial-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
        // Only swaps and commands are kept, each as its name, a space and its fields as JSON. The
        // fields keep their order, so a test can compare a whole entry as text.
        GameEvents::SetSink([this](std::string_view name, const nlohmann::ordered_json& fields, float) {
            if (name == "swap" || name == "command") events.push_back(std::string(name) + " " + fields.dump());
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must be gone before the fixture is.
        GameEvents::ClearSink();
        Storage::SetDataDir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Level `level` as the player opens it, with `opened` the highest opened level, up to the first card
    // (or, without a tutorial, to a board that takes swaps).
    void Open(int level, int opened = 1) {
        // The order matters: the services provide the game data and the level loader used next,
        // and the highest opened level must be stored before the scene is built, as it decides
        // whether the tutorial shows at all.
        World& world = backend.world();
        EnsureGameServices(world);
        GameData::instance->SaveOpendedLevel(opened);
        LevelLoader::instance->level = level;
        ASSERT_TRUE(LevelLoader::instance->LoadLevel(false).ok());
        board = Ref<Board>(BuildPlayScene(world));
        // The wait ends as soon as the board takes input and fails after 20 s. The further 0.3 s
        // gives the first card time to come up, since the tests look for it straight away.
        ASSERT_TRUE(backend.RunUntil([this] { return board && TakesInput(*board); }, 20.0f));
        backend.RunFixed(0.3f);
    }

    // Presses and releases the centre of a UI object, a frame each.
    void Tap(GameObject* object, float hold = 1.0f / 60.0f) {
        // Also catches a button that CardButton did not find.
        ASSERT_NE(object, nullptr);
        const auto corners = object->GetComponent<RectTransform>()->GetWorldCorners();
        const Vec2 centre{(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
        // The touch goes through the backend instead of calling the button's click, so a button
        // that is covered or out of place fails the test. The release needs a frame of its own to
        // be noticed.
        backend.Press(centre);
        backend.RunFixed(hold);
        backend.Release();
        backend.RunFixed(1.0f / 60.0f);
    }

    // Gives null when the card is not up or has no such button; the buttons lie under the card's
    // Mask child.
    GameObject* CardButton(const char* card, const char* button) {
        GameObject* c = World::Find(card);
        return c ? c->Find("Mask/" + std::string(button)) : nullptr;
    }

    // Waits until the board takes input again. The comma expression runs the extra 0.3 s only if
    // that happened, and then yields true; on a timeout the result is false at once.
    bool Settle() {
        return backend.RunUntil([this] { return board && TakesInput(*board); }, 20.0f) &&
               (backend.RunFixed(0.3f), true);
    }

    // Declared before the board reference, so it is destroyed after it and the world outlives what
    // points into it.
    HeadlessBackend backend;
    Ref<Board> board;
    std::filesystem::path dir;
    std::vector<std::string> events;
};

// Follows the tutorial from the first card to Skip. Next leads from step 1 to 2, the shown swap
// from 2 to 3, and Skip ends it with step 0 and a request for the hint timer.
TEST_F(Tutorial, CardsComeInOrderAndOnlyTheShownSwapIsTaken) {
    Open(1);
    Help* help = Help::instance;
    ASSERT_NE(help, nullptr);
    ASSERT_NE(World::Find("Level 1 Step 1"), nullptr);
    EXPECT_EQ(help->step, 1);
    EXPECT_TRUE(help->help);

    Tap(CardButton("Level 1 Step 1", "Next"));
    EXPECT_EQ(help->step, 2);
    EXPECT_EQ(World::Find("Level 1 Step 1"), nullptr) << "the first card is put away";
    ASSERT_NE(World::Find("Level 1 Step 2"), nullptr);
    EXPECT_EQ(help->current.get(), World::Find("Level 1 Step 2"));

    // Any other swap is refused; the shown one is made.
    events.clear();
    // The same drag as the shown one, but started from the neighbouring cell. The board must
    // settle before the second drag, or that one could be turned down for another reason.
    DragCell(backend.driver(), *board, 0, 4, 1, 0);
    ASSERT_TRUE(Settle());
    DragCell(backend.driver(), *board, 0, 5, 1, 0);
    EXPECT_EQ(World::Find("Level 1 Step 2"), nullptr) << "the swap hides the card";
    ASSERT_TRUE(Settle());
    // A refused swap is reported too, so both drags leave an entry, in the order they were made.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].find("\"reason\":\"tutorial\""), std::string::npos) << events[0];
    EXPECT_NE(events[1].find("\"result\":\"kept\""), std::string::npos) << events[1];

    ASSERT_NE(World::Find("Level 1 Step 3"), nullptr);
    EXPECT_EQ(help->step, 3);
    // A further call shows nothing more.
    help->Show();
    EXPECT_EQ(help->step, 3);
    // Counting the children also catches an extra card that a search by name would miss.
    EXPECT_EQ(help->gameObject()->childCount(), 3);

    events.clear();
    Tap(CardButton("Level 1 Step 3", "Skip"));
    EXPECT_FALSE(help->help);
    EXPECT_EQ(help->step, 0);
    EXPECT_FALSE(help->gameObject()->activeSelf());
    // A single entry also shows that the tap on Skip did not reach the board as a swap.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "command {\"kind\":\"start_hints\",\"result\":\"taken\"}");
}

// The level is remade so that the shown swap makes a line whatever the seed fills around it.
TEST(TutorialSwap, IsKeptOnEverySeed) {
    // Each seed gets a new backend, and with it a new world, services and board, so no board
    // depends on the one before.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        HeadlessBackend backend(seed);
        std::string result;
        // The result stays empty if no swap is reported, so a drag that misses the board fails the
        // comparison with "kept" as well.
        GameEvents::SetSink([&](std::string_view name, const nlohmann::ordered_json& fields, float) {
            if (name == "swap") result = fields["result"].get<std::string>();
        });
        EnsureGameServices(backend.world());
        LevelLoader::instance->level = 1;
        ASSERT_TRUE(LevelLoader::instance->LoadLevel(false).ok());
        Ref<Board> board(BuildPlayScene(backend.world()));
        ASSERT_TRUE(backend.RunUntil([&] { return board && TakesInput(*board); }, 20.0f));
        // Left at step 1, the tutorial would be ended by the swap instead of guiding it.
        Help::instance->step = 2;  // as Next leaves it
        DragCell(backend.driver(), *board, 0, 5, 1, 0);
        backend.RunFixed(1.0f);
        // The sink writes to a local string of this loop pass, so it is removed before that string
        // goes.
        GameEvents::ClearSink();
        EXPECT_EQ(result, "kept");
    }
}

// Pressing and releasing are done by hand here, because Tap does both and leaves no chance to look
// while the finger is down.
TEST_F(Tutorial, HoldingACardButtonKeepsTheBoardFromTheFinger) {
    Open(1);
    GameObject* next = CardButton("Level 1 Step 1", "Next");
    ASSERT_NE(next, nullptr);
    const auto corners = next->GetComponent<RectTransform>()->GetWorldCorners();
    backend.Press(Vec2{(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f});
    backend.RunFixed(1.0f / 60.0f);
    EXPECT_TRUE(Configure::instance->touchIsSwallowed);
    backend.Release();
    backend.RunFixed(1.0f / 60.0f);
    EXPECT_FALSE(Configure::instance->touchIsSwallowed) << "the release lets the board have the finger again";
}

// This is the very swap the second card would show, but made at step 1, where it ends the tutorial
// instead of moving it on.
TEST_F(Tutorial, ASwapBeforeTheSecondCardEndsIt) {
    Open(1);
    Help* help = Help::instance;
    events.clear();
    DragCell(backend.driver(), *board, 0, 5, 1, 0);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(help->help);
    EXPECT_EQ(World::Find("Level 1 Step 2"), nullptr);
    // The board starts its hint timer itself: no request is needed.
    for (const std::string& e : events) EXPECT_EQ(e.find("start_hints"), std::string::npos) << e;
}

// Level 1 is opened again with level 2 already reached. The events are not cleared after Open, so
// the one entry is the hint request made while the scene came up.
TEST_F(Tutorial, APassedFirstLevelShowsNoCard) {
    Open(1, 2);
    EXPECT_EQ(World::Find("Level 1 Step 1"), nullptr);
    ASSERT_NE(Help::instance, nullptr);
    EXPECT_FALSE(Help::instance->help);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "command {\"kind\":\"start_hints\",\"result\":\"taken\"}");
}

TEST_F(Tutorial, ABouncedSwapEndsItOnlyOnLevelsTwoAndThree) {
    struct Case {
        int level;
        bool ends;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // Starts each level in a new world with seed 3, so the help object and the board come from
        // this case alone.
        backend.Reset(3);
        Open(c.level, c.level);
        Help* help = Help::instance;
        ASSERT_NE(help, nullptr);
        // The state is set by hand to that of a second card on show, so all four levels start
        // alike whatever Open left behind.
        help->step = 2;
        help->help = true;
        help->gameObject()->SetActive(true);
        events.clear();
        // Called directly, so no swap has to be found that bounces on each level. Levels 2 and 3
        // go from step 2 to 0 and send one event; levels 1 and 4 keep step 2 and send none.
        help->HideOnSwapBack();
        EXPECT_EQ(help->step, c.ends ? 0 : 2);
        EXPECT_EQ(help->help, !c.ends);
        EXPECT_EQ(events.size(), c.ends ? 1u : 0u);
    }
}

}  // namespace
}  // namespace crumble::test
