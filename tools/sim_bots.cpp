/*
 * Chooses swaps for simulated plays and estimates what a swap would do without running the board's
 * own rules. A live Board is flattened into a SimGrid and SimTargets; LegalSwaps lists the moves,
 * EffectOf works one out on a copy of the grid, and Ranked orders them after dropping those
 * Refusals remembers. PlayWithBot answers HeadlessPlay's chooser callback with the top swap, or
 * hands over to PlayMcts, which tries the best few by rollouts from a copied position. Inside a
 * chooser the order matters: Refusals::See first, then Ranked, then Gave with the swap returned.
 * Both ways end in ReadSummary, which turns the play's summary into the result.
 */
#include "tools/sim_bots.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "board/board.h"
#include "board/help_swaps.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
#include "level/level_loader.h"
#include "platform/random.h"

namespace crumble {

namespace {

// Shared by every read off the grid, so callers can probe neighbours without checking bounds
// first.
const SimCell kNoCell{};

bool IsRainbow(ITEM_TYPE t) {
    return t == ITEM_TYPE::COOKIE_RAINBOW;
}
bool IsObstacle(ITEM_TYPE t) {
    return ItemKind::IsMarshmallow(t) || ItemKind::IsChocolate(t) || ItemKind::IsRockCandy(t);
}

// Whether the piece moved to (i, j) with colour c stands in a line of three, (skipI, skipJ) being
// the cell it came from; the run lengths through it, row and column.
std::pair<int, int> Runs(const SimGrid& g, int i, int j, int c, int skipI, int skipJ, int otherColour) {
    // The cell the piece came from reads as otherColour, which allows a test on a grid not yet
    // swapped. EffectOf has already swapped its grid and passes (-1, -1) to switch this off.
    const auto colourAt = [&](int r, int q) {
        if (r == skipI && q == skipJ) return otherColour;
        return g.at(r, q).colour;
    };
    if (c <= 0) return {0, 0};  // pieces without a colour make no line (and off the grid reads 0)
    // Both runs start at 1 for the piece itself, as the loop begins one step away: two equal
    // pieces to its left and one to its right give a row run of 4. With c above 0, the colour 0
    // read off the grid ends each walk.
    int runs[2] = {1, 1};
    const std::pair<int, int> dirs[2] = {{0, 1}, {1, 0}};
    for (int d = 0; d < 2; ++d)
        for (int s : {1, -1})
            for (int k = 1;; ++k) {
                const int r = i + s * dirs[d].first * k, q = j + s * dirs[d].second * k;
                if (colourAt(r, q) != c) break;
                ++runs[d];
            }
    return {runs[0], runs[1]};
}

}  // namespace

// Compares with SimBotName, so the spelling lives in one place and is case-sensitive. A new bot
// has to be added to this list as well as to the switch there, or its name reads as unknown.
std::optional<SimBot> SimBotNamed(const std::string& name) {
    for (SimBot b : {SimBot::Random, SimBot::Greedy, SimBot::Targets, SimBot::Mcts})
        if (name == SimBotName(b)) return b;
    return std::nullopt;
}

const char* SimBotName(SimBot bot) {
    switch (bot) {
        case SimBot::Random:
            return "random";
        case SimBot::Greedy:
            return "greedy";
        case SimBot::Targets:
            return "targets";
        case SimBot::Mcts:
            return "mcts";
    }
    return "?";
}

// Cells are stored row by row: in a grid of 9 columns, (2, 3) is index 21. The reference points
// into the grid, so it lasts no longer than its cells do.
const SimCell& SimGrid::at(int i, int j) const {
    if (i < 0 || j < 0 || i >= rows || j >= columns) return kNoCell;
    return cells[static_cast<std::size_t>(i * columns + j)];
}

SimGrid SimGrid::Of(const Board& board) {
    SimGrid g;
    g.rows = board.Rows();
    g.columns = board.Columns();
    g.cells.resize(static_cast<std::size_t>(g.rows * g.columns));
    for (int i = 0; i < g.rows; ++i)
        for (int j = 0; j < g.columns; ++j) {
            const Node* n = board.GetNode(i, j);
            // A position without a node keeps the cell's defaults and so does not count as
            // existing.
            if (!n) continue;
            SimCell& c = g.cells[static_cast<std::size_t>(i * g.columns + j)];
            c.exists = true;
            c.waffle = n->waffle ? static_cast<int>(n->waffle->type) : 0;
            c.cage = n->cage != nullptr;
            // A piece already being destroyed is read as no piece at all, so it neither joins a
            // line nor gets swapped.
            if (const Item* it = n->item.get(); it && !it->destroying) {
                c.type = it->type;
                // Pieces that cannot be matched get colour 0 whatever their own colour field says;
                // the line tests treat 0 as "makes no line".
                c.colour = ItemKind::Matchable(it->type) ? it->color : 0;
                c.movable = it->Movable();
            }
        }
    return g;
}

// Slots 0 to 3 here are the level's targets 1 to 4. The amount comes from the level and stays
// fixed, while what is left is read from the board, so this has to be rebuilt for each position.
SimTargets SimTargets::Of(const LevelData& level, const Board& board) {
    SimTargets t;
    const int left[4] = {board.target1Left, board.target2Left, board.target3Left, board.target4Left};
    for (int s = 0; s < 4; ++s) {
        t.type[static_cast<std::size_t>(s)] = level.TargetType(s + 1);
        t.colour[static_cast<std::size_t>(s)] = level.TargetColor(s + 1);
        t.amount[static_cast<std::size_t>(s)] = level.TargetAmount(s + 1);
        t.left[static_cast<std::size_t>(s)] = left[s];
    }
    return t;
}

// Pairs a cell with its right and lower neighbours alone, so a pair appears once, always named
// from its upper or left cell. The order is row by row, which keeps the later random draws
// repeatable.
std::vector<PlaySwap> LegalSwaps(const SimGrid& g) {
    // The colours with a border of two empty cells, so a line test reads its neighbours without a
    // bounds check: a swap is then a handful of compares, whichever way it goes.
    const int w = g.columns + 4;
    // Kept between calls to save an allocation; assign zeroes the whole of it, border included, so
    // nothing of the last grid remains. Colours are narrowed to 8 bits and must fit.
    thread_local std::vector<std::int8_t> colour;
    colour.assign(static_cast<std::size_t>((g.rows + 4) * w), 0);
    for (int i = 0; i < g.rows; ++i)
        for (int j = 0; j < g.columns; ++j)
            colour[static_cast<std::size_t>((i + 2) * w + j + 2)] =
                static_cast<std::int8_t>(g.cells[static_cast<std::size_t>(i * g.columns + j)].colour);
    const std::int8_t* c = colour.data();
    // Whether colour x, moved into cell p from the cell `from` steps away, stands in a line there.
    const auto lineAt = [c, w](int p, int x, int from) {
        // Border cells and colourless pieces are 0 too, so without this test a colourless piece
        // would find lines among them.
        if (x <= 0) return false;
        const auto is = [&](int q) { return c[q] == x; };
        // Along the move: only the far side counts (the near side is where it came from).
        const int along = -from;
        // A piece moved right from column 2 to column 3 has from = -1 and along = 1, so this looks
        // at columns 4 and 5. Two cells past the target is the furthest read, hence the width of
        // the border.
        if (is(p + along) && is(p + 2 * along)) return true;
        // A sideways move is checked up and down (a step of w), a vertical one left and right (a
        // step of 1).
        const int across = (from == 1 || from == -1) ? w : 1;
        const bool a1 = is(p - across), b1 = is(p + across);
        // The piece may end a line, with two equal cells on one side, or stand in its middle, with
        // one on either side.
        return (a1 && (is(p - 2 * across) || b1)) || (b1 && is(p + 2 * across));
    };
    std::vector<PlaySwap> out;
    out.reserve(32);
    for (int i = 0; i < g.rows; ++i)
        for (int j = 0; j < g.columns; ++j) {
            const SimCell& a = g.cells[static_cast<std::size_t>(i * g.columns + j)];
            if (!a.movable || a.type == ITEM_TYPE::NONE) continue;
            const int p = (i + 2) * w + j + 2;
            for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
                const SimCell& b = g.at(i + di, j + dj);
                if (!b.movable || b.type == ITEM_TYPE::NONE) continue;
                const int step = di * w + dj;
                // A rainbow next to any movable piece, or two breakers together, may be swapped
                // without making a line.
                bool legal = IsRainbow(a.type) || IsRainbow(b.type) ||
                             (ItemKind::IsBreaker(a.type) && ItemKind::IsBreaker(b.type));
                // Exchanging two pieces of one colour changes no line, so the test is skipped.
                // Otherwise one piece making a line in its new cell is enough.
                if (!legal && a.colour != b.colour)
                    legal = lineAt(p + step, a.colour, -step) || lineAt(p, b.colour, step);
                if (legal) out.push_back(PlaySwap{i, j, di, dj});
            }
        }
    return out;
}

