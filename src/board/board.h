// The play board: the grid of cells, the play loop and its resolve routine, and every board-wide
// operation of matching, gravity, destruction, specials, obstacles, targets and level end.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "board/board_commands.h"
#include "board/board_host.h"
#include "board/board_input.h"
#include "board/item.h"
#include "board/node.h"
#include "kinds/board_types.h"
#include "kinds/item_type.h"
#include "level/level_loader.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/rule_clock.h"
#include "platform/single_instance.h"
#include "platform/tween.h"

namespace crumble {

class Waffle;
class Cage;
struct RulesState;

class Board : public SingleInstance<Board, InstanceLife::Scene>, private RuleClock::Handler {
  public:
    // The board of this thread's play scene; null when none exists.
    static inline thread_local Board*& Instance = instance;

    // Fields in declaration order.
    Ref<GameObject> loading1;
    Ref<GameObject> loading2;
    Ref<GameObject> banner;
    std::vector<Ref<Node>> nodes;
    GAME_STATE state = GAME_STATE::PREPARING_LEVEL;
    bool lockSwap = false;
    int32_t moveLeft = 0;
    int32_t dropTime = 0;
    int32_t score = 0;
    int32_t star = 0;
    int32_t target1Left = 0;
    int32_t target2Left = 0;
    int32_t target3Left = 0;
    int32_t target4Left = 0;
    BOOSTER_TYPE booster = BOOSTER_TYPE::NONE;
    std::vector<Ref<Item>> boosterItems;
    Ref<Item> ovenTouchItem;
    int32_t destroyingItems = 0;
    int32_t droppingItems = 0;
    int32_t flyingItems = 0;
    int32_t matching = 0;
    bool movingGingerbread = false;
    bool generatingGingerbread = false;
    bool skipGenerateGingerbread = false;
    bool showingInspiringPopup = false;
    // The automatic finish after a win is running: the frame's state repair stays off and no routine
    // ends the level but the finish itself.
    bool autoFinishing = false;
    bool levelWon = false;    // a won level never ends again
    bool noMoveLeft = false;  // recolouring found no board with a move: only a booster can go on
    int32_t skipGingerbreadCount = 0;
    std::vector<Ref<Item>> changingList;
    std::vector<Ref<Item>> sameColorList;
    Ref<Item> touchedItem;
    Ref<Item> swappedItem;
    // Tap-then-tap: the piece the last press landed on, and the piece a tap has selected.
    Ref<Item> pressedItem;
    // Items a press set dragging, followed after every update until their drag ends.
    std::vector<Ref<Item>> draggedItems;
    std::vector<Ref<Item>> followingDrag_;  // Update's copy of draggedItems, kept for its buffer
    Ref<Item> selectedItem;
    Vec3 selectedScale{1.0f, 1.0f, 1.0f};  // its scale before the highlight
    Ref<GameObject> target1;
    Ref<GameObject> target2;
    Ref<GameObject> target3;
    Ref<GameObject> target4;
    Ref<TargetView> UITarget;
    Ref<TopBarView> UITop;
    Ref<PopupLauncher> targetPopup;
    Ref<PopupLauncher> completedPopup;
    Ref<PopupLauncher> winPopup;
    Ref<PopupLauncher> losePopup;
    Ref<PopupLauncher> noMatchesPopup;
    Ref<PopupLauncher> plus5MovesPopup;
    Ref<PopupLauncher> amazingPopup;
    Ref<PopupLauncher> excellentPopup;
    Ref<PopupLauncher> greatPopup;
    int32_t checkHintCall = 0;
    int32_t showHintCall = 0;
    std::vector<Ref<Item>> hintItems;
    Vec3 firstNodePosition{};
    // The rest of the game as the board sees it; parts left empty are simply not called.
    BoardHost host;
    // The popup the player opened over the board, if any (the board's own popups are its own).
    PlayerPopup playerPopup = PlayerPopup::None;

    // A screen's request (board_commands.h), taken at this moment or refused; true when taken. Every
    // call gives one `command` event.
    bool Command(const BoardCommand& command);
    // No destruction, fall, flight, resolve or swap runs, no popup covers the board and a move is left:
    // what the settings, the booster bar and the shop wait for.
    bool IsIdle() const;

