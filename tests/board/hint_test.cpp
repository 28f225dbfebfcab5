// Hints while idle and the dead-board sequence.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/world.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

std::string HintTokens(Board& b) {
    std::string out;
    for (const Ref<Item>& item : b.hintItems) out += (out.empty() ? "" : " ") + Token(item.get());
    return out;
}

TEST(BoardHint, SearchesInOrderRainbowBreakerColour) {
    struct Case {
        const char* board;
        const char* hint;
    };
    const Case cases[] = {
        // The only move is the rainbow's: it wiggles alone (a marshmallow beside it is enough).
        {"# # # #\n"
         "b g C1 Kr\n"
         "C2 @ m C3",
         "@"},
        // Two neighbouring breakers: the neighbour first.
        {"# # # #\n"
         "b g- o p\n"
         "o b| p g",
         "b| g-"},
        // A colour move: the mover, then the two cells of the line.
        {"# # # #\n"
         "b g b b\n"
         "o b p g",
         "b b b"},
    };
    for (const Case& c : cases) {
        Scenario s(ScenarioOptions{.showHint = true});
        ASSERT_TRUE(
            s.Load(LevelFixture{.items = c.board, .cookies = "1,1,1,1,0,0", .cookiesWeight = "1,1,1,1,0,0"}));
        s.Run(Configure::instance->hintDelay + 0.5f);
        EXPECT_EQ(HintTokens(s.board()), c.hint) << c.board;
        EXPECT_EQ(s.board().checkHintCall + s.board().showHintCall, 1)
            << "one routine of the cycle at a time";
    }
}

TEST(BoardHint, DeadBoardIsRecolouredWithoutCostingAMove) {
    Scenario s(ScenarioOptions{.showHint = true});
    // Plain cookies among chocolate, no two of them in touch: no swap makes a line.
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b C1 g C1 b\n"
                                             "C1 g C1 b C1\n"
                                             "g C1 b C1 g",
                                    .moves = 10,
                                    .cookies = "1,1,0,0,0,0",
                                    .cookiesWeight = "1,1,0,0,0,0"}));
    Board& b = s.board();
    // No two cookies touch: no recolouring can help; the sequence ends once and play goes on.
    EXPECT_TRUE(s.RunUntilQuiet(20.0f));
    s.Run(10.0f);
    int sequences = 0;
    for (const RecordedEvent& e : s.EventsNamed("state"))
        sequences += e.fields["state"] == "NO_MATCHES_REGENERATING";
    EXPECT_EQ(sequences, 1);
    EXPECT_EQ(b.state, GAME_STATE::WAITING_USER_SWAP);
    EXPECT_FALSE(b.lockSwap);
    bool regenerated = false;
    for (const RecordedEvent& e : s.EventsNamed("state"))
        regenerated |= e.fields["state"] == "NO_MATCHES_REGENERATING";
    EXPECT_TRUE(regenerated);
    EXPECT_EQ(b.moveLeft, 10);
    EXPECT_EQ(b.BoardPosition().x, 0.0f) << "the board is back in place";
    EXPECT_FALSE(b.PopupShown(Board::PopupKind::NoMatches));
    EXPECT_EQ(World::Find("NoMatchesdPopup(Clone)"), nullptr);
}

