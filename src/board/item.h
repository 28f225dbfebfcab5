// One piece on the board: cookies, specials and the obstacles that occupy a cell like a piece.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "kinds/item_type.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/tween.h"

namespace crumble {

class Board;
class Node;
class TutorialGate;

class Item : public Component {
  public:
    // Fields in the record's order.
    Ref<Board> board;
    Ref<Node> node;
    int32_t color = 0;
    ITEM_TYPE type = ITEM_TYPE::NONE;
    ITEM_TYPE next = ITEM_TYPE::NONE;
    BREAKER_EFFECT effect = BREAKER_EFFECT::NORMAL;
    bool drag = false;
    bool nextSound = true;
    bool destroying = false;
    bool dropping = false;
    bool changing = false;
    Vec3 mousePostion{};
    Vec3 deltaPosition{};
    Vec3 swapDirection{};
    Ref<Node> neighborNode;
    Ref<Item> swapItem;
    std::vector<Vec3> dropPath;

    // A pressed item follows the finger: past the dead zone the drag picks its swap. The board calls
    // it every frame after its own update, for every item being dragged.
    void FollowDrag();
    void BeforeDraw() override;
    void OnDestroy() override;

    // Classification of the item's own type.
    bool IsCookie() const { return ItemKind::IsCookie(type); }
    bool IsMarshmallow() const { return ItemKind::IsMarshmallow(type); }
    bool IsGingerbread() const { return ItemKind::IsGingerbread(type); }
    bool IsChocolate() const { return ItemKind::IsChocolate(type); }
    bool IsRockCandy() const { return ItemKind::IsRockCandy(type); }
    bool IsCollectible() const { return ItemKind::IsCollectible(type); }
    bool Matchable() const { return ItemKind::Matchable(type); }
    bool Destroyable() const { return ItemKind::Destroyable(type); }
    // A CAGE_1 cage over the item's cell pins it.
    bool Movable() const;

    // Classification and conversion of a given type.
    static bool IsColumnBreaker(ITEM_TYPE check) { return ItemKind::IsColumnBreaker(check); }
    static bool IsRowBreaker(ITEM_TYPE check) { return ItemKind::IsRowBreaker(check); }
    static bool IsBombBreaker(ITEM_TYPE check) { return ItemKind::IsBombBreaker(check); }
    static bool IsXBreaker(ITEM_TYPE check) { return ItemKind::IsXBreaker(check); }
    static bool IsBreaker(ITEM_TYPE check) { return ItemKind::IsBreaker(check); }
    static ITEM_TYPE GetCookie(ITEM_TYPE check) { return ItemKind::GetCookie(check); }
    static ITEM_TYPE GetColumnBreaker(ITEM_TYPE check) { return ItemKind::GetColumnBreaker(check); }
    static ITEM_TYPE GetRowBreaker(ITEM_TYPE check) { return ItemKind::GetRowBreaker(check); }
    static ITEM_TYPE GetBombBreaker(ITEM_TYPE check) { return ItemKind::GetBombBreaker(check); }
    static ITEM_TYPE GetXBreaker(ITEM_TYPE check) { return ItemKind::GetXBreaker(check); }
    static ITEM_TYPE GetColRowBreaker(ITEM_TYPE check, const Vec3& direction) {
        return ItemKind::GetColRowBreaker(check, direction);
    }

    ITEM_TYPE OriginCookieType() const;
    void GenerateColor(int32_t except);
    void ChangeSpriteAndType(int32_t itemColor);
    void SetRandomNextType();

    // Swapping.
    Vec3 GetMousePosition() const;
    void SwapDirection(Vec3 delta);
    bool CheckHelpSwapable(SWAP_DIRECTION direction) const;
    void Swap(bool forced);
    void OnStartSwap();
    void OnCompleteSwap(const TweenParams& args);
    void SwapItem();
    void OnStartSwapBack();
    void OnCompleteSwapBack();
    void SwapItemBack();
    void Reset();

    // Falling.
    void Drop();
    void OnStartDrop();
    void OnCompleteDrop();

    // Destruction.
    void Destroy(bool forced = false);
    void OnStartDestroy();
    void OnCompleteDestroy();
    Routine ResetDestroying();
    void CookieExplosion();
    void GingerbreadExplosion();
    void MarshmallowExplosion();
    void ChocolateExplosion();
    void RockCandyExplosion();
    void CollectibleExplosion();
    void RainbowExplosion();
    void BombBreakerExplosion();
    void XBreakerExplosion();
    void ColumnBreakerExplosion();
    void RowBreakerExplosion();
    void BigColumnBreakerExplosion();
    void BigRowBreakerExplosion();
    void CrossBreakerExplosion();
    void BombXBreakerExplosion();
    void CrossXBreakerExplosion();
    void ColumnDestroy(int col = -1);
    void RowDestroy(int row = -1);
    void BombBreakerDestroy();
    void XBreakerDestroy();

    // Sets `next`, the special this item's cell gets when its destruction ends, and reports it.
    void ScheduleNext(ITEM_TYPE special);

    // In-place conversions into specials.
    void ChangeToColRowBreaker();
    void ChangeToBombBreaker();
    void ChangeToXBreaker();
    void ChangeToRainbow();
    void ChangeToGingerbread(ITEM_TYPE check);
    void ChangeItemsType(int32_t itemColor, ITEM_TYPE changeToType);
    void ChangeToBig();
    void CompleteChangeToBig();

    // Special-with-special combinations.
    void RainbowDestroy(Item* thisItem, Item* otherItem);
    void TwoColRowBreakerDestroy(Item* thisItem, Item* otherItem);
    void TwoBombBreakerDestroy(Item* thisItem, Item* otherItem);
    void TwoXBreakerDestory(Item* thisItem, Item* otherItem);
    void ColRowBreakerAndBombBreakerDestroy(Item* thisItem, Item* otherItem);
    void ColRowBreakerAndXBreakerDestroy(Item* thisItem, Item* otherItem);
    void BombBreakerAndXBreakerDestroy(Item* thisItem, Item* otherItem);
    void DestroyItemsSameColor(int32_t itemColor);

    // Moves the item into `target` on the references: both cell links, the parent object (world position
    // kept), and the old cell cleared when it still named this item.
    void MoveToNode(Node* target);

    // The sorting order of the item's sprite (3 idle, 1 while an animation starts, 0 at its end).
    void SetSortingOrder(int order);
    // Copies the sprite of the template at `path` onto this item; false when there is no such template.
    bool CopySpriteFrom(std::string_view path);

  private:
    // Where the running fall ends, to tell whether the item's cell has changed since it started.
    Vec3 fallEnd_{};
    // The sorting order last given to the renderer: the idle order is asked for every frame.
    int appliedOrder_ = std::numeric_limits<int>::min();

    Board* B() const;
    TutorialGate* Tutorial() const;  // the level's tutorial, when the board has one
    void AreaDestroy(const std::vector<Item*>& items);
    void SpawnEffect(std::string_view path, Vec3 position, bool toFront = false) const;
    void SpawnAnimation(std::string_view path, float rotationDegrees) const;
};

}  // namespace crumble
