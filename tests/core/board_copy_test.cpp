// The rules' state copies as a value: a copy taken at rest at a random moment of a game, put into a
// board of another play at the same moment, plays the rest of the game as the original did, event
// for event, to the last bit of every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_state.h"
#include "level/level_parser.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "scenes/headless_play.h"

namespace crumble {
namespace {

// Mostly a line; now and then a drag that makes none (undone) or one off the board (refused), so
// copies also catch the swap back and the hint it starts.
std::optional<PlaySwap> Player(Board& board, std::size_t made) {
    if (made % 5 == 3) {
        const int i = static_cast<int>(made * 7 % static_cast<std::size_t>(board.Rows()));
        const int j = static_cast<int>(made * 3 % static_cast<std::size_t>(board.Columns()));
        return PlaySwap{i, j, 0, made % 2 ? 1 : -1};
    }
    if (std::optional<PlaySwap> line = FirstLineSwap(board)) return line;
    return PlaySwap{0, 0, 1, 0};
}

class BoardCopy : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("crumble-board-copy-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
    }
    void TearDown() override {
        Storage::SetDataDir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    LogCapture quiet;
};

TEST_P(BoardCopy, ACopyAtRestPlaysOnAsTheOriginal) {
    const std::string name = std::string("levels/") + GetParam();
    const auto text = Resources::LoadText(name);
    ASSERT_TRUE(text);
    LevelParseResult level = ParseLevel(*text, name);
    ASSERT_TRUE(level.ok()) << level.error;
    HeadlessPlay play(level, std::stoi(GetParam()));
    std::mt19937 pick(static_cast<unsigned>(std::stoi(GetParam())));
    int copiesWithRoutines = 0;
    const auto player = [](Board& board, std::size_t made) {
        return made < 30 ? Player(board, made) : std::nullopt;
    };
    for (std::uint64_t seed : {1u, 7u, 42u, 99u, 1234u, 31337u}) {
        // Two moments of one game, each copied and played on by itself.
        std::size_t at[2] = {std::uniform_int_distribution<std::size_t>(0, 8)(pick),
                             std::uniform_int_distribution<std::size_t>(9, 20)(pick)};
        PlayCopy copies[2];
        bool copied[2] = {};
        std::size_t eventsAtCopy[2] = {};
        const PlayResult original = play.Play(seed, [&](Board& board, std::size_t made) {
            for (int c = 0; c < 2; ++c) {
                if (made != at[c]) continue;
                copied[c] = play.Copy(copies[c]);
                eventsAtCopy[c] = play.eventsSoFar();
                // A copy is a value: the one kept is a copy of a copy.
                const PlayCopy again = copies[c];
                copies[c] = again;
            }
            return player(board, made);
        });
        for (int c = 0; c < 2; ++c) {
            const std::string where = "seed " + std::to_string(seed) + " copied at move " + std::to_string(at[c]);
            if (!copied[c]) {
                EXPECT_TRUE(original.levelEnded) << where << ": the game ended before";
                continue;
            }
            if (!copies[c].rules.steps.empty()) ++copiesWithRoutines;
            const PlayResult resumed = play.PlayFrom(seed, copies[c], at[c], player);
            ASSERT_EQ(resumed.stop, original.stop) << where;
            EXPECT_EQ(resumed.levelEnded, original.levelEnded) << where;
            EXPECT_EQ(resumed.summary, original.summary) << where;
            const std::vector<std::string> rest(
                original.events.begin() + static_cast<std::ptrdiff_t>(eventsAtCopy[c]), original.events.end());
            for (std::size_t k = 0; k < rest.size() && k < resumed.events.size(); ++k)
                ASSERT_EQ(resumed.events[k], rest[k]) << where << ", event " << k;
            ASSERT_EQ(resumed.events.size(), rest.size()) << where;
        }
    }
    EXPECT_GT(copiesWithRoutines, 0) << "no copy held a waiting routine (the hint)";
}

INSTANTIATE_TEST_SUITE_P(Levels, BoardCopy, ::testing::Values("1", "2", "3", "4", "5", "999"));

TEST(BoardCopyRefused, AStateOfAnotherShapeGoesNowhere) {
    LogCapture quiet;
    const auto text = Resources::LoadText("levels/1");
    ASSERT_TRUE(text);
    HeadlessPlay play(ParseLevel(*text, "levels/1"), 1);
    PlayCopy copy;
    bool copied = false;
    play.Play(7, [&](Board& board, std::size_t made) -> std::optional<PlaySwap> {
        if (made == 2) copied = play.Copy(copy);
        return made < 3 ? FirstLineSwap(board) : std::nullopt;
    });
    ASSERT_TRUE(copied);
    copy.rules.columns += 1;  // a board of another level
    const PlayResult resumed = play.PlayFrom(7, copy, 2, [](Board&, std::size_t) { return std::nullopt; });
    EXPECT_EQ(resumed.stop, PlayStop::NeverReady);
}

}  // namespace
}  // namespace crumble
