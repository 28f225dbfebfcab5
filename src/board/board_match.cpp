// Line growth, the board scan, the destroy step of the resolve routine (the specials it schedules are
// in board_breakers.cpp), and the recolouring that leaves a new board without lines.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/item.h"
#include "board/kind_tables.h"
#include "board/node.h"
#include "level/level_loader.h"
#include "platform/log.h"
#include "platform/random.h"

namespace crumble {

using namespace board_util;

namespace {

bool ListHas(const std::vector<Item*>& list, const Item* item) {
    return item && std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// The line through this cell in reading order of discovery: this item, then the ones before it
// (left or up) nearest first, then the ones after it (right or down).
void Node::FindMoreMatches(int32_t color, std::vector<Item*>& countedNodes, FIND_DIRECTION direction) const {
    if (direction != FIND_DIRECTION::ROW && direction != FIND_DIRECTION::COLUMN) return;
    const auto takes = [&](const Node* n) {
        Item* it = n->GetItem();
        if (!it || it->destroying || it->color != color || ListHas(countedNodes, it) || !it->Matchable() ||
            !it->node)
            return false;
        countedNodes.push_back(it);
        return true;
    };
    if (!takes(this)) return;
    const bool row = direction == FIND_DIRECTION::ROW;
    const int di = row ? 0 : 1, dj = row ? 1 : 0;
    const Board* b = board.get();
    if (!b) return;
    for (const Node* n = b->GetNode(i - di, j - dj); n && takes(n); n = b->GetNode(n->i - di, n->j - dj)) {
    }
    for (const Node* n = b->GetNode(i + di, j + dj); n && takes(n); n = b->GetNode(n->i + di, n->j + dj)) {
    }
}

std::vector<Item*> Node::FindMatches(FIND_DIRECTION direction, int matches) const {
    std::vector<Item*> counted;
    FindMatchesInto(direction, matches, counted);
    return counted;
}

void Node::FindMatchesInto(FIND_DIRECTION direction, int matches, std::vector<Item*>& counted) const {
    counted.clear();
    Item* it = GetItem();
    if (!it || !it->Matchable()) return;
    if (direction != FIND_DIRECTION::COLUMN) {
        FindMoreMatches(it->color, counted, FIND_DIRECTION::ROW);
        if (static_cast<int>(counted.size()) < matches) counted.clear();
    }
    if (direction != FIND_DIRECTION::ROW) {
        FindMoreMatches(it->color, counted, FIND_DIRECTION::COLUMN);
        if (static_cast<int>(counted.size()) < matches) counted.clear();
    }
}

// Every cell's line as Node::FindMatches gives it, from one look at the board. A cell's line in a
// direction is the whole run of joining pieces of its colour through it, so the scan measures each
// run once: the columns' runs first, then the rows' runs in reading order, giving the lines.
std::vector<std::vector<Item*>> Board::GetMatches(FIND_DIRECTION direction, int matches) const {
    MatchLines lines;
    ScanLines(direction, matches, lines);
    std::vector<std::vector<Item*>> lists;
    lists.reserve(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::span<Item* const> line = lines.line(k);
        lists.emplace_back(line.begin(), line.end());
    }
    return lists;
}

void Board::ScanLines(FIND_DIRECTION direction, int matches, MatchLines& lists) const {
    lists.clear();
    const int rows = Rows(), columns = Columns();
    if (rows <= 0 || columns <= 0) return;
    // Kept between scans: the resolve loop scans after every step. Per cell: its piece; the colour of
    // a joining piece (one that may start a line and counts in one), or a value no colour has; and
    // the run along its column, by row.
    thread_local std::vector<Item*> items;
    thread_local std::vector<std::int64_t> keys;
    thread_local std::vector<std::int32_t> columnFirst, columnLength;
    constexpr std::int64_t kNoJoin = INT64_MIN;
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    items.resize(count);
    keys.resize(count);
    // One pass reads the cells and measures the runs as it goes: most scans find no line, and this
    // answers them with a few compares a cell. The runs along the columns are kept per column.
    thread_local std::vector<std::int32_t> columnRun;
    columnRun.assign(static_cast<std::size_t>(columns), 0);
    const int need = std::max(matches, 1);
    const bool rowsAsked = direction != FIND_DIRECTION::COLUMN, columnsAsked = direction != FIND_DIRECTION::ROW;
    const std::size_t owned = cells_.size();
    bool anyRun = false;
    for (int i = 0, k = 0; i < rows; ++i) {
        int rowRun = 0;
        for (int j = 0; j < columns; ++j, ++k) {
            const auto c = static_cast<std::size_t>(k);
            const Node* node = c < owned ? cells_[c].get() : nullptr;
            Item* item = node ? node->GetItem() : nullptr;
            items[c] = item;
            const bool joins = item && kind_tables::Matchable(item->type) && !item->destroying && item->node;
            const std::int64_t key = joins ? item->color : kNoJoin;
            keys[c] = key;
            std::int32_t& down = columnRun[static_cast<std::size_t>(j)];
            if (!joins) {
                rowRun = 0;
                down = 0;
                continue;
            }
            rowRun = j > 0 && key == keys[c - 1] ? rowRun + 1 : 1;
            down = i > 0 && key == keys[c - static_cast<std::size_t>(columns)] ? down + 1 : 1;
            anyRun = anyRun || (rowsAsked && rowRun >= need) || (columnsAsked && down >= need);
        }
    }
    if (!anyRun) return;
    columnFirst.resize(count);
    columnLength.resize(count);
    const auto at = [columns](int i, int j) { return static_cast<std::size_t>(i * columns + j); };
    const auto joins = [](std::size_t k) { return keys[k] != kNoJoin; };
    // Where the run of joining pieces that starts at `first` ends, stepping by `step` over `limit` cells.
    const auto runEnd = [](int first, int limit, std::size_t k, std::size_t step) {
        const std::int64_t head = keys[k];
        int end = first + 1;
        for (k += step; end < limit && keys[k] == head; k += step) ++end;
        return end;
    };
    const auto rowsAt = static_cast<std::size_t>(columns);
    if (direction != FIND_DIRECTION::ROW) {
        for (int j = 0; j < columns; ++j) {
            for (int i = 0; i < rows;) {
                if (!joins(at(i, j))) {
                    ++i;
                    continue;
                }
                const int end = runEnd(i, rows, at(i, j), rowsAt);
                for (int k = i; k < end; ++k) {
                    columnFirst[at(k, j)] = i;
                    columnLength[at(k, j)] = end - i;
                }
                i = end;
            }
        }
    }
    // The piece itself, the ones before it nearest first, then the ones after it.
    const auto add = [&](int here, int first, int length, auto&& itemAt) {
        std::vector<Item*>& line = lists.items;
        line.push_back(itemAt(here));
        for (int k = here - 1; k >= first; --k) line.push_back(itemAt(k));
        for (int k = here + 1; k < first + length; ++k) line.push_back(itemAt(k));
        lists.ends.push_back(static_cast<std::uint32_t>(line.size()));
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns;) {
            if (!joins(at(i, j))) {
                ++j;
                continue;
            }
            const int end = runEnd(j, columns, at(i, j), 1);
            // A row that is long enough is the line; the column is looked at only when it is not.
            const bool rowLine = direction != FIND_DIRECTION::COLUMN && end - j >= matches;
            for (int k = j; k < end; ++k) {
                const std::size_t c = at(i, k);
                if (rowLine)
                    add(k, j, end - j, [&](int q) { return items[at(i, q)]; });
                else if (direction != FIND_DIRECTION::ROW && columnLength[c] >= matches)
                    add(i, columnFirst[c], columnLength[c], [&](int q) { return items[at(q, k)]; });
            }
            j = end;
        }
    }
}

std::vector<Item*> Board::GetListItems() const {
    std::vector<Item*> items;
    items.reserve(nodes.size());
    for (const Ref<Node>& node : nodes) items.push_back(node ? node->GetItem() : nullptr);
    return items;
}

void Board::DestroyMatchedItems() {
    MatchLines lists = std::move(spareLines_);
    if (checkedLinesFresh_) {
        std::swap(lists, checkedLines_);
        checkedLinesFresh_ = false;
    } else {
        ScanLines(FIND_DIRECTION::NONE, 3, lists);
    }
    // The row scan is taken again only after a destroy has begun since the last one: nothing else
    // in this loop changes what it reads (a line's pieces already destroying are passed over).
    bool rowLinesFresh = false;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        const std::span<Item* const> line = lists.line(k);
        if (line.size() == 3 && lists.size() >= 4) {
            if (!rowLinesFresh) ScanLines(FIND_DIRECTION::ROW, 3, rowLines_);
            rowLinesFresh = true;
            SetBombBreakerOrXBreakerCombine(rowLines_);
        } else if (line.size() == 4) {
            lineScratch_.assign(line.begin(), line.end());
            SetColRowBreakerCombine(lineScratch_);
        } else if (line.size() >= 5) {
            lineScratch_.assign(line.begin(), line.end());
            SetRainbowCombine(lineScratch_);
        }
        for (Item* item : line) {
            if (!item || item->destroying) continue;  // Destroy would return at once
            item->Destroy(false);
            rowLinesFresh = rowLinesFresh && !item->destroying;
        }
    }
    lists.clear();
    spareLines_ = std::move(lists);
}

// The board-building loop recolours random cookies until no line is left. A line of fixed pieces cannot
// be recoloured away; rather than spin forever the board leaves such a line to the first resolve.
void Board::GenerateNoMatches() {
    constexpr int kMaxRounds = 1000;
    // The lines in the kept buffer: a new board's recolouring allocates no list of its own.
    MatchLines lists = std::move(spareLines_);
    ScanLines(FIND_DIRECTION::NONE, 3, lists);
    for (int round = 0; !lists.empty(); ++round) {
        if (round == kMaxRounds) {
            Log("Board: level data has a line of fixed pieces; it is left for the first resolve");
            break;
        }
        for (std::size_t l = 0; l < lists.size(); ++l) {
            int k = 0;
            for (Item* item : lists.line(l)) {
                if (item && item->OriginCookieType() == ITEM_TYPE::COOKIE_RAMDOM) {
                    item->GenerateColor(item->color + k);
                    ++k;
                }
            }
        }
        ScanLines(FIND_DIRECTION::NONE, 3, lists);
    }
    lists.clear();
    spareLines_ = std::move(lists);
}

// ---- Colour and kind of a single item ----

ITEM_TYPE Item::OriginCookieType() const {
    LevelLoader* level = Level();
    if (!level || !node || !board) return ITEM_TYPE::NONE;
    const int order = board->NodeOrder(node->i, node->j);
    if (order < 0 || static_cast<size_t>(order) >= level->itemLayerData.size()) return ITEM_TYPE::NONE;
    return level->itemLayerData[static_cast<size_t>(order)];
}

void Item::GenerateColor(int32_t except) {
    LevelLoader* level = Level();
    if (!level || level->usingColors.empty()) return;
    const std::vector<int32_t>& colors = level->usingColors;
    auto neighborColorIs = [](Node* n, int32_t c) { return n && n->GetItem() && n->GetItem()->color == c; };
    // Kept between calls: a new board recolours many of its pieces.
    thread_local std::vector<int32_t> candidates;
    candidates.clear();
    for (int32_t c : colors) {
        if (c == except) continue;
        if (node && (neighborColorIs(node->TopNeighbor(), c) || neighborColorIs(node->LeftNeighbor(), c) ||
                     neighborColorIs(node->RightNeighbor(), c))) {
            continue;
        }
        candidates.push_back(c);
    }
    Random& rng = Rng();
    int32_t chosen = colors[static_cast<size_t>(rng.Range(0, static_cast<int>(colors.size())))];
    if (!candidates.empty())
        chosen = candidates[static_cast<size_t>(rng.Range(0, static_cast<int>(candidates.size())))];
    if (chosen == except) {
        // Every colour was excluded: take the next colour of the level after `except`.
        for (size_t k = 0; k < colors.size(); ++k) {
            if (colors[k] == except) {
                chosen = colors[(k + 1) % colors.size()];
                break;
            }
        }
    }
    color = chosen;
    ChangeSpriteAndType(color);
}

void Item::ChangeSpriteAndType(int32_t itemColor) {
    const ITEM_TYPE cookie = ItemKind::CookieOfColor(itemColor);
    if (cookie == ITEM_TYPE::NONE) return;
    const bool changed = type != cookie;
    type = cookie;
    CopySpriteFrom(ItemTemplateKey(cookie));
    if (changed) ReportChange();
}

void Item::SetRandomNextType() {
    const int r = Rng().Range(0, 2);
    if (!IsCookie()) return;
    ScheduleNext(r == 0 ? GetColumnBreaker(type) : GetRowBreaker(type));
}

}  // namespace crumble
