// crumble-winrate: how often a greedy player wins each level, to tune the campaign's difficulty.
//
//   crumble-winrate [--plays N] [--threads T] [--first-seed S] LEVEL.json...
//
// One JSON object a line per level: {"file", "plays", "wins", "rate", "low", "high", "score_p10",
// "score_p50", "score_p90"}, where low..high is the 95% Wilson interval of the rate and the scores
// are the spread of the winning scores (for the star thresholds).
// The player looks one swap ahead: of the swaps that make a line it takes the one that makes the
// best special (a combination, then five, crossing lines, four), then one under a collectible, then
// the one nearest the bottom,
// with the play's seed breaking ties,
// so plays differ by seed and the same seed plays the same game.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "board/board.h"
#include "board/item.h"
#include "board/node.h"
#include "level/level_parser.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "scenes/headless_play.h"

namespace crumble {
namespace {

// What the player sees of a cell: a colour to line up (0 for none) and whether it may be moved.
struct Cell {
    int colour = 0;
    bool movable = false;
    bool special = false;  // a breaker or a rainbow: swapped with another special it goes off
    bool rainbow = false;  // swapped with a cookie, a breaker or a rainbow it goes off
    bool cookie = false;   // a plain cookie or a breaker
    bool cup = false;      // a collectible: lines below it bring it down to its exit
};

struct Grid {
    int rows = 0, columns = 0;
    std::vector<Cell> cells;
    const Cell& at(int i, int j) const {
        static const Cell none;
        if (i < 0 || j < 0 || i >= rows || j >= columns) return none;
        return cells[static_cast<size_t>(i * columns + j)];
    }
};

Grid Read(Board& b) {
    Grid g{b.Rows(), b.Columns(), {}};
    g.cells.resize(static_cast<size_t>(g.rows * g.columns));
    for (int i = 0; i < g.rows; ++i)
        for (int j = 0; j < g.columns; ++j) {
            Node* n = b.GetNode(i, j);
            Item* it = n ? n->item.get() : nullptr;
            if (!it) continue;
            Cell& c = g.cells[static_cast<size_t>(i * g.columns + j)];
            c.movable = it->Movable();
            c.colour = it->Matchable() ? it->color : 0;
            c.rainbow = it->type == ITEM_TYPE::COOKIE_RAINBOW;
            c.special = Item::IsBreaker(it->type) || c.rainbow;
            c.cookie = it->IsCookie() || Item::IsBreaker(it->type);
            c.cup = it->IsCollectible();
        }
    return g;
}

// The lines through (i, j) once it holds colour c, not counting (skipI, skipJ): what they make,
// 0 for no line, 3 a plain line, 5 a line of four, 7 crossing lines (a bomb or X breaker), 8 five.
int LineValue(const Grid& g, int i, int j, int c, int skipI, int skipJ) {
    if (c == 0) return 0;
    int run[2] = {1, 1};
    for (int axis = 0; axis < 2; ++axis) {
        const int di = axis == 1, dj = axis == 0;
        for (int s : {1, -1})
            for (int k = 1;; ++k) {
                const int r = i + s * di * k, q = j + s * dj * k;
                if ((r == skipI && q == skipJ) || g.at(r, q).colour != c) break;
                ++run[axis];
            }
    }
    const int longest = std::max(run[0], run[1]);
    if (longest >= 5) return 8;
    if (run[0] >= 3 && run[1] >= 3) return 7;
    if (longest == 4) return 5;
    return longest >= 3 ? 3 : 0;
}

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::optional<PlaySwap> Greedy(Board& b, std::uint64_t seed, std::size_t made) {
    // Swaps the board undid cost no move; a play that makes far more swaps than it has moves is
    // stuck on one, and ends as a loss.
    if (made > static_cast<std::size_t>(4 * b.moveLeft + 200)) return std::nullopt;
    const Grid g = Read(b);
    std::optional<PlaySwap> best;
    std::int64_t bestScore = -1;
    for (int i = 0; i < g.rows; ++i)
        for (int j = 0; j < g.columns; ++j)
            for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
                const Cell& a = g.at(i, j);
                const Cell& o = g.at(i + di, j + dj);
                if (!a.movable || !o.movable) continue;
                int value = 0;
                if ((a.special && o.special) || (a.rainbow && o.cookie) || (o.rainbow && a.cookie)) {
                    value = 9;
                } else if (a.colour != o.colour) {
                    value = std::max(LineValue(g, i, j, o.colour, i + di, j + dj),
                                     LineValue(g, i + di, j + dj, a.colour, i, j));
                    if (value < 3) continue;
                } else {
                    continue;
                }
                // A line under a collectible brings it down.
                int under = 0;
                for (int r = 0; r < i && !under; ++r) under = g.at(r, j).cup || g.at(r, j + dj).cup;
                const std::uint64_t tie =
                    Mix(seed * 1000003u + made * 7919u + static_cast<unsigned>(i * 97 + j * 2 + di)) & 0xffff;
                const std::int64_t score = (std::int64_t{value} << 24) + (std::int64_t{under} << 22) +
                                           (std::int64_t{i} << 16) + static_cast<std::int64_t>(tie);
                if (score > bestScore) {
                    bestScore = score;
                    best = PlaySwap{i, j, di, dj};
                }
            }
    return best;
}

bool Won(const PlayResult& r, const LevelData& level) {
    if (!r.levelEnded || r.summary.is_null()) return false;
    const auto& left = r.summary["targets_left"];
    const int score = r.summary.value("score", 0);
    for (int slot = 1; slot <= 4; ++slot) {
        const TARGET_TYPE t = level.TargetType(slot);
        if (t == TARGET_TYPE::NONE) continue;
        if (t == TARGET_TYPE::SCORE ? score < level.TargetAmount(slot) : left[slot - 1].get<int>() > 0)
            return false;
    }
    return true;
}

struct Tally {
    std::mutex lock;
    int wins = 0;
    std::vector<int> scores;  // of the wins
};

int Percentile(std::vector<int> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

int Run(int argc, char** argv) {
    int plays = 100;
    int threads = 4;
    std::uint64_t firstSeed = 1;
    std::vector<std::string> files;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        auto next = [&]() -> std::string {
            if (k + 1 >= argc) {
                std::cerr << "crumble-winrate: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++k];
        };
        if (a == "--plays") {
            plays = std::atoi(next().c_str());
        } else if (a == "--threads") {
            threads = std::atoi(next().c_str());
        } else if (a == "--first-seed") {
            firstSeed = std::strtoull(next().c_str(), nullptr, 10);
        } else if (a == "--help" || a == "-h") {
            std::cout << "usage: crumble-winrate [--plays N] [--threads T] [--first-seed S] LEVEL.json...\n";
            return 0;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty() || plays < 1 || threads < 1) {
        std::cerr << "usage: crumble-winrate [--plays N] [--threads T] [--first-seed S] LEVEL.json...\n";
        return 2;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("crumble-winrate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    int status = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const LevelParseResult level = ParseLevel(text.str(), file);
        if (!in || !level.ok()) {
            std::cerr << (level.ok() ? file + ": cannot be read" : level.error) << "\n";
            status = 1;
            continue;
        }
        // The level's number, when the file is named after it, so the tutorial's table applies.
        int number = std::atoi(std::filesystem::path(file).stem().string().c_str());
        Tally tally;
        std::atomic<int> nextPlay{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                Storage::SetDataDir(dir);
                SetLogSink([](std::string_view) {});
                HeadlessPlay play(level, number);
                for (int p; (p = nextPlay++) < plays;) {
                    const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(p);
                    const PlayResult r = play.Play(
                        seed, [seed](Board& b, std::size_t made) { return Greedy(b, seed, made); }, false);
                    if (!Won(r, level.level)) continue;
                    const std::lock_guard<std::mutex> hold(tally.lock);
                    ++tally.wins;
                    tally.scores.push_back(r.summary.value("score", 0));
                }
                SetLogSink({});
            });
        for (auto& th : pool) th.join();
        const double n = plays, w = tally.wins, p = w / n, z = 1.96;
        const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
        const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
        char line[512];
        std::snprintf(line, sizeof line,
                      "{\"file\":\"%s\",\"plays\":%d,\"wins\":%d,\"rate\":%.3f,\"low\":%.3f,\"high\":%.3f,"
                      "\"score_p10\":%d,\"score_p50\":%d,\"score_p90\":%d}",
                      file.c_str(), plays, tally.wins, p, std::max(0.0, centre - half),
                      std::min(1.0, centre + half), Percentile(tally.scores, 0.1),
                      Percentile(tally.scores, 0.5), Percentile(tally.scores, 0.9));
        std::cout << line << std::endl;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}

}  // namespace
}  // namespace crumble

int main(int argc, char** argv) {
    return crumble::Run(argc, argv);
}
