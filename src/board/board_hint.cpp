// Hints while the player is idle, and the dead board: a popup, the board slides out, plain cookies are
// recoloured until a move exists, the board slides back.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <optional>

#include "audio/audio_manager.h"
#include "board/board.h"
#include "board/board_util.h"
#include "board/fx/effect_templates.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/kind_tables.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {

using namespace board_util;

namespace {

constexpr const char* kHintAnimation = "HintAnimation";
// A board whose plain cookies can never be recoloured into a move would retry for ever with the
// board off the screen; after this many tries the sequence gives up and play goes on.
constexpr int kMaxRegenerations = 200;
// The colour search looks at a whole column of cells at once, as the bits of one word.
constexpr int kMaskRows = 64;

bool IsBreakerKind(ITEM_TYPE type) {
    return kind_tables::IsBreaker(type);
}

// Item::Movable, asked of every cell of a read without a call: its kind, and no CAGE_1 over its cell.
bool MovableHere(const Item* item) {
    if (!kind_tables::MovableType(item->type)) return false;
    const Node* own = item->node.get();
    return !own || !own->cage || own->cage->type != CAGE_TYPE::CAGE_1;
}

bool HasItem(const std::vector<Ref<Item>>& list, const Item* item) {
    return std::any_of(list.begin(), list.end(), [item](const Ref<Item>& r) { return r.get() == item; });
}

}  // namespace

void Board::Hint() {
    StartStep(RuleRoutine::CheckHint);
}

// Only one check runs at a time (checkHintCall counts the calls, held until each ends).
Board::StepEnd Board::CheckHint(RuleStep& s) {
    enum : std::uint8_t { kBegin, kUntilIdle, kUntilUnlocked, kPopupShown, kPopupClosed, kSlidOut, kSlidBack };
    switch (s.stage) {
        case kBegin:
            checkHintCall += 1;
            s.holdsOnce = true;
            if (checkHintCall != 1 || !Config().showHint || moveLeft < 1) return StepEnd::Ends;
            HideHint();
            s.stage = kUntilIdle;
            [[fallthrough]];
        case kUntilIdle:
            if (!RepairState()) return Wait(s, kUntilIdle, 0.1f);
            s.stage = kUntilUnlocked;
            [[fallthrough]];
        case kUntilUnlocked:
            if (lockSwap) return Wait(s, kUntilUnlocked, 0.1f);
            if (FindHint()) {
                StartStep(RuleRoutine::ShowHint);
                return StepEnd::Ends;
            }
            if (PopupShown(PopupKind::NoMatches)) return StepEnd::Ends;
            SetState(GAME_STATE::NO_MATCHES_REGENERATING);
            lockSwap = true;
            AudioMgr().PopupNoMatchesAudio();
            OpenPopup(PopupKind::NoMatches);
            return Wait(s, kPopupShown, 0.5f);
        case kPopupShown:
            ClosePopup(PopupKind::NoMatches);
            return Wait(s, kPopupClosed, 0.5f);
        case kPopupClosed: {
            Camera* camera = Camera::main();
            const float screenWidth = camera ? 2.0f * camera->aspect() * camera->orthographicSize : 10.0f;
            s.home = BoardPosition();
            SlideTo(Vec3{s.home.x - screenWidth, s.home.y, s.home.z}, 0.5f, Ease::EaseOutBack);
            return Wait(s, kSlidOut, 0.5f);
        }
        case kSlidOut: {
            NoMoveRegenerate();
            int tries = 1;
            bool found = GetHintByColor();
            while (!found && tries < kMaxRegenerations) {
                NoMoveRegenerate();
                ++tries;
                found = GetHintByColor();
            }
            s.found = found;
            hintItems.clear();
            SlideTo(Vec3{0, s.home.y, s.home.z}, 0.5f, Ease::EaseOutBack);
            return Wait(s, kSlidBack, 0.5f);
        }
        case kSlidBack:
            SetState(GAME_STATE::WAITING_USER_SWAP);
            if (!s.found) {
                // Nothing to resolve and nothing to hint: the cycle stops here instead of repeating the
                // sequence; a booster or the settings popup are still open to the player.
                Log("Board: no recolouring gives this board a move");
                noMoveLeft = true;
                lockSwap = false;
                return StepEnd::Ends;
            }
            FindMatches();
            return StepEnd::Ends;
        default:
            return StepEnd::Ends;
    }
}

