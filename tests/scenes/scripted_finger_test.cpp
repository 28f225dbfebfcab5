// A scripted finger gives its drags straight to the board at their moments, with no frames; a window
// gives the same drags through its frames, whatever their length. Both must make the same game: every
// event at the same moment, and the same board at the end.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/level_loader.h"
#include "platform/headless/headless.h"
#include "platform/storage.h"
#include "platform/world.h"
#include "scenes/headless_play.h"
#include "scenes/play_scene.h"
#include "scenes/scripted_player.h"

namespace crumble::test {
namespace {

constexpr int kSwaps = 12;
constexpr double kFinger = 1.0f / 60.0f;  // DragCell's steps

struct Game {
    std::vector<std::string> events;
    std::string summary;
    int swaps = 0;
};

class ScriptedFinger : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("crumble-finger-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
    }
    void TearDown() override {
        GameEvents::ClearSink();
        Storage::SetDataDir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Up to kSwaps swaps that make a line, each dragged as DragCell drags: straight to the board
    // (frame 0), or as timed input through frames of `frame` seconds.
    static Game Play(int level, std::uint64_t seed, double frame) {
        Game game;
        HeadlessBackend backend(seed);
        World& world = backend.world();
        ScriptedWatch watch;
        GameEvents::SetEventSink([&](const Event& event) {
            watch.See(event);
            game.events.push_back(event.Line());
        });
        EnsureGameServices(world);
        LevelLoader::instance->level = level;
        EXPECT_TRUE(LevelLoader::instance->LoadLevel(false).ok());
        // As `crumble replay` plays: the whole play screen, the pieces without pictures.
        Ref<Board> board(BuildPlayScene(world));
        if (!board) return game;
        board->drawPieces = false;
        FrameDriver& driver = backend.driver();
        for (int k = 0; k < kSwaps; ++k) {
            if (!SettleScripted(driver, *board, watch) || watch.end.ended || board->noMoveLeft) break;
            const std::optional<PlaySwap> swap = FirstLineSwap(*board);
            if (!swap) break;
            if (frame == 0.0) {
                if (MakeScriptedSwap(driver, *board, watch, swap->i, swap->j, swap->di, swap->dj) !=
                    SwapStep::Made)
                    break;
            } else {
                // MakeScriptedSwap's steps, with the drag given to the world at its moments.
                if (!SettleScripted(driver, *board, watch)) break;
                Item* item = board->GetNode(swap->i, swap->j)->item.get();
                const Vec3 start = item->Position();
                const Vec3 offset{static_cast<float>(swap->dj) * Board::NodeSize(),
                                  static_cast<float>(-swap->di) * Board::NodeSize(), 0};
                double at = world.clock().time;
                driver.PressAt(at, driver.ScreenPointOf(start));
                at += kFinger;
                driver.MoveToAt(at, driver.ScreenPointOf(start + offset * 0.5f));
                at += kFinger;
                driver.MoveToAt(at, driver.ScreenPointOf(start + offset));
                at += kFinger;
                driver.ReleaseAt(at);
                driver.RunTo(at, RunMode::Fixed, static_cast<float>(frame));
                if (!SettleScripted(driver, *board, watch)) break;
            }
            ++game.swaps;
        }
        SettleScripted(driver, *board, watch);
        game.summary = ReplaySummary(*board, level, seed, watch.end).dump();
        GameEvents::ClearSink();
        return game;
    }

    std::filesystem::path dir;
};

TEST_F(ScriptedFinger, DragsStraightToTheBoardPlayAsDragsThroughFrames) {
    // The tutorial's first level, a plain one and one with obstacles; frames shorter than the finger's
    // steps, as long, and long enough to hold all of a drag.
    for (const int level : {1, 2, 5}) {
        const Game direct = Play(level, 3, 0.0);
        EXPECT_GT(direct.swaps, 3) << "level " << level;
        for (const double frame : {1.0 / 240.0, 1.0 / 60.0, 0.25}) {
            const Game framed = Play(level, 3, frame);
            SCOPED_TRACE("level " + std::to_string(level) + ", frames of " + std::to_string(frame) + " s");
            EXPECT_EQ(framed.swaps, direct.swaps);
            EXPECT_EQ(framed.summary, direct.summary);
            ASSERT_EQ(framed.events.size(), direct.events.size());
            for (std::size_t k = 0; k < direct.events.size(); ++k)
                ASSERT_EQ(framed.events[k], direct.events[k]) << "event " << k;
        }
    }
}

}  // namespace
}  // namespace crumble::test
