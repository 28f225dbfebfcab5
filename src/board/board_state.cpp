// Copying the rules' state out of a board and into another (board_state.h).
#include "board/board_state.h"

#include <algorithm>

#include "board/node.h"
#include "board/tile.h"
#include "platform/log.h"
#include "platform/world.h"

namespace crumble {

namespace {

// 0 stands for no piece, which works because piece numbers start at 1.
std::uint64_t IdOf(const Item* item) {
    return item ? item->Id() : 0;
}

// An empty reference keeps its place as a 0, so the list comes back with the same length and
// order.
std::vector<std::uint64_t> IdsOf(const std::vector<Ref<Item>>& list) {
    std::vector<std::uint64_t> ids;
    ids.reserve(list.size());
    for (const Ref<Item>& r : list) ids.push_back(IdOf(r.get()));
    return ids;
}

}  // namespace

// Copies only a board at rest that draws nothing: no pieces leaving, no step running, and a clock
// that agrees to be saved. On false, out is left as it was.
bool Board::CopyRules(RulesState& out) const {
    if (drawPieces || !leaving_.empty()) return false;
    for (const auto& [id, step] : steps_)
        if (step.running) return false;
    RuleClock::Snapshot clock;
    if (!rules_.Save(clock)) return false;
    const World* world = rules_.world();
    if (!world) return false;

    // Everything is gathered in a local value and moved into out at the very end, so a caller
    // never sees half a state.
    RulesState s;
    s.state = state;
    s.lockSwap = lockSwap;
    s.moveLeft = moveLeft;
    s.dropTime = dropTime;
    s.score = score;
    s.star = star;
    // Target slots count from 1 and the array from 0, so targetLeft[0] holds slot 1.
    for (int k = 0; k < 4; ++k) s.targetLeft[k] = TargetLeft(k + 1);
    s.booster = booster;
    s.boosterItems = IdsOf(boosterItems);
    s.ovenTouchItem = IdOf(ovenTouchItem.get());
    s.destroyingItems = destroyingItems;
    s.droppingItems = droppingItems;
    s.flyingItems = flyingItems;
    s.matching = matching;
    s.movingGingerbread = movingGingerbread;
    s.generatingGingerbread = generatingGingerbread;
    s.skipGenerateGingerbread = skipGenerateGingerbread;
    s.showingInspiringPopup = showingInspiringPopup;
    s.autoFinishing = autoFinishing;
    s.levelWon = levelWon;
    s.noMoveLeft = noMoveLeft;
    s.skipGingerbreadCount = skipGingerbreadCount;
    s.changingList = IdsOf(changingList);
    s.sameColorList = IdsOf(sameColorList);
    s.draggedItems = IdsOf(draggedItems);
    s.hintItems = IdsOf(hintItems);
    s.touchedItem = IdOf(touchedItem.get());
    s.swappedItem = IdOf(swappedItem.get());
    s.pressedItem = IdOf(pressedItem.get());
    s.selectedItem = IdOf(selectedItem.get());
    s.selectedScale = selectedScale;
    s.checkHintCall = checkHintCall;
    s.showHintCall = showHintCall;
    s.playerPopup = playerPopup;
    s.popups = popups_;
    s.nextPopup = nextPopup_;
    s.placed = placed_;
    s.at = at_;
    s.slideAppliedAt = slideAppliedAt_;
    s.slides = slides_;
    s.nextSlide = nextSlide_;

    s.rows = Rows();
    s.columns = Columns();
    // Pointers mean nothing on another board, so a cell is saved as its number, row by row. With 9
    // columns, row 2 and column 4 give 22. It reads s.columns, which must be set before the first
    // call.
    const auto cellOf = [&](const Node* n) {
        return n ? static_cast<std::int32_t>(n->i * s.columns + n->j) : RulesState::kNoCell;
    };
    s.cells.resize(static_cast<std::size_t>(s.rows * s.columns));
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j) {
            const Node* n = GetNode(i, j);
            // A place without a node keeps the default cell: no waffle, no cage and item 0.
            if (!n) continue;
            RulesState::Cell& c = s.cells[static_cast<std::size_t>(i * s.columns + j)];
            c.waffle = n->waffle ? n->waffle->type : WAFFLE_TYPE::NONE;
            c.cage = n->cage ? n->cage->type : CAGE_TYPE::NONE;
            c.item = IdOf(n->GetItem());
        }
    // The order of items_ is part of the state, since RestoreRules pairs the saved pieces with the
    // new ones by index.
    s.pieces.reserve(items_.size());
    for (const auto& owned : items_) {
        const Item& it = *owned;
        RulesState::Piece p;
        p.id = it.id_;
        // The cell that holds a piece and the cell it is placed under can differ, so both are
        // saved.
        p.cell = cellOf(it.node.get());
        p.placedIn = cellOf(it.placedIn_);
        p.neighborCell = cellOf(it.neighborNode.get());
        p.swapItem = IdOf(it.swapItem.get());
        p.color = it.color;
        p.type = it.type;
        p.next = it.next;
        p.effect = it.effect;
        p.drag = it.drag;
        p.nextSound = it.nextSound;
        p.destroying = it.destroying;
        p.destroyStarted = it.destroyStarted_;
        p.dropping = it.dropping;
        p.changing = it.changing;
        p.mousePostion = it.mousePostion;
        p.deltaPosition = it.deltaPosition;
        p.swapDirection = it.swapDirection;
        p.dropPath = it.dropPath;
        p.fallEnd = it.fallEnd_;
        p.sortingOrder = it.sortingOrder_;
        p.local = it.local_;
        p.appliedAt = it.appliedAt_;
        p.motions = it.motions_;
        p.nextMotion = it.nextMotion_;
        // The resting note holds only for the cell placement it was made under. An outdated one is
        // left out, so the piece is looked at again.
        if (it.restingIn_ && it.restingBoard_ == CellPlacementVersion()) p.restingIn = cellOf(it.restingIn_);
        p.ownedRoutines = it.ownedRoutines_;
        s.pieces.push_back(std::move(p));
    }
    s.nextPieceId = nextPieceId_;
    s.steps = steps_;
    for (auto& [id, step] : s.steps) step.picture = Ref<GameObject>();  // pictures are the view's
    s.nextStep = nextStep_;
    s.pieceTimers.reserve(pieceTimers_.size());
    // Goes over slot by slot in order, with the free list beside it, so both must be copied and
    // restored together.
    for (const PieceTimer& t : pieceTimers_) s.pieceTimers.push_back({t.piece, t.serial, t.step, t.call});
    s.freePieceTimers = freePieceTimers_;
    s.clock = std::move(clock);
    // The cast is needed because random() is not const. The stream is copied, not drawn from, so
    // the source board plays on undisturbed.
    s.random = const_cast<World*>(world)->random();
    out = std::move(s);
    return true;
}

