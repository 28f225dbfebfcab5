// Line growth, the board scan, the destroy step of the resolve routine (the specials it schedules are
// in board_breakers.cpp), and the recolouring that leaves a new board without lines.
#include <algorithm>

#include "board/board.h"
#include "board/board_templates.h"
#include "board/board_util.h"
#include "board/item.h"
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
    Item* it = GetItem();
    if (!it || !it->Matchable()) return counted;
    if (direction != FIND_DIRECTION::COLUMN) {
        FindMoreMatches(it->color, counted, FIND_DIRECTION::ROW);
        if (static_cast<int>(counted.size()) < matches) counted.clear();
    }
    if (direction != FIND_DIRECTION::ROW) {
        FindMoreMatches(it->color, counted, FIND_DIRECTION::COLUMN);
        if (static_cast<int>(counted.size()) < matches) counted.clear();
    }
    return counted;
}

// Every cell's line as Node::FindMatches gives it, from one look at the board: the scan reads each
// cell many times, so it reads plain copies of what a line depends on.
std::vector<std::vector<Item*>> Board::GetMatches(FIND_DIRECTION direction, int matches) const {
    std::vector<std::vector<Item*>> lists;
    const int rows = Rows(), columns = Columns();
    if (rows <= 0 || columns <= 0) return lists;
    struct Cell {
        Item* item = nullptr;
        int32_t color = 0;
        bool cell = false;    // the board has this cell
        bool starts = false;  // a line may be looked for from here
        bool joins = false;   // and the piece counts in a line
    };
    // Kept between scans: the resolve loop scans after every step.
    thread_local std::vector<Cell> cells;
    cells.assign(static_cast<std::size_t>(rows * columns), Cell{});
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            Node* node = GetNode(i, j);
            if (!node) continue;
            Cell& c = cells[static_cast<std::size_t>(i * columns + j)];
            c.cell = true;
            c.item = node->GetItem();
            if (!c.item) continue;
            c.color = c.item->color;
            c.starts = c.item->Matchable();
            c.joins = c.starts && !c.item->destroying && c.item->node;
        }
    }
    const auto at = [&](int i, int j) -> const Cell* {
        if (i < 0 || j < 0 || i >= rows || j >= columns) return nullptr;
        const Cell& c = cells[static_cast<std::size_t>(i * columns + j)];
        return c.cell ? &c : nullptr;
    };
    std::vector<Item*> line;
    // The piece itself, the ones before it nearest first, then the ones after it.
    const auto grow = [&](int i, int j, int di, int dj) {
        const int32_t color = at(i, j)->color;
        line.push_back(at(i, j)->item);
        for (int a = i - di, b = j - dj; const Cell *c = at(a, b); a -= di, b -= dj) {
            if (!c->joins || c->color != color) break;
            line.push_back(c->item);
        }
        for (int a = i + di, b = j + dj; const Cell *c = at(a, b); a += di, b += dj) {
            if (!c->joins || c->color != color) break;
            line.push_back(c->item);
        }
    };
    const auto enough = [&] { return static_cast<int>(line.size()) >= matches; };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const Cell* c = at(i, j);
            if (!c || !c->starts || !c->joins) continue;
            line.clear();
            // A row that is long enough is the line; the column is looked at only when it is not.
            if (direction != FIND_DIRECTION::COLUMN) {
                grow(i, j, 0, 1);
                if (!enough()) line.clear();
            }
            if (direction != FIND_DIRECTION::ROW && line.empty()) {
                grow(i, j, 1, 0);
                if (!enough()) line.clear();
            }
            if (enough() && !line.empty()) lists.push_back(line);
        }
    }
    return lists;
}

std::vector<Item*> Board::GetListItems() const {
    std::vector<Item*> items;
    items.reserve(nodes.size());
    for (const Ref<Node>& node : nodes) items.push_back(node ? node->GetItem() : nullptr);
    return items;
}

void Board::DestroyMatchedItems() {
    const std::vector<std::vector<Item*>> lists = GetMatches(FIND_DIRECTION::NONE, 3);
    for (const std::vector<Item*>& line : lists) {
        if (line.size() == 3 && lists.size() >= 4) {
            SetBombBreakerOrXBreakerCombine(GetMatches(FIND_DIRECTION::ROW, 3));
        } else if (line.size() == 4) {
            SetColRowBreakerCombine(line);
        } else if (line.size() >= 5) {
            SetRainbowCombine(line);
        }
        for (Item* item : line) {
            if (item) item->Destroy(false);
        }
    }
}

// The board-building loop recolours random cookies until no line is left. A line of fixed pieces cannot
// be recoloured away; rather than spin forever the board leaves such a line to the first resolve.
void Board::GenerateNoMatches() {
    constexpr int kMaxRounds = 1000;
    std::vector<std::vector<Item*>> lists = GetMatches(FIND_DIRECTION::NONE, 3);
    for (int round = 0; !lists.empty(); ++round) {
        if (round == kMaxRounds) {
            Log("Board: level data has a line of fixed pieces; it is left for the first resolve");
            return;
        }
        for (const std::vector<Item*>& line : lists) {
            int k = 0;
            for (Item* item : line) {
                if (item && item->OriginCookieType() == ITEM_TYPE::COOKIE_RAMDOM) {
                    item->GenerateColor(item->color + k);
                    ++k;
                }
            }
        }
        lists = GetMatches(FIND_DIRECTION::NONE, 3);
    }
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
    std::vector<int32_t> candidates;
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
    type = cookie;
    CopySpriteFrom(ItemTemplatePath(cookie));
}

void Item::SetRandomNextType() {
    const int r = Rng().Range(0, 2);
    if (!IsCookie()) return;
    ScheduleNext(r == 0 ? GetColumnBreaker(type) : GetRowBreaker(type));
}

}  // namespace crumble
