// Cost of the engine core per frame on a board-sized scene, and of the churn a cascade causes.

#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace crumble {
namespace {

// Its virtual update does almost nothing, so the frame pays for dispatching one more component per
// piece.
struct Piece : Component {
    int frames = 0;
    void Update() override { ++frames; }
};

// Lays index i out in rows of nine, y going down: i = 40 is column 4, row 4, at (3.8, -3.8).
GameObject* MakePiece(World& w, GameObject* parent, int i) {
    GameObject* o = w.CreateObject("item", parent);
    o->SetLocalPosition({static_cast<float>(i % 9) * 0.95f, -static_cast<float>(i / 9) * 0.95f, 0});
    o->AddComponent<SpriteRenderer>()->sprite = {"Cookies/blue", 90, 90, 100};
    o->AddComponent<BoxCollider2D>();
    o->AddComponent<Piece>();
    return o;
}

// 81 pieces under a board, a third of them moving.
void BM_BoardFrame(benchmark::State& state) {
    HeadlessBackend b;
    World& w = b.world();
    w.CreateObject("Camera")->AddComponent<Camera>();
    GameObject* board = w.CreateObject("Board");
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 81; ++i) pieces.push_back(MakePiece(w, board, i));
    // Takes 27 pieces, the whole of columns 0, 3 and 6. One leg lasts about 18 frames, so the
    // ping-pong loop keeps tween work in later iterations.
    for (int i = 0; i < 81; i += 3)
        Tweens::MoveBy(pieces[static_cast<std::size_t>(i)], {0, -0.95f, 0},
                       {.duration = 0.3f, .loop = LoopType::PingPong});
    for (auto _ : state) b.Step(1.0f / 60.0f);
}
BENCHMARK(BM_BoardFrame);

// A cascade: destroy 20 pieces, make 20 new ones falling in, every frame.
void BM_DestroyAndRefill(benchmark::State& state) {
    HeadlessBackend b;
    World& w = b.world();
    w.CreateObject("Camera")->AddComponent<Camera>();
    GameObject* board = w.CreateObject("Board");
    std::vector<Ref<GameObject>> pieces;
    for (int i = 0; i < 81; ++i) pieces.emplace_back(MakePiece(w, board, i));
    std::size_t next = 0;
    for (auto _ : state) {
        for (int k = 0; k < 20; ++k) {
            // The index wraps over 81 slots at 20 a frame, so a piece is replaced after four or
            // five frames, before its 0.2 s tween (about 12 frames) ends.
            auto& slot = pieces[next++ % pieces.size()];
            Destroy(slot);
            // Placed by k, not by the slot's old cell, so new pieces share the top 20 positions
            // while the count stays 81.
            GameObject* o = MakePiece(w, board, k);
            Tweens::MoveBy(o, {0, -2, 0}, {.duration = 0.2f, .ease = Ease::Linear});
            slot = o;
        }
        b.Step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_DestroyAndRefill);

void BM_OverlapPoint(benchmark::State& state) {
    HeadlessBackend b;
    World& w = b.world();
    GameObject* board = w.CreateObject("Board");
    for (int i = 0; i < 81; ++i) MakePiece(w, board, i);
    // The point is the centre of piece 40. No frame is stepped, so the loop times the query alone.
    for (auto _ : state) benchmark::DoNotOptimize(Physics2D::OverlapPoint(Vec2{3.8f, -3.8f}));
}
BENCHMARK(BM_OverlapPoint);

}  // namespace
}  // namespace crumble
