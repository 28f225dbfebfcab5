// Soak: every level played by a bot that mixes line-making swaps with random drags, with the board's
// invariants checked after every move. The suite plays a short round; CRUMBLE_SOAK_MOVES=N plays about
// N moves a level (see the README for the long run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/item.h"
#include "board/node.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

constexpr int kShortRoundMoves = 40;
// Active objects a resting board may show beyond those of its first frame, per cell (a cell can gain
// a piece where it had none). Pooled effects rest inactive; anything left showing piles up past this.
constexpr std::size_t kObjectsPerCell = 2;

std::size_t ActiveObjects(Scenario& s) {
    return s.backend().world().FindComponents<SpriteRenderer>(false).size();
}

int MovesPerLevel() {
    if (const char* text = std::getenv("CRUMBLE_SOAK_MOVES")) {
        const int n = std::atoi(text);
        if (n > 0) return n;
    }
    return kShortRoundMoves;
}

struct Move {
    int i = 0;
    int j = 0;
    SWAP_DIRECTION direction = SWAP_DIRECTION::NONE;
};

constexpr SWAP_DIRECTION kDirections[] = {SWAP_DIRECTION::TOP, SWAP_DIRECTION::RIGHT, SWAP_DIRECTION::BOTTOM,
                                          SWAP_DIRECTION::LEFT};

void Step(SWAP_DIRECTION d, int& di, int& dj) {
    di = d == SWAP_DIRECTION::TOP ? -1 : d == SWAP_DIRECTION::BOTTOM ? 1 : 0;
    dj = d == SWAP_DIRECTION::LEFT ? -1 : d == SWAP_DIRECTION::RIGHT ? 1 : 0;
}

// Colour a line can be made of at (i, j), 0 for none.
int ColorAt(Scenario& s, int i, int j) {
    Item* item = s.ItemAt(i, j);
    return item && item->Movable() && item->IsCookie() ? item->color : 0;
}

// Swaps of two movable neighbours after which one of them stands in a line of three.
std::vector<Move> LineMakingMoves(Scenario& s) {
    Board& b = s.board();
    const int rows = b.Rows();
    const int columns = b.Columns();
    std::vector<std::vector<int>> grid(static_cast<size_t>(rows),
                                       std::vector<int>(static_cast<size_t>(columns)));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            grid[static_cast<size_t>(i)][static_cast<size_t>(j)] = ColorAt(s, i, j);
    auto at = [&](int i, int j) {
        return i < 0 || j < 0 || i >= rows || j >= columns
                   ? 0
                   : grid[static_cast<size_t>(i)][static_cast<size_t>(j)];
    };
    auto inLine = [&](int i, int j) {
        const int c = at(i, j);
        if (c == 0) return false;
        for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
            int n = 1;
            for (int k = 1; at(i + k * di, j + k * dj) == c; ++k) ++n;
            for (int k = 1; at(i - k * di, j - k * dj) == c; ++k) ++n;
            if (n >= 3) return true;
        }
        return false;
    };
    std::vector<Move> moves;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            for (SWAP_DIRECTION d : {SWAP_DIRECTION::RIGHT, SWAP_DIRECTION::BOTTOM}) {
                int di = 0;
                int dj = 0;
                Step(d, di, dj);
                if (at(i, j) == 0 || at(i + di, j + dj) == 0) continue;
                std::swap(grid[static_cast<size_t>(i)][static_cast<size_t>(j)],
                          grid[static_cast<size_t>(i + di)][static_cast<size_t>(j + dj)]);
                if (inLine(i, j) || inLine(i + di, j + dj)) moves.push_back({i, j, d});
                std::swap(grid[static_cast<size_t>(i)][static_cast<size_t>(j)],
                          grid[static_cast<size_t>(i + di)][static_cast<size_t>(j + dj)]);
            }
        }
    }
    return moves;
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, EveryMoveKeepsTheBoardWhole) {
    const int level = GetParam();
    const auto text = Resources::LoadText("levels/" + std::to_string(level));
    ASSERT_TRUE(text) << "no level " << level;
    const int budget = MovesPerLevel();
    int played = 0;
    for (std::uint64_t seed = 1; played < budget; ++seed) {
        Scenario s(
            ScenarioOptions{.seed = seed, .fastForward = true, .showHint = true, .levelNumber = level});
        ASSERT_TRUE(s.Load(*text));
        Board& b = s.board();
        std::mt19937 bot(static_cast<std::uint32_t>(seed * 7919 + static_cast<std::uint64_t>(level)));
        const int startMoves = b.moveLeft;
        const std::size_t startObjects = ActiveObjects(s);
        const auto cells = static_cast<std::size_t>(b.Rows() * b.Columns());
        while (played < budget && b.state == GAME_STATE::WAITING_USER_SWAP && b.moveLeft >= 1 &&
               !b.noMoveLeft) {
            const std::vector<Move> lines = LineMakingMoves(s);
            Move m;
            if (!lines.empty() && bot() % 4 != 0) {
                m = lines[bot() % lines.size()];
            } else {
                m = {static_cast<int>(bot() % static_cast<unsigned>(b.Rows())),
                     static_cast<int>(bot() % static_cast<unsigned>(b.Columns())), kDirections[bot() % 4]};
            }
            s.Drag(m.i, m.j, m.direction);
            ++played;
            const std::string where = "level " + std::to_string(level) + " seed " + std::to_string(seed) +
                                      " move " + std::to_string(played);
            ASSERT_TRUE(s.ExpectInvariantsHold()) << where;
            int kept = 0;
            for (const RecordedEvent& e : s.EventsNamed("swap")) kept += e.fields["result"] == "kept";
            ASSERT_GE(b.moveLeft, 0) << where;
            // Each kept swap costs one move; after a win the automatic finish spends the rest.
            if (!b.levelWon && !b.autoFinishing) {
                ASSERT_EQ(b.moveLeft, startMoves - kept) << where;
            }
            // Effects come and go; a few seconds after a move only the board and its screen remain.
            if (played % 10 == 0) {
                s.Run(3.0f);
                ASSERT_LE(ActiveObjects(s), startObjects + kObjectsPerCell * cells) << where;
            }
        }
        if (b.state == GAME_STATE::OPENING_POPUP) s.EndsMidResolve();
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Soak, ::testing::Values(1, 2, 3, 4, 5, 999),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "level" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace crumble::test
