// The layer objects of a cell besides the item: background tile, waffle under it, cage over it.
#pragma once

#include <string>
#include <string_view>

#include "kinds/item_type.h"
#include "platform/object.h"

namespace crumble {

class Node;

class Tile : public Component {
  public:
    TILE_TYPE type = TILE_TYPE::NONE;
    Ref<Node> node;
    float borderPosition = 0.55f;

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

class Waffle : public Component {
  public:
    WAFFLE_TYPE type = WAFFLE_TYPE::NONE;
    Ref<Node> node;
};

class Cage : public Component {
  public:
    CAGE_TYPE type = CAGE_TYPE::NONE;
    Ref<Node> node;
};

}  // namespace crumble
