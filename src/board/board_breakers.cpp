// Special items: the specials that matches schedule (a breaker or rainbow in `next`, made when the
// item's destruction ends), and the in-place conversions that turn a living item into a special.
#include <algorithm>
#include <span>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "platform/random.h"
#include "platform/render.h"

namespace crumble {

using namespace board_util;

namespace {

bool IsColRow(ITEM_TYPE t) {
    return Item::IsColumnBreaker(t) || Item::IsRowBreaker(t);
}

bool ListHas(std::span<Item* const> list, const Item* item) {
    return item && std::find(list.begin(), list.end(), item) != list.end();
}

// The item with the smallest cell order; the earlier one of the list on a tie.
Item* SmallestOrder(const std::vector<Item*>& combine) {
    Item* selected = nullptr;
    for (Item* item : combine) {
        if (!item || !item->node) continue;
        if (!selected || item->node->OrderOnBoard() < selected->node->OrderOnBoard()) selected = item;
    }
    return selected;
}

bool AnyScheduled(const std::vector<Item*>& combine) {
    return std::any_of(combine.begin(), combine.end(),
                       [](const Item* item) { return item && item->next != ITEM_TYPE::NONE; });
}

}  // namespace

// A gingerbread has no breaker of its own, so a rule may hand it NONE: nothing is scheduled then.
void Item::ScheduleNext(ITEM_TYPE special) {
    next = special;
    if (node && special != ITEM_TYPE::NONE) {
        if (GameEvents::Wants("schedule"))
            GameEvents::Emit("schedule", EventFields()
                                             .Add("cell", EventCell(node->i, node->j))
                                             .Add("next", static_cast<int>(special))
                                             .Take());
    }
}

// ---- Specials scheduled by the board's matches ----

// A horizontal run of four puts a column breaker in its leftmost cell, a vertical one a row breaker in
// its top cell.
void Board::SetColRowBreakerCombine(const std::vector<Item*>& combine) {
    if (AnyScheduled(combine)) return;
    Item* selected = SmallestOrder(combine);
    if (!selected) return;
    Node* right = selected->node->RightNeighbor();
    Node* bottom = selected->node->BottomNeighbor();
    for (Item* item : combine) {
        if (!item) continue;
        if (right && item->node.get() == right) {
            selected->ScheduleNext(Item::GetColumnBreaker(selected->type));
            return;
        }
        if (bottom && item->node.get() == bottom) {
            selected->ScheduleNext(Item::GetRowBreaker(selected->type));
            return;
        }
    }
}

// A horizontal run of five or more puts the rainbow in the third item of the list (the centre of five
// when the list starts at the left end); a vertical run puts it at the top.
void Board::SetRainbowCombine(const std::vector<Item*>& combine) {
    if (AnyScheduled(combine)) return;
    Item* selected = SmallestOrder(combine);
    if (!selected) return;
    Node* right = selected->node->RightNeighbor();
    Node* bottom = selected->node->BottomNeighbor();
    for (Item* item : combine) {
        if (!item) continue;
        if (right && item->node.get() == right) {
            if (combine.size() > 2 && combine[2]) combine[2]->ScheduleNext(ITEM_TYPE::COOKIE_RAINBOW);
            return;
        }
        if (bottom && item->node.get() == bottom) {
            selected->ScheduleNext(ITEM_TYPE::COOKIE_RAINBOW);
            return;
        }
    }
}

// Walks the row runs and gives every cell where a column run of three or more crosses a bomb, or an X
// breaker when the crossing lies inside one of the runs. The walk ends at the first X breaker; a cell
// it did not reach is left to a later walk.
void Board::SetBombBreakerOrXBreakerCombine(const MatchLines& lists) {
    std::vector<Item*>& vertical = verticalScratch_;
    for (std::size_t n = 0; n < lists.size(); ++n) {
        const std::span<Item* const> list = lists.line(n);
        for (Item* item : list) {
            if (!item || !item->node) continue;
            Node* cell = item->node.get();
            cell->FindMatchesInto(FIND_DIRECTION::COLUMN, 3, vertical);
            if (vertical.size() < 3 || item->next != ITEM_TYPE::NONE) continue;
            Node* top = cell->TopNeighbor();
            Node* bottom = cell->BottomNeighbor();
            // The grid's top and bottom rows always make a bomb.
            if (!top || !bottom) {
                item->ScheduleNext(Item::GetBombBreaker(item->type));
                continue;
            }
            // Inside the column run.
            if (top->GetItem() && bottom->GetItem() && ListHas(vertical, top->GetItem()) &&
                ListHas(vertical, bottom->GetItem())) {
                item->ScheduleNext(Item::GetXBreaker(item->type));
                return;
            }
            // At an end of the column run and inside the row run.
            Node* left = cell->LeftNeighbor();
            Node* right = cell->RightNeighbor();
            const bool insideRow = left && right && left->GetItem() && right->GetItem() &&
                                   ListHas(list, left->GetItem()) && ListHas(list, right->GetItem());
            Node* topTop = top->TopNeighbor();
            if (topTop && top->GetItem() && topTop->GetItem() && ListHas(vertical, top->GetItem()) &&
                ListHas(vertical, topTop->GetItem()) && insideRow) {
                item->ScheduleNext(Item::GetXBreaker(item->type));
                return;
            }
            Node* bottomBottom = bottom->BottomNeighbor();
            if (bottomBottom && bottom->GetItem() && bottomBottom->GetItem() &&
                ListHas(vertical, bottom->GetItem()) && ListHas(vertical, bottomBottom->GetItem()) &&
                insideRow) {
                item->ScheduleNext(Item::GetXBreaker(item->type));
                return;
            }
            item->ScheduleNext(Item::GetBombBreaker(item->type));
        }
    }
}

// ---- In-place conversions ----

void Item::ChangeToColRowBreaker() {
    const int r = Rng().Range(0, 2);
    if (!IsCookie()) return;
    const ITEM_TYPE changed = r == 0 ? GetColumnBreaker(type) : GetRowBreaker(type);
    type = changed;
    CopySpriteFrom(ItemTemplateKey(changed));
    ReportChange();
}

void Item::ChangeToBombBreaker() {
    if (!IsCookie()) return;
    type = GetBombBreaker(type);
    CopySpriteFrom(ItemTemplateKey(type));
    ReportChange();
}

void Item::ChangeToXBreaker() {
    if (!IsCookie()) return;
    type = GetXBreaker(type);
    CopySpriteFrom(ItemTemplateKey(type));
    ReportChange();
}

void Item::ChangeToRainbow() {
    color = 0;
    const bool changed = type != ITEM_TYPE::COOKIE_RAINBOW;
    type = ITEM_TYPE::COOKIE_RAINBOW;
    CopySpriteFrom(Configure::CookieRainbow());
    if (changed) ReportChange();
}

void Item::ChangeToGingerbread(ITEM_TYPE check) {
    if (IsGingerbread()) return;
    Board* b = B();
    // No gingerbread is made directly below another.
    if (b && node) {
        Item* upper = b->GetUpperItem(node.get());
        if (upper && upper->IsGingerbread()) return;
    }
    AudioMgr().GingerbreadAudio();
    if (IsCookie()) PlayEffect(EffectPath(BoardEffect::CookieBurst, color), Position());
    if (!ItemKind::IsGingerbread(check)) return;
    color = ItemKind::CreationColor(check);
    if (CopySpriteFrom(ItemTemplateKey(check))) {
        type = check;
        effect = BREAKER_EFFECT::NORMAL;
        if (GameEvents::Wants("gingerbread"))
            GameEvents::Emit("gingerbread", EventFields()
                                                .Add("created", EventCell(node.get()))
                                                .Add("type", static_cast<int>(type))
                                                .Take());
        ReportChange();
    }
}

void Item::ChangeItemsType(int32_t itemColor, ITEM_TYPE changeToType) {
    Board* b = B();
    if (!b) return;
    for (Item* item : b->GetListItems()) {
        if (!item || item->color != itemColor || !item->IsCookie()) continue;
        PlayEffect(Configure::RainbowExplosion(), item->Position());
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

void Item::ChangeToBig() {
    if (changing) return;
    changing = true;
    const float duration = Config().changingTime;
    if (GameObject* picture = view()) {
        if (auto* renderer = picture->GetComponent<SpriteRenderer>())
            renderer->SetSortingLayerName(board_sorting::kEffectLayer);
        ScaleTo(picture, Vec3{2.5f, 2.5f, 0}, duration);
    }
    After(duration, PieceCall::CompleteChangeToBig);
}

void Item::CompleteChangeToBig() {
    Board* b = B();
    Destroy(false);
    if (b) b->FindMatches();
}

}  // namespace crumble
