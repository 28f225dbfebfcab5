// The layers of a cell besides the item: background tile, waffle under it, cage over it. Plain data
// of their cell; each has a picture of its own where the board is drawn.
#pragma once

#include <string>
#include <string_view>

#include "kinds/item_type.h"
#include "platform/object.h"

namespace crumble {

class Node;

class Tile : public RefTarget {
  public:
    TILE_TYPE type = TILE_TYPE::NONE;
    Ref<Node> node;
    float borderPosition = 0.55f;
    Ref<GameObject> view;  // its picture (and the border pieces under it), when drawn
    ~Tile();

    bool NoTile() const { return type == TILE_TYPE::NONE || type == TILE_TYPE::PASS_THROUGH; }
    // True for a cell that has a playable tile.
    static bool TileNode(const Node* check);

    void SetBorder();
    void SetBorderTop();
    void SetBorderBottom();
    void SetBorderLeft();
    void SetBorderRight();

  private:
    void PlaceBorder(std::string_view folder, const std::string& name, float dx, float dy);
};

class Waffle : public RefTarget {
  public:
    WAFFLE_TYPE type = WAFFLE_TYPE::NONE;
    Ref<Node> node;
    Ref<GameObject> view;
    ~Waffle();
};

class Cage : public RefTarget {
  public:
    CAGE_TYPE type = CAGE_TYPE::NONE;
    Ref<Node> node;
    Ref<GameObject> view;
    ~Cage();
};

}  // namespace crumble
