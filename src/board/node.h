// One cell of the board and the layers it carries: tile, waffle, item and cage. Plain data owned by
// the board; where the board is drawn, a scene object of its own holds the pictures of its layers.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "kinds/item_type.h"
#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

class Board;
class Item;
class Tile;
class Waffle;
class Cage;

class Node : public RefTarget {
  public:
    Node();
    ~Node();

    Ref<Board> board;
    std::unique_ptr<Tile> tile;
    std::unique_ptr<Waffle> waffle;
    Ref<Item> item;
    std::unique_ptr<Cage> cage;
    Ref<GameObject> ovenActive;
    int32_t i = 0;
    int32_t j = 0;
    // The object under which the pictures of its layers and its piece hang, when drawn.
    Ref<GameObject> view;

    // Where an object of this cell would stand: under the board's object, at its origin. Asked at
    // every read of a piece's position, so it is inline (board.h).
    inline const detail::WorldTransform& Placement() const;
    // A cell on no board: at the world's origin.
    static const detail::WorldTransform& AlonePlacement();

    Node* TopNeighbor() const;
    Node* BottomNeighbor() const;
    Node* LeftNeighbor() const;
    Node* RightNeighbor() const;
    Node* TopLeftNeighbor() const;
    Node* TopRightNeighbor() const;
    Node* BottomLeftNeighbor() const;
    Node* BottomRightNeighbor() const;
    int OrderOnBoard() const;

    bool CanStoreItem() const;
    bool CanGoThrough() const;
    bool CanGenerateNewItem() const;

    // `cause` says why the item appears, for the event log ("board", "refill", "special", "layer").
    void GenerateItem(ITEM_TYPE type, std::string_view cause = "board");
    Item* GenerateRandomCookie(std::string_view cause = "board");
    Item* GenerateRandomGingerbread(std::string_view cause = "board");
    Item* GenerateRandomRockCandy(std::string_view cause = "board");
    Item* InstantiateItem(ITEM_TYPE type, std::string_view cause = "board");

    // Lines.
    void FindMoreMatches(int32_t color, std::vector<Item*>& countedNodes, FIND_DIRECTION direction) const;
    std::vector<Item*> FindMatches(FIND_DIRECTION direction, int matches) const;
    // The same into `counted` (cleared first), for a caller that keeps the buffer.
    void FindMatchesInto(FIND_DIRECTION direction, int matches, std::vector<Item*>& counted) const;

    // Gravity.
    Node* GetSourceNode() const;
    std::vector<Vec3> GetMovePath() const;

    // Obstacles.
    void WaffleExplode();
    void CageExplode();

    // Oven booster highlight.
    void AddOvenBoosterActive();
    void RemoveOvenBoosterActive();

    Item* GetItem() const { return item.get(); }
    Board* GetBoard() const;
};

}  // namespace crumble
