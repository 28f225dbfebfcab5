// In-place conversions into specials, and the special-with-special combinations with their timed
// destruction routines.
#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/random.h"
#include "platform/render.h"

namespace crumble {

using namespace board_util;

namespace {

bool IsColRow(ITEM_TYPE t) {
    return Item::IsColumnBreaker(t) || Item::IsRowBreaker(t);
}

// Accepts null, so callers can test either piece of a pair before knowing it exists.
bool IsRainbow(const Item* item) {
    return item && item->type == ITEM_TYPE::COOKIE_RAINBOW;
}

}  // namespace

// ---- Conversions ----

void Item::ChangeToColRowBreaker() {
    // The draw comes before the cookie check, so even a piece that is then refused uses up one
    // random number. Moving it below the check would shift every later draw from Rng(). 0 gives a
    // column breaker, anything else a row breaker.
    const int r = Rng().Range(0, 2);
    if (!IsCookie()) return;
    const ITEM_TYPE changed = r == 0 ? GetColumnBreaker(type) : GetRowBreaker(type);
    type = changed;
    CopySpriteFrom(ItemTemplatePath(changed));
}

// The new type is derived from the current cookie type and color is not touched, so the piece
// still belongs to its colour group afterwards.
void Item::ChangeToBombBreaker() {
    if (!IsCookie()) return;
    type = GetBombBreaker(type);
    CopySpriteFrom(ItemTemplatePath(type));
}

void Item::ChangeToXBreaker() {
    if (!IsCookie()) return;
    type = GetXBreaker(type);
    CopySpriteFrom(ItemTemplatePath(type));
}

// Unlike its neighbours this has no cookie check, so it converts whatever the piece is. With color
// at 0, a sweep for a nonzero colour in DestroyItemsSameColor passes it by.
void Item::ChangeToRainbow() {
    color = 0;
    type = ITEM_TYPE::COOKIE_RAINBOW;
    CopySpriteFrom(Configure::CookieRainbow());
}

// Refuses when this piece, or the one the board reports above it, is already gingerbread, so
// conversion cannot stack two in a row.
void Item::ChangeToGingerbread(ITEM_TYPE check) {
    if (IsGingerbread()) return;
    Board* b = B();
    if (b && node) {
        Item* upper = b->GetUpperItem(node.get());
        if (upper && upper->IsGingerbread()) return;
    }
    if (AudioManager* audio = AudioMgr()) audio->GingerbreadAudio();
    // The burst is chosen by the cookie's present color, so it has to play before color is
    // overwritten below.
    if (IsCookie()) PlayEffect(EffectPath(BoardEffect::CookieBurst, color), Position(gameObject()));
    if (!ItemKind::IsGingerbread(check)) return;
    // Numbers the gingerbread colours from 1: GINGERBREAD_1 gives 0 + 1 = 1, and a type two values
    // later gives 3.
    color = ItemKind::Value(check) - ItemKind::Value(ITEM_TYPE::GINGERBREAD_1) + 1;
    if (CopySpriteFrom(ItemTemplatePath(check))) {
        type = check;
        effect = BREAKER_EFFECT::NORMAL;
    }
}

// Turns the plain cookies of one colour into the partner's kind of breaker, then hands them to a
// routine that sets them off one by one. Breakers that already have this colour are not converted
// or queued.
void Item::ChangeItemsType(int32_t itemColor, ITEM_TYPE changeToType) {
    Board* b = B();
    if (!b) return;
    for (Item* item : b->GetListItems()) {
        if (!item || item->color != itemColor || !item->IsCookie()) continue;
        PlayEffect(Configure::RainbowExplosion(), Position(item->gameObject()));
        // Column and row breakers share one branch because each converted cookie draws its own
        // orientation, whichever one the partner had.
        if (IsColRow(changeToType)) {
            item->ChangeToColRowBreaker();
        } else if (IsBombBreaker(changeToType)) {
            item->ChangeToBombBreaker();
        } else if (IsXBreaker(changeToType)) {
            item->ChangeToXBreaker();
        }
        b->changingList.emplace_back(item);
    }
    b->DestroyChangingList();
}

// The changing flag lets the growth start only once; a second call would otherwise queue a second
// completion and destroy the piece twice.
void Item::ChangeToBig() {
    if (changing) return;
    changing = true;
    if (auto* renderer = GetComponent<SpriteRenderer>())
        renderer->SetSortingLayerName(board_sorting::kEffectLayer);
    // Without a configuration the duration is 0, and the completion callback is still handed to
    // the tween.
    const float duration = Config() ? Config()->changingTime : 0.0f;
    ScaleTo(gameObject(), Vec3{2.5f, 2.5f, 0}, duration, {}, [this] { CompleteChangeToBig(); });
}

void Item::CompleteChangeToBig() {
    // The board is fetched before Destroy, so the search for matches afterwards does not depend on
    // this piece still being linked to it.
    Board* b = B();
    Destroy(false);
    if (b) b->FindMatches();
}

// ---- Combinations ----

void Item::RainbowDestroy(Item* thisItem, Item* otherItem) {
    // Handles a pair in either order. Collectibles are refused first, so a rainbow cannot be spent
    // on one.
    if (!thisItem || !otherItem) return;
    if (thisItem->IsCollectible() || otherItem->IsCollectible()) return;
    Item* toDestroy = nullptr;
    if (IsRainbow(thisItem)) {
        if (otherItem->IsCookie()) {
            // The partner has the colour being swept, so it goes with the rest of its colour; only
            // the rainbow needs destroying separately.
            DestroyItemsSameColor(otherItem->color);
            toDestroy = thisItem;
        } else if (IsBreaker(otherItem->type)) {
            ChangeItemsType(otherItem->color, otherItem->type);
            toDestroy = thisItem;
        } else if (IsRainbow(otherItem)) {
            // Two rainbows clear the whole board. This one is destroyed here and the other through
            // toDestroy, without waiting for the column sweep to reach them.
            if (Board* b = B()) b->DoubleRainbowDestroy();
            thisItem->Destroy(false);
            toDestroy = otherItem;
        } else {
            return;
        }
    } else if (IsRainbow(otherItem)) {
        // The mirror case. Two rainbows cannot get here, because the first branch already took
        // them.
        if (thisItem->IsCookie()) {
            DestroyItemsSameColor(thisItem->color);
        } else if (IsBreaker(thisItem->type)) {
            ChangeItemsType(thisItem->color, thisItem->type);
        } else {
            return;
        }
        toDestroy = otherItem;
    } else {
        return;
    }
    if (toDestroy) toDestroy->Destroy(false);
}

void Item::TwoColRowBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem || !IsColRow(thisItem->type) || !IsColRow(otherItem->type)) return;
    // Both effects are set before either Destroy call. One piece carries the cross for the pair
    // and the other carries nothing, so the combination is not applied twice.
    thisItem->effect = BREAKER_EFFECT::CROSS;
    otherItem->effect = BREAKER_EFFECT::NONE;
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::TwoBombBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem || !IsBombBreaker(thisItem->type) || !IsBombBreaker(otherItem->type)) return;
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::TwoXBreakerDestory(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem || !IsXBreaker(thisItem->type) || !IsXBreaker(otherItem->type)) return;
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::ColRowBreakerAndBombBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem) return;
    Item* breaker = nullptr;
    Item* bomb = nullptr;
    // Sorts the pair by role, since the player may have dragged either one; the code below needs
    // to know which piece grows.
    if (IsColRow(thisItem->type) && IsBombBreaker(otherItem->type)) {
        breaker = thisItem, bomb = otherItem;
    } else if (IsColRow(otherItem->type) && IsBombBreaker(thisItem->type)) {
        breaker = otherItem, bomb = thisItem;
    } else {
        return;
    }
    breaker->effect =
        IsRowBreaker(breaker->type) ? BREAKER_EFFECT::BIG_ROW_BREAKER : BREAKER_EFFECT::BIG_COLUMN_BREAKER;
    // The bomb is reduced to a plain cookie, leaving the breaker alone to carry the combined
    // effect. There is no FindMatches here because CompleteChangeToBig calls it once the growth
    // ends.
    bomb->type = GetCookie(bomb->type);
    breaker->ChangeToBig();
}

