// The catalogue's effects: every path builds something visible that goes away on time, and the
// stripe beams of a real board reach its edges along their row, column or diagonal.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board/board_templates.h"
#include "board/fx/effect_templates.h"
#include "board/fx/fx_components.h"
#include "board/item.h"
#include "board/node.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/effects.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "platform/world.h"
#include "scenes/play_scene.h"

namespace crumble {
namespace {

using Accessor = std::string_view (*)();

// Pooled bursts and how long they last at most.
const std::vector<Accessor> kBursts = {
    &Configure::BlueCookieExplosion,   &Configure::GreenCookieExplosion, &Configure::OrangeCookieExplosion,
    &Configure::PurpleCookieExplosion, &Configure::RedCookieExplosion,   &Configure::YellowCookieExplosion,
    &Configure::BreakerExplosion1,     &Configure::BreakerExplosion2,    &Configure::BreakerExplosion3,
    &Configure::BreakerExplosion4,     &Configure::BreakerExplosion5,    &Configure::BreakerExplosion6,
    &Configure::ColRowBreaker1,        &Configure::ColRowBreaker2,       &Configure::ColRowBreaker3,
    &Configure::ColRowBreaker4,        &Configure::ColRowBreaker5,       &Configure::ColRowBreaker6,
    &Configure::RainbowExplosion,      &Configure::MarshmallowExplosion, &Configure::ChocolateExplosion,
    &Configure::RingExplosion,         &Configure::StarExplode};
const std::vector<Accessor> kAnimations = {
    &Configure::ColumnBreakerAnimation1,    &Configure::ColumnBreakerAnimation2,
    &Configure::ColumnBreakerAnimation3,    &Configure::ColumnBreakerAnimation4,
    &Configure::ColumnBreakerAnimation5,    &Configure::ColumnBreakerAnimation6,
    &Configure::BigColumnBreakerAnimation1, &Configure::BigColumnBreakerAnimation2,
    &Configure::BigColumnBreakerAnimation3, &Configure::BigColumnBreakerAnimation4,
    &Configure::BigColumnBreakerAnimation5, &Configure::BigColumnBreakerAnimation6};

// Draw items that come from the effect's own objects.
int ItemsFrom(const DrawList& list, const GameObject* root) {
    std::set<std::uint64_t> ids;
    std::vector<const GameObject*> stack{root};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        ids.insert(g->id());
        for (const GameObject* c : g->children()) stack.push_back(c);
    }
    int n = 0;
    for (const DrawItem& d : list) n += ids.count(d.objectId) ? 1 : 0;
    return n;
}

class Effects : public ::testing::Test {
  protected:
    void SetUp() override {
        backend.world().CreateObject("Main Camera")->AddComponent<Camera>()->orthographicSize = 8.0f;
        // As in the game: the board's own stand-ins first (they also read the sprite sizes), then ours.
        RegisterBoardTemplates();
        RegisterEffectTemplates();
        backend.Step(1.0f / 60.0f);
    }
    HeadlessBackend backend{9};
};

TEST_F(Effects, EveryBurstShowsThenReturnsToThePool) {
    for (Accessor path : kBursts) {
        SCOPED_TRACE(std::string(path()));
        ASSERT_TRUE(Resources::Has(path()));
        GameObject* fx = EffectPool::Current().Get(path(), Vec3{0.5f, -1.0f, 0.0f});
        ASSERT_NE(fx, nullptr);
        auto* effect = fx->GetComponent<ParticleEffect>();
        ASSERT_NE(effect, nullptr);
        EXPECT_GT(effect->duration, 0.0f);
        // Lasts as long as its slowest particles, and they fit in it.
        for (auto* sys : fx->GetComponentsInChildren<ParticleSystem>(true))
            EXPECT_LE(sys->duration(), effect->duration);
        backend.RunFixed(0.05f);
        EXPECT_GT(ItemsFrom(backend.renderer().lastFrame(), fx), 0) << "nothing of the effect is drawn";
        backend.RunFixed(effect->duration + 0.05f);
        EXPECT_FALSE(fx->activeSelf()) << "still showing after its duration";
        EXPECT_EQ(ItemsFrom(backend.renderer().lastFrame(), fx), 0);
    }
}

TEST_F(Effects, BoosterHighlightStaysUntilRemoved) {
    GameObject* fx = Resources::Instantiate(Configure::BoosterActive(), Vec3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(fx, nullptr);
    backend.RunFixed(3.0f);
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_GT(ItemsFrom(backend.renderer().lastFrame(), fx), 0);
    Destroy(fx);
    backend.Step(1.0f / 60.0f);
    EXPECT_EQ(backend.world().FindObject("Booster Active", true), nullptr);
}

TEST_F(Effects, StripeBeamsWithoutABoardReachAFixedDistanceAndFade) {
    for (Accessor path : kAnimations) {
        SCOPED_TRACE(std::string(path()));
        GameObject* anim = Resources::Instantiate(path(), Vec3{0.0f, 0.0f, -12.0f});
        ASSERT_NE(anim, nullptr);
        auto* sweep = anim->GetComponent<StripeSweep>();
        ASSERT_NE(sweep, nullptr);
        backend.RunFixed(0.1f);
        EXPECT_FLOAT_EQ(sweep->reachA(), sweep->fallbackReach);
        EXPECT_GT(ItemsFrom(backend.renderer().lastFrame(), anim), 0);
        // Gone before the board removes the object at 1 s.
        EXPECT_FLOAT_EQ(sweep->AlphaAt(1.0f), 0.0f);
        backend.RunFixed(0.95f);
        EXPECT_EQ(ItemsFrom(backend.renderer().lastFrame(), anim), 0) << "beam still drawn at 1 s";
        DestroyImmediate(anim);
    }
}

TEST(DistanceToRectEdge, Cases) {
    const Vec2 c{0.0f, 0.0f}, half{4.0f, 2.0f};
    struct Case {
        Vec2 from, dir;
        float expected;
    } cases[] = {
        {{0, 0}, {1, 0}, 4.0f},
        {{0, 0}, {0, -1}, 2.0f},
        {{3, 1}, {-1, 0}, 7.0f},
        {{4, 0}, {1, 0}, 0.0f},   // on the edge, going out
        {{5, 0}, {-1, 0}, 0.0f},  // outside
        {{0, 0}, {0.70710678f, 0.70710678f}, 2.0f * 1.41421356f},
    };
    for (const Case& k : cases) EXPECT_NEAR(DistanceToRectEdge(k.from, k.dir, c, half), k.expected, 1e-4f);
}

// A real board: level 1 (9 x 9) on the headless backend, with these effects in place of the board's.
class BoardBeams : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("crumble-fx-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Storage::SetDataDir(dir);
        World& world = backend.world();
        EnsureGameServices(world);
        LevelLoader::instance->level = 1;
        ASSERT_TRUE(LevelLoader::instance->LoadLevel(false).ok());
        board = Ref<Board>(BuildPlayScene(world));
        RegisterEffectTemplates();
        ASSERT_TRUE(backend.RunUntil(
            [this] { return board && board->state == GAME_STATE::WAITING_USER_SWAP && board->IsQuiet(); },
            20.0f));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Fires the item at (i, j) as the given breaker and returns the beams it leaves after `seconds`.
    std::vector<StripeSweep*> Fire(int i, int j, ITEM_TYPE (*breaker)(ITEM_TYPE), float seconds) {
        Item* item = board->GetNode(i, j)->GetItem();
        EXPECT_NE(item, nullptr);
        if (!item) return {};
        item->type = breaker(ItemKind::CookieOfColor(item->color));
        board->lockSwap = true;
        item->Destroy(false);
        board->FindMatches();
        backend.RunFixed(seconds);
        return backend.world().FindComponents<StripeSweep>();
    }

    std::filesystem::path dir;
    LogCapture quiet;
    HeadlessBackend backend{21};
    Ref<Board> board;
};

// The tip of a beam half, in world space.
Vec2 Tip(const StripeSweep& s, bool positive) {
    const GameObject* o = s.gameObject();
    const float a = o->rotation().z * Mathf::Deg2Rad;
    const Vec2 dir{-std::sin(a), std::cos(a)};
    return o->position().xy() + dir * (positive ? s.reachA() : -s.reachB());
}

TEST_F(BoardBeams, RowAndColumnBeamsSpanTheBoard) {
    const float half = 0.5f * 9.0f * Board::NodeSize();
    auto beams = Fire(3, 2, &ItemKind::GetRowBreaker, 0.2f);
    ASSERT_FALSE(beams.empty());
    StripeSweep* row = beams.front();
    EXPECT_NEAR(row->reachA() + row->reachB(), 2.0f * half, 1e-3f);
    EXPECT_NEAR(std::fabs(Tip(*row, true).x), half, 1e-3f);
    EXPECT_NEAR(std::fabs(Tip(*row, false).x), half, 1e-3f);
    EXPECT_NEAR(Tip(*row, true).y, board->NodeLocalPosition(3, 2).y, 1e-3f);
    // The board takes the beam away after a second.
    backend.RunFixed(1.0f);
    for (StripeSweep* s : backend.world().FindComponents<StripeSweep>(true)) EXPECT_NE(s, row);
}

// Drawn as one piece from tip to tip: two halves meeting at the stripe overlapped their rounded
// ends there and showed a seam across the beam.
TEST_F(BoardBeams, RowBeamIsOneUnbrokenSpriteFromEdgeToEdge) {
    auto beams = Fire(3, 2, &ItemKind::GetRowBreaker, 0.33f);  // swept out, still at full width
    ASSERT_FALSE(beams.empty());
    StripeSweep* row = beams.front();
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    std::vector<DrawItem> pieces;
    for (const DrawItem& d : backend.renderer().lastFrame())
        if (d.objectId == row->beam->id()) pieces.push_back(d);
    ASSERT_EQ(pieces.size(), 1u);
    const DrawItem& b = pieces.front();
    EXPECT_NEAR(std::fabs(std::fmod(b.rotation, 180.0f)), 90.0f, 1e-3f) << "the quad's length runs across";
    const float left = cam->WorldToScreenPoint(Vec3{Tip(*row, false).x, 0.0f, 0.0f}).x;
    const float right = cam->WorldToScreenPoint(Vec3{Tip(*row, true).x, 0.0f, 0.0f}).x;
    // The rounded ends reach a quarter of the beam's width past each tip.
    const float cap = 0.25f * b.width + 1.0f;
    EXPECT_NEAR(b.x - 0.5f * b.height, std::min(left, right), cap);
    EXPECT_NEAR(b.x + 0.5f * b.height, std::max(left, right), cap);
}

TEST_F(BoardBeams, DiagonalBeamsEndOnTheBoardEdge) {
    const float half = 0.5f * 9.0f * Board::NodeSize();
    auto beams = Fire(2, 6, &ItemKind::GetXBreaker, 0.2f);
    ASSERT_GE(beams.size(), 2u);
    for (StripeSweep* s : beams) {
        for (bool positive : {true, false}) {
            const Vec2 tip = Tip(*s, positive);
            // On the boundary: one coordinate on an edge, the other inside.
            const float outside = std::max(std::fabs(tip.x), std::fabs(tip.y)) - half;
            EXPECT_NEAR(outside, 0.0f, 1e-3f);
        }
        EXPECT_NEAR(std::fabs(std::fmod(s->gameObject()->rotation().z, 90.0f)), 45.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace crumble
