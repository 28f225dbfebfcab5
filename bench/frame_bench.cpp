// Frame cost of the play screen at its busiest: a full 9 x 9 board where every piece is a breaker, so
// one blast chains across the whole board with every explosion, beam and burst on screen, followed by
// the refill and its cascades. Each iteration is one headless frame of 1/60 s: components, routines
// and tweens, particles, collecting the sorted draw list and handing it to a renderer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fx/effect_templates.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/headless/headless.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/storage.h"
#include "platform/world.h"
#include "scenes/play_scene.h"

namespace crumble {
namespace {

// Takes the draw list as a drawing backend would, without a window: walks every item once.
class SubmitRenderer : public Renderer {
  public:
    void BeginFrame(const FrameInfo& frame) override { checksum_ += static_cast<double>(frame.width); }
    void Draw(const DrawList& items) override {
        for (const DrawItem& d : items) checksum_ += d.x + d.y + d.width * d.color.a;
        last_ = items.size();
        total_ += items.size();
    }
    void EndFrame() override {}
    bool SaveScreenshot(const std::string&) override { return false; }
    std::size_t last() const { return last_; }
    std::size_t total() const { return total_; }
    double checksum() const { return checksum_; }

  private:
    std::size_t last_ = 0;
    std::size_t total_ = 0;
    double checksum_ = 0.0;
};

class CascadeFixture {
  public:
    CascadeFixture() : backend_(7) {
        const auto dir = std::filesystem::temp_directory_path() / "crumble-frame-bench";
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
        SetLogSink([](std::string_view) {});
        World& world = backend_.world();
        world.SetRenderer(&renderer_);
        EnsureGameServices(world);
        LevelLoader::instance->level = 1;
        ok_ = LevelLoader::instance->LoadLevel(false).ok() && LevelLoader::instance->row == 9 &&
              LevelLoader::instance->column == 9;
        if (!ok_) return;
        board_ = Ref<Board>(BuildPlayScene(world));
        RegisterEffectTemplates();
        ok_ = backend_.RunUntil([this] { return Ready(); }, 30.0f);
    }
    ~CascadeFixture() { SetLogSink({}); }

    bool ok() const { return ok_; }
    bool Ready() const {
        return board_ && board_->state == GAME_STATE::WAITING_USER_SWAP && board_->IsQuiet();
    }
    bool Busy() const { return board_ && !board_->IsQuiet(); }

    // Every piece becomes a breaker (column, row, bomb and X in turn) and one of them goes off.
    void Trigger() {
        Board& b = *board_;
        // The level must not end: targets and moves stay out of reach.
        for (int32_t* left : {&b.target1Left, &b.target2Left, &b.target3Left, &b.target4Left})
            if (*left > 0) *left = 1000000;
        b.moveLeft = 1000000;
        ITEM_TYPE(*kinds[4])
        (ITEM_TYPE) = {&ItemKind::GetColumnBreaker, &ItemKind::GetRowBreaker, &ItemKind::GetBombBreaker,
                       &ItemKind::GetXBreaker};
        for (int i = 0; i < b.Rows(); ++i)
            for (int j = 0; j < b.Columns(); ++j)
                if (Node* n = b.GetNode(i, j))
                    if (Item* it = n->GetItem(); it && it->IsCookie())
                        it->type = kinds[(i + j) % 4](it->type);
        b.lockSwap = true;
        if (Node* n = b.GetNode(4, 4))
            if (Item* it = n->GetItem()) it->Destroy(false);
        b.FindMatches();
    }

    void Frame() { backend_.Step(1.0f / 60.0f); }
    const SubmitRenderer& renderer() const { return renderer_; }

  private:
    SubmitRenderer renderer_;
    HeadlessBackend backend_;
    Ref<Board> board_;
    bool ok_ = false;
};

void BM_CascadeFrame(benchmark::State& state) {
    CascadeFixture f;
    if (!f.ok()) {
        state.SkipWithError("level 1 (9 x 9) did not load or the board never became ready");
        return;
    }
    std::int64_t frames = 0;
    std::size_t items = 0;
    std::size_t peak = 0;
    double worst = 0.0;         // microseconds of the slowest frame of all
    double cascadeWorst = 0.0;  // and of the cascade under way
    std::vector<double> worstOfEach;
    for (auto _ : state) {
        if (!f.Busy()) {
            state.PauseTiming();
            if (frames > 0) worstOfEach.push_back(cascadeWorst);
            cascadeWorst = 0.0;
            // Let the end-of-move bookkeeping finish before the next blast.
            for (int k = 0; k < 60 && !f.Ready(); ++k) f.Frame();
            f.Trigger();
            state.ResumeTiming();
        }
        const auto begin = std::chrono::steady_clock::now();
        f.Frame();
        const double took =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
        worst = std::max(worst, took);
        cascadeWorst = std::max(cascadeWorst, took);
        ++frames;
        items += f.renderer().last();
        peak = std::max(peak, f.renderer().last());
    }
    benchmark::DoNotOptimize(f.renderer().checksum());
    state.counters["draw_items"] =
        benchmark::Counter(static_cast<double>(items) / std::max<std::int64_t>(frames, 1));
    state.counters["peak_items"] = static_cast<double>(peak);
    // The heaviest frame of a blast, as the median over the blasts: the single slowest frame of a long
    // run also holds whatever else the machine did at that moment.
    std::sort(worstOfEach.begin(), worstOfEach.end());
    state.counters["heaviest_frame_us"] =
        worstOfEach.empty() ? cascadeWorst : worstOfEach[worstOfEach.size() / 2];
    state.counters["blasts"] = static_cast<double>(worstOfEach.size());
    state.counters["worst_frame_us"] = worst;
}
BENCHMARK(BM_CascadeFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace crumble