namespace {

// The cells a special set off at (i, j) clears, by its kind.
void AreaOf(const SimGrid& g, ITEM_TYPE type, int i, int j, std::vector<char>& cleared) {
    const auto mark = [&](int r, int q) {
        // The test of exists also drops positions off the grid, so the index written is in range
        // and the callers below may overshoot.
        if (g.at(r, q).exists) cleared[static_cast<std::size_t>(r * g.columns + q)] = 1;
    };
    if (ItemKind::IsRowBreaker(type)) {
        for (int q = 0; q < g.columns; ++q) mark(i, q);
    } else if (ItemKind::IsColumnBreaker(type)) {
        for (int r = 0; r < g.rows; ++r) mark(r, j);
    } else if (ItemKind::IsBombBreaker(type)) {
        for (int r = i - 1; r <= i + 1; ++r)
            for (int q = j - 1; q <= j + 1; ++q) mark(r, q);
    } else if (ItemKind::IsXBreaker(type)) {
        // The longer side, counted both ways from the centre, takes both diagonals to the edges
        // wherever (i, j) lies; what falls outside is dropped by mark.
        for (int k = -std::max(g.rows, g.columns); k <= std::max(g.rows, g.columns); ++k) {
            mark(i + k, j + k);
            mark(i + k, j - k);
        }
    }
}

}  // namespace

