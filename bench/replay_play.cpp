// CPU cost of one whole headless play: a plain 9 x 9 board in six colours, 30 swaps, driven the way
// `crumble replay` drives it (the backend's fast-forward clock between swaps, a dragged finger for
// each swap, an event sink as the replay tool sets). Nothing draws, so this is what rules cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "board/board.h"
#include "board/game_events.h"
#include "board/item.h"
#include "board/node.h"
#include "level/level_loader.h"
#include "level/level_parser.h"
#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "scenes/play_scene.h"

namespace crumble {
namespace {

constexpr int kSwaps = 30;
constexpr float kMaxSettleSeconds = 600.0f;

// Level 1's grid with all six colours, more moves than the play needs and a score target out of
// reach, so the level never ends before the last swap.
std::optional<LevelParseResult> PlainLevel() {
    auto text = Resources::LoadText("levels/1");
    if (!text) return std::nullopt;
    auto map = nlohmann::json::parse(*text, nullptr, false);
    if (map.is_discarded()) return std::nullopt;
    auto& p = map["properties"];
    p["cookies"] = "1,1,1,1,1,1";
    p["cookies_weight"] = "10,10,10,10,10,10";
    p["moves"] = kSwaps + 10;
    p["target_1"] = "1,100000000";
    p["target_2"] = "";
    LevelParseResult parsed = ParseLevel(map.dump(), "bench plain level");
    if (!parsed.ok() || parsed.level.row != 9 || parsed.level.column != 9) return std::nullopt;
    return parsed;
}

int ColourAt(Board& b, int i, int j) {
    if (i < 0 || j < 0 || i >= b.Rows() || j >= b.Columns()) return 0;
    Node* n = b.GetNode(i, j);
    Item* it = n ? n->item.get() : nullptr;
    return it ? it->color : 0;
}

// Whether the colour at (i, j) would stand in a line of three once (i, j) holds colour c.
bool MakesLine(Board& b, int i, int j, int c, int skipI, int skipJ) {
    if (c == 0) return false;
    for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
        int n = 1;
        for (int s : {1, -1})
            for (int k = 1;; ++k) {
                int r = i + s * di * k, q = j + s * dj * k;
                if ((r == skipI && q == skipJ) || ColourAt(b, r, q) != c) break;
                ++n;
            }
        if (n >= 3) return true;
    }
    return false;
}

struct Swap {
    int i, j, di, dj;
};

// The first swap in reading order that makes a line, as a simple player would find it.
std::optional<Swap> FindSwap(Board& b) {
    for (int i = 0; i < b.Rows(); ++i)
        for (int j = 0; j < b.Columns(); ++j)
            for (auto [di, dj] : {std::pair{0, 1}, std::pair{1, 0}}) {
                int a = ColourAt(b, i, j), c = ColourAt(b, i + di, j + dj);
                if (a == 0 || c == 0 || a == c) continue;
                if (MakesLine(b, i, j, c, i + di, j + dj) || MakesLine(b, i + di, j + dj, a, i, j))
                    return Swap{i, j, di, dj};
            }
    return std::nullopt;
}

bool TakesInput(const Board& b) {
    return b.state == GAME_STATE::WAITING_USER_SWAP && b.IsQuiet() && b.moveLeft >= 1;
}

// One play from the level's start; returns the swaps the board kept.
int Play(const LevelParseResult& level, std::uint64_t seed) {
    int kept = 0;
    HeadlessBackend backend(seed);
    GameEvents::SetSink([&](std::string_view name, const nlohmann::ordered_json& fields, float) {
        if (name == "swap" && fields.value("result", "") == "kept") ++kept;
    });
    EnsureGameServices(backend.world());
    LevelLoader* loader = LevelLoader::instance;
    static_cast<LevelData&>(*loader) = level.level;
    loader->names = level.names;
    loader->level = 1;
    Ref<Board> board(BuildPlayScene(backend.world()));
    auto settle = [&] {
        return backend.RunUntil([&] { return !board || TakesInput(*board); }, kMaxSettleSeconds,
                                RunMode::FastForward);
    };
    auto step = [&] { backend.Step(1.0f / 60.0f); };
    for (int k = 0; k < kSwaps && settle(); ++k) {
        auto swap = FindSwap(*board);
        if (!swap) break;
        Item* item = board->GetNode(swap->i, swap->j)->item.get();
        // The finger moves one cell towards the neighbour, as the replay tool drags.
        const Vec3 start = item->gameObject()->position();
        const Vec3 offset{static_cast<float>(swap->dj) * Board::NodeSize(),
                          static_cast<float>(-swap->di) * Board::NodeSize(), 0};
        backend.Press(backend.ScreenPointOf(start));
        step();
        backend.MoveTo(backend.ScreenPointOf(start + offset * 0.5f));
        step();
        backend.MoveTo(backend.ScreenPointOf(start + offset));
        step();
        backend.Release();
        step();
        step();
    }
    settle();
    GameEvents::ClearSink();
    return kept;
}

void BM_ReplayPlay(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "crumble-replay-bench";
    std::filesystem::create_directories(dir);
    Storage::SetDataDir(dir);
    SetLogSink([](std::string_view) {});
    auto level = PlainLevel();
    if (!level) {
        state.SkipWithError("level 1 did not load as a plain 9 x 9 level");
        SetLogSink({});
        return;
    }
    int kept = 0;
    for (auto _ : state) kept = Play(*level, 1);
    SetLogSink({});
    Storage::SetDataDir({});
    if (kept < kSwaps) state.SkipWithError("fewer than 30 swaps were kept");
    state.counters["swaps"] = kept;
}
BENCHMARK(BM_ReplayPlay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace crumble
