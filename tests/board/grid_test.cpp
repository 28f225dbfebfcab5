// Board construction: geometry, layers, item creation and the board-building recolouring.
#include <gtest/gtest.h>

#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/level_loader.h"
#include "platform/render.h"
#include "platform/world.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

std::string Row(int n, const char* token) {
    std::string row;
    for (int k = 0; k < n; ++k) row += std::string(k ? " " : "") + token;
    return row;
}

std::string Square(int n, const char* token) {
    std::string pic;
    for (int k = 0; k < n; ++k) pic += Row(n, token) + "\n";
    return pic;
}

TEST(BoardGrid, NineByNineGeometryAndRandomBoardWithoutLines) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = Square(9, "?")}));
    Board& b = s.board();
    const Vec3 first = b.NodeLocalPosition(0, 0);
    const Vec3 last = b.NodeLocalPosition(8, 8);
    EXPECT_NEAR(first.x, -3.8f, 1e-4f);
    EXPECT_NEAR(first.y, 3.8f, 1e-4f);
    EXPECT_NEAR(last.x, 3.8f, 1e-4f);
    EXPECT_NEAR(last.y, -3.8f, 1e-4f);
    EXPECT_EQ(b.GetNode(-1, 0), nullptr);
    EXPECT_EQ(b.GetNode(0, 9), nullptr);
    EXPECT_EQ(b.GetNode(9, 0), nullptr);
    EXPECT_EQ(b.NodeOrder(10, -3), 87);  // no range check
    ASSERT_EQ(b.nodes.size(), 81u);
    EXPECT_EQ(b.nodes[12]->view->name(), "Node 12");
    EXPECT_EQ(b.nodes[12]->i, 1);
    EXPECT_EQ(b.nodes[12]->j, 3);
    // Random cookies were recoloured until no line is left, every cell holds a plain cookie with a mask.
    EXPECT_TRUE(b.GetMatches(FIND_DIRECTION::NONE, 3).empty());
    for (const Ref<Node>& node : b.nodes) {
        ASSERT_TRUE(node->GetItem());
        EXPECT_TRUE(node->GetItem()->IsCookie());
        EXPECT_EQ(node->GetItem()->color, ItemKind::ColorOf(node->GetItem()->type));
        EXPECT_NE(node->view->Find("Mask"), nullptr);
    }
}

TEST(BoardGrid, OneByOneSitsAtTheOrigin) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b"}));
    EXPECT_TRUE(s.board().CalculateFirstNodePosition() == Vec3{});
    EXPECT_TRUE(s.board().NodeLocalPosition(0, 0) == Vec3{});
    EXPECT_TRUE(s.board().NodeLocalPosition(0, 0) == Vec3{});
}

TEST(BoardGrid, LayersFromLevelData) {
    Scenario s;
    LevelFixture fixture{.items =
                             "b ~ #\n"
                             "g Gb y\n"
                             "? m C3",
                         .waffles =
                             ". . .\n"
                             ". 2 .\n"
                             ". . .",
                         .cages =
                             ". . .\n"
                             ". . .\n"
                             ". . c",
                         .target1 = "5,2,3"};
    fixture.extraProperties = {{"collectible_collect_marker", "0,1"},
                               {"collectible_collect_node_marker", "1"}};
    ASSERT_TRUE(s.Load(fixture));
    Board& b = s.board();
    Item* random = b.GetNode(2, 0)->GetItem();
    ASSERT_NE(random, nullptr);
    // The layer pictures land on their cells; the random cell shows the cookie it was given.
    ASSERT_EQ(s.Picture(), Pic("b ~    #\n"
                               "g Gb_2 y\n" +
                               Token(random) + " m [C3]"));
    Node* pass = b.GetNode(0, 1);
    ASSERT_TRUE(pass->tile);
    EXPECT_EQ(pass->tile->view->name(), "Tile");
    EXPECT_EQ(pass->view->Find("Mask"), nullptr);
    // A box by node marker is made even on a pass-through cell; boxes by column only on cells that hold
    // items.
    ASSERT_NE(pass->view->Find("Box"), nullptr);
    GameObject* columnBox = b.GetNode(2, 0)->view->Find("Box");
    ASSERT_NE(columnBox, nullptr);
    EXPECT_NEAR(columnBox->position().y, b.NodeLocalPosition(2, 0).y - 0.75f, 1e-4f);
    EXPECT_NE(b.GetNode(2, 1)->view->Find("Box"), nullptr);
    EXPECT_EQ(b.GetNode(0, 2)->tile->type, TILE_TYPE::NONE);

    Node* waffled = b.GetNode(1, 1);
    EXPECT_EQ(waffled->waffle->view->name(), "Waffle");
    EXPECT_EQ(waffled->GetItem()->color, 1);

    Node* caged = b.GetNode(2, 2);
    EXPECT_EQ(caged->GetItem()->color, 0);
    EXPECT_FALSE(caged->GetItem()->Movable());

    EXPECT_TRUE(random->IsCookie());
    EXPECT_EQ(random->OriginCookieType(), ITEM_TYPE::COOKIE_RAMDOM);
    EXPECT_EQ(b.GetNode(0, 0)->GetItem()->OriginCookieType(), ITEM_TYPE::COOKIE_1);

    // Cages draw over items, items over waffles, waffles over tiles.
    auto order = [](GameObject* obj) {
        auto* r = obj->GetComponent<SpriteRenderer>();
        return std::make_pair(r->sortingLayer, r->sortingOrder);
    };
    EXPECT_LT(order(b.GetNode(1, 1)->tile->view.get()), order(waffled->waffle->view.get()));
    EXPECT_LT(order(waffled->waffle->view.get()), order(waffled->GetItem()->view()));
    EXPECT_LT(order(caged->GetItem()->view()), order(caged->cage->view.get()));
}

