// Boosters acting on the board: the start boosters applied when the board is built and the in-play
// boosters that act on a touched piece.
#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/log.h"
#include "platform/random.h"

namespace crumble {

using namespace board_util;

namespace {

// The list is built afresh for each draw, so a piece that an earlier start booster has converted
// is judged by its new type. An empty result is normal and is handled by PickOne.
std::vector<Item*> MovablePlainCookies(const Board& board) {
    std::vector<Item*> candidates;
    for (Item* item : board.GetListItems()) {
        if (item && item->IsCookie() && item->Movable()) candidates.push_back(item);
    }
    return candidates;
}

// The log's record of an armed booster acting on the pressed cell(s).
void EmitBoosterUsed(BOOSTER_TYPE type, std::initializer_list<const Node*> cells) {
    // The cell list is built only when the event is wanted, so an unlogged booster costs no JSON
    // work.
    if (!GameEvents::Wants("booster")) return;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Node* node : cells) list.push_back(EventCell(node));
    GameEvents::Emit("booster", {{"kind", std::string(ToString(type))}, {"cells", std::move(list)}});
}

// The upper bound of the draw is exclusive: three candidates give an index of 0, 1 or 2. An empty
// list has to return before the draw, since there would be no valid index.
Item* PickOne(const std::vector<Item*>& candidates) {
    if (candidates.empty()) return nullptr;
    return candidates[static_cast<size_t>(Rng().Range(0, static_cast<int>(candidates.size())))];
}

}  // namespace

// The flags in the configuration are requests. Those for the rainbow and the bomb are cleared
// whether or not there is stock, while the one for extra moves stays set after a successful use,
// so a second call would take from the stock again. The rainbow is placed first and the bomb then
// draws from the cookies that remain.
void Board::BeginBooster() {
    Configure& config = Config();
    // Without a progress store no booster is applied, yet all three requests are still cleared.
    ProgressStore* data = host.progress.get();
    // Each applies only with stock, which it takes one from: never below 0.
    if (config.beginFiveMoves) {
        if (data && data->GetBeginFiveMoves() >= 1) {
            data->SaveBeginFiveMoves(data->GetBeginFiveMoves() - 1);
            moveLeft += config.plusMoves;
        } else {
            config.beginFiveMoves = false;  // no extra moves shown, no popup for them
        }
    }
    if (config.beginRainbow) {
        config.beginRainbow = false;
        if (data && data->GetBeginRainbow() >= 1) {
            data->SaveBeginRainbow(data->GetBeginRainbow() - 1);
            // A board without a movable plain cookie has nowhere to put it; the booster is spent anyway.
            if (Item* item = PickOne(MovablePlainCookies(*this))) item->ChangeToRainbow();
        }
    }
    if (config.beginBombBreaker) {
        config.beginBombBreaker = false;
        if (data && data->GetBeginBombBreaker() >= 1) {
            data->SaveBeginBombBreaker(data->GetBeginBombBreaker() - 1);
            if (Item* item = PickOne(MovablePlainCookies(*this))) item->ChangeToBombBreaker();
        }
    }
}

// Expects the booster to be armed already. The oven only needs a movable piece, as it exchanges
// rather than destroys; the others need a destroyable one. The oven also locks and reports later,
// in its own routine, because its first tap can still be taken back.
void Board::DestroyBoosterItems(Item* boosterItem) {
    if (!boosterItem) return;
    if (boosterItem->Destroyable() && booster != BOOSTER_TYPE::OVEN_BREAKER) {
        // Leaving before the lock and the event means that a tap on an unsuitable piece does not
        // use up the rainbow booster.
        if (booster == BOOSTER_TYPE::RAINBOW_BREAKER && !boosterItem->IsCookie()) return;
        lockSwap = true;
        EmitBoosterUsed(booster, {boosterItem->node.get()});
        switch (booster) {
            case BOOSTER_TYPE::SINGLE_BREAKER:
                DestroySingleBooster(boosterItem);
                break;
            case BOOSTER_TYPE::COLUMN_BREAKER:
                // The routine gets the piece's id, not a pointer, because the piece may be gone by
                // the time a later step looks it up.
                StartStep(RuleRoutine::DestroyColumnBooster, boosterItem->Id());
                break;
            case BOOSTER_TYPE::ROW_BREAKER:
                StartStep(RuleRoutine::DestroyRowBooster, boosterItem->Id());
                break;
            case BOOSTER_TYPE::RAINBOW_BREAKER:
                StartStep(RuleRoutine::DestroyRainbowBooster, boosterItem->Id());
                break;
            default:
                break;
        }
        // The bar is told at once, while a row or column sweep may still have cells to clear. The
        // oven tells it only after the exchange.
        if (host.boosterBar) host.boosterBar->BoosterComplete();
        // With no level loaded this is 0, which matches none of the tutorial levels below.
        const int level = Level() ? Level()->level : 0;
        if ((level == 7 || level == 12 || level == 15 || level == 18) && host.tutorial &&
            host.tutorial->step == 2) {
            host.tutorial->Hide();
        }
    }
    if (boosterItem->Movable() && booster == BOOSTER_TYPE::OVEN_BREAKER)
        StartStep(RuleRoutine::DestroyOvenBooster, boosterItem->Id());
}