// One step ahead: nothing falls, no new pieces arrive, and the input grid is left unchanged.
// Legality is not checked here; a swap that makes no line simply clears nothing. Counts are taken
// on the grid after the swap.
SwapEffect EffectOf(const SimGrid& before, const SimTargets& targets, const PlaySwap& swap) {
    SwapEffect e;
    const int ai = swap.i, aj = swap.j, bi = swap.i + swap.di, bj = swap.j + swap.dj;
    const auto idx = [&](int r, int q) { return static_cast<std::size_t>(r * before.columns + q); };
    // The grid once the two pieces have changed places (waffles and cages stay with their cells).
    SimGrid g = before;
    // An effect of zero when either cell is missing; the indexing below depends on both being on
    // the grid.
    if (!before.at(ai, aj).exists || !before.at(bi, bj).exists) return e;
    {
        SimCell& x = g.cells[idx(ai, aj)];
        SimCell& y = g.cells[idx(bi, bj)];
        std::swap(x.type, y.type);
        std::swap(x.colour, y.colour);
        std::swap(x.movable, y.movable);
    }
    const SimCell& a = g.at(bi, bj);  // the piece that was at (ai, aj)
    const SimCell& b = g.at(ai, aj);
    const std::size_t n = g.cells.size();
    std::vector<char> cleared(n, 0);
    const auto clearColour = [&](int colour) {
        // The test for a positive colour matters when a rainbow meets a colourless piece:
        // otherwise every colourless cell would be cleared.
        for (std::size_t k = 0; k < n; ++k)
            if (g.cells[k].colour == colour && colour > 0) cleared[k] = 1;
    };

    if (IsRainbow(a.type) || IsRainbow(b.type)) {
        const SimCell& other = IsRainbow(a.type) ? b : a;
        ++e.specialsUsed;
        if (IsRainbow(other.type)) {
            e.combination = true;
            // Two rainbows clear every cell that exists.
            for (std::size_t k = 0; k < n; ++k) cleared[k] = g.cells[k].exists;
        } else {
            e.combination = ItemKind::IsBreaker(other.type);
            clearColour(other.colour);
            // A rainbow with a special turns every piece of that colour into one.
            if (e.combination)
                for (std::size_t k = 0; k < n; ++k)
                    if (g.cells[k].colour == other.colour && other.colour > 0)
                        AreaOf(g, other.type, static_cast<int>(k) / g.columns, static_cast<int>(k) % g.columns,
                               cleared);
        }
        // The two swapped cells go whatever the partner's colour, since with a colourless partner
        // clearColour marks nothing.
        cleared[idx(ai, aj)] = cleared[idx(bi, bj)] = 1;
    } else if (ItemKind::IsBreaker(a.type) && ItemKind::IsBreaker(b.type)) {
        e.combination = true;
        e.specialsUsed += 2;
        // Both go off where they meet, the pair wider than either.
        for (int d = -1; d <= 1; ++d) {
            // The centre slides along a diagonal through the meeting cell, so a row breaker with a
            // column breaker clears three rows and three columns, fewer at an edge.
            AreaOf(g, a.type, bi + d, bj + d, cleared);
            AreaOf(g, b.type, bi + d, bj + d, cleared);
        }
    } else {
        for (auto [pi, pj] : {std::pair{bi, bj}, std::pair{ai, aj}}) {
            const int c = g.at(pi, pj).colour;
            // Both pieces in one line (a swap along it) make one special.
            if (c <= 0 || cleared[idx(pi, pj)]) continue;
            const auto [h, v] = Runs(g, pi, pj, c, -1, -1, 0);
            // Five in a line, a crossing of two threes, or exactly four makes one special for this
            // piece: runs of 4 and 1 count one, 3 and 3 count one, 3 and 1 none.
            if (h >= 5 || v >= 5 || (h >= 3 && v >= 3) || h == 4 || v == 4) ++e.specialsMade;
            const std::pair<int, int> dirs[2] = {{0, 1}, {1, 0}};
            const int runs[2] = {h, v};
            for (int d = 0; d < 2; ++d) {
                // A run under three is no line, so in a row of 4 crossed by a column of 2 just the
                // row is cleared.
                if (runs[d] < 3) continue;
                for (int s : {1, -1})
                    for (int k = s > 0 ? 0 : 1;; ++k) {
                        const int r = pi + s * dirs[d].first * k, q = pj + s * dirs[d].second * k;
                        if (g.at(r, q).colour != c) break;
                        cleared[idx(r, q)] = 1;
                    }
            }
        }
        // Specials caught in the lines go off too (one step of the cascade, no further).
        const std::vector<char> lines = cleared;
        // Reads the copy, because AreaOf adds to cleared during the loop. Testing cleared itself
        // would set off specials hit at later indices but not those at earlier ones.
        for (std::size_t k = 0; k < n; ++k) {
            if (!lines[k] || !ItemKind::IsBreaker(g.cells[k].type)) continue;
            ++e.specialsUsed;
            AreaOf(g, g.cells[k].type, static_cast<int>(k) / g.columns, static_cast<int>(k) % g.columns, cleared);
        }
    }

    const auto active = [&](std::size_t s) { return targets.type[s] != TARGET_TYPE::NONE && targets.left[s] > 0; };
    // A slot that is unused or already met earns nothing. The count is not cut to what is left
    // here; TargetsValue does that.
    const auto hit = [&](std::size_t s, int count) {
        if (!active(s) || count <= 0) return;
        e.hitsBySlot[s] += count;
        e.targetHits += count;
    };
    // Flags rather than counts: an obstacle touched by three cleared cells is one hit. One that
    // lies in a cleared cell itself is flagged as well.
    std::vector<char> beside(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        if (!cleared[k]) continue;
        ++e.cleared;
        const int r = static_cast<int>(k) / g.columns, q = static_cast<int>(k) % g.columns;
        for (auto [dr, dq] : {std::pair{0, 1}, std::pair{0, -1}, std::pair{1, 0}, std::pair{-1, 0}}) {
            const int rr = r + dr, qq = q + dq;
            if (g.at(rr, qq).exists && IsObstacle(g.at(rr, qq).type)) beside[idx(rr, qq)] = 1;
        }
        if (IsObstacle(g.cells[k].type)) beside[k] = 1;
    }
    for (std::size_t s = 0; s < 4; ++s) {
        int count = 0;
        switch (targets.type[s]) {
            case TARGET_TYPE::SCORE:
                // Score is measured in cells cleared, not in points.
                count = e.cleared;
                break;
            case TARGET_TYPE::COOKIE:
                // Gingerbread pieces of the wanted colour are left out; they have a target type of
                // their own.
                for (std::size_t k = 0; k < n; ++k)
                    count += cleared[k] && g.cells[k].colour == targets.colour[s] &&
                             !ItemKind::IsGingerbread(g.cells[k].type);
                break;
            case TARGET_TYPE::WAFFLE:
                // A cell with a waffle counts once, whatever the waffle's type.
                for (std::size_t k = 0; k < n; ++k) count += cleared[k] && g.cells[k].waffle > 0;
                break;
            case TARGET_TYPE::CAGE:
                for (std::size_t k = 0; k < n; ++k) count += cleared[k] && g.cells[k].cage;
                break;
            case TARGET_TYPE::GINGERBREAD:
                for (std::size_t k = 0; k < n; ++k) count += cleared[k] && ItemKind::IsGingerbread(g.cells[k].type);
                break;
            case TARGET_TYPE::MARSHMALLOW:
                for (std::size_t k = 0; k < n; ++k) count += beside[k] && ItemKind::IsMarshmallow(g.cells[k].type);
                break;
            case TARGET_TYPE::CHOCOLATE:
                for (std::size_t k = 0; k < n; ++k) count += beside[k] && ItemKind::IsChocolate(g.cells[k].type);
                break;
            case TARGET_TYPE::ROCK_CANDY:
                for (std::size_t k = 0; k < n; ++k) count += beside[k] && ItemKind::IsRockCandy(g.cells[k].type);
                break;
            case TARGET_TYPE::COLLECTIBLE:
                // Each cleared cell under a collectible brings it down a row.
                for (int q = 0; q < g.columns; ++q) {
                    bool above = false;
                    // Goes from the top row down, and the flag turns on at the collectible's own
                    // cell. With one in row 2 and cleared cells in rows 1, 4 and 5 of its column,
                    // the count is 2.
                    for (int r = 0; r < g.rows; ++r) {
                        const std::size_t k = idx(r, q);
                        if (ItemKind::IsCollectible(g.cells[k].type)) above = true;
                        count += above && cleared[k];
                    }
                }
                break;
            case TARGET_TYPE::COLUMN_ROW_BREAKER:
            case TARGET_TYPE::BOMB_BREAKER:
            case TARGET_TYPE::X_BREAKER:
            case TARGET_TYPE::RAINBOW:
                // Specials made and used are added together for all four of these targets, without
                // telling their kinds apart.
                count = e.specialsMade + e.specialsUsed;
                break;
            case TARGET_TYPE::NONE:
                break;
        }
        hit(s, count);
    }
    // Counted whether or not a target asks for obstacles, so a bot still gains by breaking those
    // in its way.
    for (std::size_t k = 0; k < n; ++k) e.obstacleHits += beside[k];
    return e;
}