TEST(BoardGrid, NoCollectibleBoxesWithoutACollectibleTarget) {
    Scenario s;
    LevelFixture fixture{.items = "b g\no p", .target1 = "2,5,1"};
    fixture.extraProperties = {{"collectible_collect_marker", "0,1"},
                               {"collectible_collect_node_marker", "0"}};
    ASSERT_TRUE(s.Load(fixture));
    for (const Ref<Node>& node : s.board().nodes) EXPECT_EQ(node->view->Find("Box"), nullptr);
}

TEST(BoardGrid, TileBorderPiecesAreNamedByTheirNeighbours) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b # g\n"
                                             "o p r"}));
    Board& b = s.board();
    b.GenerateTileBorder();
    // The lone top-left tile has nothing above and to its right above: top piece from corner to corner...
    Tile* topLeft = b.GetNode(0, 0)->tile.get();
    EXPECT_NE(topLeft->view->Find("top_left_corner_right_corner"), nullptr);
    // ...and a right piece because the cell to its right is missing; the tile below-right bevels it.
    EXPECT_NE(topLeft->view->Find("right_top_corner_bottom_bevel"), nullptr);
    // The bottom-middle tile has a hole above it with tiles on both sides in its own row.
    Tile* bottomMiddle = b.GetNode(1, 1)->tile.get();
    EXPECT_NE(bottomMiddle->view->Find("top_left_bevel_right_bevel"), nullptr);
    EXPECT_NE(bottomMiddle->view->Find("bottom_bottom_bottom"), nullptr);
    GameObject* piece = bottomMiddle->view->Find("bottom_bottom_bottom");
    EXPECT_NEAR(piece->position().y, b.NodeLocalPosition(1, 1).y - 0.55f, 1e-4f);
}

TEST(BoardGrid, GenerateColorAvoidsExceptAndNeighbours) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# b #\n"
                                             "g ? o\n"
                                             "# p #"}));
    Item* item = s.ItemAt(1, 1);
    for (int k = 0; k < 50; ++k) {
        item->GenerateColor(5);
        // Above is blue, left green, right orange; red is excluded; the cell below is not consulted.
        EXPECT_TRUE(item->color == 4 || item->color == 6) << item->color;
        EXPECT_EQ(item->type, ItemKind::CookieOfColor(item->color));
    }
    const ITEM_TYPE before = item->type;
    item->ChangeSpriteAndType(0);
    item->ChangeSpriteAndType(7);
    EXPECT_EQ(item->type, before);
}

TEST(BoardGrid, SetRandomNextTypeOnlyForPlainCookies) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "b o-"}));
    Item* cookie = s.ItemAt(0, 0);
    Item* breaker = s.ItemAt(0, 1);
    cookie->SetRandomNextType();
    breaker->SetRandomNextType();
    EXPECT_TRUE(cookie->next == ITEM_TYPE::COOKIE_1_COLUMN_BREAKER ||
                cookie->next == ITEM_TYPE::COOKIE_1_ROW_BREAKER);
    EXPECT_EQ(breaker->next, ITEM_TYPE::NONE);
}

}  // namespace
}  // namespace crumble::test
