// A piece's placement, its moves as data, and the picture that follows them.
#include <utility>

#include "board/board.h"
#include "board/board_templates.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "platform/render.h"
#include "platform/world.h"

namespace crumble {

Item::~Item() {
    // The `crumble::` is needed because the member `Item::Destroy` would hide the free function
    // here.
    if (GameObject* picture = view_.get()) crumble::Destroy(picture);
}

namespace {

// A null cell gets one shared default transform, static so that the returned reference stays
// valid, and callers need no null check of their own.
const detail::WorldTransform& PlacementOf(const Node* cell) {
    static const detail::WorldTransform kNowhere{};
    return cell ? cell->Placement() : kNowhere;
}

GameObject* PictureOf(const Node* cell) {
    return cell ? cell->view.get() : nullptr;
}

// PointIn and LocalPointIn, with their sums alone where the placement neither scales nor turns: a
// scale of 1 and no turn leave every value as it is there, so the result is the same to the bit.
bool Plain(const detail::WorldTransform& p) {
    return p.scale.x == 1.0f && p.scale.y == 1.0f && p.scale.z == 1.0f && p.rotation.z == 0.0f;
}

Vec3 WorldOf(const detail::WorldTransform& p, Vec3 local) {
    return Plain(p) ? p.position + local : PointIn(p, local);
}

Vec3 LocalOf(const detail::WorldTransform& p, Vec3 world) {
    return Plain(p) ? world - p.position : LocalPointIn(p, world);
}

}  // namespace

void Item::PlaceAt(Vec3 world) const {
    local_ = LocalOf(PlacementOf(placedIn_), world);
}

void Item::Settle() const {
    if (motions_.empty()) return;
    const World* world = World::TryCurrent();
    if (!world) return;
    const double t = world->TweenTime();
    // Each tween moment is applied once. A position set after this at the same moment therefore
    // survives later reads, until the clock moves on and a running move takes over again.
    if (t == appliedAt_) return;
    bool applied = false;
    for (const Motion& m : motions_) {
        if (!m.started) continue;
        // With several moves running, the one added last wins, since each overwrites `local_`.
        PlaceAt(m.curve.At(t));
        applied = true;
    }
    if (applied) appliedAt_ = t;
}

Vec3 Item::Position() const {
    Settle();
    return WorldOf(PlacementOf(placedIn_), local_);
}

void Item::SetPosition(Vec3 world) {
    // Settling first marks this moment as applied; otherwise the next read would put the curve's
    // position over the one set here.
    Settle();
    PlaceAt(world);
    restingIn_ = nullptr;
}

Vec3 Item::LocalPosition() const {
    Settle();
    return local_;
}

void Item::SetLocalPosition(Vec3 local) {
    Settle();
    local_ = local;
    restingIn_ = nullptr;
}

void Item::PlaceIn(Node* cell) {
    if (cell == placedIn_) return;
    Settle();
    const detail::WorldTransform& from = PlacementOf(placedIn_);
    const Vec3 world = WorldOf(from, local_);
    // Cells of one board share the board's placement.
    const bool sameBoard = cell && placedIn_ && cell->board == placedIn_->board;
    placedIn_ = cell;
    local_ = LocalOf(sameBoard ? from : PlacementOf(cell), world);
    restingIn_ = nullptr;
    if (GameObject* picture = view_.get()) picture->SetParent(PictureOf(cell), true);
}

Item::Motion* Item::FindMotion(std::uint64_t serial) {
    for (Motion& m : motions_)
        if (m.serial == serial) return &m;
    return nullptr;
}

void Item::StartMotion(Motion&& motion) {
    motion.serial = nextMotion_++;
    restingIn_ = nullptr;
    const std::uint64_t serial = motion.serial;
    const float duration = motion.curve.duration;
    motions_.push_back(std::move(motion));
    Board* b = board.get();
    if (!b) return;
    // Start and end entries as a tween schedules them, in this order and at these moments.
    b->SchedulePieceStep(0.0f, this, Board::PieceStep::MoveStart, serial);
    b->SchedulePieceStep(duration, this, Board::PieceStep::MoveEnd, serial);
}

// Each brings the other moves to the moment first, as the world brings its tweens before an entry.
void Item::BeginMotion(std::uint64_t serial) {
    Motion* m = FindMotion(serial);
    if (!m) return;  // stopped before it began
    Settle();
    const double t = World::Current().TweenTime();
    // Where it stands and where the move puts it, under the one placement.
    const detail::WorldTransform& placement = PlacementOf(placedIn_);
    m->curve.Begin(WorldOf(placement, local_), t);
    m->started = true;
    local_ = LocalOf(placement, m->curve.At(t));
    const PieceCall onStart = std::exchange(m->onStart, PieceCall::None);
    Run(onStart);
}

void Item::EndMotion(std::uint64_t serial) {
    Motion* m = FindMotion(serial);
    if (!m || !m->started) return;  // stopped
    // Where the others would put it at this moment is overwritten by this move's end: all that is
    // left of bringing them to it is the moment they were brought to.
    if (const World* world = World::TryCurrent()) appliedAt_ = world->TweenTime();
    PlaceAt(m->curve.At(m->curve.End()));
    const PieceCall onComplete = m->onComplete;
    std::erase_if(motions_, [serial](const Motion& other) { return other.serial == serial; });
    Run(onComplete);
}

void Item::MoveTo(Vec3 target, float duration, PieceCall onStart, PieceCall onComplete, bool fall) {
    Motion motion;
    motion.curve.to = target;
    motion.curve.duration = duration;
    motion.fall = fall;
    motion.onStart = onStart;
    motion.onComplete = onComplete;
    StartMotion(std::move(motion));
}

void Item::MoveAlong(std::vector<Vec3> points, float duration, PieceCall onStart, PieceCall onComplete,
                     bool fall) {
    if (points.empty()) {
        MoveTo(Position(), duration, onStart, onComplete, fall);
        return;
    }
    Motion motion;
    motion.curve.to = points.back();
    motion.curve.path = std::move(points);
    motion.curve.duration = duration;
    motion.fall = fall;
    motion.onStart = onStart;
    motion.onComplete = onComplete;
    StartMotion(std::move(motion));
}

void Item::StopFalls() {
    Settle();
    // Falls that have not begun go too. Their scheduled steps remain, but find no move with their
    // serial and return.
    std::erase_if(motions_, [](const Motion& m) { return m.fall; });
}

void Item::After(float delay, PieceCall call) {
    if (Board* b = board.get()) b->SchedulePieceStep(delay, this, Board::PieceStep::Call, 0, call);
}

void Item::Run(PieceCall call) {
    switch (call) {
        case PieceCall::None:
            break;
        case PieceCall::StartDrop:
            OnStartDrop();
            break;
        case PieceCall::CompleteDrop:
            OnCompleteDrop();
            break;
        case PieceCall::StartSwap:
            OnStartSwap();
            break;
        case PieceCall::CompleteSwap:
            OnCompleteSwap(false);
            break;
        case PieceCall::CompleteForcedSwap:
            OnCompleteSwap(true);
            break;
        case PieceCall::StartSwapBack:
            OnStartSwapBack();
            break;
        case PieceCall::CompleteSwapBack:
            OnCompleteSwapBack();
            break;
        case PieceCall::StartDestroy:
            OnStartDestroy();
            break;
        case PieceCall::CompleteDestroy:
            OnCompleteDestroy();
            break;
        case PieceCall::CompleteChangeToBig:
            CompleteChangeToBig();
            break;
    }
}

void Item::SetView(GameObject* view) {
    view_ = Ref<GameObject>(view);
    if (!view) return;
    if (auto* follower = view->GetComponent<ItemView>()) follower->item = Ref<Item>(this);
    // No real order equals this value, so the next `SyncView` writes the order to the new
    // picture's renderer.
    appliedOrder_ = std::numeric_limits<int>::min();
}

void Item::SyncView() {
    GameObject* picture = view_.get();
    if (!picture) return;
    // The parent is corrected first, because the local position below is relative to the cell's
    // picture.
    if (picture->parent() != PictureOf(placedIn_)) picture->SetParent(PictureOf(placedIn_), true);
    picture->SetLocalPosition(LocalPosition());
    // Drawing order only: every swap's end puts the order back itself; this catches what ends otherwise.
    if (!neighborNode) sortingOrder_ = 3;
    if (sortingOrder_ != appliedOrder_) {
        appliedOrder_ = sortingOrder_;
        if (auto* renderer = picture->GetComponent<SpriteRenderer>())
            renderer->sortingOrder = board_sorting::kItemBaseOrder + sortingOrder_;
    }
}

void ItemView::BeforeDraw() {
    if (Item* piece = item.get()) piece->SyncView();
}

void Item::ReportMove(const Node* from, const Node* to, bool swap) const {
    // A trade is written whatever the log holds in the two cells: it trades them as they are.
    if (swap || !destroyStarted_) EmitMove(from, to, swap);
}

void Item::ReportChange() const {
    if (!destroyStarted_) EmitChange(node.get(), static_cast<int>(type));
}

}  // namespace crumble