namespace {

// Swaps the board undid leave it as it was: remembered, so a bot does not give the same one again
// (and never loops) until the board changes.
class Refusals {
  public:
    // Call once per position, before Gave. A swap given as number 4 counts as refused if the next
    // call has made = 5 with the same moves left and score. Any other outcome empties the list, as
    // swaps refused earlier may work on the changed board.
    void See(const Board& board, std::size_t made) {
        const std::pair<int, int> now{board.moveLeft, board.score};
        if (last_ && made == lastMade_ + 1 && now == before_) {
            refused_.push_back(*last_);
        } else {
            refused_.clear();
        }
        before_ = now;
    }
    void Gave(const PlaySwap& swap, std::size_t made) {
        last_ = swap;
        lastMade_ = made;
    }
    bool Refused(const PlaySwap& s) const {
        return std::any_of(refused_.begin(), refused_.end(), [&](const PlaySwap& r) {
            return r.i == s.i && r.j == s.j && r.di == s.di && r.dj == s.dj;
        });
    }

  private:
    std::optional<PlaySwap> last_;
    std::size_t lastMade_ = 0;
    // Moves left and score at the latest See, the mark by which a refused swap is known.
    std::pair<int, int> before_{};
    std::vector<PlaySwap> refused_;
};

// A hit is worth more the further its target is from done. With 10 of 20 left the share is 0.5 and
// a hit is worth 10 * (1 + 1.5) = 25; with all 20 left it is worth 40.
double TargetsValue(const SwapEffect& e, const SimTargets& t) {
    double v = 0.0;
    for (std::size_t s = 0; s < 4; ++s) {
        // Skipping an amount of zero or less also keeps the division below from dividing by zero.
        if (t.amount[s] <= 0 || e.hitsBySlot[s] == 0) continue;
        const double share = std::clamp(static_cast<double>(t.left[s]) / t.amount[s], 0.0, 1.0);
        // A hit beyond what is left counts nothing.
        v += 10.0 * (1.0 + 3.0 * share) * std::min(e.hitsBySlot[s], t.left[s]);
    }
    return v + 3.0 * e.obstacleHits + 25.0 * e.specialsMade + 10.0 * e.specialsUsed +
           (e.combination ? 40.0 : 0.0) + e.cleared;
}

// The swaps worth most to the bot, best first; ties in a random order from `rng`.
std::vector<PlaySwap> Ranked(SimBot bot, const SimGrid& g, const SimTargets& t, const Refusals& refusals,
                             Random& rng) {
    std::vector<PlaySwap> legal = LegalSwaps(g);
    legal.erase(std::remove_if(legal.begin(), legal.end(), [&](const PlaySwap& s) { return refusals.Refused(s); }),
                legal.end());
    if (bot == SimBot::Random || legal.size() < 2) {
        // Only the front swap is drawn at random; the rest are not shuffled, so the list has no
        // meaning past its first entry for the random bot.
        if (!legal.empty()) std::swap(legal[0], legal[rng.Below(legal.size())]);
        return legal;
    }
    struct Scored {
        PlaySwap swap;
        double value;
        std::uint64_t tie;
    };
    std::vector<Scored> scored;
    scored.reserve(legal.size());
    for (const PlaySwap& s : legal) {
        const SwapEffect e = EffectOf(g, t, s);
        double value = 0.0;
        // The powers of ten keep the ranks apart: 2 target hits, 3 obstacles, 1 special and 9
        // cells give 2,003,001,009, which no number of cleared cells on a normal grid could
        // overtake.
        if (bot == SimBot::Greedy) {
            // In order: targets and obstacles, specials, pieces (each below a thousand).
            value = e.targetHits * 1e9 + e.obstacleHits * 1e6 + e.specialsMade * 1e3 + e.cleared;
        } else {
            value = TargetsValue(e, t);
        }
        // A tie number is drawn for each swap, needed or not, in the order of LegalSwaps. Drawing
        // inside the comparison instead would make the result depend on how the sort works and
        // give it no consistent order.
        scored.push_back({s, value, rng.NextU64()});
    }
    std::sort(scored.begin(), scored.end(), [](const Scored& x, const Scored& y) {
        return x.value != y.value ? x.value > y.value : x.tie < y.tie;
    });
    std::vector<PlaySwap> out;
    out.reserve(scored.size());
    for (const Scored& s : scored) out.push_back(s.swap);
    return out;
}

// The swap a tutorial level makes first: its tutorial refuses every other drag until it is made, so
// a player, and so a bot, starts with it. None on a level without a tutorial swap.
std::optional<PlaySwap> TutorialSwap(const Board& board) {
    // The level number comes from the global loader, not from the board, so the loader must still
    // hold the level being played.
    const LevelLoader* loaded = LevelLoader::instance;
    if (!loaded || board.Columns() <= 0) return std::nullopt;
    const HelpSwap* first = nullptr;
    // Several rules may belong to one level; the one with the lowest step wins, wherever it stands
    // in the table.
    for (const HelpSwap& rule : kHelpSwaps)
        if (rule.level == loaded->level && (!first || rule.step < first->step)) first = &rule;
    if (!first) return std::nullopt;
    // The cell is a row-by-row index: with 9 columns, cell 40 is row 4, column 4. The direction is
    // filled in below, and a rule without one yields no swap.
    PlaySwap s{first->cellA / board.Columns(), first->cellA % board.Columns(), 0, 0};
    switch (first->dirA) {
        case SWAP_DIRECTION::TOP: s.di = -1; break;
        case SWAP_DIRECTION::BOTTOM: s.di = 1; break;
        case SWAP_DIRECTION::LEFT: s.dj = -1; break;
        case SWAP_DIRECTION::RIGHT: s.dj = 1; break;
        case SWAP_DIRECTION::NONE: return std::nullopt;
    }
    return s;
}

// A bound on the swaps of one play, for a bot whose swaps the board keeps refusing.
std::size_t SwapBound(const LevelData& level) {
    // A level of 20 moves allows 90 swaps; one with no moves, or a negative number, still allows
    // 30.
    return static_cast<std::size_t>(std::max(level.moves, 0)) * 3 + 30;
}

// lastMovesLeft is the board's count when the last swap was asked for, before that swap was paid.
// A win with 6 on the counter therefore reports 5, and never less than 0. A play that stopped for
// another reason than Played keeps its default score, stars and targets.
void ReadSummary(const PlayResult& r, int lastMovesLeft, SimPlayResult& out) {
    out.stop = r.stop;
    if (r.stop != PlayStop::Played || r.summary.is_null()) return;
    out.score = r.summary.value("score", 0);
    out.stars = r.summary.value("stars", 0);
    bool met = true;
    const auto& left = r.summary["targets_left"];
    for (std::size_t s = 0; s < 4 && s < left.size(); ++s) {
        out.targetsLeft[s] = left[s].get<int>();
        met = met && out.targetsLeft[s] <= 0;
    }
    // Both are needed: the level must have ended, and no target slot may have anything left.
    out.won = r.levelEnded && met;
    // The moves a win leaves are played off by the board itself; those counted are the ones left when
    // the winning swap was made.
    out.movesLeft = out.won ? std::max(lastMovesLeft - 1, 0) : r.summary.value("moves_left", 0);
}

// A rollout's worth: a win is worth most, else the share of the targets done.
double Reward(const PlayResult& r, const LevelData& level) {
    // From 0 to 1. Targets done without a win reach at most 0.9, so a win always ranks higher: one
    // target done and another half done give 0.9 * 1.5 / 2 = 0.675.
    if (r.stop != PlayStop::Played || r.summary.is_null()) return 0.0;
    const auto& left = r.summary["targets_left"];
    double done = 0.0;
    int slots = 0;
    bool met = true;
    for (int s = 0; s < 4 && s < static_cast<int>(left.size()); ++s) {
        const int amount = level.TargetAmount(s + 1);
        // Unused slots are left out of the average, or they would dilute the share of the real
        // ones.
        if (level.TargetType(s + 1) == TARGET_TYPE::NONE || amount <= 0) continue;
        const int l = left[static_cast<std::size_t>(s)].get<int>();
        met = met && l <= 0;
        done += std::clamp(1.0 - static_cast<double>(l) / amount, 0.0, 1.0);
        ++slots;
    }
    if (r.levelEnded && met) return 1.0;
    return slots ? 0.9 * done / slots : 0.0;
}

// The search looks at one decision at a time: the best-ranked swaps are the arms, greedy rollouts
// give their rewards, and the winner is played. No tree is kept between decisions.
SimPlayResult PlayMcts(HeadlessPlay& play, const LevelData& level, std::uint64_t seed, Random& rng,
                       const SimBotOptions& o) {
    SimPlayResult out;
    // `here` is the position being decided, `next` the one the latest advance stopped at.
    PlayCopy here, next;
    std::vector<PlaySwap> candidates;
    Refusals refusals;
    int lastMovesLeft = 0;
    bool atRest = false;
    bool copyFailed = false;  // a position the search could not copy: the play stops there
    std::optional<PlaySwap> tutorial;  // the first swap, when the level's tutorial forces one
    // Plays on to the next position where a swap is asked, keeping a copy of it and its candidates.
    const auto advance = [&](const std::optional<PlaySwap>& chosen, std::size_t at) -> PlayResult {
        // Stays false if the play ends before another swap is asked for, which ends the main loop.
        atRest = false;
        const HeadlessPlay::Chooser choose = [&](Board& b, std::size_t made) -> std::optional<PlaySwap> {
            if (chosen && made == at) {
                // The matching See was made when the previous advance stopped at this position;
                // refusals outlives single advances so that the pair still meets.
                refusals.Gave(*chosen, made);
                return chosen;
            }
            refusals.See(b, made);
            lastMovesLeft = b.moveLeft;
            if (made == 0) tutorial = TutorialSwap(b);
            // The copy is made while the chooser is being asked; returning no swap afterwards
            // halts the play right there.
            atRest = play.Copy(next);
            copyFailed = !atRest;
            std::vector<PlaySwap> ranked =
                Ranked(SimBot::Targets, SimGrid::Of(b), SimTargets::Of(level, b), refusals, rng);
            if (ranked.size() > static_cast<std::size_t>(std::max(o.candidates, 1)))
                ranked.resize(static_cast<std::size_t>(std::max(o.candidates, 1)));
            candidates = std::move(ranked);
            return std::nullopt;
        };
        return chosen ? play.PlayFrom(seed, here, at, choose, false) : play.Play(seed, choose, false);
    };

    PlayResult r = advance(std::nullopt, 0);
    const std::size_t bound = SwapBound(level);
    // The tutorial's swap may start the play even when no candidate was found. The bound ends a
    // play whose swaps keep being refused.
    while (atRest && (!candidates.empty() || (tutorial && out.swaps.empty())) && out.swaps.size() < bound) {
        // Exchanged rather than copied: the old position is not needed again, and the next Copy
        // overwrites it. This must come before advance, which plays on from `here`.
        std::swap(here, next);
        const std::size_t at = out.swaps.size();
        std::size_t pick = 0;
        const std::optional<PlaySwap> forced = at == 0 ? tutorial : std::nullopt;
        // With a forced swap, a single candidate or no rollouts there is nothing to compare, and
        // pick stays 0, the best ranked.
        if (!forced && candidates.size() > 1 && o.rollouts > 0) {
            std::vector<double> total(candidates.size(), 0.0);
            std::vector<int> visits(candidates.size(), 0);
            for (int t = 0; t < o.rollouts; ++t) {
                std::size_t c = 0;
                double best = -1.0;
                for (std::size_t k = 0; k < candidates.size(); ++k) {
                    // Untried swaps come first, in rank order. Then the mean plus a bonus that
                    // shrinks with visits: at t = 8, a mean of 0.5 over 4 visits scores about 0.87
                    // and a mean of 0.2 over 1 visit about 0.94, so the second is tried.
                    const double ucb = visits[k] == 0 ? 1e9 - static_cast<double>(k)
                                                      : total[k] / visits[k] +
                                                            0.5 * std::sqrt(std::log(t + 1.0) / visits[k]);
                    if (ucb > best) {
                        best = ucb;
                        c = k;
                    }
                }
                // A fresh copy for each rollout, with its own random seed, so rollouts sample
                // different futures and leave `here` as it was.
                PlayCopy from = here;
                from.rules.random.Seed(rng.NextU64());
                Random rolloutTies(rng.NextU64());
                Refusals rolloutRefusals;
                const HeadlessPlay::Chooser roll = [&](Board& b, std::size_t made) -> std::optional<PlaySwap> {
                    if (made == at) {
                        rolloutRefusals.Gave(candidates[c], made);
                        return candidates[c];
                    }
                    // After the candidate come at most `depth` greedy swaps; with depth 0 the
                    // rollout is judged on the candidate alone.
                    if (made > at + static_cast<std::size_t>(std::max(o.depth, 0))) return std::nullopt;
                    rolloutRefusals.See(b, made);
                    std::vector<PlaySwap> ranked =
                        Ranked(SimBot::Greedy, SimGrid::Of(b), SimTargets::Of(level, b), rolloutRefusals, rolloutTies);
                    if (ranked.empty()) return std::nullopt;
                    rolloutRefusals.Gave(ranked[0], made);
                    return ranked[0];
                };
                const PlayResult rolled = play.PlayFrom(seed, from, at, roll, false);
                ++out.rollouts;
                total[c] += Reward(rolled, level);
                ++visits[c];
            }
            // The most tried; the better mean among equals, then the earlier (the better ranked).
            for (std::size_t k = 1; k < candidates.size(); ++k) {
                // A candidate may be unvisited when there are fewer rollouts than candidates,
                // hence the guard on the division.
                const double mk = visits[k] ? total[k] / visits[k] : 0.0;
                const double mp = visits[pick] ? total[pick] / visits[pick] : 0.0;
                if (visits[k] > visits[pick] || (visits[k] == visits[pick] && mk > mp)) pick = k;
            }
        }
        const PlaySwap chosen = forced ? *forced : candidates[pick];
        out.swaps.push_back(chosen);
        r = advance(chosen, at);
        if (r.stop != PlayStop::Played) break;
    }
    // The game played whole from its seed and swaps, as `crumble replay` plays it.
    const std::vector<PlaySwap> swaps = out.swaps;
    // Updated before each replayed swap, so it ends as the count before the last one. With no
    // swaps it keeps the value seen by advance.
    int finalMovesLeft = lastMovesLeft;
    const PlayResult whole = play.Play(
        seed,
        [&](Board& b, std::size_t made) -> std::optional<PlaySwap> {
            // The replay gives the recorded swaps and nothing more; the result is read from it,
            // not from the stretches played by advance.
            if (made >= swaps.size()) return std::nullopt;
            finalMovesLeft = b.moveLeft;
            return swaps[made];
        },
        false);
    ReadSummary(whole, finalMovesLeft, out);
    // Not a loss of the bot's: counted apart, as a play that did not settle.
    if (copyFailed && !out.won && out.stop == PlayStop::Played) out.stop = PlayStop::DidNotSettle;
    return out;
}

}  // namespace