    // Pieces are made in the board's own list; a destroyed one leaves at the end of its frame, as a
    // destroyed object is torn down then, and references to it read empty from then on.
    Item* NewItem(Node* cell, Vec3 localPosition);
    // Whether the current world has the template at `path`, the template of a piece of `type`;
    // what was found is kept (templates are only ever added), so a fill asks the world once a kind.
    bool HasPieceTemplate(ITEM_TYPE type, std::string_view path);
    void RemoveItem(Item* item);
    // The pieces that are not leaving, in no particular order.
    std::vector<Item*> Pieces() const;
    // Make a picture for every piece (off for plays nobody watches).
    bool drawPieces = true;
    // Where a board that draws nothing takes its cells, spare pieces and sized lists from at its
    // start, and leaves them when it goes, for the next board of the same level (board_state.h).
    struct Storage;
    Storage* storage = nullptr;

    // A piece's timed step: the start or end of one of its moves, or a call. It comes at the moment and
    // in the order a timed call would, and is dropped when the piece is gone by then. The last three
    // are the board's own: a popup it closed is gone, and the start and end of one of its slides.
    enum class PieceStep : std::uint8_t { MoveStart, MoveEnd, Call, PopupGone, SlideStart, SlideEnd };
    void SchedulePieceStep(float delay, Item* piece, PieceStep step, std::uint64_t serial,
                           PieceCall call = PieceCall::None);
    // The piece of that number while it is on the board (until the end of the frame it left in).
    Item* PieceById(std::uint64_t id) const;
    // The rules' own clock: every routine of the rules and every piece step waits on it, not on the
    // world's queue. In a world it runs among the world's entries of the same moments.
    RuleClock& rules() { return rules_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // The finger and back key of one moment: a press, release or tap, the state repair and the back key,
    // then every dragged piece follows the finger. Update gives it the frame's input; a headless player
    // gives it its own events, each at its moment.
    void TakeInput(const BoardInput& input);
    void UpdateInput(const BoardInput& input);  // press, release, tap, state repair and the back key

    // Geometry.
    static float NodeSize() { return 0.95f; }
    Vec3 CalculateFirstNodePosition() const;
    Vec3 NodeLocalPosition(int i, int j);
    int NodeOrder(int i, int j) const;
    Node* GetNode(int row, int column) const;
    // Calls f(k, node, item) for every cell that holds an item, in reading order as GetNode reads
    // them (k = row * Columns() + column), until f returns true; true when it did.
    template <class F>
    bool FindItem(F&& f) const;
    Vec3 ColumnFirstItemPosition(int i, int j) const;
    int Rows() const;
    int Columns() const;

    // Construction.
    void GenerateBoard();
    void GenerateTileLayer();
    void GenerateWaffleLayer();
    void GenerateItemLayer();
    void GenerateCageLayer();
    void GenerateCollectibleBoxByColumn();
    void GenerateCollectibleBoxByNode();
    void GenerateTileBorder();

    // The rules' routines as data: which one, how far it got, and its locals (pieces by number). One
    // starts at once and runs up to its first wait; a routine that waits for another as its child is
    // resumed the moment the child ends; each wait is an entry of the rules' clock.
    enum class RuleRoutine : std::uint8_t {
        DestroyMatches,
        CheckHint,
        ShowHint,
        StartTargetPopup,
        Plus5MovesPopup,
        InspiringPopup,
        PreWinAutoPlay,
        StartDestroySameColorList,
        StartDestroyChangingList,
        DestroyWholeBoard,
        DestroyRowBooster,
        DestroyColumnBooster,
        DestroyRainbowBooster,
        DestroyOvenBooster,
        CollectItemAnim,
        ResetDestroying,
    };
    struct RuleStep {
        RuleRoutine routine{};
        std::uint8_t stage = 0;
        bool running = false;
        bool stopped = false;
        bool holdsOnce = false;  // holds checkHintCall or showHintCall, let go when it ends
        std::uint64_t id = 0;
        std::uint64_t parent = 0;  // the step that waits for this one to end
        GAME_STATE saved = GAME_STATE::PREPARING_LEVEL;
        std::int32_t index = 0;
        std::int32_t slot = 0;
        bool found = false;
        Vec3 home{};
        std::uint64_t piece = 0;
        std::uint64_t other = 0;
        std::vector<std::uint64_t> pieces;
        Ref<GameObject> picture;  // a picture it moves and removes (a flight, a star), where drawn
    };
    // Starts a routine (runs it to its first wait); its handle, empty when it ended at once.
    RoutineHandle StartStep(RuleStep step);
    RoutineHandle StartStep(RuleRoutine routine, std::uint64_t piece = 0, std::int32_t slot = 0) {
        RuleStep step;
        step.routine = routine;
        step.piece = piece;
        step.slot = slot;
        return StartStep(std::move(step));
    }
    void StopStep(RoutineHandle handle);

    // The rules' state as a value (board_state.h). Taken only at rest between frames: no piece leaving,
    // no routine step running; false otherwise, or while pieces are drawn.
    bool CopyRules(RulesState& out) const;
    // Puts a copied state into this board, built from the same level and standing at the moment the
    // copy was taken; false (nothing changed) when it does not fit.
    bool RestoreRules(const RulesState& in);

    // Play loop.
    void FindMatches();
    // True when no destruction, fall, flight or resolve routine runs and input is not locked.
    bool IsQuiet() const;
    // A routine can leave DESTROYING_ITEMS behind on an idle board; it goes back to waiting for a swap.
    // Run where the board goes idle and at the timed polls that wait for it (so what they see does not
    // hang on the frame length), and every frame as a safety net. True when the board waits for a swap.
    bool RepairState();
    // A press and release on a piece without dragging it: selects it, or swaps it with the selected
    // neighbour through the same path as a drag (rules, tutorial steps and events alike).
    void TapItem(Item* item);
    void ClearSelection();

    // Matching.
    // Lines in one flat buffer: kept by whoever scans often, so a scan allocates nothing.
    struct MatchLines {
        std::vector<Item*> items;
        std::vector<std::uint32_t> ends;  // where each line ends in `items`
        std::size_t size() const { return ends.size(); }
        bool empty() const { return ends.empty(); }
        std::span<Item* const> line(std::size_t k) const {
            const std::uint32_t from = k == 0 ? 0 : ends[k - 1];
            return {items.data() + from, ends[k] - from};
        }
        void clear() {
            items.clear();
            ends.clear();
        }
    };
    // The lines GetMatches gives, into `out`.
    void ScanLines(FIND_DIRECTION direction, int matches, MatchLines& out) const;
    std::vector<std::vector<Item*>> GetMatches(FIND_DIRECTION direction, int matches) const;
    std::vector<Item*> GetListItems() const;
    void GenerateNoMatches();
    void DestroyMatchedItems();

    // Specials made by matches.
    void SetBombBreakerOrXBreakerCombine(const MatchLines& lists);
    void SetColRowBreakerCombine(const std::vector<Item*>& combine);
    void SetRainbowCombine(const std::vector<Item*>& combine);

    // Cell sets of the area effects.
    std::vector<Item*> ColumnItems(int column) const;
    std::vector<Item*> RowItems(int row) const;
    std::vector<Item*> ItemAround(const Node* node) const;
    std::vector<Item*> XCrossItems(const Node* node) const;
    // The same into `items` (cleared first).
    void ColumnItemsInto(int column, std::vector<Item*>& items) const;
    void RowItemsInto(int row, std::vector<Item*>& items) const;
    void ItemAroundInto(const Node* node, std::vector<Item*>& items) const;
    void XCrossItemsInto(const Node* node, std::vector<Item*>& items) const;
    // Lists for the cells of a blast, kept between blasts (one each for blasts inside blasts).
    std::vector<Item*> TakeAreaList();
    void GiveAreaList(std::vector<Item*> list);

    // Gravity and refill.
    void Drop();
    void SetDropTargets();
    void GenerateNewItems(bool IsDrop, Vec3 pos);
    void Move();
    void DropItems();

    // Combination routines.
    void DestroySameColorList();
    void DestroyChangingList();
    void DoubleRainbowDestroy();

    // Obstacles.
    void DestroyNeighborItems(Item* item);
    void DestroyMarshmallow(Item* item);
    void DestroyChocolate(Item* item);
    void DestroyRockCandy(Item* item);
    bool IsGingerbreadTarget() const;
    std::vector<Item*> GingerbreadOnBoard() const;
    Item* GetUpperItem(const Node* node) const;
    bool GenerateGingerbread();
    bool MoveGingerbread();
    int CollectibleOnBoard(int32_t itemColor) const;
    static ITEM_TYPE ColorToCollectible(int32_t itemColor);
    // The collectibles still to bring onto the board, as runs of one type: as if each piece were one
    // entry of a list (slot order), without making the list, which a large target would make huge.
    struct CollectibleSupply {
        std::vector<std::pair<ITEM_TYPE, int32_t>> runs;
        int64_t total = 0;
        bool empty() const { return total == 0; }
        ITEM_TYPE At(int64_t k) const;
    };
    CollectibleSupply CheckGenerateCollectible() const;
    int MarshmallowOnBoard() const;
    bool CheckGenerateMarshmallow() const;

    // Targets.
    void CollectItem(Item* item);
    void CollectWaffle(Waffle* waffle);
    void CollectCage(Cage* cage);
    bool CollectCollectible();

    // Hints and dead boards.
    void Hint();
    void HideHint();
    void OnCompleteShowHint(const TweenParams& args);
    bool GetHintByRainbowItem();
    bool GetHintByBreaker();
    bool GetHintByColor();
    // The three in that order over one read of the board, as a turn's end asks them.
    bool FindHint();
    // The same searches over the board as read last (board_hint.cpp).
    bool RainbowHint();
    bool BreakerHint();
    bool ColorHint();
    // Appends the cell's item to hintItems when it is of `color`, Matchable() and, if asked, Movable().
    void CheckHintNode(Node* node, int32_t color, bool needMove);
    std::vector<int32_t>& Shuffle(std::vector<int32_t>& list);
    void NoMoveRegenerate();

    // Boosters.
    void BeginBooster();
    void DestroyBoosterItems(Item* boosterItem);
    void DestroySingleBooster(Item* boosterItem);

    // Level end and play-screen popups.
    bool IsLevelCompleted() const;
    std::vector<Item*> GetRandomItems(int number) const;
    std::vector<Item*> GetAllSpecialItems() const;
    void SaveLevelInfo();
    // Stars the score earns by the level's thresholds (0 to 3).
    int StarsForScore() const;
    // The one way a level ends: result saved (on a win), popup, sound and the level_end event. False,
    // doing nothing, once the level has been won.
    bool EndLevel(bool won);
    void TargetPopup();
    void ShowInspiringPopup();

    // The popups the board opens itself. Their lives are the rules' data, on the rules' clock: open
    // from the moment it is opened, closing from its close, gone 0.5 s after that (as a closed popup
    // leaves the screen). The screen is only told to open and close them.
    enum class PopupKind : std::uint8_t {
        Target,
        Completed,
        Win,
        Lose,
        NoMatches,
        Plus5Moves,
        Amazing,
        Excellent,
        Great
    };
    struct PopupLife {
        PopupKind kind = PopupKind::Target;
        std::uint64_t number = 0;
        bool closing = false;
    };
    void OpenPopup(PopupKind kind);
    // Closes the longest open popup of that kind that is not closing yet; nothing when there is none.
    void ClosePopup(PopupKind kind);
    // Open or closing, not gone yet.
    bool PopupShown(PopupKind kind) const;
    const std::vector<PopupLife>& Popups() const { return popups_; }

    // Where the rules have the board: its object's place until it first slides, its slide's after.
    // A slide moves it as a MoveTo tween would move its object (start and end entries, the same
    // curve), on the rules' clock; the object follows before drawing and at each slide's end.
    void SlideTo(Vec3 target, float duration, Ease ease);
    Vec3 BoardPosition() const;
    bool Sliding() const { return !slides_.empty(); }

    // Sets the state and reports the change to the event sink.
    void SetState(GAME_STATE newState);

    // Target slot k = 1..4: remaining amount (other k read as 0).
    int32_t& TargetLeft(int slot);
    int32_t TargetLeft(int slot) const;

    // Where every cell's object stands: under the board's object, at its origin.
    const detail::WorldTransform& CellPlacement() const {
        if (cellPlacementKnown_ && !placed_ && slides_.empty() &&
            gameObject()->worldPlacementStamp() == cellPlacementStamp_)
            return cellPlacement_;
        return WorkOutCellPlacement();
    }
    const detail::WorldTransform& WorkOutCellPlacement() const;
    // Counts the board's moves (its cells' placement changing): what was measured against the old
    // placement is measured again.
    std::uint64_t CellPlacementVersion() const {
        CellPlacement();
        return cellPlacementVersion_;
    }

  private:
    RuleClock rules_;
    void OnClockCall(std::uint64_t tag) override;
    struct PieceTimer {
        std::uint64_t piece = 0;
        std::uint64_t serial = 0;
        PieceStep step = PieceStep::Call;
        PieceCall call = PieceCall::None;
    };
    std::vector<PieceTimer> pieceTimers_;
    std::vector<std::uint32_t> freePieceTimers_;
    mutable detail::WorldTransform cellPlacementFrom_{};
    mutable detail::WorldTransform cellPlacement_{};
    mutable bool cellPlacementKnown_ = false;
    mutable std::uint64_t cellPlacementVersion_ = 0;
    struct KnownTemplate {
        const void* world = nullptr;
        const char* path = nullptr;
        std::size_t size = 0;
    };
    std::array<KnownTemplate, 80> knownTemplates_{};  // by piece type (all types are below 80)
    mutable std::uint64_t cellPlacementStamp_ = 0;  // the object's worldPlacementStamp, 0: not taken from it
    std::vector<std::unique_ptr<Node>> cells_;
    std::vector<std::unique_ptr<Item>> items_;
    std::vector<Item*> leaving_;
    std::vector<Item*> spareLeaving_;  // the last freed list's buffer, for the next one
    // Reference tokens of freed pieces that references still held when they went (Board::Recycle).
    std::vector<std::shared_ptr<detail::Life>> heldTokens_;
    // Freed pieces made anew in place, for the next pieces: a piece costs no allocation of its own
    // and keeps its lists' buffers.
    std::vector<std::unique_ptr<Item>> spareItems_;
    double leavingSince_ = 0.0;  // the moment the pieces in leaving_ left
    void FreeLeavingItems();
    // The rules' clock has handled every entry of a moment: pieces that left in it are freed.
    void OnMomentEnd() override;

    std::vector<PopupLife> popups_;
    std::uint64_t nextPopup_ = 1;
    std::vector<std::pair<std::uint64_t, Ref<GameObject>>> popupViews_;  // the screen's, by number
    PopupLauncher* LauncherOf(PopupKind kind) const;
    void PopupGone(std::uint64_t number);

    // The board's own place once it has slid (board_hint.cpp).
    bool placed_ = false;
    mutable Vec3 at_{};
    mutable double slideAppliedAt_ = -1.0;
    std::vector<Item::Motion> slides_;
    std::uint64_t nextSlide_ = 1;
    void SettleSlides() const;
    detail::WorldTransform BoardPlacement() const;
    detail::WorldTransform PlacementAt(Vec3 world) const;
    void BeginSlide(std::uint64_t serial);
    void EndSlide(std::uint64_t serial);
    void FollowSlide();
    void BeforeDraw() override;

    bool IsCallLive(std::uint64_t tag) const override;
    std::uint64_t nextPieceId_ = 1;
    // Indexed by piece number (numbers only grow within a play): a lookup with no node to allocate.
    std::vector<Item*> pieceById_;
    void IndexPiece(Item* piece);
    void Recycle(std::unique_ptr<Item> gone);

    // The running routines by number (a routine's number is its handle).
    // The resolve's check for lines, handed to the destroy that follows it at once with the board
    // unchanged (DestroyMatches), so the board is scanned once for both.
    MatchLines checkedLines_;
    bool checkedLinesFresh_ = false;
    MatchLines spareLines_;
    MatchLines rowLines_;
    std::vector<Item*> lineScratch_;
    std::vector<Item*> verticalScratch_;
    std::vector<std::vector<Item*>> spareAreas_;
    // Sizes the kept lists and the spare pieces for this grid, so a turn allocates nothing.
    void ReserveForTurns();
    // The cells came from `storage` with their tiles, which no play changes (GenerateBoard).
    bool cellsKept_ = false;
    void TakeStorage();
    void LeaveStorage();
    std::map<std::uint64_t, RuleStep> steps_;
    // Nodes of steps that ended, for the next ones: a routine's start allocates nothing.
    std::vector<std::map<std::uint64_t, RuleStep>::node_type> spareSteps_;
    void AddStep(RuleStep&& step);
    void EraseStep(std::map<std::uint64_t, RuleStep>::iterator it);
    std::uint64_t nextStep_ = 1;
    enum class StepEnd : std::uint8_t { Waits, Ends };
    void RunStep(std::uint64_t id);
    StepEnd Advance(RuleStep& s);
    // Where a routine waits: `seconds` on, the next fixed step, or a child routine to its end (false
    // when it ended at once, and the routine goes on).
    StepEnd Wait(RuleStep& s, std::uint8_t next, float seconds);
    StepEnd WaitFixedStep(RuleStep& s, std::uint8_t next);
    bool WaitChild(RuleStep& s, std::uint8_t next, RuleRoutine child);
    // Polls while the given counter is above 0 (0.1 s); it ends on a poll's deadline, never on a
    // frame's end, so what follows does not depend on the frame length. True while it waits.
    bool WaitWhileBusy(RuleStep& s, const int32_t& counter);
    void LetGoOnce(RuleStep& s);

    // The routines, one step each time they are resumed.
    StepEnd DestroyMatches(RuleStep& s);
    StepEnd CheckHint(RuleStep& s);
    StepEnd ShowHint(RuleStep& s);
    StepEnd StartTargetPopup(RuleStep& s);
    StepEnd Plus5MovesPopup(RuleStep& s);
    StepEnd InspiringPopup(RuleStep& s);
    StepEnd PreWinAutoPlay(RuleStep& s);
    StepEnd StartDestroySameColorList(RuleStep& s);
    StepEnd StartDestroyChangingList(RuleStep& s);
    StepEnd DestroyWholeBoard(RuleStep& s);
    StepEnd DestroyRowBooster(RuleStep& s);
    StepEnd DestroyColumnBooster(RuleStep& s);
    StepEnd DestroyRainbowBooster(RuleStep& s);
    StepEnd DestroyOvenBooster(RuleStep& s);
    StepEnd CollectItemAnim(RuleStep& s);
    StepEnd ResetDestroying(RuleStep& s);
    void CreateBox(Node* node);
    // Lowers target slot `slot` by the piece counted in `cell` and sends `flying` to the slot.
    void CountTarget(int slot, const Node* cell, GameObject* flying);
};

// Asked for in every step of every rule, so kept inline: the loaded level's size bounds the grid.
inline Node* Board::GetNode(int row, int column) const {
    const LevelLoader* level = LevelLoader::instance;
    if (!level || row < 0 || column < 0 || row >= level->row || column >= level->column) return nullptr;
    const auto index = static_cast<std::size_t>(row * level->column + column);
    // The board owns its cells for as long as it has them, so no reference needs asking.
    return index < cells_.size() ? cells_[index].get() : nullptr;
}

inline const detail::WorldTransform& Node::Placement() const {
    const Board* b = board.get();
    return b ? b->CellPlacement() : AlonePlacement();
}

template <class F>
bool Board::FindItem(F&& f) const {
    const LevelLoader* level = LevelLoader::instance;
    if (!level || level->row <= 0 || level->column <= 0) return false;
    const auto cells = static_cast<std::size_t>(level->row) * static_cast<std::size_t>(level->column);
    for (std::size_t k = 0, n = cells < cells_.size() ? cells : cells_.size(); k < n; ++k) {
        Node* node = cells_[k].get();
        Item* item = node ? node->GetItem() : nullptr;
        if (item && f(k, node, item)) return true;
    }
    return false;
}

}  // namespace crumble
