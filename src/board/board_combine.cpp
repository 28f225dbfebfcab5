// Special-with-special swaps and the timed routines of the rainbow combinations: the colour clear, the
// one-by-one detonation of converted breakers and the column-by-column clear of the whole board.
#include <string>
#include <string_view>

#include "board/board.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "platform/log.h"

namespace crumble {

using namespace board_util;

namespace {

bool IsColRow(ITEM_TYPE t) {
    return Item::IsColumnBreaker(t) || Item::IsRowBreaker(t);
}

bool IsRainbow(const Item* item) {
    return item->type == ITEM_TYPE::COOKIE_RAINBOW;
}

void ReportCombo(std::string_view kind, const Item* thisItem, const Item* otherItem) {
    GameEvents::Emit(
        "combo",
        {{"kind", kind}, {"cells", {EventCell(thisItem->node.get()), EventCell(otherItem->node.get())}}});
}

// The timed routines hold the board in DESTROYING_ITEMS and put back the state they found. When another
// routine (or anything else) has moved the state on meanwhile, the board is left as it is: putting back
// DESTROYING_ITEMS after the outer routine has already restored the play state would make the end of
// the turn skip its decision, and a last move would then never reach its popup.
void RestoreState(Board& board, GAME_STATE saved) {
    if (board.state == GAME_STATE::DESTROYING_ITEMS) board.SetState(saved);
}

}  // namespace

// ---- Combinations, called in this order after a special swap; each acts only on its own pair ----

void Item::RainbowDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem) return;
    if (thisItem->IsCollectible() || otherItem->IsCollectible()) return;
    Board* b = B();
    if (IsRainbow(thisItem)) {
        if (otherItem->IsCookie()) {
            ReportCombo("RainbowDestroy", thisItem, otherItem);
            DestroyItemsSameColor(otherItem->color);
        } else if (IsBreaker(otherItem->type)) {
            ReportCombo("RainbowDestroy", thisItem, otherItem);
            // The swapped breaker is not a plain cookie: it stays.
            ChangeItemsType(otherItem->color, otherItem->type);
        } else if (IsRainbow(otherItem)) {
            ReportCombo("RainbowDestroy", thisItem, otherItem);
            if (b) b->DoubleRainbowDestroy();
            thisItem->Destroy(false);
            otherItem->Destroy(false);
            return;
        } else {
            return;
        }
        thisItem->Destroy(false);
    } else if (IsRainbow(otherItem)) {
        if (thisItem->IsCookie()) {
            ReportCombo("RainbowDestroy", thisItem, otherItem);
            DestroyItemsSameColor(thisItem->color);
        } else if (IsBreaker(thisItem->type)) {
            ReportCombo("RainbowDestroy", thisItem, otherItem);
            ChangeItemsType(thisItem->color, thisItem->type);
        } else {
            return;
        }
        otherItem->Destroy(false);
    }
}

void Item::TwoColRowBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem || !IsColRow(thisItem->type) || !IsColRow(otherItem->type)) return;
    ReportCombo("TwoColRowBreakerDestroy", thisItem, otherItem);
    thisItem->effect = BREAKER_EFFECT::CROSS;
    otherItem->effect = BREAKER_EFFECT::NONE;
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::TwoBombBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem || !IsBombBreaker(thisItem->type) || !IsBombBreaker(otherItem->type)) return;
    ReportCombo("TwoBombBreakerDestroy", thisItem, otherItem);
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::TwoXBreakerDestory(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem || !IsXBreaker(thisItem->type) || !IsXBreaker(otherItem->type)) return;
    ReportCombo("TwoXBreakerDestory", thisItem, otherItem);
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::ColRowBreakerAndBombBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem) return;
    Item* breaker = nullptr;
    Item* bomb = nullptr;
    if (IsColRow(thisItem->type) && IsBombBreaker(otherItem->type)) {
        breaker = thisItem;
        bomb = otherItem;
    } else if (IsColRow(otherItem->type) && IsBombBreaker(thisItem->type)) {
        breaker = otherItem;
        bomb = thisItem;
    } else {
        return;
    }
    ReportCombo("ColRowBreakerAndBombBreakerDestroy", thisItem, otherItem);
    breaker->effect =
        IsRowBreaker(breaker->type) ? BREAKER_EFFECT::BIG_ROW_BREAKER : BREAKER_EFFECT::BIG_COLUMN_BREAKER;
    // Only the type changes: the bomb keeps its picture and waits for the sweep as a plain cookie.
    bomb->type = GetCookie(bomb->type);
    bomb->ReportChange();
    breaker->ChangeToBig();
}

