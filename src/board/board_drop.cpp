// Gravity and refill: straight falls, new items above the columns, diagonal filling, fall animations.
// The references settle for the whole board first; the animations follow.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_util.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/random.h"
#include "platform/tween.h"

namespace crumble {

using namespace board_util;

void Item::MoveToNode(Node* target) {
    Node* from = node.get();
    target->item = Ref<Item>(this);
    PlaceIn(target);
    node = Ref<Node>(target);
    if (from && from != target && from->item.get() == this) from->item = Ref<Item>();
    ReportMove(from, target);
}

// The order matters: straight falls open the cells at the top, the refill fills them, and Move
// then serves the cells that neither could reach. Animations start last, when each item knows its
// final cell. Callers wait on droppingItems for the end of the falls.
void Board::Drop() {
    SetDropTargets();
    GenerateNewItems(true, Vec3{});
    Move();
    DropItems();
}

void Board::SetDropTargets() {
    const int rows = Rows(), columns = Columns();
    // The board's list of cells does not change while pieces fall.
    const std::unique_ptr<Node>* const list = cells_.data();
    const std::size_t owned = cells_.size();
    const auto cell = [list, owned, columns](int i, int j) -> Node* {
        const auto k = static_cast<std::size_t>(i * columns + j);
        return k < owned ? list[k].get() : nullptr;
    };
    for (int j = 0; j < columns; ++j) {
        // The bottom row has nowhere to fall to.
        for (int i = rows - 2; i >= 0; --i) {
            // Only a piece over an empty cell falls: the cell below is its target or the way to it.
            Node* below = cell(i + 1, j);
            if (!below || below->GetItem()) continue;
            Node* n = cell(i, j);
            Item* item = n ? n->GetItem() : nullptr;
            if (!item || !below->CanGoThrough() || !item->Movable()) continue;
            Node* target = below;
            for (int k = i + 2; k < rows; ++k) {
                Node* c = cell(k, j);
                if (!c) continue;
                if (!c->GetItem() && c->CanStoreItem()) {
                    target = c;
                    continue;
                }
                if (!c->CanGoThrough()) break;
                if (Item* blocking = c->GetItem()) {
                    if (blocking->Movable()) continue;
                    break;
                }
            }
            if (!target->GetItem() && target->CanStoreItem()) item->MoveToNode(target);
        }
    }
}

void Board::GenerateNewItems(bool IsDrop, Vec3 pos) {
    LevelLoader* level = Level();
    if (!level) return;
    bool marshmallowMade = false;
    // The level's size holds for the whole play.
    const int rows = Rows(), columns = Columns();
    // The board's list of cells does not change while pieces are made.
    const std::unique_ptr<Node>* const list = cells_.data();
    const std::size_t owned = cells_.size();
    for (int j = 0; j < columns; ++j) {
        int lowest = -1;
        for (int i = rows - 1; i >= 0; --i) {
            const auto at = static_cast<std::size_t>(i * columns + j);
            Node* n = at < owned ? list[at].get() : nullptr;
            if (!n || n->GetItem() || !n->CanGenerateNewItem()) continue;

            // The refill choice: collectibles only enter in row 0, at most one marshmallow per call.
            ITEM_TYPE type = ITEM_TYPE::COOKIE_RAMDOM;
            CollectibleSupply collectibles;
            bool collectibleAllowed = false;
            if (i == 0) {
                collectibles = CheckGenerateCollectible();
                const auto& markers = level->collectibleGenerateMarkers;
                collectibleAllowed =
                    !collectibles.empty() &&
                    (markers.empty() || std::find(markers.begin(), markers.end(), j) != markers.end());
            }
            const bool marshmallowAllowed = CheckGenerateMarshmallow();
            if (collectibleAllowed && Rng().Range(0, 2) == 1) {
                type = collectibles.At(Rng().Range(0, static_cast<int>(collectibles.total)));
            } else if (marshmallowAllowed && !marshmallowMade && Rng().Range(0, 2) == 1) {
                type = ITEM_TYPE::MARSHMALLOW;
                marshmallowMade = true;
            }
            n->GenerateItem(type, "refill");
            Item* created = n->GetItem();
            if (!created) continue;

            Vec3 start;
            if (!IsDrop) {
                start = NodeLocalPosition(i, j);
            } else if (!(pos == Vec3{})) {
                start = pos + Vec3{0, NodeSize(), 0};
            } else {
                lowest = std::max(lowest, i);
                int passThrough = 0;
                for (int k = 0; k < rows; ++k) {
                    Node* cell = GetNode(k, j);
                    if (!cell || !cell->tile || cell->tile->type != TILE_TYPE::PASS_THROUGH) break;
                    ++passThrough;
                }
                start = NodeLocalPosition(i, j) +
                        Vec3{0, NodeSize() * static_cast<float>(lowest + 1 - passThrough), 0};
            }
            created->SetPosition(start);
        }
    }
}

void Board::Move() {
    const int rows = Rows(), columns = Columns();
    const std::unique_ptr<Node>* const list = cells_.data();
    const std::size_t owned = cells_.size();
    for (int i = rows - 1; i >= 0; --i) {
        for (int j = 0; j < columns; ++j) {
            // The cell's piece is read each time: the falls below may have changed what is on the board.
            const auto k = static_cast<std::size_t>(i * columns + j);
            Node* n = k < owned ? list[k].get() : nullptr;
            if (!n || n->GetItem() || !n->CanStoreItem()) continue;
            Node* source = n->GetSourceNode();
            if (!source || !source->GetItem()) continue;
            Item* mover = source->GetItem();
            const Vec3 pos = ColumnFirstItemPosition(0, source->j);
            std::vector<Vec3> path = n->GetMovePath();
            const Vec3 sourceCell = NodeLocalPosition(source->i, source->j);
            if (!mover->Position().Exactly(sourceCell)) path.push_back(sourceCell);
            mover->MoveToNode(n);
            if (path.size() >= 2) {
                std::reverse(path.begin(), path.end());
                mover->dropPath = std::move(path);
            }
            SetDropTargets();
            GenerateNewItems(true, pos);
        }
    }
}

void Board::DropItems() {
    // Every piece is asked; where the board stands is looked at once for all of them.
    const std::uint64_t placement = CellPlacementVersion();
    const int rows = Rows(), columns = Columns();
    const std::unique_ptr<Node>* const list = cells_.data();
    const std::size_t owned = cells_.size();
    for (int j = 0; j < columns; ++j) {
        for (int i = rows - 1; i >= 0; --i) {
            const auto k = static_cast<std::size_t>(i * columns + j);
            Node* n = k < owned ? list[k].get() : nullptr;
            Item* item = n ? n->GetItem() : nullptr;
            // Most pieces rest where they were; Item::Drop would find so too, after a call.
            if (!item || (!item->dropping && item->restingIn_ == n && item->restingBoard_ == placement &&
                          item->node.get() == n))
                continue;
            item->Drop(placement);
        }
    }
}

// Finds the cell whose movable item can reach this one: straight up through empty open cells
// first, then by the upper left, then by the upper right. Each step goes one row up, so the
// recursion ends. An item directly above is not a source, as straight falls deal with it.
Node* Node::GetSourceNode() const {
    Node* top = TopNeighbor();
    if (top && !top->GetItem() && top->CanGoThrough()) {
        if (Node* source = top->GetSourceNode()) return source;
    }
    for (Node* side : {TopLeftNeighbor(), TopRightNeighbor()}) {
        if (!side) continue;
        if (!side->GetItem()) {
            if (side->CanGoThrough()) {
                if (Node* source = side->GetSourceNode()) return source;
            }
        } else if (side->GetItem()->Movable()) {
            return side;
        }
    }
    return nullptr;
}

// Lists the cells from this one up to, but not including, the source. It must make the same turns
// in the same order as GetSourceNode, or the piece would be drawn on a route other than its own.
// With cell (3, 2) fed through (2, 2) from (1, 1), the result is (3, 2), (2, 2).
std::vector<Vec3> Node::GetMovePath() const {
    std::vector<Vec3> path;
    if (!board) return path;
    path.push_back(board->NodeLocalPosition(i, j));
    auto append = [&path](const Node* via) {
        std::vector<Vec3> rest = via->GetMovePath();
        path.insert(path.end(), rest.begin(), rest.end());
    };
    Node* top = TopNeighbor();
    if (top && !top->GetItem() && top->CanGoThrough() && top->GetSourceNode()) {
        append(top);
        return path;
    }
    for (Node* side : {TopLeftNeighbor(), TopRightNeighbor()}) {
        if (!side) continue;
        if (!side->GetItem()) {
            if (side->CanGoThrough() && side->GetSourceNode()) {
                append(side);
                return path;
            }
        } else if (side->GetItem()->Movable()) {
            return path;
        }
    }
    return path;
}

void Item::Drop() {
    Board* b = B();
    if (b) Drop(b->CellPlacementVersion());
}

void Item::Drop(std::uint64_t boardPlacement) {
    Board* b = B();
    if (!b || !node) return;
    // Gravity asks every piece after every change; one found at rest in this same cell, not moved
    // since and with the board where it was, would be found at rest again.
    if (!dropping && restingIn_ == node.get() && restingBoard_ == boardPlacement) return;
    if (dropping) {
        // A fall already runs. When another resolve routine's gravity has given the item a lower cell
        // meanwhile, the running fall would end in the old cell and leave the item drawn where it does not
        // belong; re-aim it from where it is drawn instead. It stays counted once.
        const Vec3 cell = b->NodeLocalPosition(node->i, node->j);
        if (fallEnd_ == cell) return;
        StopFalls();
        b->droppingItems -= 1;
        dropping = false;
        // Waypoints that do not lead to the new cell belong to the stopped fall.
        if (!dropPath.empty() && !(dropPath.back() == cell)) dropPath.clear();
    }
    dropping = true;
    const float cellTime = Config().dropTime;
    const Vec3 here = Position();
    if (dropPath.size() < 2) {
        const Vec3 target = b->NodeLocalPosition(node->i, node->j);
        if (std::fabs(target.x - here.x) <= 0.1f && std::fabs(target.y - here.y) <= 0.1f) {
            dropping = false;
            if (motions_.empty()) {
                restingIn_ = node.get();
                restingBoard_ = boardPlacement;
            }
            return;
        }
        b->droppingItems += 1;
        fallEnd_ = target;
        const float duration = std::max(0.0f, (here.y - target.y) / Board::NodeSize() * cellTime);
        MoveTo(target, duration, PieceCall::StartDrop, PieceCall::CompleteDrop, true);
        return;
    }
    b->droppingItems += 1;
    float d = here.y - dropPath.front().y;
    while (d > 0.1f) {
        dropPath.insert(dropPath.begin(), dropPath.front() + Vec3{0, Board::NodeSize(), 0});
        d -= Board::NodeSize();
    }
    fallEnd_ = dropPath.back();
    const float duration = std::max(0.0f, (here.y - dropPath.back().y) / Board::NodeSize() * cellTime);
    MoveAlong(dropPath, duration, PieceCall::StartDrop, PieceCall::CompleteDrop, true);
}

// Nothing is left to do here, as Drop has raised the flag and the count before it asks for the
// motion.
void Item::OnStartDrop() {}

void Item::OnCompleteDrop() {
    // A fall that was called off, or whose item was destroyed, has already given its count back;
    // lowering it again would take droppingItems below the true number.
    if (!dropping) return;
    AudioMgr().DropAudio();
    dropPath.clear();
    if (Board* b = B()) b->droppingItems -= 1;
    dropping = false;
}

}  // namespace crumble