// The dead board's popup and slide are the board's own data on its clock, read at the sequence's
// moments: the popup shows from its open until 0.5 s after its close, the board is off screen when it
// is recoloured, and home when play goes on.
TEST(BoardHint, DeadBoardPopupAndSlideFollowTheRulesClock) {
    Scenario s(ScenarioOptions{.showHint = true});
    Board* b = nullptr;
    double opened = -1.0;
    std::vector<std::string> seen;
    s.onEvent = [&](const RecordedEvent& e) {
        const double now = s.backend().world().clock().time;
        if (e.name == "state" && e.fields["state"] == "NO_MATCHES_REGENERATING") {
            opened = now;
            b = Board::Instance;
            for (float at : {0.01f, 0.99f, 1.01f})
                b->Invoke([&seen, at, b] {
                    seen.push_back("popup " + std::to_string(at) + " " +
                                   (b->PopupShown(Board::PopupKind::NoMatches) ? "shown" : "-"));
                }, at);
        } else if (e.name == "recolour" && b && seen.size() == 3) {
            seen.push_back("recolour " + std::to_string(now - opened) + " " +
                           (b->PopupShown(Board::PopupKind::NoMatches) ? "shown" : "-") + " " +
                           (b->BoardPosition().x < -1.0f ? "out" : "in"));
        } else if (e.name == "state" && e.fields["state"] == "WAITING_USER_SWAP" && b && opened >= 0.0) {
            seen.push_back("back " + std::to_string(now - opened) + " x=" + std::to_string(b->BoardPosition().x) +
                           (b->Sliding() ? " sliding" : ""));
        }
    };
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b C1 g C1 b\n"
                                             "C1 g C1 b C1\n"
                                             "g C1 b C1 g",
                                    .moves = 10,
                                    .cookies = "1,1,0,0,0,0",
                                    .cookiesWeight = "1,1,0,0,0,0"}));
    s.onEvent = nullptr;
    const std::vector<std::string> expected = {"popup 0.010000 shown", "popup 0.990000 shown",
                                               "popup 1.010000 -", "recolour 1.500000 - out",
                                               "back 2.000000 x=0.000000"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(s.board().gameObject()->position().x, 0.0f) << "the object follows the board's place";
    EXPECT_TRUE(s.board().Popups().empty()) << "the target and no-matches popups are gone";
}

TEST(BoardHint, DeadBoardGetsAMoveBackByRecolouring) {
    Scenario s(ScenarioOptions{.showHint = true});
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b g o b\n"
                                             "g o b g\n"
                                             "o b g o\n"
                                             "b g o b",
                                    .moves = 10,
                                    .cookies = "1,1,1,0,0,0",
                                    .cookiesWeight = "1,1,1,0,0,0"}));
    // The fixture has no move (no swap of it makes a line), so the sequence ran right after the target
    // popup, before the board first waited for a swap.
    Board& b = s.board();
    bool regenerated = false;
    for (const RecordedEvent& e : s.EventsNamed("state"))
        regenerated |= e.fields["state"] == "NO_MATCHES_REGENERATING";
    EXPECT_TRUE(regenerated);
    EXPECT_NE(s.Picture(), Pic("b g o b\ng o b g\no b g o\nb g o b"));
    EXPECT_TRUE(b.GetHintByColor()) << s.Picture();
    EXPECT_EQ(b.moveLeft, 10);
    EXPECT_FALSE(b.lockSwap);
    for (Item* item : b.GetListItems()) {
        if (item) {
            EXPECT_EQ(ItemKind::ColorOf(item->type), item->color) << "kind and colour number agree";
        }
    }
}

// A cell with a piece of one colour on all four sides: the free one of them moves in, and the hint is
// it and the two that stay in line, in the order left, right, top, bottom.
TEST(BoardHint, FourSidesOfOneColourAndOneMover) {
    struct Case {
        const char* board;
        const char* cells;
    };
    const Case cases[] = {
        {"# # #\n"
         "o [b] g\n"
         "b r [b]\n"
         "g [b] o",
         "2,0 1,1 3,1"},
        {"# # #\n"
         "o [b] g\n"
         "[b] r b\n"
         "g [b] o",
         "2,2 1,1 3,1"},
        {"# # #\n"
         "o b g\n"
         "[b] r [b]\n"
         "g [b] o",
         "2,0 2,2 1,1"},
        {"# # #\n"
         "o [b] g\n"
         "[b] r [b]\n"
         "g b o",
         "2,0 2,2 3,1"},
    };
    for (const Case& c : cases) {
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = c.board}));
        ASSERT_TRUE(s.board().GetHintByColor()) << c.board;
        std::string cells;
        for (const Ref<Item>& item : s.board().hintItems)
            cells += (cells.empty() ? "" : " ") + std::to_string(item->node->i) + "," +
                     std::to_string(item->node->j);
        EXPECT_EQ(cells, c.cells) << c.board;
    }
}