void Item::ColRowBreakerAndXBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem) return;
    const bool pair = (IsXBreaker(thisItem->type) && IsColRow(otherItem->type)) ||
                      (IsColRow(thisItem->type) && IsXBreaker(otherItem->type));
    if (!pair) return;
    ReportCombo("ColRowBreakerAndXBreakerDestroy", thisItem, otherItem);
    thisItem->effect = BREAKER_EFFECT::CROSS_X_BREAKER;
    otherItem->type = GetCookie(otherItem->type);
    otherItem->ReportChange();
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::BombBreakerAndXBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem) return;
    const bool pair = (IsBombBreaker(thisItem->type) && IsXBreaker(otherItem->type)) ||
                      (IsXBreaker(thisItem->type) && IsBombBreaker(otherItem->type));
    if (!pair) return;
    ReportCombo("BombBreakerAndXBreakerDestroy", thisItem, otherItem);
    thisItem->effect = BREAKER_EFFECT::BOMB_X_BREAKER;
    otherItem->type = GetCookie(otherItem->type);
    otherItem->ReportChange();
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

// Queues every item of the colour, whatever its kind and whether or not it is already going, and starts
// a colour-clear run. A colour outside the level's numbers (a failed weighted draw) queues nothing, but
// the run still starts so that match resolution follows as the caller expects.
void Item::DestroyItemsSameColor(int32_t itemColor) {
    Board* b = B();
    if (!b) return;
    if (itemColor >= 1) {
        for (Item* item : b->GetListItems()) {
            if (item && item->color == itemColor) b->sameColorList.emplace_back(item);
        }
    } else {
        Log("Board: a colour clear was asked for colour " + std::to_string(itemColor) +
            "; nothing is queued");
    }
    b->DestroySameColorList();
}

// ---- Timed routines ----

void Board::DestroySameColorList() {
    StartStep(RuleRoutine::StartDestroySameColorList);
}

// Several runs may walk the shared list at once, each with its own index; the first to reach the end
// clears it and the others end at their next step.
Board::StepEnd Board::StartDestroySameColorList(RuleStep& s) {
    if (s.stage == 0) {
        s.saved = state;
        SetState(GAME_STATE::DESTROYING_ITEMS);
        return Wait(s, 1, 0.1f);
    }
    for (; static_cast<size_t>(s.index) < sameColorList.size(); ++s.index) {
        Item* item = sameColorList[static_cast<size_t>(s.index)].get();
        if (!item || item->destroying) continue;
        PlayEffect(Configure::RainbowExplosion(), item->Position());
        item->Destroy(false);  // a collectible refuses, but still takes its turn
        ++s.index;
        return Wait(s, 1, 0.1f);
    }
    sameColorList.clear();
    RestoreState(*this, s.saved);
    FindMatches();
    return StepEnd::Ends;
}

void Board::DestroyChangingList() {
    StartStep(RuleRoutine::StartDestroyChangingList);
}

// One converted breaker at a time, each on a board that has settled from the one before.
Board::StepEnd Board::StartDestroyChangingList(RuleStep& s) {
    enum : std::uint8_t { kBegin, kNext, kDestroying, kDropping };
    for (;;) {
        switch (s.stage) {
            case kBegin:
                s.saved = state;
                SetState(GAME_STATE::DESTROYING_ITEMS);
                return Wait(s, kNext, 0.5f);
            case kNext:
                if (static_cast<size_t>(s.index) >= changingList.size()) {
                    changingList.clear();
                    RestoreState(*this, s.saved);
                    FindMatches();
                    return StepEnd::Ends;
                }
                if (Item* item = changingList[static_cast<size_t>(s.index)].get()) item->Destroy(false);
                s.stage = kDestroying;
                [[fallthrough]];
            case kDestroying:
                if (destroyingItems >= 1) return Wait(s, kDestroying, 0.1f);
                Drop();
                s.stage = kDropping;
                [[fallthrough]];
            case kDropping:
                if (droppingItems >= 1) return Wait(s, kDropping, 0.1f);
                ++s.index;
                s.stage = kNext;
                continue;
            default:
                return StepEnd::Ends;
        }
    }
}

void Board::DoubleRainbowDestroy() {
    StartStep(RuleRoutine::DestroyWholeBoard);
}

// Held in DESTROYING_ITEMS like the list routines: a blast inside the clear may reach a rainbow, whose
// colour clear ends in a resolve of its own, and that resolve must not end the turn (or, on the last
// move, open the result popup and take the score) while columns are still to go.
Board::StepEnd Board::DestroyWholeBoard(RuleStep& s) {
    if (s.stage == 0) {
        s.saved = state;
        SetState(GAME_STATE::DESTROYING_ITEMS);
        s.index = 0;
        s.stage = 1;
    }
    if (s.index < Columns()) {
        for (Item* item : ColumnItems(s.index)) {
            if (!item || item->IsCollectible()) continue;
            PlayEffect(Configure::RainbowExplosion(), item->Position());
            item->Destroy(false);
        }
        ++s.index;
        return Wait(s, 1, 0.2f);
    }
    RestoreState(*this, s.saved);
    FindMatches();
    return StepEnd::Ends;
}

}  // namespace crumble
