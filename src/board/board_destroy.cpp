// The destruction life cycle of an item, its explosion, the area actions and the cell sets they use.
#include <algorithm>
#include <limits>
#include <string>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/fx/score_popup.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/log.h"

namespace crumble {

using namespace board_util;

namespace {

// Depth that places explosion visuals in front of the items.
constexpr float kEffectDepth = -12.0f;
// How long a stripe animation object stays before the delayed Destroy at the end of SpawnAnimation
// removes it.
constexpr float kAnimationLife = 1.0f;

// The colour index of a type when it is read as the given kind of breaker, 0 otherwise.
int ColorAs(ITEM_TYPE type, bool (*isKind)(ITEM_TYPE)) {
    // The kind is checked first because several explosions can run on an item of another type:
    // BombXBreakerExplosion, for one, runs the bomb part whatever the type is. Such an item gets
    // index 0.
    return isKind(type) ? ItemKind::ColorOf(type) : 0;
}

// Relies on the chocolate types having consecutive values in layer order: CHOCOLATE_3_LAYER lies 2
// above CHOCOLATE_1_LAYER, and 2 + 1 gives 3 layers. Call it for chocolate types only, since
// nothing here checks the range.
int ChocolateLayers(ITEM_TYPE type) {
    return ItemKind::Value(type) - ItemKind::Value(ITEM_TYPE::CHOCOLATE_1_LAYER) + 1;
}

}  // namespace

Board* Item::B() const {
    return board.get();
}

// Starts the destruction; the rest runs later through the two scheduled calls. A collectible
// ignores this unless forced, so blasts and matches that pass false leave it standing. The
// destroying flag makes a second hit in the same chain a no-op, so an item is counted once however
// many blasts reach it.
void Item::Destroy(bool forced) {
    if ((IsCollectible() && !forced) || destroying) return;
    destroying = true;
    // A cage takes the hit in place of the item: no count is raised and nothing is scheduled. The
    // destroying flag stays set until something such as ResetDestroying clears it, and until then
    // further hits are ignored.
    if (node && node->cage) {
        node->CageExplode();
        return;
    }
    Board* b = B();
    // Paired with the decrement in OnCompleteDestroy. An early return added between here and the
    // scheduling below would leave the board's count too high.
    if (b) b->destroyingItems += 1;
    destroyStarted_ = true;
    if (node && GameEvents::Wants("destroy"))
        GameEvents::Emit("destroy", EventFields()
                                        .Add("cell", EventCell(node->i, node->j))
                                        .Add("type", static_cast<int>(type))
                                        .Take());
    const float duration = Config().destroyTime;
    if (GameObject* picture = view()) ScaleTo(picture, Vec3{0, 0, 0}, duration);
    // The completion is scheduled with the same duration as the shrink but does not depend on it,
    // so an item without a picture still finishes its destruction.
    After(0.0f, PieceCall::StartDestroy);
    After(duration, PieceCall::CompleteDestroy);
}

// Waffle, collection and neighbours are handled for every effect, even NONE. After that a combined
// effect replaces the explosion of the item's own type: each of those cases returns, and only
// NORMAL goes on to the choice by type below.
void Item::OnStartDestroy() {
    Board* b = B();
    if (node) node->WaffleExplode();
    if (b) {
        b->CollectItem(this);
        b->DestroyNeighborItems(this);
    }
    switch (effect) {
        case BREAKER_EFFECT::NORMAL:
            break;
        case BREAKER_EFFECT::BIG_ROW_BREAKER:
            BigRowBreakerExplosion();
            return;
        case BREAKER_EFFECT::BIG_COLUMN_BREAKER:
            BigColumnBreakerExplosion();
            return;
        case BREAKER_EFFECT::CROSS:
            CrossBreakerExplosion();
            return;
        case BREAKER_EFFECT::CROSS_X_BREAKER:
            CrossXBreakerExplosion();
            return;
        case BREAKER_EFFECT::BOMB_X_BREAKER:
            BombXBreakerExplosion();
            return;
        case BREAKER_EFFECT::NONE:
            return;
    }
    if (IsCookie()) {
        CookieExplosion();
    } else if (IsGingerbread()) {
        GingerbreadExplosion();
    } else if (IsMarshmallow()) {
        MarshmallowExplosion();
    } else if (IsChocolate()) {
        ChocolateExplosion();
    } else if (IsRockCandy()) {
        // Reached by a collectible only after Destroy(true), as an unforced call returns before
        // anything is scheduled.
        RockCandyExplosion();
    } else if (IsCollectible()) {
        CollectibleExplosion();
    } else if (IsBombBreaker(type)) {
        BombBreakerExplosion();
    } else if (IsXBreaker(type)) {
        XBreakerExplosion();
    } else if (type == ITEM_TYPE::COOKIE_RAINBOW) {
        RainbowExplosion();
    } else if (IsColumnBreaker(type)) {
        ColumnBreakerExplosion();
    } else if (IsRowBreaker(type)) {
        RowBreakerExplosion();
    }
}

// Scores the item, empties its cell, puts in the successor if one is due, and settles the board's
// counts. The cell has to be handled before the node reference is dropped further down, because it
// is found through that reference.
void Item::OnCompleteDestroy() {
    Board* b = B();
    if (b) {
        const Configure& config = Config();
        const int perItem =
            b->state == GAME_STATE::PRE_WIN_AUTO_PLAYING ? config.finishedScoreItem : config.scoreItem;
        // The score stops at the 32-bit limit (the save keeps it in 32 bits) instead of wrapping.
        constexpr std::int64_t kMaxScore = std::numeric_limits<std::int32_t>::max();
        // Points grow with the cascade: at dropTime 3 and 60 per item, 180 are earned. The product
        // is taken in 64 bits so that it cannot overflow before it is clamped.
        const std::int64_t earned = std::int64_t{b->dropTime} * perItem;
        // Only the room left below the limit is granted. With a score of 2147483600, an earned 180
        // becomes 47, and the event and the popup show that same 47.
        const int points = static_cast<int>(std::clamp<std::int64_t>(earned, 0, kMaxScore - b->score));
        b->score += points;
        if (points != 0 && GameEvents::Wants("score"))
            GameEvents::Emit("score", EventFields()
                                          .Add("points", points)
                                          .Add("total", b->score)
                                          .Add("cascade", b->dropTime)
                                          .Take());
        // The floating "+N" is for a screen someone looks at; a headless play pays nothing for it.
        if (points != 0 && DrawsEveryFrame()) ShowScorePoints(points, Position(), color);
        if (b->UITop) {
            b->UITop->UpdateProgressBar(b->score);
            b->UITop->UpdateScoreAmount(b->score);
        }
    }
    Node* cell = node.get();
    // The cell may already belong to another item (one that fell in while this one shrank); then it is
    // left alone rather than have its item replaced.
    const bool ownsCell = cell && (!cell->item || cell->item.get() == this);
    if (cell && ownsCell) {
        // The cell is emptied before GenerateItem, so the successor is made in a free cell and the
        // GetItem calls after it see the new item, not this one.
        cell->item = Ref<Item>();
        if (next == ITEM_TYPE::NONE) {
            // Chocolate loses one layer per destruction by being replaced with the type one value
            // lower, so 3 layers become 2. The one-layer type is outside the range and leaves the
            // cell empty. A pending special in next takes precedence over this.
            if (ItemKind::InRange(type, ITEM_TYPE::CHOCOLATE_2_LAYER, ITEM_TYPE::CHOCOLATE_6_LAYER)) {
                cell->GenerateItem(static_cast<ITEM_TYPE>(ItemKind::Value(type) - 1), "layer");
                if (cell->GetItem() && b)
                    cell->GetItem()->SetPosition(b->NodeLocalPosition(cell->i, cell->j));
            }
        } else {
            if (nextSound) {
                if (IsBombBreaker(next) || IsXBreaker(next)) {
                    AudioMgr().BombBreakerAudio();
                } else if (IsColumnBreaker(next) || IsRowBreaker(next)) {
                    AudioMgr().ColRowBreakerAudio();
                } else if (next == ITEM_TYPE::COOKIE_RAINBOW) {
                    AudioMgr().RainbowAudio();
                }
            }
            cell->GenerateItem(next, "special");
        }
    } else if (cell && next != ITEM_TYPE::NONE) {
        Log("Board: a special was due in a cell that another item holds; it is dropped");
    }
    // The type read here is still that of the destroyed item. Destroying 3 layers reports left =
    // 2; the last layer, a special put in its place or a cell held by another item reports 0.
    if (cell && IsChocolate() && GameEvents::Wants("chocolate")) {
        // What is left is the chocolate put in its place, if any.
        const Item* rest = ownsCell ? cell->GetItem() : nullptr;
        const int left = rest && rest->IsChocolate() ? ChocolateLayers(rest->type) : 0;
        GameEvents::Emit("chocolate", EventFields().Add("cell", EventCell(cell)).Add("left", left).Take());
    }
    if (destroying && b) {
        b->destroyingItems -= 1;
        // An item destroyed in mid-fall gives up its place in the falling count here. Clearing
        // dropping also makes a later OnCompleteDrop return at once, so the count is not lowered
        // twice.
        if (dropping) {
            b->droppingItems -= 1;
            dropping = false;
        }
    }
    node = Ref<Node>();
    // Kept as the last step, so that nothing reads this object after the board has been told to
    // remove it.
    if (b) b->RemoveItem(this);
}

void Item::ResetDestroying() {
    if (Board* b = B()) b->StartStep(Board::RuleRoutine::ResetDestroying, Id());
}

// Stage 0 waits for one destroy time, then stage 1 clears the flag so the item can be hit again.
// The step holds the piece's id instead of a pointer and looks it up after the wait, as the piece
// may be gone by then.
Board::StepEnd Board::ResetDestroying(RuleStep& s) {
    if (s.stage == 0) return Wait(s, 1, Config().destroyTime);
    if (Item* item = PieceById(s.piece)) item->destroying = false;
    return StepEnd::Ends;
}

// ---- Visuals ----

void Item::SpawnEffect(std::string_view path, Vec3 position, bool toFront) const {
    if (path.empty()) return;
    GameObject* effectObject = PlayEffect(path, position);
    // Only the depth changes; x and y stay where the effect was placed.
    if (effectObject && toFront) {
        Vec3 p = board_util::Position(effectObject);
        board_util::SetPosition(effectObject, Vec3{p.x, p.y, kEffectDepth});
    }
}

// The angle sets the direction of the stripe: callers pass 0 for a column, 90 for a row, and 45
// with -45 for the two diagonals.
void Item::SpawnAnimation(std::string_view path, float rotationDegrees) const {
    if (path.empty() || !DrawsEveryFrame()) return;  // looks only
    const Vec3 p = Position();
    GameObject* anim = Spawn(path, nullptr, Vec3{p.x, p.y, 0});
    if (!anim) return;
    board_util::SetPosition(anim, Vec3{p.x, p.y, kEffectDepth});
    anim->SetRotation(Vec3{0, 0, rotationDegrees});
    crumble::Destroy(anim, kAnimationLife);
}

void Item::CookieExplosion() {
    AudioMgr().CookieCrushAudio();
    SpawnEffect(EffectPath(BoardEffect::CookieBurst, color), Position());
}

void Item::GingerbreadExplosion() {
    AudioMgr().GingerbreadExplodeAudio();
    // Counts from GINGERBREAD_1, which gives 1, so the types must keep consecutive values. Any
    // other type gives 0.
    const int c = IsGingerbread() ? ItemKind::Value(type) - ItemKind::Value(ITEM_TYPE::GINGERBREAD_1) + 1 : 0;
    SpawnEffect(EffectPath(BoardEffect::CookieBurst, c), Position());
}

void Item::MarshmallowExplosion() {
    AudioMgr().MarshmallowExplodeAudio();
    SpawnEffect(Configure::MarshmallowExplosion(), Position());
}

void Item::ChocolateExplosion() {
    AudioMgr().ChocolateExplodeAudio();
    SpawnEffect(Configure::ChocolateExplosion(), Position());
}

void Item::RockCandyExplosion() {
    AudioMgr().RockCandyExplodeAudio();
    const int c = IsRockCandy() ? ItemKind::Value(type) - ItemKind::Value(ITEM_TYPE::ROCK_CANDY_1) + 1 : 0;
    SpawnEffect(EffectPath(BoardEffect::CookieBurst, c), Position());
}

void Item::CollectibleExplosion() {
    AudioMgr().CollectibleExplodeAudio();
}

// Sound and picture only. Clearing a colour when a blast hits a rainbow is done in AreaDestroy,
// before the rainbow's own destruction starts.
void Item::RainbowExplosion() {
    AudioMgr().RainbowExplodeAudio();
    SpawnEffect(Configure::RainbowExplosion(), Position());
}

void Item::BombBreakerExplosion() {
    AudioMgr().BombExplodeAudio();
    BombBreakerDestroy();
    SpawnEffect(EffectPath(BoardEffect::BreakerBurst, ColorAs(type, &ItemKind::IsBombBreaker)), Position(),
                true);
}

void Item::XBreakerExplosion() {
    AudioMgr().ColRowBreakerExplodeAudio();
    XBreakerDestroy();
    // The colour comes from the matching cookie, not from ColorAs, because the combined effects
    // also run this on items that are not X breakers.
    const int c = ItemKind::ColorOf(GetCookie(type));
    SpawnEffect(EffectPath(BoardEffect::StripeBurst, c), Position());
    SpawnAnimation(EffectPath(BoardEffect::StripeAnimation, c), 45.0f);
    SpawnAnimation(EffectPath(BoardEffect::StripeAnimation, c), -45.0f);
}

void Item::ColumnBreakerExplosion() {
    AudioMgr().ColRowBreakerExplodeAudio();
    // -1 stands for the item's own column.
    ColumnDestroy(-1);
    const int c = ColorAs(type, &ItemKind::IsColumnBreaker);
    SpawnEffect(EffectPath(BoardEffect::StripeBurst, c), Position());
    SpawnAnimation(EffectPath(BoardEffect::StripeAnimation, c), 0.0f);
}

void Item::RowBreakerExplosion() {
    AudioMgr().ColRowBreakerExplodeAudio();
    RowDestroy(-1);
    const int c = ColorAs(type, &ItemKind::IsRowBreaker);
    SpawnEffect(EffectPath(BoardEffect::StripeBurst, c), Position());
    SpawnAnimation(EffectPath(BoardEffect::StripeAnimation, c), 90.0f);
}

void Item::BigColumnBreakerExplosion() {
    AudioMgr().ColRowBreakerExplodeAudio();
    const int j = node ? node->j : 0;
    // At the right edge j + 1 lies off the board and yields an empty list. At column 0, j - 1 is
    // -1, which ColumnDestroy reads as the own column; pieces already being destroyed ignore the
    // repeat.
    ColumnDestroy(j - 1);
    ColumnDestroy(j);
    ColumnDestroy(j + 1);
    const int c = ColorAs(type, &ItemKind::IsColumnBreaker);
    SpawnEffect(EffectPath(BoardEffect::StripeBurst, c), Position());
    SpawnAnimation(EffectPath(BoardEffect::BigStripeAnimation, c), 0.0f);
}

void Item::BigRowBreakerExplosion() {
    AudioMgr().ColRowBreakerExplodeAudio();
    const int i = node ? node->i : 0;
    RowDestroy(i - 1);
    RowDestroy(i);
    RowDestroy(i + 1);
    const int c = ColorAs(type, &ItemKind::IsRowBreaker);
    SpawnEffect(EffectPath(BoardEffect::StripeBurst, c), Position());
    SpawnAnimation(EffectPath(BoardEffect::BigStripeAnimation, c), 90.0f);
}

void Item::CrossBreakerExplosion() {
    AudioMgr().ColRowBreakerExplodeAudio();
    ColumnDestroy(-1);
    RowDestroy(-1);
    const int c = ItemKind::ColorOf(GetCookie(type));
    SpawnEffect(EffectPath(BoardEffect::StripeBurst, c), Position());
    SpawnAnimation(EffectPath(BoardEffect::StripeAnimation, c), 0.0f);
    SpawnAnimation(EffectPath(BoardEffect::StripeAnimation, c), 90.0f);
}

// The two areas overlap, at least in the item's own cell. Destroy returns early for a piece
// already marked, so the overlap is not counted twice.
void Item::BombXBreakerExplosion() {
    BombBreakerExplosion();
    XBreakerExplosion();
}

void Item::CrossXBreakerExplosion() {
    CrossBreakerExplosion();
    XBreakerExplosion();
}

// ---- Area actions ----

void Item::AreaDestroy(const std::vector<Item*>& items) {
    for (Item* item : items) {
        if (!item) continue;
        // A rainbow hit by a blast also takes one random colour of the level with it. Without a
        // level this is skipped and only the rainbow goes.
        if (item->type == ITEM_TYPE::COOKIE_RAINBOW && Level()) DestroyItemsSameColor(Level()->RandomColor());
        item->Destroy(false);
    }
}

namespace {

// A blast's cells into a list the board keeps for it, then destroyed.
template <class Fill, class Destroy>
void BlastArea(Board& b, Fill fill, Destroy destroy) {
    std::vector<Item*> items = b.TakeAreaList();
    fill(items);
    destroy(items);
    b.GiveAreaList(std::move(items));
}

}  // namespace

void Item::ColumnDestroy(int col) {
    Board* b = B();
    if (!b) return;
    if (col == -1) col = node ? node->j : 0;
    BlastArea(
        *b, [&](std::vector<Item*>& items) { b->ColumnItemsInto(col, items); },
        [this](const std::vector<Item*>& items) { AreaDestroy(items); });
}

void Item::RowDestroy(int row) {
    Board* b = B();
    if (!b) return;
    if (row == -1) row = node ? node->i : 0;
    BlastArea(
        *b, [&](std::vector<Item*>& items) { b->RowItemsInto(row, items); },
        [this](const std::vector<Item*>& items) { AreaDestroy(items); });
}

void Item::BombBreakerDestroy() {
    Board* b = B();
    if (b && node)
        BlastArea(
            *b, [&](std::vector<Item*>& items) { b->ItemAroundInto(node.get(), items); },
            [this](const std::vector<Item*>& items) { AreaDestroy(items); });
}

void Item::XBreakerDestroy() {
    Board* b = B();
    if (b && node)
        BlastArea(
            *b, [&](std::vector<Item*>& items) { b->XCrossItemsInto(node.get(), items); },
            [this](const std::vector<Item*>& items) { AreaDestroy(items); });
}

// ---- Cell sets ----

std::vector<Item*> Board::TakeAreaList() {
    if (spareAreas_.empty()) return {};
    std::vector<Item*> list = std::move(spareAreas_.back());
    spareAreas_.pop_back();
    return list;
}

// clear() keeps the list's storage for the next blast. The size check means push_back never has to
// grow spareAreas_; once its capacity is used up, further lists are simply freed.
void Board::GiveAreaList(std::vector<Item*> list) {
    list.clear();
    if (spareAreas_.size() < spareAreas_.capacity()) spareAreas_.push_back(std::move(list));
}

std::vector<Item*> Board::ColumnItems(int column) const {
    std::vector<Item*> items;
    ColumnItemsInto(column, items);
    return items;
}

std::vector<Item*> Board::RowItems(int row) const {
    std::vector<Item*> items;
    RowItemsInto(row, items);
    return items;
}

std::vector<Item*> Board::ItemAround(const Node* node) const {
    std::vector<Item*> items;
    ItemAroundInto(node, items);
    return items;
}

std::vector<Item*> Board::XCrossItems(const Node* node) const {
    std::vector<Item*> items;
    XCrossItemsInto(node, items);
    return items;
}

// Adds an entry for each row, null where there is no cell or no item, so the index equals the row.
// A column off the board leaves the list empty.
void Board::ColumnItemsInto(int column, std::vector<Item*>& items) const {
    items.clear();
    if (column < 0 || column >= Columns()) return;
    for (int i = 0; i < Rows(); ++i) {
        Node* n = GetNode(i, column);
        items.push_back(n ? n->GetItem() : nullptr);
    }
}

void Board::RowItemsInto(int row, std::vector<Item*>& items) const {
    items.clear();
    if (row < 0 || row >= Rows()) return;
    for (int j = 0; j < Columns(); ++j) {
        Node* n = GetNode(row, j);
        items.push_back(n ? n->GetItem() : nullptr);
    }
}

// Covers the 3 by 3 block, including the centre cell itself. Missing cells are left out, but an
// empty cell still adds a null entry.
void Board::ItemAroundInto(const Node* node, std::vector<Item*>& items) const {
    items.clear();
    if (!node) return;
    for (int i = node->i - 1; i <= node->i + 1; ++i) {
        for (int j = node->j - 1; j <= node->j + 1; ++j) {
            if (Node* n = GetNode(i, j)) items.push_back(n->GetItem());
        }
    }
}

// Walks both diagonals row by row, the column offset being the distance from the node's row. For a
// node at row 2, column 3, row 0 gives columns 1 and 5, row 2 only column 3, and row 3 columns 2
// and 4. Unlike the row and column lists, this one holds no nulls.
void Board::XCrossItemsInto(const Node* node, std::vector<Item*>& items) const {
    items.clear();
    if (!node) return;
    const int i = node->i;
    const int j = node->j;
    auto add = [&](int r, int c) {
        // Columns are not range-checked here, so this depends on GetNode returning null for a cell
        // outside the board.
        Node* n = GetNode(r, c);
        if (n && n->GetItem()) items.push_back(n->GetItem());
    };
    for (int r = 0; r < Rows(); ++r) {
        if (r < i) {
            add(r, j - (i - r));
            add(r, j + (i - r));
        } else if (r == i) {
            // On the node's own row both diagonals meet; a single add keeps the item from being
            // listed twice.
            add(i, j);
        } else {
            add(r, j - (r - i));
            add(r, j + (r - i));
        }
    }
}

}  // namespace crumble