// The colour search as first written, cell by cell over the board itself: the order the search keeps.
std::vector<Item*> HintByColorCellByCell(Board& b) {
    static constexpr int kPatterns[][6] = {
        {1, 0, 0, -1, 0, -2}, {-1, 0, 0, -1, 0, -2}, {1, 0, 0, 1, 0, 2},    {-1, 0, 0, 1, 0, 2},
        {0, 1, -1, 0, -2, 0}, {0, 1, 1, 0, 2, 0},    {0, -1, -1, 0, -2, 0}, {0, -1, 1, 0, 2, 0},
        {0, -1, 0, 1, 0, 2},  {0, 1, 0, -1, 0, -2},  {-1, 0, 1, 0, 2, 0},   {1, 0, -1, 0, -2, 0},
    };
    std::vector<int32_t> colors = LevelLoader::instance->usingColors;
    b.Shuffle(colors);
    const auto at = [&b](int i, int j) -> Item* {
        Node* n = b.GetNode(i, j);
        return n ? n->GetItem() : nullptr;
    };
    for (int32_t c : colors) {
        const auto of = [&](int i, int j, bool move) -> Item* {
            Item* it = at(i, j);
            return it && it->color == c && (!move || it->Movable()) && it->Matchable() ? it : nullptr;
        };
        for (int j = 0; j < b.Columns(); ++j) {
            for (int i = 0; i < b.Rows(); ++i) {
                if (!at(i, j) || !at(i, j)->Movable()) continue;
                for (const auto& p : kPatterns) {
                    Item* m = of(i + p[0], j + p[1], true);
                    Item* x = of(i + p[2], j + p[3], false);
                    Item* y = of(i + p[4], j + p[5], false);
                    if (m && x && y) return {m, x, y};
                }
                std::vector<Item*> s;
                int h = 0;
                for (auto [di, dj] : {std::pair{0, -1}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{1, 0}})
                    if (Item* it = of(i + di, j + dj, false)) {
                        s.push_back(it);
                        h += di == 0;
                    }
                const int v = static_cast<int>(s.size()) - h;
                if (s.size() == 3 && ((v > h && s[0]->Movable()) || (h > v && s[2]->Movable()))) return s;
                static constexpr int kFourSides[4][3] = {{0, 2, 3}, {1, 2, 3}, {0, 1, 2}, {0, 1, 3}};
                for (std::size_t k = 0; s.size() == 4 && k < 4; ++k)
                    if (s[k]->Movable())
                        return {s[kFourSides[k][0]], s[kFourSides[k][1]], s[kFourSides[k][2]]};
            }
        }
    }
    return {};
}

// Random boards of every kind of cell: the search finds what the cell-by-cell search finds, in its
// order, or finds nothing where it finds nothing.
TEST(BoardHint, ColourSearchAgreesWithTheCellByCellSearch) {
    std::mt19937 rng(20240611);
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* colours = "bgopry";
    const char* others[] = {"@", "m", "C1", "Kb", "Gb", "$1", ".", "#"};
    int found = 0;
    for (int round = 0; round < 150; ++round) {
        const int rows = 2 + pick(6), columns = 2 + pick(6), palette = 4 + pick(3);
        std::string items;
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                const std::string colour(1, colours[pick(palette)]);
                const int roll = pick(100);
                std::string cell = colour;
                if (roll < 8)
                    cell = colour + "|-*x"[pick(4)];
                else if (roll < 22)
                    cell = "[" + colour + "]";
                else if (roll < 40)
                    cell = others[pick(8)];
                items += (j ? " " : "") + cell;
            }
            items += "\n";
        }
        Scenario s;
        ASSERT_TRUE(s.Load(LevelFixture{.items = items, .moves = 5 + pick(20)})) << items;
        Board& b = s.board();
        const std::vector<Item*> expected = HintByColorCellByCell(b);
        EXPECT_EQ(b.GetHintByColor(), !expected.empty()) << s.Picture();
        std::vector<Item*> hint;
        for (const Ref<Item>& item : b.hintItems) hint.push_back(item.get());
        EXPECT_EQ(hint, expected) << s.Picture();
        found += !expected.empty();
    }
    // Both outcomes are common enough to be tried.
    EXPECT_GT(found, 30);
    EXPECT_LT(found, 120);
}

}  // namespace
}  // namespace crumble::test
