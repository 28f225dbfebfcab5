// Dragging an item towards a neighbour, the tutorial restriction, the swap and swap-back animations, and
// the decision a finished swap takes.
#include <cmath>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/game_events.h"
#include "board/help_swaps.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/render.h"
#include "platform/resources.h"

namespace crumble {

using namespace board_util;

namespace {

// A moving item draws over its resting neighbours.
constexpr int kIdleOrder = 3;
constexpr int kMovingOrder = 5;

bool IsRainbow(const Item* item) {
    return item->type == ITEM_TYPE::COOKIE_RAINBOW;
}

bool IsCookieBreakerOrRainbow(const Item* item) {
    return item->IsCookie() || Item::IsBreaker(item->type) || IsRainbow(item);
}

}  // namespace

// The wanted order is stored even without a picture, but appliedOrder_ changes only when there is
// one. An order asked for too early is thus not taken as done, and asking again later still
// reaches the renderer.
void Item::SetSortingOrder(int order) {
    sortingOrder_ = order;
    if (order == appliedOrder_) return;
    GameObject* picture = view();
    if (!picture) return;
    appliedOrder_ = order;
    if (auto* renderer = picture->GetComponent<SpriteRenderer>())
        renderer->sortingOrder = board_sorting::kItemBaseOrder + order;
}

bool Item::CopySpriteFrom(std::string_view path) {
    // Without a picture there is nothing to paint; the path is still asked to exist.
    if (GameObject* picture = view()) return CopySpriteOf(picture, path);
    return !path.empty() && Resources::Has(path);
}

// ---- Tap-then-tap ----

namespace {

constexpr std::string_view kSelectTween = "select";
constexpr float kSelectedScale = 1.15f;

TweenOptions SelectTween(float duration, Ease ease) {
    TweenOptions options;
    options.duration = duration;
    options.ease = ease;
    options.name = std::string(kSelectTween);
    return options;
}

// The row and column distances must sum to 1: cells (2,3) and (2,4) give 0 + 1, a diagonal gives 2
// and the same cell 0.
bool Neighbours(const Item& a, const Item& b) {
    if (!a.node || !b.node) return false;
    return std::abs(a.node->i - b.node->i) + std::abs(a.node->j - b.node->j) == 1;
}

}  // namespace

void Board::TapItem(Item* item) {
    if (!item) return;
    Item* selected = selectedItem.get();
    if (selected == item) {
        ClearSelection();
        return;
    }
    // The offset is start minus destination, the same sense FollowDrag uses. A tapped piece in the
    // column to the right gives a negative x, which SwapDirection reads as RIGHT.
    if (selected && Neighbours(*selected, *item)) {
        // As if the selected piece were dragged onto the tapped one.
        const Vec3 delta = NodeLocalPosition(selected->node->i, selected->node->j) -
                           NodeLocalPosition(item->node->i, item->node->j);
        ClearSelection();
        selected->SwapDirection(delta);
        return;
    }
    // The old piece must be let go first, because its shrink reads selectedScale, which is
    // overwritten below with the new piece's scale. Tapping a piece that cannot move just ends the
    // selection.
    ClearSelection();
    if (!item->Movable()) return;
    selectedItem = Ref<Item>(item);
    GameObject* picture = item->view();
    if (!picture) return;
    selectedScale = picture->localScale();
    Tweens::ScaleTo(picture,
                    Vec3{selectedScale.x * kSelectedScale, selectedScale.y * kSelectedScale, selectedScale.z},
                    SelectTween(0.12f, Ease::EaseOutBack));
}

// The reference is dropped before the checks, so the selection ends even when the piece is gone,
// being destroyed or without a picture; only the shrink is skipped then.
void Board::ClearSelection() {
    Item* selected = selectedItem.get();
    selectedItem = Ref<Item>();
    if (!selected || selected->destroying || !selected->view()) return;
    Tweens::Stop(selected->view(), kSelectTween);
    Tweens::ScaleTo(selected->view(), selectedScale, SelectTween(0.1f, Ease::Linear));
}

bool Item::Movable() const {
    if (!ItemKind::MovableType(type)) return false;
    if (node && node->cage) return node->cage->type != CAGE_TYPE::CAGE_1;
    return true;
}

// The direction is picked once per drag: while swapDirection is non-zero, further finger moves
// only update deltaPosition, until Reset clears both the direction and the drag.
void Item::FollowDrag(Vec3 finger) {
    if (!drag) return;
    deltaPosition = mousePostion - finger;
    if (swapDirection == Vec3{}) SwapDirection(deltaPosition);
}

// The delta points from the destination back to the piece, so signs look reversed: (-0.3, 0.1) has
// the larger x and it is negative, giving RIGHT and column + 1. A length up to 0.1 returns without
// a Reset, so a drag can still grow into a direction. Equal x and y sizes match no branch; the
// code stays NONE and the call ends in Reset with no event.
void Item::SwapDirection(Vec3 delta) {
    deltaPosition = delta;
    if (delta.Magnitude() <= 0.1f) return;
    const float dx = delta.x;
    const float dy = delta.y;
    SWAP_DIRECTION code = SWAP_DIRECTION::NONE;
    Node* candidate = nullptr;
    int di = 0;
    int dj = 0;
    if (std::fabs(dx) > std::fabs(dy) && dx > 0) {
        swapDirection = Vec3{1, 0, 0};
        code = SWAP_DIRECTION::LEFT;
        dj = -1;
    } else if (std::fabs(dx) > std::fabs(dy) && dx < 0) {
        swapDirection = Vec3{-1, 0, 0};
        code = SWAP_DIRECTION::RIGHT;
        dj = 1;
    } else if (dy > 0 && std::fabs(dx) < std::fabs(dy)) {
        swapDirection = Vec3{0, 1, 0};
        code = SWAP_DIRECTION::BOTTOM;
        di = 1;
    } else if (dy < 0 && std::fabs(dx) < std::fabs(dy)) {
        swapDirection = Vec3{0, -1, 0};
        code = SWAP_DIRECTION::TOP;
        di = -1;
    }
    if (node && code != SWAP_DIRECTION::NONE) {
        switch (code) {
            case SWAP_DIRECTION::LEFT:
                candidate = node->LeftNeighbor();
                break;
            case SWAP_DIRECTION::RIGHT:
                candidate = node->RightNeighbor();
                break;
            case SWAP_DIRECTION::BOTTOM:
                candidate = node->BottomNeighbor();
                break;
            case SWAP_DIRECTION::TOP:
                candidate = node->TopNeighbor();
                break;
            default:
                break;
        }
    }
    neighborNode = Ref<Node>();
    if (node && candidate && candidate->GetItem() && candidate->GetItem()->Movable())
        neighborNode = candidate;

    Board* b = B();
    if (neighborNode && neighborNode->GetItem() && CheckHelpSwapable(code) && b) {
        swapItem = neighborNode->item;
        b->touchedItem = Ref<Item>(this);
        b->swappedItem = swapItem;
        Swap(false);
        return;
    }
    if (node && code != SWAP_DIRECTION::NONE) {
        const char* reason = !candidate || !candidate->CanStoreItem() ? "no_cell"
                             : !candidate->GetItem()                  ? "no_item"
                             : !candidate->GetItem()->Movable()       ? "not_movable"
                                                                      : "tutorial";
        // The target is reported from di and dj, not from the candidate, which may be null: a drag
        // to the left from column 0 names column -1.
        GameEvents::Emit("swap", {{"from", EventCell(node.get())},
                                  {"to", nlohmann::ordered_json::array({node->i + di, node->j + dj})},
                                  {"result", "refused"},
                                  {"reason", reason}});
    }
    Reset();
}

TutorialGate* Item::Tutorial() const {
    Board* b = B();
    return b ? b->host.tutorial.get() : nullptr;
}

// The first rule for this level and step decides alone: the piece must leave cellA towards dirA or
// cellB towards dirB, so either piece of the pair can be the one dragged. With no matching rule,
// every swap is allowed.
bool Item::CheckHelpSwapable(SWAP_DIRECTION direction) const {
    TutorialGate* tutorial = Tutorial();
    if (!tutorial || !Level() || !node) return true;
    const int level = Level()->level;
    const int step = tutorial->step;
    const int cell = node->OrderOnBoard();
    for (const HelpSwap& rule : kHelpSwaps) {
        if (rule.level != level || rule.step != step) continue;
        return (cell == rule.cellA && direction == rule.dirA) ||
               (cell == rule.cellB && direction == rule.dirB);
    }
    return true;
}

// Both positions are read before either piece starts to move. Only the mover carries the start and
// completion calls, so the pair is settled once, and the cells keep their old pieces until that
// completion.
void Item::Swap(bool forced) {
    if (swapDirection == Vec3{} || !neighborNode || !swapItem) return;
    const float swapTime = Config().swapTime;
    const Vec3 moverPosition = Position();
    const Vec3 otherPosition = swapItem->Position();
    MoveTo(otherPosition, swapTime, PieceCall::StartSwap,
           forced ? PieceCall::CompleteForcedSwap : PieceCall::CompleteSwap);
    swapItem->MoveTo(moverPosition, swapTime);
}

void Item::OnStartSwap() {
    SetSortingOrder(kMovingOrder);
    AudioMgr().SwapAudio();
    if (Board* b = B()) {
        b->ClearSelection();
        b->lockSwap = true;
        b->HideHint();
        b->dropTime = 1;
    }
    if (TutorialGate* tutorial = Tutorial()) tutorial->Hide();
}

// Four links change together: each cell's piece and each piece's cell. neighborNode is left alone,
// so afterwards it names this piece's own new cell; SwapItemBack relies on that to send the
// partner home.
void Item::SwapItem() {
    Node* a = node.get();
    Node* bNode = neighborNode.get();
    Item* other = swapItem.get();
    if (!a || !bNode || !other) return;
    a->item = Ref<Item>(other);
    bNode->item = Ref<Item>(this);
    node = Ref<Node>(bNode);
    other->node = Ref<Node>(a);
    PlaceIn(bNode);
    other->PlaceIn(a);
}

void Item::OnCompleteSwap(bool forced) {
    Board* b = B();
    Item* other = swapItem.get();
    if (!b || !other || !neighborNode || !node) {
        Reset();
        return;
    }
    // Taken before SwapItem, which makes node the other cell; the partner's resting place and the
    // events still need the old one.
    Node* from = node.get();
    SetSortingOrder(kIdleOrder);
    // The partner's tween ends in this same frame; put it exactly where it belongs.
    other->SetPosition(b->NodeLocalPosition(from->i, from->j));
    SwapItem();

    thread_local std::vector<Item*> line;  // only its length is read
    // The search runs after the exchange, so each piece is tested in its new cell. A size of 0
    // means no line of at least 3.
    node->FindMatchesInto(FIND_DIRECTION::NONE, 3, line);
    const int a = static_cast<int>(line.size());
    int bCount = 0;
    if (other->node) {
        other->node->FindMatchesInto(FIND_DIRECTION::NONE, 3, line);
        bCount = static_cast<int>(line.size());
    }
    // A special pair is kept without any line: a rainbow with a cookie, breaker or rainbow, or two
    // breakers of whatever kind.
    const bool special = (IsRainbow(this) && IsCookieBreakerOrRainbow(other)) ||
                         (IsRainbow(other) && IsCookieBreakerOrRainbow(this)) ||
                         (IsBreaker(type) && IsBreaker(other->type));
    const bool checkSwap = Config().checkSwap;
    const EventCellValue fromCell = EventCell(from);
    const EventCellValue toCell = EventCell(node.get());

    if (a == 0 && bCount == 0 && !special && !forced && checkSwap) {
        GameEvents::Emit(
            "swap", EventFields().Add("from", fromCell).Add("to", toCell).Add("result", "undone").Take());
        // An undone swap costs no move. Only the positions travel back here; the cells still hold
        // the exchanged pieces until OnCompleteSwapBack. It returns without Reset because that
        // step still needs swapItem and neighborNode.
        const float swapTime = Config().swapTime;
        const Vec3 moverPosition = Position();
        MoveTo(other->Position(), swapTime, PieceCall::StartSwapBack, PieceCall::CompleteSwapBack);
        other->MoveTo(moverPosition, swapTime);
        return;
    }
    if (GameEvents::Wants("swap"))
        GameEvents::Emit("swap",
                         EventFields().Add("from", fromCell).Add("to", toCell).Add("result", "kept").Take());
    ReportMove(from, node.get(), true);
    if (!forced) {
        b->moveLeft -= 1;
        if (b->UITop) b->UITop->DecreaseMoves(false);
    }
    if (special) {
        // The pair is offered to all the handlers in turn, read again from the references each
        // time, and this path never reaches FindMatches.
        Ref<Item> self(this);
        Ref<Item> partner(other);
        RainbowDestroy(self.get(), partner.get());
        TwoColRowBreakerDestroy(self.get(), partner.get());
        TwoBombBreakerDestroy(self.get(), partner.get());
        TwoXBreakerDestory(self.get(), partner.get());
        ColRowBreakerAndBombBreakerDestroy(self.get(), partner.get());
        ColRowBreakerAndXBreakerDestroy(self.get(), partner.get());
        BombBreakerAndXBreakerDestroy(self.get(), partner.get());
        Reset();
        return;
    }
    const Vec3 d = Position() - other->Position();
    // One breaker at most is scheduled, and the order of the tests sets who gets it: with a = 4
    // and bCount = 5 the mover gets a row or column breaker and the partner no rainbow. Lines of 3
    // schedule nothing. This must come before FindMatches so the search finds the choice already
    // made.
    if (a == 4) {
        ScheduleNext(GetColRowBreaker(type, d));
    } else if (bCount == 4) {
        other->ScheduleNext(GetColRowBreaker(other->type, d));
    } else if (a > 4) {
        ScheduleNext(ITEM_TYPE::COOKIE_RAINBOW);
    } else if (bCount >= 5) {
        other->ScheduleNext(ITEM_TYPE::COOKIE_RAINBOW);
    }
    b->FindMatches();
    Reset();
}

void Item::OnStartSwapBack() {
    SetSortingOrder(kMovingOrder);
    AudioMgr().SwapBackAudio();
    TutorialGate* tutorial = Tutorial();
    if (tutorial && tutorial->gameObject()->activeInHierarchy()) tutorial->HideOnSwapBack();
}

void Item::OnCompleteSwapBack() {
    SetSortingOrder(kIdleOrder);
    Item* other = swapItem.get();
    SwapItemBack();
    Board* b = B();
    if (b && node) SetPosition(b->NodeLocalPosition(node->i, node->j));
    if (b && other && other->node) other->SetPosition(b->NodeLocalPosition(other->node->i, other->node->j));
    Reset();
    if (b) {
        b->lockSwap = false;
        // The hint this starts ends with this piece, as a routine ends with the object that started it.
        ownedRoutines_.push_back(b->StartStep(Board::RuleRoutine::ShowHint));
    }
}

// Say the mover began in A and its partner in B. After SwapItem the mover is in B, the partner in
// A, and neighborNode is still B. Here A gets the mover back and the partner takes neighborNode,
// B. A Reset before this would leave nothing to restore from.
void Item::SwapItemBack() {
    Node* c = node.get();
    Item* other = swapItem.get();
    if (!c || !other || !other->node) return;
    Node* d = other->node.get();
    c->item = Ref<Item>(other);
    d->item = Ref<Item>(this);
    node = Ref<Node>(d);
    other->node = neighborNode;
    PlaceIn(d);
    other->PlaceIn(c);
    SetSortingOrder(kIdleOrder);
}

// Ends the attempt, whether kept, refused or undone. A zero swapDirection is what lets the next
// drag choose a direction.
void Item::Reset() {
    drag = false;
    swapDirection = Vec3{};
    neighborNode = Ref<Node>();
    swapItem = Ref<Item>();
}

}  // namespace crumble
