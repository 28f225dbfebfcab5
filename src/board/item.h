// One piece on the board: cookies, specials and the obstacles that occupy a cell like a piece. A
// piece is plain data owned by its board; its picture (sprite, collider) is a scene object of its own
// that follows it, made only where pieces are drawn.
#pragma once

#include <cstdint>
#include <functional>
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

// What a piece does when one of its moves starts or ends, or a timed step of it comes: a kind, not a
// closure, so a piece's pending steps are plain data.
enum class PieceCall : std::uint8_t {
    None,
    StartDrop,
    CompleteDrop,
    StartSwap,
    CompleteSwap,
    CompleteForcedSwap,
    StartSwapBack,
    CompleteSwapBack,
    StartDestroy,
    CompleteDestroy,
    CompleteChangeToBig,
};

class Item : public RefTarget {
  public:
    Item() = default;
    // Made where a piece that left was (Board::Recycle), reusing its reference token when it can.
    explicit Item(std::shared_ptr<detail::Life> spent) : RefTarget(std::move(spent)) {}
    ~Item();
    // Room for `moves` moves at once and the routines a piece starts, made before play needs it.
    void ReserveMotions(std::size_t moves) {
        motions_.reserve(moves);
        ownedRoutines_.reserve(2);
    }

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

    // A pressed item follows the finger (its point on the board's plane): past the dead zone the drag
    // picks its swap. The board calls it with every input it takes, for every item being dragged.
    void FollowDrag(Vec3 finger);

    // Where the piece is: the world position an object placed under its cell's object would have,
    // with its moves applied at the moment the tweens last placed their objects (so it agrees to the
    // bit with what a tween on an object of its own would give).
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 local);
    // The cell it is placed under; moving it there keeps its world position.
    Node* PlacedIn() const { return placedIn_; }
    void PlaceIn(Node* cell);
    // Moves as tweens make them: started later at this moment, ended `duration` on, calls at both.
    void MoveTo(Vec3 target, float duration, PieceCall onStart = {}, PieceCall onComplete = {},
                bool fall = false);
    void MoveAlong(std::vector<Vec3> points, float duration, PieceCall onStart = {},
                   PieceCall onComplete = {}, bool fall = false);
    // Stops the running falls where they are, without their callbacks.
    void StopFalls();
    // Does `call` `delay` seconds on, as a tween's end would, unless the piece is gone by then.
    void After(float delay, PieceCall call);
    // The board's number for this piece, never reused within a play.
    std::uint64_t Id() const { return id_; }

    // Its picture, when pieces are drawn.
    GameObject* view() const { return view_.get(); }
    void SetView(GameObject* view);
    // What only the picture needs, before a frame is drawn: placement and drawing order.
    void SyncView();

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
    void SwapDirection(Vec3 delta);
    bool CheckHelpSwapable(SWAP_DIRECTION direction) const;
    void Swap(bool forced);
    void OnStartSwap();
    void OnCompleteSwap(bool forced);
    void SwapItem();
    void OnStartSwapBack();
    void OnCompleteSwapBack();
    void SwapItemBack();
    void Reset();

    // Falling.
    void Drop();
    // The same, with where the board stands already looked up (CellPlacementVersion).
    void Drop(std::uint64_t boardPlacement);
    void OnStartDrop();
    void OnCompleteDrop();

    // Destruction.
    void Destroy(bool forced = false);
    void OnStartDestroy();
    void OnCompleteDestroy();
    // Keeps `destroying` for a destroy's time (after a cage broke instead), then lets it go.
    void ResetDestroying();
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

    // For the event log: this piece went from one cell to another (or traded cells with another piece),
    // or its type changed in place. Nothing is written once its destroy has been: the log has it gone.
    void ReportMove(const Node* from, const Node* to, bool swap = false) const;
    void ReportChange() const;

    // Moves the item into `target` on the references: both cell links, the parent object (world position
    // kept), and the old cell cleared when it still named this item.
    void MoveToNode(Node* target);

    // The sorting order of the item's sprite (3 idle, 1 while an animation starts, 0 at its end).
    void SetSortingOrder(int order);
    // Copies the sprite of the template at `path` onto this item; false when there is no such template.
    bool CopySpriteFrom(std::string_view path);

    // One of its moves as data (what a copy of the rules' state keeps of it).
    struct Motion {
        MoveCurve curve;
        PieceCall onStart = PieceCall::None;
        PieceCall onComplete = PieceCall::None;
        std::uint64_t serial = 0;
        bool started = false;
        bool fall = false;
    };

  private:
    void BeginMotion(std::uint64_t serial);
    void EndMotion(std::uint64_t serial);

    // Its destroy has begun (and been logged); a blow that broke its cage instead does not count.
    bool destroyStarted_ = false;
    // Where the running fall ends, to tell whether the item's cell has changed since it started.
    Vec3 fallEnd_{};
    // The sorting order last given to the renderer: the idle order is asked for every frame.
    int appliedOrder_ = std::numeric_limits<int>::min();
    int sortingOrder_ = 3;
    Node* placedIn_ = nullptr;
    mutable Vec3 local_{};
    mutable double appliedAt_ = -1.0;
    std::vector<Motion> motions_;
    // The cell and board placement in which Drop last found it at rest; any move forgets it.
    const Node* restingIn_ = nullptr;
    std::uint64_t restingBoard_ = 0;
    std::uint64_t nextMotion_ = 1;
    Ref<GameObject> view_;
    std::vector<RoutineHandle> ownedRoutines_;  // routines this piece started: they end with it
    std::size_t slot_ = 0;                      // its place in the board's list
    std::uint64_t id_ = 0;
    friend class Board;

    void StartMotion(Motion&& motion);
    void Run(PieceCall call);
    // The moves brought to the tweens' moment, as the world brings its tweens before every entry.
    void Settle() const;
    // Stands at this world position under its cell's placement.
    void PlaceAt(Vec3 world) const;
    Motion* FindMotion(std::uint64_t serial);

    Board* B() const;
    TutorialGate* Tutorial() const;  // the level's tutorial, when the board has one
    void AreaDestroy(const std::vector<Item*>& items);
    void SpawnEffect(std::string_view path, Vec3 position, bool toFront = false) const;
    void SpawnAnimation(std::string_view path, float rotationDegrees) const;
};

// The picture of a piece: follows it before every drawn frame.
class ItemView : public Component {
  public:
    Ref<Item> item;
    void BeforeDraw() override;
};

}  // namespace crumble