namespace {

// The row and column boosters: one cell every 0.1 s, a rainbow first clearing a drawn colour.
void DestroyForBooster(Item* item) {
    // Null is an ordinary input, as the sweeps pass on the result of PieceById unchecked.
    if (!item) return;
    // A rainbow made by ChangeToRainbow has colour 0, for which DestroyItemsSameColor queues
    // nothing, so a colour has to be drawn. That clear runs as its own timed routine alongside the
    // sweep.
    if (item->type == ITEM_TYPE::COOKIE_RAINBOW && Level())
        item->DestroyItemsSameColor(Level()->RandomColor());
    item->Destroy(false);
}

}  // namespace

// Row and column: the cells as they stood at the start, one every 0.1 s, then a resolve.
Board::StepEnd Board::DestroyRowBooster(RuleStep& s) {
    // The first stage runs once and records ids, so pieces that enter the row later are not hit.
    if (s.stage == 0) {
        Item* boosterItem = PieceById(s.piece);
        HideHint();
        AudioMgr().RowBoosterAudio();
        for (Item* item : RowItems(boosterItem && boosterItem->node ? boosterItem->node->i : 0))
            s.pieces.push_back(item ? item->Id() : 0);
        s.stage = 1;
    }
    // Each pass handles one entry and waits, even after the last. With nine entries the first goes
    // at 0 s, the ninth at 0.8 s, and the resolve follows at 0.9 s.
    if (static_cast<size_t>(s.index) < s.pieces.size()) {
        DestroyForBooster(PieceById(s.pieces[static_cast<size_t>(s.index++)]));
        return Wait(s, 1, 0.1f);
    }
    FindMatches();
    return StepEnd::Ends;
}

// Works like the row sweep but selects by j: a piece at i = 4, j = 2 clears column 2.
Board::StepEnd Board::DestroyColumnBooster(RuleStep& s) {
    if (s.stage == 0) {
        Item* boosterItem = PieceById(s.piece);
        HideHint();
        AudioMgr().ColumnBoosterAudio();
        for (Item* item : ColumnItems(boosterItem && boosterItem->node ? boosterItem->node->j : 0))
            s.pieces.push_back(item ? item->Id() : 0);
        s.stage = 1;
    }
    if (static_cast<size_t>(s.index) < s.pieces.size()) {
        DestroyForBooster(PieceById(s.pieces[static_cast<size_t>(s.index++)]));
        return Wait(s, 1, 0.1f);
    }
    FindMatches();
    return StepEnd::Ends;
}

// The caller lets only plain cookies through, so the piece's own colour is used and the piece is
// queued with the rest. No resolve is needed here, since the colour clear ends with its own
// FindMatches.
Board::StepEnd Board::DestroyRainbowBooster(RuleStep& s) {
    if (s.stage == 0) {
        HideHint();
        AudioMgr().RainbowBoosterAudio();
        if (Item* boosterItem = PieceById(s.piece)) boosterItem->DestroyItemsSameColor(boosterItem->color);
        return WaitFixedStep(s, 1);
    }
    return StepEnd::Ends;
}

