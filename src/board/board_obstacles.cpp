// Obstacles: neighbour damage, waffle layers, cages, gingerbread that climbs and spawns, and the supply
// of collectibles and marshmallows to the refill.
#include <algorithm>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/random.h"

namespace crumble {

using namespace board_util;

namespace {

// DamageNeighbors asks this about the piece doing the damage, so that one broken obstacle does not
// break the next in a chain. The item must not be null.
bool IsObstacle(const Item* item) {
    return item->IsMarshmallow() || item->IsCollectible() || item->IsGingerbread() || item->IsChocolate() ||
           item->IsRockCandy();
}

// Looks through all four target slots of the level. Without a level the answer is false, so the
// callers neither move gingerbread nor supply anything.
bool AnyTarget(TARGET_TYPE type) {
    LevelLoader* level = Level();
    if (!level) return false;
    return level->target1Type == type || level->target2Type == type || level->target3Type == type ||
           level->target4Type == type;
}

}  // namespace

// ---- Neighbour damage ----

void Board::DestroyNeighborItems(Item* item) {
    // Most pieces have no obstacle beside them, and one look at the four neighbours says so.
    const Node* n = item ? item->node.get() : nullptr;
    // A null item, or one that no longer stands in a cell, has no neighbours to damage.
    if (!n) return;
    bool besideObstacle = false;
    // At the board's edge a neighbour can be null, and a cell can be empty; both count as no
    // obstacle.
    for (const Node* neighbor : {n->TopNeighbor(), n->RightNeighbor(), n->BottomNeighbor(), n->LeftNeighbor()}) {
        const Item* other = neighbor ? neighbor->GetItem() : nullptr;
        besideObstacle = besideObstacle || (other && (other->IsMarshmallow() || other->IsChocolate() || other->IsRockCandy()));
    }
    if (!besideObstacle) return;
    // Each pass looks at the neighbours afresh and checks the item's node again, so a later pass
    // sees what an earlier one left behind.
    DestroyMarshmallow(item);
    DestroyChocolate(item);
    DestroyRockCandy(item);
}

namespace {

// Destroys those of the four neighbours that isKind accepts. An obstacle as the source does
// nothing, and neither does any piece while the state is PRE_WIN_AUTO_PLAYING. isKind is only
// called with a non-null item.
template <class Pred>
void DamageNeighbors(const Board* board, Item* item, Pred isKind) {
    if (!item || IsObstacle(item) || board->state == GAME_STATE::PRE_WIN_AUTO_PLAYING || !item->node) return;
    // All four are found before any is hit: a hit can change what its neighbours read.
    Item* hit[4];
    // There are four directions, so count cannot pass the end of hit.
    std::size_t count = 0;
    const Node* n = item->node.get();
    for (Node* neighbor : {n->TopNeighbor(), n->RightNeighbor(), n->BottomNeighbor(), n->LeftNeighbor()}) {
        if (neighbor && neighbor->GetItem() && isKind(neighbor->GetItem())) hit[count++] = neighbor->GetItem();
    }
    for (std::size_t k = 0; k < count; ++k) hit[k]->Destroy(false);
}

}  // namespace

void Board::DestroyMarshmallow(Item* item) {
    DamageNeighbors(this, item, [](const Item* other) { return other->IsMarshmallow(); });
}

void Board::DestroyChocolate(Item* item) {
    DamageNeighbors(this, item, [](const Item* other) { return other->IsChocolate(); });
}

void Board::DestroyRockCandy(Item* item) {
    // The colour is read before DamageNeighbors makes its own null check, so a null item has to be
    // handled here too.
    const int32_t itemColor = item ? item->color : 0;
    DamageNeighbors(this, item, [itemColor](const Item* other) {
        // Rock candy breaks only beside its own colour: a source of colour 3 hits rock candy of
        // colour 3 and leaves one of colour 5 standing.
        return other->IsRockCandy() && other->color == itemColor;
    });
}

// ---- Waffles and cages ----

void Node::WaffleExplode() {
    // Each call takes off one layer, so a WAFFLE_3 needs three calls: to WAFFLE_2, to WAFFLE_1,
    // then gone.
    if (!waffle) return;
    Item* it = GetItem();
    // An empty cell, or one holding some other kind of piece such as an obstacle, keeps its waffle
    // whole.
    if (!it || !(it->IsCookie() || Item::IsBreaker(it->type) || it->type == ITEM_TYPE::COOKIE_RAINBOW))
        return;
    AudioMgr().WaffleExplodeAudio();
    // Collecting comes before the switch, while the waffle still has the type being broken. In the
    // default case the object is freed, so its pointer could not be passed afterwards.
    if (board) board->CollectWaffle(waffle.get());
    switch (waffle->type) {
        case WAFFLE_TYPE::WAFFLE_3:
            // Only the picture depends on view. The type changes either way, so a board that draws
            // nothing keeps the same rules.
            if (waffle->view) CopySpriteOf(waffle->view.get(), Configure::Waffle2());
            waffle->type = WAFFLE_TYPE::WAFFLE_2;
            break;
        case WAFFLE_TYPE::WAFFLE_2:
            if (waffle->view) CopySpriteOf(waffle->view.get(), Configure::Waffle1());
            waffle->type = WAFFLE_TYPE::WAFFLE_1;
            break;
        default:
            waffle.reset();  // its picture goes with it
            break;
    }
    // The last layer has already freed the waffle here, which is why left falls back to 0. Asking
    // Wants first spares building the fields when nobody listens.
    if (GameEvents::Wants("waffle"))
        GameEvents::Emit("waffle", EventFields()
                                       .Add("cell", EventCell(this))
                                       .Add("left", waffle ? static_cast<int>(waffle->type) : 0)
                                       .Take());
}

// A cage goes in a single call whatever its type, and the piece inside stays in its cell.
void Node::CageExplode() {
    if (!cage) return;
    Item* it = GetItem();
    std::string_view burst;
    // Only a piece whose type maps to a cookie picks a burst, in its own colour. For others burst
    // stays empty and no effect is played.
    if (it && ItemKind::IsCookie(Item::GetCookie(it->type))) {
        burst = EffectPath(BoardEffect::CookieBurst, ItemKind::ColorOf(it->type));
    }
    // Needs the cage object alive, so it has to come before the reset.
    if (board) board->CollectCage(cage.get());
    if (it && !burst.empty()) PlayEffect(burst, it->Position());
    AudioMgr().CageExplodeAudio();
    cage.reset();  // its picture goes with it
    if (GameEvents::Wants("cage"))
        GameEvents::Emit("cage", EventFields().Add("cell", EventCell(this)).Take());
    // Comes after the cage is gone, so the piece is released from the blow with its cell already
    // open.
    if (it) it->ResetDestroying();
}

// ---- Gingerbread ----

bool Board::IsGingerbreadTarget() const {
    return AnyTarget(TARGET_TYPE::GINGERBREAD);
}

std::vector<Item*> Board::GingerbreadOnBoard() const {
    std::vector<Item*> found;
    for (Item* item : GetListItems()) {
        if (item && item->IsGingerbread()) found.push_back(item);
    }
    return found;
}

// Finds the piece a gingerbread would trade places with. Null after running out of cells means
// nothing lies above, which MoveGingerbread takes as an escape. With a hole directly above and a
// movable cookie beyond it, the result is that cookie.
Item* Board::GetUpperItem(const Node* node) const {
    const Node* c = node;
    while (c) {
        Node* t = c->TopNeighbor();
        if (!t) return nullptr;
        // Holes and pass-through cells are stepped over, so a climb can cross them.
        if (!t->tile || t->tile->type == TILE_TYPE::NONE || t->tile->type == TILE_TYPE::PASS_THROUGH) {
            c = t;
            continue;
        }
        if (t->GetItem() && t->GetItem()->Movable()) return t->GetItem();
        // If no hole was crossed, c is still the starting cell and this returns the gingerbread
        // itself. MoveGingerbread sees a gingerbread there and leaves it in place.
        return c->GetItem();
    }
    return nullptr;
}

// Gives each gingerbread one step: a swap upwards, an escape at the top, or a stay. The moving
// flag is set here and not cleared here, so another call returns false while it stands. The result
// is true as soon as one gingerbread was found in a cell, even if it could not climb.
bool Board::MoveGingerbread() {
    if (!IsGingerbreadTarget() || movingGingerbread) return false;
    movingGingerbread = true;
    bool result = false;
    // The list is fixed before the first swap, so each gingerbread gets one turn although the
    // swaps change which cell holds what.
    for (const Ref<Item>& g : [this] {
             std::vector<Ref<Item>> refs;
             for (Item* item : GingerbreadOnBoard()) refs.emplace_back(item);
             return refs;
         }()) {
        // Only presence counts: one whose cage just broke still carries the blow's `destroying` mark.
        if (!g || !g->node) continue;
        Item* upper = GetUpperItem(g->node.get());
        if (upper && upper->node && !upper->IsGingerbread() && !g->node->cage) {
            // Both cells are taken before SwapItem, because the moves, the event and ReportMove
            // below need them as they stood before the swap.
            Node* from = g->node.get();
            Node* to = upper->node.get();
            g->neighborNode = Ref<Node>(to);
            g->swapItem = Ref<Item>(upper);
            touchedItem = g;
            swappedItem = Ref<Item>(upper);
            g->SwapItem();
            g->SetSortingOrder(1);
            const float swapTime = Config().swapTime;
            g->MoveTo(NodeLocalPosition(to->i, to->j), swapTime);
            upper->MoveTo(NodeLocalPosition(from->i, from->j), swapTime);
            if (GameEvents::Wants("gingerbread"))
                GameEvents::Emit("gingerbread",
                                 EventFields().Add("from", EventCell(from)).Add("to", EventCell(to)).Take());
            g->ReportMove(from, to, true);
            result = true;
        } else if (!upper || !upper->node) {
            AudioMgr().PlaySingleSound(AudioMgr().gingerbreadExplode);
            // The escaped gingerbread stays on the board as an ordinary piece of a random colour,
            // or of colour 1 when there is no level.
            g->color = Level() ? Level()->RandomColor() : 1;
            g->ChangeSpriteAndType(g->color);
            if (!g->IsGingerbread() && GameEvents::Wants("gingerbread"))
                GameEvents::Emit("gingerbread", EventFields()
                                                    .Add("escaped", EventCell(g->node.get()))
                                                    .Add("type", static_cast<int>(g->type))
                                                    .Take());
            // GenerateGingerbread returns false while this is set, so an escape holds back the
            // next spawn.
            skipGenerateGingerbread = true;
            result = true;
        } else {
            result = true;
        }
    }
    return result;
}

// Turns a piece already on the board into gingerbread rather than adding one. True means a piece
// was changed.
bool Board::GenerateGingerbread() {
    LevelLoader* level = Level();
    if (!level || !IsGingerbreadTarget() || skipGenerateGingerbread) return false;
    int left = 0;
    for (int slot = 1; slot <= 4; ++slot) {
        if (SlotType(slot) == TARGET_TYPE::GINGERBREAD) left += TargetLeft(slot);
    }
    if (left < 1) return false;
    if (static_cast<int>(GingerbreadOnBoard().size()) >= level->maxGingerbread) return false;
    if (generatingGingerbread) return false;
    // The roll is drawn only after the checks above pass. Moving it would change how many numbers
    // are taken from the random stream, and so every later draw.
    const int r = Rng().Range(0, 2);
    // A roll of 0 skips the spawn at most twice in a row: the count goes from 0 to 1, then to 2,
    // and the next call spawns whatever the roll.
    if (r == 0 && skipGingerbreadCount <= 1) {
        skipGingerbreadCount += 1;
        return false;
    }
    skipGingerbreadCount = 0;
    generatingGingerbread = true;
    if (level->gingerbreadMarkers.empty()) return false;
    const int column = level->gingerbreadMarkers[static_cast<size_t>(
        Rng().Range(0, static_cast<int>(level->gingerbreadMarkers.size())))];
    // Spawns happen in the last row, in a column picked from the level's markers.
    Node* cell = GetNode(level->row - 1, column);
    if (!cell || !cell->GetItem()) return false;
    cell->GetItem()->ChangeToGingerbread(level->RandomGingerbread());
    return true;
}

// ---- Collectible and marshmallow supply ----

int Board::CollectibleOnBoard(int32_t itemColor) const {
    // Colour 0 counts collectibles of every colour.
    int count = 0;
    for (Item* item : GetListItems()) {
        if (item && item->IsCollectible() && (itemColor == 0 || item->color == itemColor)) ++count;
    }
    return count;
}

ITEM_TYPE Board::ColorToCollectible(int32_t itemColor) {
    if (itemColor < 1 || itemColor > 20) return ITEM_TYPE::NONE;
    // Colours 1 to 20 map to item type values 54 to 73 in order, so the enum must keep those
    // values together.
    return static_cast<ITEM_TYPE>(itemColor + 53);
}

// Treats the runs as laid end to end. With runs of 3 and 2, k from 0 to 2 gives the first type, 3
// and 4 the second, and 5 gives NONE.
ITEM_TYPE Board::CollectibleSupply::At(int64_t k) const {
    for (const auto& [type, count] : runs) {
        if (k < count) return type;
        k -= count;
    }
    return ITEM_TYPE::NONE;
}

Board::CollectibleSupply Board::CheckGenerateCollectible() const {
    CollectibleSupply needed;
    LevelLoader* level = Level();
    if (!level || !AnyTarget(TARGET_TYPE::COLLECTIBLE)) return needed;
    // The cap only decides whether anything is supplied at all; it does not trim the amounts
    // below.
    if (CollectibleOnBoard(0) >= level->collectibleMaxOnBoard) return needed;
    for (int slot = 1; slot <= 4; ++slot) {
        if (SlotType(slot) != TARGET_TYPE::COLLECTIBLE) continue;
        const int32_t number = SlotColor(slot);
        // Those already on the board count towards the target: with 5 left and 2 of that colour
        // out, 3 more are needed.
        const int32_t need = TargetLeft(slot) - CollectibleOnBoard(number);
        if (need <= 0) continue;
        needed.runs.emplace_back(ColorToCollectible(number), need);
        needed.total += need;
    }
    return needed;
}

int Board::MarshmallowOnBoard() const {
    int count = 0;
    for (Item* item : GetListItems()) {
        if (item && item->IsMarshmallow()) ++count;
    }
    return count;
}

bool Board::CheckGenerateMarshmallow() const {
    LevelLoader* level = Level();
    if (!level || !AnyTarget(TARGET_TYPE::MARSHMALLOW)) return false;
    int left = 0;
    for (int slot = 1; slot <= 4; ++slot) {
        if (SlotType(slot) == TARGET_TYPE::MARSHMALLOW) left += TargetLeft(slot);
    }
    // The level's allowance is added to what is still to collect. With 4 left and an allowance of
    // 2, supply goes on while fewer than 6 are out.
    return MarshmallowOnBoard() < level->marshmallowMoreThanTarget + left;
}

}  // namespace crumble