void Item::ColRowBreakerAndXBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem) return;
    const bool pair = (IsXBreaker(thisItem->type) && IsColRow(otherItem->type)) ||
                      (IsColRow(thisItem->type) && IsXBreaker(otherItem->type));
    if (!pair) return;
    // The dragged piece carries the combined effect whichever kind it is; the partner becomes a
    // plain cookie before both are destroyed.
    thisItem->effect = BREAKER_EFFECT::CROSS_X_BREAKER;
    otherItem->type = GetCookie(otherItem->type);
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::BombBreakerAndXBreakerDestroy(Item* thisItem, Item* otherItem) {
    if (!thisItem || !otherItem) return;
    const bool pair = (IsBombBreaker(thisItem->type) && IsXBreaker(otherItem->type)) ||
                      (IsXBreaker(thisItem->type) && IsBombBreaker(otherItem->type));
    if (!pair) return;
    thisItem->effect = BREAKER_EFFECT::BOMB_X_BREAKER;
    otherItem->type = GetCookie(otherItem->type);
    thisItem->Destroy(false);
    otherItem->Destroy(false);
    if (Board* b = B()) b->FindMatches();
}

void Item::DestroyItemsSameColor(int32_t itemColor) {
    Board* b = B();
    if (!b) return;
    // Only colour is compared, so breakers of that colour are gathered along with plain cookies.
    // The pieces are collected first because the routine destroys them over time.
    for (Item* item : b->GetListItems()) {
        if (item && item->color == itemColor) b->sameColorList.emplace_back(item);
    }
    b->DestroySameColorList();
}