// The first tap marks a piece, a second tap on it unmarks it, a tap on another exchanges the two.
Board::StepEnd Board::DestroyOvenBooster(RuleStep& s) {
    // Each tap starts a new step, and ovenTouchItem carries the marked piece from one to the next.
    // A first tap or an unmarking goes from kBegin straight to kEnd; an exchange passes through
    // all the stages.
    enum : std::uint8_t { kBegin, kExchanged, kResolve, kEnd };
    switch (s.stage) {
        case kBegin: {
            Item* second = PieceById(s.piece);
            HideHint();
            if (!second) return StepEnd::Ends;
            if (!ovenTouchItem) {
                ovenTouchItem = Ref<Item>(second);
                if (second->node) second->node->AddOvenBoosterActive();
                AudioMgr().ButtonClickAudio();
                return WaitFixedStep(s, kEnd);
            }
            // Unmarking happens before the lock and the event, so the booster stays armed and
            // nothing is reported.
            if (ovenTouchItem->node && second->node &&
                ovenTouchItem->node->OrderOnBoard() == second->node->OrderOnBoard()) {
                ovenTouchItem->node->RemoveOvenBoosterActive();
                ovenTouchItem = Ref<Item>();
                AudioMgr().ButtonClickAudio();
                return WaitFixedStep(s, kEnd);
            }
            lockSwap = true;
            EmitBoosterUsed(BOOSTER_TYPE::OVEN_BREAKER, {ovenTouchItem->node.get(), second->node.get()});
            const int level = Level() ? Level()->level : 0;
            if (level == 25 && host.tutorial && host.tutorial->step == 2) host.tutorial->Hide();
            if (second->node) second->node->AddOvenBoosterActive();
            AudioMgr().OvenBoosterAudio();
            AudioMgr().ButtonClickAudio();
            Item* first = ovenTouchItem.get();
            // Both pieces are looked up again by id after the glide, as either may have gone by
            // then.
            s.other = first->Id();
            const float swapTime = Config().swapTime;
            // Both positions are read before either piece moves, so each heads for the place where
            // the other stood.
            const Vec3 firstPosition = first->Position();
            const Vec3 secondPosition = second->Position();
            first->MoveTo(secondPosition, swapTime);
            second->MoveTo(firstPosition, swapTime);
            return Wait(s, kExchanged, swapTime);
        }
        case kExchanged: {
            Item* first = PieceById(s.other);
            Item* second = PieceById(s.piece);
            // Either piece may have gone meanwhile (a collectible reaching an exit cannot, input is
            // locked), so the exchange happens only when both still stand in their cells.
            if (first && second && first->node && second->node) {
                // The old cells are kept in locals because both node links are overwritten below.
                // Cell and piece must point at each other again before PlaceIn is called.
                Node* firstNode = first->node.get();
                Node* secondNode = second->node.get();
                firstNode->RemoveOvenBoosterActive();
                secondNode->RemoveOvenBoosterActive();
                firstNode->item = Ref<Item>(second);
                secondNode->item = Ref<Item>(first);
                first->node = Ref<Node>(secondNode);
                second->node = Ref<Node>(firstNode);
                first->PlaceIn(secondNode);
                second->PlaceIn(firstNode);
                first->ReportMove(firstNode, secondNode, true);
            }
            // The mark is dropped even if the exchange did not happen; otherwise the next oven tap
            // would count as a second one.
            ovenTouchItem = Ref<Item>();
            if (host.boosterBar) host.boosterBar->BoosterComplete();
            return Wait(s, kResolve, 0.1f);
        }
        case kResolve:
            FindMatches();
            return WaitFixedStep(s, kEnd);
        default:
            return StepEnd::Ends;
    }
}

// A node remembers a single highlight, so it must be removed before another is added. Without a
// board or a spawned object, nothing changes.
void Node::AddOvenBoosterActive() {
    if (!board) return;
    GameObject* highlight = Spawn(Configure::BoosterActive(), nullptr, Vec3{});
    if (!highlight) return;
    SetPosition(highlight, board->NodeLocalPosition(i, j));
    ovenActive = Ref<GameObject>(highlight);
}

// Can be called on a node without a highlight; it then just leaves the reference empty.
void Node::RemoveOvenBoosterActive() {
    if (ovenActive) crumble::Destroy(ovenActive.get());
    ovenActive = Ref<GameObject>();
}

// Runs entirely within the call, without timed stages, and relies on the caller's null check. For
// a rainbow, the colour clear started here resolves the board once more when it ends.
void Board::DestroySingleBooster(Item* boosterItem) {
    HideHint();
    AudioMgr().SingleBoosterAudio();
    if (boosterItem->type == ITEM_TYPE::COOKIE_RAINBOW && Level()) {
        boosterItem->DestroyItemsSameColor(Level()->RandomColor());
    }
    boosterItem->Destroy(false);
    FindMatches();
}

}  // namespace crumble