// `seed` sets the game and `tieSeed` the bot's own draws, so the bot's choices use up none of the
// game's random numbers.
SimPlayResult PlayWithBot(HeadlessPlay& play, const LevelData& level, std::uint64_t seed, std::uint64_t tieSeed,
                          const SimBotOptions& options) {
    Random rng(tieSeed);
    if (options.bot == SimBot::Mcts) return PlayMcts(play, level, seed, rng, options);
    SimPlayResult out;
    Refusals refusals;
    int lastMovesLeft = 0;
    const std::size_t bound = SwapBound(level);
    const HeadlessPlay::Chooser choose = [&](Board& b, std::size_t made) -> std::optional<PlaySwap> {
        // Giving no swap ends the play; so does running out of swaps that were not refused.
        if (made >= bound) return std::nullopt;
        refusals.See(b, made);
        lastMovesLeft = b.moveLeft;
        if (made == 0)
            if (const std::optional<PlaySwap> tutorial = TutorialSwap(b)) {
                refusals.Gave(*tutorial, made);
                out.swaps.push_back(*tutorial);
                return tutorial;
            }
        const std::vector<PlaySwap> ranked =
            Ranked(options.bot, SimGrid::Of(b), SimTargets::Of(level, b), refusals, rng);
        if (ranked.empty()) return std::nullopt;
        refusals.Gave(ranked[0], made);
        // Recorded as given, even if the board then refuses it, so that a swap's place in the list
        // agrees with `made`.
        out.swaps.push_back(ranked[0]);
        return ranked[0];
    };
    const PlayResult r = play.Play(seed, choose, false);
    ReadSummary(r, lastMovesLeft, out);
    return out;
}

}  // namespace crumble