// Only one hint waits at a time (showHintCall), and a move does not restart it.
Board::StepEnd Board::ShowHint(RuleStep& s) {
    enum : std::uint8_t { kBegin, kUntilIdle, kUntilUnlocked, kShown };
    switch (s.stage) {
        case kBegin:
            showHintCall += 1;
            s.holdsOnce = true;
            if (showHintCall != 1 || !Config().showHint) return StepEnd::Ends;
            // A wait of no time would end with the next frame, wherever that falls; no delay shows the
            // hint now.
            if (const float delay = Config().hintDelay; delay > 0.0f) return Wait(s, kUntilIdle, delay);
            s.stage = kUntilIdle;
            [[fallthrough]];
        case kUntilIdle:
            if (!RepairState()) return Wait(s, kUntilIdle, 0.1f);
            s.stage = kUntilUnlocked;
            [[fallthrough]];
        case kUntilUnlocked: {
            if (lockSwap) return Wait(s, kUntilUnlocked, 0.1f);
            // The wiggle and the halo are looks: a world nobody watches shows none, and nothing waits on
            // them.
            const bool looks = DrawsEveryFrame();
            for (Item* item : looks ? GetListItems() : std::vector<Item*>{}) {
                GameObject* picture = item ? item->view() : nullptr;
                if (!picture || HasItem(hintItems, item)) continue;
                Tweens::Stop(picture, kHintAnimation);
                picture->SetLocalRotation(Vec3{});
                HideHintGlow(picture);
            }
            for (const Ref<Item>& item : hintItems) {
                GameObject* picture = item && looks ? item->view() : nullptr;
                if (!picture) continue;
                TweenOptions options = TweenOptions{.duration = 1.0f, .ease = Ease::EaseOutBack};
                options.name = kHintAnimation;
                options.onComplete = [this](const TweenParams& args) { OnCompleteShowHint(args); };
                options.onCompleteParams = {{"item", Ref<GameObject>(picture)}};
                Tweens::ShakeRotation(picture, Vec3{0, 0, 50}, options);
                // A pulsing halo for as long as the wiggle, so the hint shows from across the board.
                ShowHintGlow(picture, options.duration);
            }
            if (GameEvents::Wants("hint") && !hintItems.empty()) {
                nlohmann::ordered_json cells = nlohmann::ordered_json::array();
                for (const Ref<Item>& item : hintItems) {
                    if (item && item->node) cells.push_back({item->node->i, item->node->j});
                }
                GameEvents::Emit("hint", {{"cells", std::move(cells)}});
            }
            if (hintItems.empty()) {
                LetGoOnce(s);
                StartStep(RuleRoutine::CheckHint);
                return StepEnd::Ends;
            }
            return Wait(s, kShown, 1.5f);
        }
        case kShown:
            LetGoOnce(s);  // before the next check, which may start the next hint at once
            StartStep(RuleRoutine::CheckHint);
            return StepEnd::Ends;
        default:
            return StepEnd::Ends;
    }
}

void Board::HideHint() {
    const bool looks = DrawsEveryFrame();
    for (const Ref<Item>& item : hintItems) {
        GameObject* picture = item && looks ? item->view() : nullptr;
        if (!picture) continue;
        Tweens::Stop(picture, kHintAnimation);
        Tweens::RotateTo(picture, Vec3{}, TweenOptions{.duration = 0.2f, .ease = Ease::Linear});
        HideHintGlow(picture);
    }
    hintItems.clear();
}

void Board::OnCompleteShowHint(const TweenParams& args) {
    const Ref<GameObject>* item = GetParam<Ref<GameObject>>(args, "item");
    if (!item || !*item) return;
    Tweens::RotateTo(item->get(), Vec3{}, TweenOptions{.duration = 0.2f, .ease = Ease::Linear});
}

// ---- The search ----
//
// The three searches read one plain copy of the board, taken once for all of them at a turn's end and
// again after each recolouring of a dead board; they make references only for the hint they choose.