// ---- Timed destruction routines ----

void Board::DestroySameColorList() {
    StartRoutine(StartDestroySameColorList());
}

Routine Board::StartDestroySameColorList() {
    // The state is saved here and put back before FindMatches, so the search runs under the state
    // the board had before the sweep.
    const GAME_STATE saved = state;
    SetState(GAME_STATE::DESTROYING_ITEMS);
    co_await Wait(0.1f);
    // Walks by index because the list could grow during a wait, which would invalidate iterators.
    // Ten live pieces take 0.1 + 10 x 0.1 = 1.1 seconds.
    for (size_t i = 0; i < sameColorList.size(); ++i) {
        Item* item = sameColorList[i].get();
        // A piece may have vanished or begun destruction through another piece's effect since it
        // was listed; it is skipped without costing a wait.
        if (!item || item->destroying) continue;
        PlayEffect(Configure::RainbowExplosion(), Position(item->gameObject()));
        item->Destroy(false);
        co_await Wait(0.1f);
    }
    sameColorList.clear();
    SetState(saved);
    FindMatches();
}

void Board::DestroyChangingList() {
    StartRoutine(StartDestroyChangingList());
}

Routine Board::StartDestroyChangingList() {
    const GAME_STATE saved = state;
    SetState(GAME_STATE::DESTROYING_ITEMS);
    co_await Wait(0.5f);
    for (size_t i = 0; i < changingList.size(); ++i) {
        // Each breaker goes off alone: the routine waits for destruction to finish, drops the
        // pieces, and waits for them to land before the next one. A piece already gone is skipped,
        // but the drop still runs.
        if (Item* item = changingList[i].get()) item->Destroy(false);
        while (destroyingItems >= 1) co_await Wait(0.1f);
        co_await NextFrame();
        Drop();
        while (droppingItems >= 1) co_await Wait(0.1f);
        co_await NextFrame();
    }
    changingList.clear();
    SetState(saved);
    FindMatches();
}

void Board::DoubleRainbowDestroy() {
    StartRoutine(DestroyWholeBoard());
}

// Clears the board column by column, 0.2 seconds apart, so nine columns take 1.8 seconds.
// Collectibles are left in place.
Routine Board::DestroyWholeBoard() {
    for (int c = 0; c < Columns(); ++c) {
        for (Item* item : ColumnItems(c)) {
            if (!item || item->IsCollectible()) continue;
            PlayEffect(Configure::RainbowExplosion(), Position(item->gameObject()));
            item->Destroy(false);
        }
        // The wait is outside the inner loop, so the raw pointers from ColumnItems are not kept
        // across a pause.
        co_await Wait(0.2f);
    }
    FindMatches();
}

}  // namespace crumble