// Replaces the whole rules' state of this board. It must draw nothing, have the same rows and
// columns, and have its clock at exactly the saved time. Every refusal comes before the first
// change, so false leaves the board as it was.
bool Board::RestoreRules(const RulesState& s) {
    World* world = rules_.world();
    if (!world || drawPieces || s.rows != Rows() || s.columns != Columns() || rules_.Now() != s.clock.time) {
        Log("Board: a copied state does not fit this board");
        return false;
    }
    // Sizes can match while the cells differ, so each cell that held a piece must exist here too.
    // The number is split back into row and column: with 9 columns, 22 gives 2 and 4.
    for (std::size_t k = 0; k < s.cells.size(); ++k)
        if (s.cells[k].item != 0 && !GetNode(static_cast<int>(k) / s.columns, static_cast<int>(k) % s.columns)) {
            Log("Board: a copied state does not fit this board");
            return false;
        }

    // What runs now goes: its routines, its queue and its pieces.
    steps_.clear();
    // The lists of bare piece pointers are emptied before items_, which owns the pieces, so none
    // is left pointing at a freed one.
    leaving_.clear();
    popupViews_.clear();
    pieceById_.clear();
    items_.clear();
    // Where the board stands first: the pieces' places are read under it.
    placed_ = s.placed;
    at_ = s.at;
    slideAppliedAt_ = s.slideAppliedAt;
    slides_ = s.slides;
    nextSlide_ = s.nextSlide;

    // The reverse of cellOf in CopyRules; a negative number such as kNoCell gives null.
    const auto cellAt = [&](std::int32_t k) -> Node* {
        return k < 0 ? nullptr : GetNode(k / s.columns, k % s.columns);
    };
    // The first pass only makes the pieces and gives them their numbers. Links wait for the second
    // pass, because a piece can refer to one further down the list.
    for (const RulesState::Piece& p : s.pieces) {
        Item* it = NewItem(cellAt(p.placedIn), p.local);
        // The saved number replaces the one from NewItem, since every saved link refers to pieces
        // by it.
        it->id_ = p.id;
        it->board = Ref<Board>(this);
    }
    // Rebuilt from nothing, so that no entry remains under a number a piece had before it got its
    // saved one. Every PieceById call below depends on this index.
    pieceById_.clear();
    for (const auto& it : items_) IndexPiece(it.get());
    for (std::size_t k = 0; k < s.pieces.size(); ++k) {
        const RulesState::Piece& p = s.pieces[k];
        // The index fits because items_ was emptied and then filled in the order of s.pieces.
        Item& it = *items_[k];
        it.node = Ref<Node>(cellAt(p.cell));
        it.neighborNode = Ref<Node>(cellAt(p.neighborCell));
        it.swapItem = Ref<Item>(PieceById(p.swapItem));
        it.color = p.color;
        it.type = p.type;
        it.next = p.next;
        it.effect = p.effect;
        it.drag = p.drag;
        it.nextSound = p.nextSound;
        it.destroying = p.destroying;
        it.destroyStarted_ = p.destroyStarted;
        it.dropping = p.dropping;
        it.changing = p.changing;
        it.mousePostion = p.mousePostion;
        it.deltaPosition = p.deltaPosition;
        it.swapDirection = p.swapDirection;
        it.dropPath = p.dropPath;
        it.fallEnd_ = p.fallEnd;
        it.sortingOrder_ = p.sortingOrder;
        it.local_ = p.local;
        it.appliedAt_ = p.appliedAt;
        it.motions_ = p.motions;
        it.nextMotion_ = p.nextMotion;
        it.ownedRoutines_ = p.ownedRoutines;
        it.restingIn_ = cellAt(p.restingIn);
        // The stamp is this board's own placement version, not the source's, because the note is
        // compared with the version of the board the piece stands on.
        it.restingBoard_ = CellPlacementVersion();
    }
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j) {
            Node* n = GetNode(i, j);
            if (!n) continue;
            const RulesState::Cell& c = s.cells[static_cast<std::size_t>(i * s.columns + j)];
            // The cell's link to its piece is restored from the cell's own record, as the piece's
            // link to its cell was from the piece's. Both directions must be set.
            n->item = Ref<Item>(PieceById(c.item));
            // Layers only go in play; one that is back was never drawn here (restored boards draw no
            // pieces either).
            if (c.waffle == WAFFLE_TYPE::NONE) {
                n->waffle.reset();
            } else {
                // A waffle still here is kept and only its type is changed. A new one gets its
                // link to the cell but no view, which WaffleExplode allows for.
                if (!n->waffle) {
                    n->waffle = std::make_unique<Waffle>();
                    n->waffle->node = Ref<Node>(n);
                }
                n->waffle->type = c.waffle;
            }
            if (c.cage == CAGE_TYPE::NONE) {
                n->cage.reset();
            } else {
                // As with the waffle, a cage is made only when the cell has none, and it needs its
                // link back to the cell.
                if (!n->cage) {
                    n->cage = std::make_unique<Cage>();
                    n->cage->node = Ref<Node>(n);
                }
                n->cage->type = c.cage;
            }
        }

    // Turns saved numbers back into references, the reverse of IdsOf. It may only run once the
    // pieces are indexed.
    const auto refs = [this](const std::vector<std::uint64_t>& ids) {
        std::vector<Ref<Item>> list;
        list.reserve(ids.size());
        for (std::uint64_t id : ids) list.emplace_back(PieceById(id));
        return list;
    };
    // The counters and flags are written after the pieces and cells are rebuilt, so the saved
    // values are the ones that stand.
    state = s.state;
    lockSwap = s.lockSwap;
    moveLeft = s.moveLeft;
    dropTime = s.dropTime;
    score = s.score;
    star = s.star;
    for (int k = 0; k < 4; ++k) TargetLeft(k + 1) = s.targetLeft[k];
    booster = s.booster;
    boosterItems = refs(s.boosterItems);
    ovenTouchItem = Ref<Item>(PieceById(s.ovenTouchItem));
    destroyingItems = s.destroyingItems;
    droppingItems = s.droppingItems;
    flyingItems = s.flyingItems;
    matching = s.matching;
    movingGingerbread = s.movingGingerbread;
    generatingGingerbread = s.generatingGingerbread;
    skipGenerateGingerbread = s.skipGenerateGingerbread;
    showingInspiringPopup = s.showingInspiringPopup;
    autoFinishing = s.autoFinishing;
    levelWon = s.levelWon;
    noMoveLeft = s.noMoveLeft;
    skipGingerbreadCount = s.skipGingerbreadCount;
    changingList = refs(s.changingList);
    sameColorList = refs(s.sameColorList);
    draggedItems = refs(s.draggedItems);
    hintItems = refs(s.hintItems);
    touchedItem = Ref<Item>(PieceById(s.touchedItem));
    swappedItem = Ref<Item>(PieceById(s.swappedItem));
    pressedItem = Ref<Item>(PieceById(s.pressedItem));
    selectedItem = Ref<Item>(PieceById(s.selectedItem));
    selectedScale = s.selectedScale;
    checkHintCall = s.checkHintCall;
    showHintCall = s.showHintCall;
    playerPopup = s.playerPopup;
    popups_ = s.popups;
    nextPopup_ = s.nextPopup;

    // Set after the NewItem calls, so the next new piece gets the number it would have had on the
    // copied board.
    nextPieceId_ = s.nextPieceId;
    // The saved steps carry empty picture references, so nothing here points at another board's
    // objects.
    steps_ = s.steps;
    nextStep_ = s.nextStep;
    pieceTimers_.clear();
    for (const RulesState::PieceTimer& t : s.pieceTimers) pieceTimers_.push_back({t.piece, t.serial, t.step, t.call});
    freePieceTimers_ = s.freePieceTimers;
    // The clock is loaded once the steps and piece timers are back in place, as its queue belongs
    // with them.
    rules_.Load(s.clock);
    // Put back last, so the next draw is the one the copied board would have made, whatever
    // happened to the stream before.
    world->random() = s.random;
    return true;
}

}  // namespace crumble