namespace {

struct HintCell {
    Item* item = nullptr;  // null: no piece (or no cell)
    ITEM_TYPE type = ITEM_TYPE::NONE;
    int32_t color = 0;
    bool movable = false;
    bool matchable = false;
};

// Kept between searches: the dead-board search asks again after every recolouring.
thread_local std::vector<HintCell> hintCells;
// Colours below this have their masks made with the read (bit i of a column's word is row i, two
// columns of padding on each side); others are masked when searched.
constexpr int kReadColours = 8;
struct HintMasks {
    std::size_t stride = 0;  // columns + 4
    bool usable = false;     // the grid fits the words
    std::vector<std::uint64_t> target;  // movable pieces
    std::vector<std::uint64_t> colour;  // matchable pieces by colour, kReadColours blocks of stride
    std::vector<std::uint64_t> mover;   // the movable ones among them
    int rainbows = 0;                   // movable rainbows
    int breakers = 0;                   // movable breakers
};
thread_local HintMasks hintMasks;

void ReadHintCells(const Board& board, int rows, int columns) {
    const auto size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    hintCells.assign(size, HintCell{});
    HintMasks& m = hintMasks;
    m.stride = static_cast<std::size_t>(columns) + 4;
    m.usable = rows <= kMaskRows;
    if (m.usable) {
        m.target.assign(m.stride, 0);
        m.colour.assign(m.stride * kReadColours, 0);
        m.mover.assign(m.stride * kReadColours, 0);
    }
    // Plain pointers and counters in the loop: the kept buffers are the thread's, and reaching them
    // through the thread's storage at every cell would cost more than the cell itself.
    HintCell* const cells = hintCells.data();
    std::uint64_t* const target = m.usable ? m.target.data() : nullptr;
    std::uint64_t* const colour = m.usable ? m.colour.data() : nullptr;
    std::uint64_t* const mover = m.usable ? m.mover.data() : nullptr;
    const std::size_t stride = m.stride, cols = static_cast<std::size_t>(columns);
    int rainbows = 0, breakers = 0;
    board.FindItem([&](std::size_t k, const Node*, Item* item) {
        HintCell& c = cells[k];
        c = {item, item->type, item->color, MovableHere(item), kind_tables::Matchable(item->type)};
        if (c.movable) {
            rainbows += c.type == ITEM_TYPE::COOKIE_RAINBOW;
            breakers += IsBreakerKind(c.type);
        }
        if (!target) return false;
        const std::size_t j = k % cols + 2;
        const std::uint64_t bit = std::uint64_t{1} << (k / cols);
        if (c.movable) target[j] |= bit;
        if (c.matchable && c.color >= 0 && c.color < kReadColours) {
            const std::size_t at = static_cast<std::size_t>(c.color) * stride + j;
            colour[at] |= bit;
            if (c.movable) mover[at] |= bit;
        }
        return false;
    });
    m.rainbows = rainbows;
    m.breakers = breakers;
}

// The cell's copy, or null when it holds no piece or lies off the board.
const HintCell* HintAt(int rows, int columns, int i, int j) {
    if (i < 0 || j < 0 || i >= rows || j >= columns) return nullptr;
    const HintCell& c = hintCells[static_cast<std::size_t>(i * columns + j)];
    return c.item ? &c : nullptr;
}

// The first movable piece in reading order that passes `self` and has a left, right, top or bottom
// neighbour (in that order) that passes `other`; calls found(piece, neighbour) for it.
template <class Self, class Other, class Found>
bool FindPair(int rows, int columns, Self self, Other other, Found found) {
    for (int i = 0, k = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j, ++k) {
            const HintCell& c = hintCells[static_cast<std::size_t>(k)];
            if (!c.item || !self(c) || !c.movable) continue;
            for (const HintCell* n : {HintAt(rows, columns, i, j - 1), HintAt(rows, columns, i, j + 1),
                                      HintAt(rows, columns, i - 1, j), HintAt(rows, columns, i + 1, j)}) {
                if (n && other(*n)) {
                    found(c.item, n->item);
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

bool Board::GetHintByRainbowItem() {
    const int rows = Rows(), columns = Columns();
    if (rows <= 0 || columns <= 0) return false;
    ReadHintCells(*this, rows, columns);
    return RainbowHint();
}

bool Board::GetHintByBreaker() {
    const int rows = Rows(), columns = Columns();
    if (rows <= 0 || columns <= 0) return false;
    ReadHintCells(*this, rows, columns);
    return BreakerHint();
}

bool Board::GetHintByColor() {
    hintItems.clear();
    const int rows = Rows(), columns = Columns();
    if (!Level() || rows <= 0 || columns <= 0) return false;
    ReadHintCells(*this, rows, columns);
    return ColorHint();
}

bool Board::FindHint() {
    const int rows = Rows(), columns = Columns();
    if (rows <= 0 || columns <= 0) {
        hintItems.clear();
        return false;
    }
    ReadHintCells(*this, rows, columns);
    if (RainbowHint() || BreakerHint()) return true;
    hintItems.clear();
    return Level() && ColorHint();
}

bool Board::RainbowHint() {
    if (hintMasks.rainbows == 0) return false;
    return FindPair(
        Rows(), Columns(), [](const HintCell& c) { return c.type == ITEM_TYPE::COOKIE_RAINBOW; },
        [](const HintCell& n) { return n.movable; }, [this](Item* item, Item*) { hintItems = {Ref<Item>(item)}; });
}

bool Board::BreakerHint() {
    if (hintMasks.breakers < 2) return false;
    return FindPair(
        Rows(), Columns(), [](const HintCell& c) { return IsBreakerKind(c.type); },
        [](const HintCell& n) { return IsBreakerKind(n.type) && n.movable; },
        [this](Item* item, Item* other) { hintItems = {Ref<Item>(other), Ref<Item>(item)}; });
}

std::vector<int32_t>& Board::Shuffle(std::vector<int32_t>& list) {
    // Which hint shows is looks only: a stream of its own per move keeps the rules' draws apart from
    // when the hint is looked for, and a seed still replays the same hints.
    Random looks = Rng().Stream(0x68696e74ULL + static_cast<std::uint64_t>(moveLeft));
    for (size_t n = list.size(); n >= 2; --n) {
        const size_t k = static_cast<size_t>(looks.Range(0, static_cast<int>(n)));
        std::swap(list[k], list[n - 1]);
    }
    return list;
}

void Board::CheckHintNode(Node* node, int32_t color, bool needMove) {
    Item* item = node ? node->GetItem() : nullptr;
    if (!item || item->color != color || (needMove && !item->Movable()) || !item->Matchable()) return;
    hintItems.emplace_back(item);
}

// The colour search over the copy read last (hintItems cleared by the caller).
bool Board::ColorHint() {
    LevelLoader* level = Level();
    struct Pattern {
        int mi, mj, ai, aj, bi, bj;
    };
    static constexpr Pattern kPatterns[] = {
        {1, 0, 0, -1, 0, -2}, {-1, 0, 0, -1, 0, -2}, {1, 0, 0, 1, 0, 2},    {-1, 0, 0, 1, 0, 2},
        {0, 1, -1, 0, -2, 0}, {0, 1, 1, 0, 2, 0},    {0, -1, -1, 0, -2, 0}, {0, -1, 1, 0, 2, 0},
        {0, -1, 0, 1, 0, 2},  {0, 1, 0, -1, 0, -2},  {-1, 0, 1, 0, 2, 0},   {1, 0, -1, 0, -2, 0},
    };
    // A copy: the level's own colour order is read by the rules (recolouring) and stays as loaded.
    thread_local std::vector<int32_t> colors;  // its buffer is kept between searches
    colors.assign(level->usingColors.begin(), level->usingColors.end());
    Shuffle(colors);
    const auto hint = [this](std::initializer_list<Item*> items) {
        hintItems.assign(items.begin(), items.end());
        return true;
    };
    const int rows = Rows(), columns = Columns();
    using Cell = HintCell;
    const std::vector<HintCell>& cells = hintCells;
    const auto at = [&](int i, int j) { return HintAt(rows, columns, i, j); };
    // The hint a swap into (i, j) gives in colour c, when it gives one.
    const auto hintAt = [&](int i, int j, int32_t c) -> std::optional<bool> {
        const auto candidate = [c](const Cell* cell, bool needMove) -> Item* {
            if (!cell || cell->color != c || (needMove && !cell->movable) || !cell->matchable) return nullptr;
            return cell->item;
        };
        const Cell* t = at(i, j);
        if (!t || !t->movable) return std::nullopt;
        for (const Pattern& p : kPatterns) {
            Item* mover = candidate(at(i + p.mi, j + p.mj), true);
            if (!mover) continue;
            Item* first = candidate(at(i + p.ai, j + p.aj), false);
            Item* second = first ? candidate(at(i + p.bi, j + p.bj), false) : nullptr;
            if (!second) continue;
            // The cells fit: the hint is made the way every cell is checked.
            hintItems.clear();
            CheckHintNode(GetNode(i + p.mi, j + p.mj), c, true);
            CheckHintNode(GetNode(i + p.ai, j + p.aj), c, false);
            CheckHintNode(GetNode(i + p.bi, j + p.bj), c, false);
            return hintItems.size() == 3;
        }
        // The mover completes a line with this cell in its middle.
        struct Side {
            const Cell* cell;
            bool horizontal;
        };
        Side sides[4];
        std::size_t count = 0;
        int h = 0;
        int v = 0;
        for (Side side : {Side{at(i, j - 1), true}, Side{at(i, j + 1), true}, Side{at(i - 1, j), false},
                          Side{at(i + 1, j), false}}) {
            if (!side.cell || !side.cell->matchable || side.cell->color != c) continue;
            sides[count++] = side;
            (side.horizontal ? h : v) += 1;
        }
        auto item = [&sides](std::size_t k) { return sides[k].cell->item; };
        auto movable = [&sides](std::size_t k) { return sides[k].cell->movable; };
        if (count == 3) {
            if (v > h && movable(0)) return hint({item(0), item(1), item(2)});
            if (h > v && movable(2)) return hint({item(0), item(1), item(2)});
        } else if (count == 4) {
            if (movable(0)) return hint({item(0), item(2), item(3)});
            if (movable(1)) return hint({item(1), item(2), item(3)});
            if (movable(2)) return hint({item(0), item(1), item(2)});
            if (movable(3)) return hint({item(0), item(1), item(3)});
        }
        return std::nullopt;
    };
    // Levels are far shorter; a taller grid is searched cell by cell.
    if (!hintMasks.usable) {
        for (int32_t c : colors)
            for (int j = 0; j < columns; ++j)
                for (int i = 0; i < rows; ++i)
                    if (const std::optional<bool> found = hintAt(i, j, c)) return *found;
        hintItems.clear();
        return false;
    }
    // Every cell of a column at once: bit i of a column's mask is row i. A mask two columns wider on
    // each side reads the columns off the board as empty.
    const auto column = [](int j) { return static_cast<std::size_t>(j + 2); };
    const HintMasks& read = hintMasks;
    const std::vector<std::uint64_t>& targetRows = read.target;
    thread_local std::vector<std::uint64_t> ownColour, ownMover;  // a colour the read did not mask
    for (int32_t c : colors) {
        const std::uint64_t* colourRows;
        const std::uint64_t* moverRows;
        if (c >= 0 && c < kReadColours) {
            colourRows = read.colour.data() + static_cast<std::size_t>(c) * read.stride;
            moverRows = read.mover.data() + static_cast<std::size_t>(c) * read.stride;
        } else {
            ownColour.assign(read.stride, 0);
            ownMover.assign(read.stride, 0);
            for (int i = 0, k = 0; i < rows; ++i) {
                for (int j = 0; j < columns; ++j, ++k) {
                    const Cell& cell = cells[static_cast<std::size_t>(k)];
                    if (!cell.matchable || cell.color != c) continue;
                    ownColour[column(j)] |= std::uint64_t{1} << i;
                    if (cell.movable) ownMover[column(j)] |= std::uint64_t{1} << i;
                }
            }
            colourRows = ownColour.data();
            moverRows = ownMover.data();
        }
        for (int j = 0; j < columns; ++j) {
            // Bit i is row i of column j (shifted: of the row above or below); the padding reads the
            // columns off the board as empty.
            const std::size_t x = column(j);
            const std::uint64_t c0 = colourRows[x], m0 = moverRows[x];
            const std::uint64_t l = colourRows[x - 1], r = colourRows[x + 1];
            const std::uint64_t u = c0 << 1, d = c0 >> 1;
            const std::uint64_t ml = moverRows[x - 1], mr = moverRows[x + 1];
            const std::uint64_t mu = m0 << 1, md = m0 >> 1;
            // The two cells of the colour that a mover completes: on the left, right, above, below.
            const std::uint64_t left2 = l & colourRows[x - 2], right2 = r & colourRows[x + 2];
            const std::uint64_t up2 = u & (c0 << 2), down2 = d & (c0 >> 2);
            // The patterns of the search, grouped: a mover from above or below ends a line across, one
            // from the side ends a line along the column, and one opposite the pair extends it.
            std::uint64_t fits = ((mu | md) & (left2 | right2)) | ((ml | mr) & (up2 | down2)) | (ml & right2) |
                                 (mr & left2) | (mu & down2) | (md & up2);
            // A cell in the middle of the line: with three sides of the colour the one off the line of
            // the other two moves in, with four any that can move.
            fits |= (l & r & u & d & (ml | mr | mu | md)) | (l & r & u & ~d & mu) | (l & r & d & ~u & md) |
                    (l & u & d & ~r & ml) | (r & u & d & ~l & mr);
            for (std::uint64_t w = fits & targetRows[x]; w != 0; w &= w - 1)
                if (const std::optional<bool> found = hintAt(std::countr_zero(w), j, c)) return *found;
        }
    }
    hintItems.clear();
    return false;
}

// ---- The board's slide ----

void Board::SlideTo(Vec3 target, float duration, Ease ease) {
    Item::Motion slide;
    slide.curve.to = target;
    slide.curve.duration = duration;
    slide.curve.ease = ease;
    slide.serial = nextSlide_++;
    const std::uint64_t serial = slide.serial;
    slides_.push_back(std::move(slide));
    // Start and end entries as a tween on the board's object schedules them.
    SchedulePieceStep(0.0f, nullptr, PieceStep::SlideStart, serial);
    SchedulePieceStep(duration, nullptr, PieceStep::SlideEnd, serial);
}

// The placement the board's object has when its world position is `world` (as a tween sets it).
detail::WorldTransform Board::PlacementAt(Vec3 world) const {
    static const detail::WorldTransform kRoot{};
    const GameObject* self = gameObject();
    const GameObject* parent = self->parent();
    const detail::WorldTransform& above = parent ? parent->worldPlacement() : kRoot;
    detail::WorldTransform w = ChildPlacement(above, parent ? LocalPointIn(above, world) : world);
    w.scale = Vec3::Scale(above.scale, self->localScale());
    w.rotation = above.rotation + self->localRotation();
    return w;
}

// The running slides brought to the tweens' moment, in the order they began (the last one wins, as
// the last applied tween does).
void Board::SettleSlides() const {
    if (slides_.empty()) return;
    const World* world = World::TryCurrent();
    if (!world) return;
    const double t = world->TweenTime();
    if (t == slideAppliedAt_) return;
    for (const Item::Motion& m : slides_)
        if (m.started) at_ = m.curve.At(t);
    slideAppliedAt_ = t;
}

detail::WorldTransform Board::BoardPlacement() const {
    SettleSlides();
    return placed_ ? PlacementAt(at_) : gameObject()->worldPlacement();
}

Vec3 Board::BoardPosition() const {
    return BoardPlacement().position;
}

void Board::BeginSlide(std::uint64_t serial) {
    auto it = std::find_if(slides_.begin(), slides_.end(), [serial](const Item::Motion& m) { return m.serial == serial; });
    if (it == slides_.end()) return;
    SettleSlides();
    const double t = World::Current().TweenTime();
    it->curve.Begin(BoardPosition(), t);
    it->started = true;
    placed_ = true;
    at_ = it->curve.At(t);
    slideAppliedAt_ = t;
}

void Board::EndSlide(std::uint64_t serial) {
    auto it = std::find_if(slides_.begin(), slides_.end(), [serial](const Item::Motion& m) { return m.serial == serial; });
    if (it == slides_.end() || !it->started) return;
    SettleSlides();
    at_ = it->curve.At(it->curve.End());
    slides_.erase(it);
    // Between slides the object stands where the rules have the board (the finger is read off it).
    FollowSlide();
}

void Board::FollowSlide() {
    if (!placed_) return;
    SettleSlides();
    GameObject* self = gameObject();
    const Vec3 now = self->parent() ? self->position() : self->localPosition();
    if (std::memcmp(&now, &at_, sizeof at_) != 0) self->SetPosition(at_);
}

void Board::BeforeDraw() {
    FollowSlide();
}

void Board::NoMoveRegenerate() {
    LevelLoader* level = Level();
    if (!level) return;
    bool changed = false;
    for (Item* item : GetListItems()) {
        if (!item || !item->Movable() || !item->IsCookie()) continue;
        const int32_t c = level->RandomColor();
        // The colour is written with the kind so that matching (which compares colours) sees the change.
        if (ItemKind::CookieOfColor(c) == ITEM_TYPE::NONE) continue;
        const ITEM_TYPE before = item->type;
        item->color = c;
        item->ChangeSpriteAndType(c);
        changed = changed || item->type != before;
    }
    if (changed && GameEvents::Wants("recolour"))
        GameEvents::Emit("recolour", {{"board", EventBoard(*this)}});
}

}  // namespace crumble
