// Geometry of the grid, neighbour relations, and the construction of every layer from the level.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "board/board.h"
#include "board/board_state.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/fx/fx_components.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace crumble {

using namespace board_util;

namespace {

// Builds the board's cells and layers from the level data, answers questions about positions and
// neighbours, and looks after the memory of the pieces. GenerateBoard makes the cells row by row
// and then the layers, tiles first, because they decide where pieces can lie. NewItem gives a
// piece an id and a slot in items_; RemoveItem only lists it as leaving, and FreeLeavingItems
// later recycles it into spareItems_. When nothing is drawn, TakeStorage and LeaveStorage hand
// cells and lists from one board to the next.
bool Contains(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// False without a level, which is why the two box builders can use Level() unchecked after asking
// this.
bool HasCollectibleTarget() {
    LevelLoader* level = Level();
    return level &&
           (level->target1Type == TARGET_TYPE::COLLECTIBLE ||
            level->target2Type == TARGET_TYPE::COLLECTIBLE ||
            level->target3Type == TARGET_TYPE::COLLECTIBLE || level->target4Type == TARGET_TYPE::COLLECTIBLE);
}

}  // namespace

// ---- Geometry ----

int Board::Rows() const {
    // Without a level both dimensions are 0, so the loops over the grid do nothing.
    return Level() ? Level()->row : 0;
}

int Board::Columns() const {
    return Level() ? Level()->column : 0;
}

Vec3 Board::CalculateFirstNodePosition() const {
    // Centres the grid on the board's origin: 9 columns and 7 rows with a node size of 1 put the
    // first node at (-4, 3).
    const float size = NodeSize();
    return Vec3{-0.5f * static_cast<float>(Columns() - 1) * size,
                0.5f * static_cast<float>(Rows() - 1) * size, 0.0f};
}

Vec3 Board::NodeLocalPosition(int i, int j) {
    // Worked out on first use, with the zero vector meaning "not known yet". On a 1 by 1 board the
    // true value is zero as well, so it is worked out each time with the same result.
    if (firstNodePosition == Vec3{}) firstNodePosition = CalculateFirstNodePosition();
    // Columns run to the right and rows run down, hence the minus for y. With the first node at
    // (-4, 3) and size 1, row 2, column 3 lies at (-1, 1).
    return Vec3{firstNodePosition.x + static_cast<float>(j) * NodeSize(),
                firstNodePosition.y - static_cast<float>(i) * NodeSize(), 0.0f};
}

int Board::NodeOrder(int i, int j) const {
    // Row by row: with 9 columns, row 2, column 3 is 2 * 9 + 3 = 21. The level's layer lists and
    // node markers are read by this same index, so the formula cannot change alone.
    return i * Columns() + j;
}

// Searches downwards from row i and gives the first piece met. A column without one gives the zero
// vector, which is also a possible real position.
Vec3 Board::ColumnFirstItemPosition(int i, int j) const {
    for (int k = i; k < Rows(); ++k) {
        Node* node = GetNode(k, j);
        if (node && node->GetItem()) return node->GetItem()->Position();
    }
    return Vec3{};
}

// ---- Node ----

Node::Node() = default;

// A cell takes its picture along when it goes; tile, waffle and cage below do the same. Where
// nothing was drawn the reference is empty and nothing is done.
Node::~Node() {
    if (GameObject* picture = view.get()) crumble::Destroy(picture);
}

Tile::~Tile() {
    if (GameObject* picture = view.get()) crumble::Destroy(picture);
}

Waffle::~Waffle() {
    if (GameObject* picture = view.get()) crumble::Destroy(picture);
}

Cage::~Cage() {
    if (GameObject* picture = view.get()) crumble::Destroy(picture);
}

const detail::WorldTransform& Node::AlonePlacement() {
    // Worked out on the first call and shared from then on.
    static const detail::WorldTransform kAlone = ChildPlacement(detail::WorldTransform{}, Vec3{});
    return kAlone;
}

// Tries the cheapest test first: the object's stamp, then the bytes of its placement, and only
// then a new calculation.
const detail::WorldTransform& Board::WorkOutCellPlacement() const {
    // Asked for at every read of a piece's position; the board moves only when a dead board slides.
    // Until it first slides it stands where its object does (BoardPlacement): while the object's
    // placement was not worked out again since it was taken (CellPlacement's test), nothing moved.
    const GameObject* object = gameObject();
    if (cellPlacementKnown_ && !placed_ && slides_.empty()) {
        const std::uint64_t stamp = object->worldPlacementStamp();
        if (stamp == cellPlacementStamp_) return cellPlacement_;
        // A new stamp does not have to mean a new place. When the bytes are equal the new stamp is
        // taken over, so the next read passes the cheap test again.
        if (std::memcmp(&object->worldPlacement(), &cellPlacementFrom_, sizeof cellPlacementFrom_) == 0) {
            cellPlacementStamp_ = stamp;
            return cellPlacement_;
        }
    }
    const detail::WorldTransform here = BoardPlacement();
    // The version rises only when the placement really differs, so a value worked out from an
    // older version can be recognised as stale. Comparing bytes is strict: at worst it costs a
    // needless recalculation.
    if (!cellPlacementKnown_ || std::memcmp(&here, &cellPlacementFrom_, sizeof here) != 0) {
        cellPlacementFrom_ = here;
        cellPlacement_ = ChildPlacement(here, Vec3{});
        cellPlacementKnown_ = true;
        ++cellPlacementVersion_;
    }
    // While placed_ is set the board no longer simply stands where its object does, so the
    // object's stamp would prove nothing and 0 is kept instead.
    cellPlacementStamp_ = placed_ ? 0 : object->worldPlacementStamp();
    return cellPlacement_;
}

Board* Node::GetBoard() const {
    return board.get();
}

// Row 0 is the top row, so up is i - 1. At the edges these neighbour methods pass an index outside
// the grid and leave it to GetNode.
Node* Node::TopNeighbor() const {
    return board ? board->GetNode(i - 1, j) : nullptr;
}
Node* Node::BottomNeighbor() const {
    return board ? board->GetNode(i + 1, j) : nullptr;
}
Node* Node::LeftNeighbor() const {
    return board ? board->GetNode(i, j - 1) : nullptr;
}
Node* Node::RightNeighbor() const {
    return board ? board->GetNode(i, j + 1) : nullptr;
}
Node* Node::TopLeftNeighbor() const {
    return board ? board->GetNode(i - 1, j - 1) : nullptr;
}
Node* Node::TopRightNeighbor() const {
    return board ? board->GetNode(i - 1, j + 1) : nullptr;
}
Node* Node::BottomLeftNeighbor() const {
    return board ? board->GetNode(i + 1, j - 1) : nullptr;
}
Node* Node::BottomRightNeighbor() const {
    return board ? board->GetNode(i + 1, j + 1) : nullptr;
}

// Without a board the answer is 0, the same as for the top left cell.
int Node::OrderOnBoard() const {
    return board ? board->NodeOrder(i, j) : 0;
}

// Accepts a null node or one without a tile, so the border code can hand over neighbours
// unchecked.
bool Tile::TileNode(const Node* check) {
    if (!check || !check->tile) return false;
    return check->tile->type == TILE_TYPE::LIGHT_TILE || check->tile->type == TILE_TYPE::DARD_TILE;
}

// The three random kinds draw a concrete piece, NONE leaves the cell as it is, and other types are
// made as given.
void Node::GenerateItem(ITEM_TYPE type, std::string_view cause) {
    switch (type) {
        case ITEM_TYPE::COOKIE_RAMDOM:
            GenerateRandomCookie(cause);
            break;
        case ITEM_TYPE::GINGERBREAD_RANDOM:
            GenerateRandomGingerbread(cause);
            break;
        case ITEM_TYPE::ROCK_CANDY_RANDOM:
            GenerateRandomRockCandy(cause);
            break;
        case ITEM_TYPE::NONE:
            break;
        default:
            InstantiateItem(type, cause);
            break;
    }
}

Item* Node::GenerateRandomCookie(std::string_view cause) {
    return InstantiateItem(Level() ? Level()->RandomCookie() : ITEM_TYPE::NONE, cause);
}

Item* Node::GenerateRandomGingerbread(std::string_view cause) {
    // Draws a cookie just for its colour, so gingerbread follows the same choice of colours as
    // cookies; rock candy does likewise.
    const ITEM_TYPE cookie = Level() ? Level()->RandomCookie() : ITEM_TYPE::NONE;
    return InstantiateItem(ItemKind::GingerbreadOfColor(ItemKind::ColorOf(cookie)), cause);
}

Item* Node::GenerateRandomRockCandy(std::string_view cause) {
    const ITEM_TYPE cookie = Level() ? Level()->RandomCookie() : ITEM_TYPE::NONE;
    return InstantiateItem(ItemKind::RockCandyOfColor(ItemKind::ColorOf(cookie)), cause);
}

// Returns null and leaves the cell unchanged when the type has no template key, the cell has no
// board or the template is missing. The template is required even when nothing is drawn, so the
// same pieces exist with and without pictures.
Item* Node::InstantiateItem(ITEM_TYPE type, std::string_view cause) {
    const std::string_view path = ItemTemplateKey(type);
    if (path.empty() || !board || !board->HasPieceTemplate(type, path)) return nullptr;
    const Vec3 local = board->NodeLocalPosition(i, j);
    Item* created = board->NewItem(this, local);
    created->node = Ref<Node>(this);
    created->board = board;
    created->type = type;
    created->color = ItemKind::CreationColor(type);
    // The picture is optional; the piece is complete for the rules without it.
    if (board->drawPieces && view) created->SetView(Spawn(path, view.get(), local, "Item"));
    // Overwrites the cell's reference. A piece that was there before is not removed by this.
    item = Ref<Item>(created);
    if (GameEvents::Wants("create"))
        GameEvents::Emit("create", EventFields()
                                       .Add("cell", EventCell(i, j))
                                       .Add("type", static_cast<int>(type))
                                       .Add("cause", cause)
                                       .Take());
    return created;
}

namespace {

// A piece with room for the moves and routines it usually has at once.
std::unique_ptr<Item> MadePiece() {
    auto piece = std::make_unique<Item>();
    piece->ReserveMotions(4);
    return piece;
}

}  // namespace

// Makes room up front so that turns seldom have to allocate. A 9 by 9 board has 81 cells: it gets
// 81 spare pieces, room for 1296 more ids, and 2 * 81 * 9 = 1458 entries in each line list.
void Board::ReserveForTurns() {
    const std::size_t cells =
        static_cast<std::size_t>(std::max(0, Rows())) * static_cast<std::size_t>(std::max(0, Columns()));
    // A cascade can clear every cell at once, and the refill comes before the cleared pieces are freed.
    while (spareItems_.size() < cells) spareItems_.push_back(MadePiece());
    // Numbers only grow within a play: room for many boards' worth.
    pieceById_.reserve(pieceById_.size() + cells * 16);
    // Every cell of a run lists the whole run, in rows and in columns.
    const std::size_t lineItems = 2 * cells * static_cast<std::size_t>(std::max({1, Rows(), Columns()}));
    for (MatchLines* lines : {&checkedLines_, &spareLines_, &rowLines_}) {
        lines->items.reserve(lineItems);
        lines->ends.reserve(2 * cells);
    }
    spareAreas_.reserve(8);
    while (spareAreas_.size() < 4) {
        spareAreas_.emplace_back();
        spareAreas_.back().reserve(cells);
    }
    lineScratch_.reserve(cells);
    verticalScratch_.reserve(cells);
    // Each piece may wait on a few timers at once (a move's start and end, a destroy's).
    pieceTimers_.reserve(pieceTimers_.size() + cells * 4);
    freePieceTimers_.reserve(freePieceTimers_.size() + cells * 4);
    rules_.Reserve(cells * 8);
    leaving_.reserve(cells);
    spareLeaving_.reserve(cells);
    popups_.reserve(8);
    popupViews_.reserve(8);
    // Nodes for the routines that run at once (a resolve, its hint timers, the flights of a turn).
    // Spares a board took from its storage are counted in.
    constexpr std::size_t kSteps = 64;
    spareSteps_.reserve(std::max(spareSteps_.size(), kSteps) + kSteps);
    std::map<std::uint64_t, RuleStep> made;
    // A map is used only because its nodes can be extracted and kept as handles; the keys merely
    // have to differ. With 10 spares already there, k runs from 10 to 63 and brings the total to
    // 64.
    for (std::uint64_t k = spareSteps_.size(); k < kSteps; ++k) made.try_emplace(k);
    while (!made.empty()) spareSteps_.push_back(made.extract(made.begin()));
    // Free tokens for pieces remade while a reference still holds the old one's.
    heldTokens_.reserve(2 * cells);
    while (heldTokens_.size() < cells) heldTokens_.push_back(std::make_shared<detail::Life>());
}

// Remembers per type that a template was found, so making a piece seldom has to ask the resources.
bool Board::HasPieceTemplate(ITEM_TYPE type, std::string_view path) {
    const World* world = World::TryCurrent();
    // A negative type turns into a huge index here, fails the size tests and simply goes
    // unremembered.
    const auto k = static_cast<std::size_t>(static_cast<std::int32_t>(type));
    if (k < knownTemplates_.size()) {
        const KnownTemplate& known = knownTemplates_[k];
        // Compares the address of the path, not its text. Another address with equal text only
        // leads to a fresh question, and an answer found in another world does not count.
        if (known.world == world && known.path == path.data() && known.size == path.size()) return true;
    }
    if (!Resources::Has(path)) return false;
    // Only a found template is noted; a missing one is asked for again at the next call.
    if (k < knownTemplates_.size()) knownTemplates_[k] = KnownTemplate{world, path.data(), path.size()};
    return true;
}

Item* Board::NewItem(Node* cell, Vec3 localPosition) {
    std::unique_ptr<Item> piece;
    if (spareItems_.empty()) {
        piece = MadePiece();
    } else {
        piece = std::move(spareItems_.back());
        spareItems_.pop_back();
    }
    Item* created = piece.get();
    created->PlaceIn(cell);
    created->SetLocalPosition(localPosition);
    // Read before the push, so it is the index the piece is about to get. items_[slot_] must keep
    // pointing back at the piece, as RemoveItem and FreeLeavingItems check it.
    created->slot_ = items_.size();
    // Ids are not handed out twice by a board, so an old id cannot find a newer piece in recycled
    // memory.
    created->id_ = nextPieceId_++;
    IndexPiece(created);
    items_.push_back(std::move(piece));
    return created;
}

void Board::RemoveItem(Item* item) {
    // Ignores null and a piece that is not in this board's list.
    if (!item || item->slot_ >= items_.size() || items_[item->slot_].get() != item) return;
    // It stays findable (PieceById, references) until the rules' clock has run every entry of this
    // moment, then it is freed: what the rules read of a piece that left is guarded by `destroying`
    // and `node`, so no later moment may depend on when frames end.
    if (leaving_.empty()) leavingSince_ = rules_.Now();
    // A piece removed twice in one moment is listed once.
    if (std::find(leaving_.begin(), leaving_.end(), item) == leaving_.end()) leaving_.push_back(item);
}

void Board::OnMomentEnd() {
    FreeLeavingItems();
}

void Board::SchedulePieceStep(float delay, Item* piece, PieceStep step, std::uint64_t serial,
                              PieceCall call) {
    // The clock is given only a slot number; the details wait in pieceTimers_. Freed slots are
    // used again before the list grows.
    std::uint32_t slot;
    if (!freePieceTimers_.empty()) {
        slot = freePieceTimers_.back();
        freePieceTimers_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(pieceTimers_.size());
        pieceTimers_.emplace_back();
    }
    // Stores the piece's id, not its address, because the piece may be freed before the timer
    // fires. Without a piece the id is 0 and serial says what is meant, as with the popup number
    // for PopupGone.
    pieceTimers_[slot] = PieceTimer{piece ? piece->id_ : 0, serial, step, call};
    rules_.Call(delay, slot);
}

// Leaves out pieces that are leaving, although they still sit in items_ until the moment ends.
std::vector<Item*> Board::Pieces() const {
    std::vector<Item*> pieces;
    pieces.reserve(items_.size());
    for (const auto& piece : items_)
        if (std::find(leaving_.begin(), leaving_.end(), piece.get()) == leaving_.end())
            pieces.push_back(piece.get());
    return pieces;
}

void Board::FreeLeavingItems() {
    if (leaving_.empty()) return;
    // Works on the list after taking it out of the member, so a removal during the loop goes into
    // a fresh list. The two lists swap roles on each run and keep their memory.
    std::vector<Item*> leaving = std::exchange(leaving_, std::move(spareLeaving_));
    leaving_.clear();
    for (Item* item : leaving) {
        const std::size_t slot = item->slot_;
        if (slot >= items_.size() || items_[slot].get() != item) continue;
        // What it started ends with it, as routines end with the object that started them.
        for (RoutineHandle routine : item->ownedRoutines_) StopStep(routine);
        // From here on the id finds nothing, which is what timers and routines holding it rely on.
        if (item->id_ < pieceById_.size()) pieceById_[item->id_] = nullptr;
        std::unique_ptr<Item> gone = std::move(items_[slot]);
        // Fills the gap with the last piece instead of shifting the rest. Of slots 0 to 4, freeing
        // 1 moves the piece from 4 to 1 and corrects its slot_, then the end is dropped. A piece
        // already in the last slot needs no move. The order of items_ is therefore not kept.
        if (slot + 1 < items_.size()) {
            items_[slot] = std::move(items_.back());
            items_[slot]->slot_ = slot;
        }
        items_.pop_back();
        Recycle(std::move(gone));
    }
    leaving.clear();
    spareLeaving_ = std::move(leaving);
}

// The piece ends here as it would when deleted (its references read empty, its picture goes), and a
// new one takes its place in the same memory with the old one's emptied lists.
void Board::Recycle(std::unique_ptr<Item> gone) {
    Item* piece = gone.get();
    // The lists are moved out before the piece is destroyed, so their memory survives for the next
    // piece.
    std::vector<Item::Motion> motions = std::move(piece->motions_);
    std::vector<RoutineHandle> routines = std::move(piece->ownedRoutines_);
    std::vector<Vec3> path = std::move(piece->dropPath);
    // Keeps the token alive past the destructor. Once the piece's own share is gone, a count above
    // 1 means that some reference outside still holds it.
    std::shared_ptr<detail::Life> token = piece->RefToken();
    // Ends the object but not its memory, which gone still owns. A new piece must be constructed
    // there before gone lets go, or the destructor would run on a dead object.
    std::destroy_at(piece);
    // A token some reference still holds stays dead; one that was held and has been let go since
    // serves instead, so a new piece seldom needs a fresh one.
    if (token.use_count() > 1) {
        // A count of 1 means that only heldTokens_ still has it, so no old reference can mistake
        // the new piece for its own.
        auto freed = std::find_if(heldTokens_.begin(), heldTokens_.end(),
                                  [](const std::shared_ptr<detail::Life>& t) { return t.use_count() == 1; });
        if (freed != heldTokens_.end()) {
            // The token still in use takes the free one's place in the list, to be looked at again
            // in a later call.
            std::swap(token, *freed);
        } else if (heldTokens_.size() < heldTokens_.capacity()) {
            // Taken in only while there is room, so the list does not reallocate; ReserveForTurns
            // sets that room to at least twice the number of cells.
            heldTokens_.push_back(std::move(token));
            token.reset();
        }
    }
    std::construct_at(piece, std::move(token));
    motions.clear();
    routines.clear();
    path.clear();
    piece->motions_ = std::move(motions);
    piece->ownedRoutines_ = std::move(routines);
    piece->dropPath = std::move(path);
    spareItems_.push_back(std::move(gone));
}

void Board::IndexPiece(Item* piece) {
    const std::uint64_t id = piece->id_;
    // The id is the index. New places in between are filled with null, so an id that was never
    // indexed finds no piece.
    if (id >= pieceById_.size()) pieceById_.resize(id + 1, nullptr);
    pieceById_[id] = piece;
}

void Board::OnDestroy() {
    // Must come first, while cells, pieces and steps are still whole. Without storage it returns
    // at once and the lines below do the clearing. The lists of bare pointers are emptied before
    // items_, which owns the pieces.
    LeaveStorage();
    steps_.clear();
    rules_.Close();
    ReleaseInstance();
    leaving_.clear();
    pieceById_.clear();
    items_.clear();
}

void Board::TakeStorage() {
    // Storage serves only boards that draw nothing; pictures are not handed on.
    Storage* kept = drawPieces ? nullptr : storage;
    const LevelLoader* level = Level();
    if (!kept || !level) return;
    const auto cells =
        static_cast<std::size_t>(std::max(0, Rows())) * static_cast<std::size_t>(std::max(0, Columns()));
    // Cells of another grid are built anew; the board leaves its own in their place.
    cellsKept_ =
        kept->rows == Rows() && kept->columns == Columns() && kept->cells.size() == cells &&
        kept->tiles == level->tileLayerData &&
        std::all_of(kept->cells.begin(), kept->cells.end(), [](const auto& c) { return c != nullptr; });
    // Moved only if the grid has the same size and the same tile layer and no cell is missing,
    // since kept cells bring their position and tile along unchanged.
    if (cellsKept_) cells_ = std::move(kept->cells);
    // The storage now describes this board's grid, which is what the next board will be compared
    // with.
    kept->rows = Rows();
    kept->columns = Columns();
    kept->tiles.assign(level->tileLayerData.begin(), level->tileLayerData.end());
    kept->SwapLists(*this);
}

// The same swap serves both ways: TakeStorage gets the emptied lists with their memory, and
// LeaveStorage gives them back. A list added to one side has to be emptied in LeaveStorage as
// well, or the next board would start with its contents.
void Board::Storage::SwapLists(Board& b) {
    using std::swap;
    swap(nodes, b.nodes);
    swap(items, b.items_);
    swap(spareItems, b.spareItems_);
    swap(heldTokens, b.heldTokens_);
    swap(pieceById, b.pieceById_);
    swap(leaving, b.leaving_);
    swap(spareLeaving, b.spareLeaving_);
    swap(lineScratch, b.lineScratch_);
    swap(verticalScratch, b.verticalScratch_);
    swap(checkedLines, b.checkedLines_);
    swap(spareLines, b.spareLines_);
    swap(rowLines, b.rowLines_);
    swap(spareAreas, b.spareAreas_);
    swap(pieceTimers, b.pieceTimers_);
    swap(freePieceTimers, b.freePieceTimers_);
    swap(spareSteps, b.spareSteps_);
    swap(popups, b.popups_);
    swap(popupViews, b.popupViews_);
    swap(followingDrag, b.followingDrag_);
}

// Everything goes back emptied, as a new board would have it: pieces become spares, cells lose what
// a play put in them (only their tiles stay).
void Board::LeaveStorage() {
    Storage* kept = drawPieces ? nullptr : storage;
    // cells_ is empty once this has run, so a second call does nothing.
    if (!kept || cells_.empty()) return;
    // The board's own references go first, so the pieces' tokens are free to serve again.
    for (std::vector<Ref<Item>>* list :
         {&boosterItems, &changingList, &sameColorList, &draggedItems, &followingDrag_, &hintItems})
        list->clear();
    for (Ref<Item>* one : {&ovenTouchItem, &touchedItem, &swappedItem, &pressedItem, &selectedItem})
        one->reset();
    while (!steps_.empty()) EraseStep(steps_.begin());
    for (const auto& cell : cells_) {
        // The cell keeps its row, column and tile. The reference to this board goes too, and
        // GenerateBoard sets the next board's.
        if (!cell) continue;
        cell->item.reset();
        cell->ovenActive.reset();
        cell->waffle.reset();
        cell->cage.reset();
        cell->board.reset();
    }
    nodes.clear();
    pieceById_.clear();
    leaving_.clear();
    spareLeaving_.clear();
    // Turns every remaining piece into a spare, including those still waiting to leave; their ids
    // and the leaving list were cleared above.
    for (std::unique_ptr<Item>& piece : items_)
        if (piece) Recycle(std::move(piece));
    items_.clear();
    lineScratch_.clear();
    verticalScratch_.clear();
    for (MatchLines* lines : {&checkedLines_, &spareLines_, &rowLines_}) lines->clear();
    // The lines were just emptied, so they must not pass for a current result.
    checkedLinesFresh_ = false;
    for (std::vector<Item*>& area : spareAreas_) area.clear();
    pieceTimers_.clear();
    freePieceTimers_.clear();
    popups_.clear();
    popupViews_.clear();
    kept->cells = std::move(cells_);
    // A moved-from vector is not promised to be empty, and the test at the top of this method
    // depends on it.
    cells_.clear();
    kept->SwapLists(*this);
}

// ---- Construction ----

void Board::GenerateBoard() {
    LevelLoader* level = Level();
    if (!level) return;
    nodes.clear();
    // Takes the flag down as it reads it, so generating the board a second time builds new cells.
    if (std::exchange(cellsKept_, false)) {
        // Kept cells with their tiles (TakeStorage): the rest of the layers as a new board makes them.
        nodes.reserve(cells_.size());
        for (const auto& cell : cells_) {
            cell->board = Ref<Board>(this);
            nodes.push_back(Ref<Node>(cell.get()));
        }
        GenerateWaffleLayer();
        GenerateItemLayer();
        GenerateCageLayer();
        GenerateCollectibleBoxByColumn();
        GenerateCollectibleBoxByNode();
        return;
    }
    cells_.clear();
    for (int i = 0; i < Rows(); ++i) {
        for (int j = 0; j < Columns(); ++j) {
            auto cell = std::make_unique<Node>();
            cell->board = Ref<Board>(this);
            cell->i = i;
            cell->j = j;
            if (drawPieces) {
                const std::string name = "Node " + std::to_string(NodeOrder(i, j));
                GameObject* obj = Spawn(Configure::NodePrefab(), gameObject(), Vec3{}, name);
                // When the template gives nothing, a plain object is made instead, so the cell's
                // layers still have something to hang under.
                cell->view = Ref<GameObject>(obj ? obj : World::Current().CreateObject(name, gameObject()));
            }
            // nodes and cells_ are filled in the same row by row order that NodeOrder counts in.
            nodes.push_back(Ref<Node>(cell.get()));
            cells_.push_back(std::move(cell));
        }
    }
    // Tiles come before the pieces because CanStoreItem reads them; without tiles no cell would
    // accept a piece.
    GenerateTileLayer();
    GenerateWaffleLayer();
    GenerateItemLayer();
    GenerateCageLayer();
    GenerateCollectibleBoxByColumn();
    GenerateCollectibleBoxByNode();
}

namespace {

// A picture of one of a cell's layers, hanging under the cell's object; none where nothing is drawn.
GameObject* LayerPicture(Board& board, const Node* node, std::string_view path, std::string_view name,
                         Vec3 offset = Vec3{}) {
    if (!board.drawPieces || !node->view) return nullptr;
    return Spawn(path, node->view.get(), board.NodeLocalPosition(node->i, node->j) + offset, name);
}

}  // namespace

void Board::GenerateTileLayer() {
    LevelLoader* level = Level();
    for (int i = 0; i < Rows(); ++i) {
        for (int j = 0; j < Columns(); ++j) {
            const size_t o = static_cast<size_t>(NodeOrder(i, j));
            Node* node = GetNode(i, j);
            // Level data shorter than the grid leaves the remaining cells without a tile, and such
            // cells neither hold pieces nor let them through.
            if (!node || o >= level->tileLayerData.size()) continue;
            const TILE_TYPE t = level->tileLayerData[o];
            std::string_view path;
            switch (t) {
                // These two share a template; the type stored in the tile is what tells them
                // apart.
                case TILE_TYPE::NONE:
                case TILE_TYPE::PASS_THROUGH:
                    path = Configure::NoneTilePrefab();
                    break;
                case TILE_TYPE::LIGHT_TILE:
                    path = Configure::LightTilePrefab();
                    break;
                case TILE_TYPE::DARD_TILE:
                    path = Configure::DarkTilePrefab();
                    break;
            }
            if (path.empty() || !Resources::Has(path)) continue;
            // Made whether or not anything is drawn, because the rules read the tile. Only the
            // view depends on a picture.
            node->tile = std::make_unique<Tile>();
            node->tile->type = t;
            node->tile->node = Ref<Node>(node);
            if (GameObject* picture = LayerPicture(*this, node, path, "Tile")) {
                node->tile->view = Ref<GameObject>(picture);
                if (auto* look = picture->GetComponent<PassThroughLook>()) look->tileType = t;
            }
        }
    }
}

// Types other than the three waffles give an empty path, and the cell stays without a waffle.
void Board::GenerateWaffleLayer() {
    LevelLoader* level = Level();
    for (int i = 0; i < Rows(); ++i) {
        for (int j = 0; j < Columns(); ++j) {
            const size_t o = static_cast<size_t>(NodeOrder(i, j));
            Node* node = GetNode(i, j);
            if (!node || o >= level->waffleLayerData.size()) continue;
            const WAFFLE_TYPE w = level->waffleLayerData[o];
            std::string_view path;
            switch (w) {
                case WAFFLE_TYPE::WAFFLE_1:
                    path = Configure::Waffle1();
                    break;
                case WAFFLE_TYPE::WAFFLE_2:
                    path = Configure::Waffle2();
                    break;
                case WAFFLE_TYPE::WAFFLE_3:
                    path = Configure::Waffle3();
                    break;
                default:
                    break;
            }
            if (path.empty() || !Resources::Has(path)) continue;
            node->waffle = std::make_unique<Waffle>();
            node->waffle->type = w;
            node->waffle->node = Ref<Node>(node);
            // The view is empty where nothing is drawn; the waffle itself still exists for the
            // rules.
            node->waffle->view = Ref<GameObject>(LayerPicture(*this, node, path, "Waffle"));
        }
    }
}

void Board::GenerateItemLayer() {
    LevelLoader* level = Level();
    for (int i = 0; i < Rows(); ++i) {
        for (int j = 0; j < Columns(); ++j) {
            const size_t o = static_cast<size_t>(NodeOrder(i, j));
            Node* node = GetNode(i, j);
            // Data for a cell that cannot hold a piece is passed over.
            if (!node || !node->CanStoreItem() || o >= level->itemLayerData.size()) continue;
            node->GenerateItem(level->itemLayerData[o], "board");
            // Each cell that can hold a piece gets a mask, even if the level puts no piece there.
            LayerPicture(*this, node, Configure::Mask(), "Mask");
        }
    }
}

void Board::GenerateCageLayer() {
    LevelLoader* level = Level();
    for (int i = 0; i < Rows(); ++i) {
        for (int j = 0; j < Columns(); ++j) {
            const size_t o = static_cast<size_t>(NodeOrder(i, j));
            Node* node = GetNode(i, j);
            if (!node || o >= level->cageLayerData.size()) continue;
            // CAGE_1 is the one type built here; other values leave the cell without a cage.
            if (level->cageLayerData[o] != CAGE_TYPE::CAGE_1 || !Resources::Has(Configure::Cage1())) continue;
            node->cage = std::make_unique<Cage>();
            node->cage->type = CAGE_TYPE::CAGE_1;
            node->cage->node = Ref<Node>(node);
            node->cage->view = Ref<GameObject>(LayerPicture(*this, node, Configure::Cage1(), "Cage"));
        }
    }
}

void Board::CreateBox(Node* node) {
    // The box hangs 0.75 below the cell's centre. It is only a picture under the cell's object, so
    // nothing keeps a pointer to it.
    LayerPicture(*this, node, Configure::CollectibleBox(), "Box", Vec3{0, -0.75f, 0});
}

void Board::GenerateCollectibleBoxByColumn() {
    if (!HasCollectibleTarget()) return;
    for (int32_t c : Level()->collectibleCollectColumnMarkers) {
        // A marked column gets its box under the bottom row, and none if the bottom cell cannot
        // hold a piece.
        Node* node = GetNode(Rows() - 1, c);
        if (node && node->CanStoreItem()) CreateBox(node);
    }
}

void Board::GenerateCollectibleBoxByNode() {
    if (!HasCollectibleTarget()) return;
    for (int i = 0; i < Rows(); ++i) {
        for (int j = 0; j < Columns(); ++j) {
            Node* node = GetNode(i, j);
            // The markers are NodeOrder numbers: with 9 columns, marker 21 means row 2, column 3.
            // Unlike the column version, this does not ask whether the cell can hold a piece.
            if (node && Contains(Level()->collectibleCollectNodeMarkers, NodeOrder(i, j))) CreateBox(node);
        }
    }
}

// ---- Tile borders ----

void Board::GenerateTileBorder() {
    // Needs the whole tile layer in place, because a tile chooses its borders by looking at its
    // neighbours.
    for (int i = 0; i < Rows(); ++i) {
        for (int j = 0; j < Columns(); ++j) {
            Node* node = GetNode(i, j);
            if (node && node->tile) node->tile->SetBorder();
        }
    }
}

void Tile::SetBorder() {
    SetBorderTop();
    SetBorderBottom();
    SetBorderLeft();
    SetBorderRight();
}

namespace {

bool Playable(const Tile* tile) {
    return tile && (tile->type == TILE_TYPE::LIGHT_TILE || tile->type == TILE_TYPE::DARD_TILE);
}

}  // namespace

void Tile::PlaceBorder(std::string_view folder, const std::string& name, float dx, float dy) {
    GameObject* picture = view.get();
    if (!picture) return;  // borders are pictures only
    // Spawned without a parent and placed in world coordinates first. Hanging it under the tile
    // afterwards with its world place kept means the offset is not changed by the tile's own
    // placement.
    GameObject* piece = Spawn(std::string(folder) + name, nullptr, Vec3{}, name);
    if (!piece) return;
    SetPosition(piece, Position(picture) + Vec3{dx, dy, 0});
    SetParentKeepWorld(piece, picture);
}

// An edge is drawn only where no playable tile lies above. Part a describes its left end and part
// b its right: a bevel if the diagonal neighbour is playable, else a straight end if the side
// neighbour is, else a corner. The diagonal is tested first and wins when both are playable. A
// tile standing alone gets "top_left_corner_right_corner".
void Tile::SetBorderTop() {
    if (!Playable(this) || !node || TileNode(node->TopNeighbor())) return;
    std::string a = TileNode(node->TopLeftNeighbor()) ? "left_bevel_"
                    : TileNode(node->LeftNeighbor())  ? "top_"
                                                      : "left_corner_";
    std::string b = TileNode(node->TopRightNeighbor()) ? "right_bevel"
                    : TileNode(node->RightNeighbor())  ? "top"
                                                       : "right_corner";
    PlaceBorder(Configure::TileBorderTop(), "top_" + a + b, 0, borderPosition);
}

// Mirrors the top edge with the neighbours below. The middle tile of a single row of three gets
// "bottom_bottom_bottom".
void Tile::SetBorderBottom() {
    if (!Playable(this) || !node || TileNode(node->BottomNeighbor())) return;
    std::string a = TileNode(node->BottomLeftNeighbor()) ? "left_bevel_"
                    : TileNode(node->LeftNeighbor())     ? "bottom_"
                                                         : "left_corner_";
    std::string b = TileNode(node->BottomRightNeighbor()) ? "right_bevel"
                    : TileNode(node->RightNeighbor())     ? "bottom"
                                                          : "right_corner";
    PlaceBorder(Configure::TileBorderBottom(), "bottom_" + a + b, 0, -borderPosition);
}

// For the upright edges, a describes the upper end and b the lower one. A tile standing alone gets
// "left_top_corner_bottom_corner".
void Tile::SetBorderLeft() {
    if (!Playable(this) || !node || TileNode(node->LeftNeighbor())) return;
    std::string a = TileNode(node->TopLeftNeighbor()) ? "top_bevel_"
                    : TileNode(node->TopNeighbor())   ? "left_"
                                                      : "top_corner_";
    std::string b = TileNode(node->BottomLeftNeighbor()) ? "bottom_bevel"
                    : TileNode(node->BottomNeighbor())   ? "left"
                                                         : "bottom_corner";
    PlaceBorder(Configure::TileBorderLeft(), "left_" + a + b, -borderPosition, 0);
}

// With only the top right and bottom neighbours playable, the name is "right_top_bevel_right". The
// names must match the template names exactly, as a piece that cannot be spawned is left out.
void Tile::SetBorderRight() {
    if (!Playable(this) || !node || TileNode(node->RightNeighbor())) return;
    std::string a = TileNode(node->TopRightNeighbor()) ? "top_bevel_"
                    : TileNode(node->TopNeighbor())    ? "right_"
                                                       : "top_corner_";
    std::string b = TileNode(node->BottomRightNeighbor()) ? "bottom_bevel"
                    : TileNode(node->BottomNeighbor())    ? "right"
                                                          : "bottom_corner";
    PlaceBorder(Configure::TileBorderRight(), "right_" + a + b, borderPosition, 0);
}

// ---- Cell predicates ----

bool Node::CanStoreItem() const {
    // The same two tile types as in Playable and TileNode; a new playable type has to be added to
    // all three.
    return tile && (tile->type == TILE_TYPE::LIGHT_TILE || tile->type == TILE_TYPE::DARD_TILE);
}

bool Node::CanGoThrough() const {
    // Wider than CanStoreItem: a PASS_THROUGH tile lets pieces fall through although none can rest
    // on it.
    return tile && tile->type != TILE_TYPE::NONE;
}

// True when nothing blocks the way from the top row down to this cell. A blocked cell above, or a
// piece that cannot move, ends the search with false; empty passable cells do not. A cell in row 3
// under a NONE tile in row 1 gets no new pieces, while a cell in row 0 only has to be able to hold
// one.
bool Node::CanGenerateNewItem() const {
    if (!CanStoreItem() || !board) return false;
    for (int k = i - 1; k >= 0; --k) {
        Node* above = board->GetNode(k, j);
        if (!above) continue;
        if (!above->CanGoThrough()) return false;
        if (Item* it = above->GetItem(); it && !it->Movable()) return false;
    }
    return true;
}

}  // namespace crumble
