// The catalogue's effects: every path builds something visible that goes away on time, and the
// stripe beams of a real board reach its edges along their row, column or diagonal.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "board/fx/score_popup.h"
#include "board/item.h"
#include "board/node.h"
#include "board/tile.h"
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
#include "ui/help.h"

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
        // Drawn every frame, as in the window: the looks only a player sees are made.
        backend.renderer().DrawOnDemand(nullptr);
        EnsureGameServices(world);
        LevelLoader::instance->level = level;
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

    int level = 1;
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
// ends there and showed a seam across the beam. Its rounded ends stop at the frame.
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
    // Swept out to the end of its ease: within a pixel or two of the frame, never past it.
    EXPECT_NEAR(b.x - 0.5f * b.height, std::min(left, right), 2.0f);
    EXPECT_NEAR(b.x + 0.5f * b.height, std::max(left, right), 2.0f);
    EXPECT_GE(b.x - 0.5f * b.height, std::min(left, right) - 0.5f);
    EXPECT_LE(b.x + 0.5f * b.height, std::max(left, right) + 0.5f);
}

// The frame of the board in screen pixels, y down as draw items are placed.
struct PixelBox {
    float left, right, top, bottom;
};
PixelBox FramePixels(World& world, const Board& board) {
    Camera* cam = Camera::main();
    const float half = 0.5f * Board::NodeSize();
    Board& b = const_cast<Board&>(board);
    const Vec3 first = b.NodeLocalPosition(0, 0), last = b.NodeLocalPosition(b.Rows() - 1, b.Columns() - 1);
    const Vec3 a = cam->WorldToScreenPoint(Vec3{first.x - half, first.y + half, 0.0f});
    const Vec3 c = cam->WorldToScreenPoint(Vec3{last.x + half, last.y - half, 0.0f});
    const float h = static_cast<float>(world.app().screenHeight);
    return {a.x, c.x, h - a.y, h - c.y};
}

// How far a drawn upright quad reaches past the box, in pixels (0 inside); turned quads count by
// their centre. A glow shows out to 0.4 of its size (its picture fades to nothing past that).
float PixelsOutside(const DrawItem& d, const PixelBox& box) {
    const bool across = std::fabs(std::fmod(std::fabs(d.rotation), 180.0f) - 90.0f) < 1.0f;
    const bool upright = across || std::fabs(std::fmod(std::fabs(d.rotation), 180.0f)) < 1.0f;
    const float shown = d.image == "fx/glow" ? 0.8f : 1.0f;
    const float hw = upright ? 0.5f * shown * (across ? d.height : d.width) : 0.0f;
    const float hh = upright ? 0.5f * shown * (across ? d.width : d.height) : 0.0f;
    return std::max(
        {0.0f, box.left - (d.x - hw), (d.x + hw) - box.right, box.top - (d.y - hh), (d.y + hh) - box.bottom});
}

// Everything a beam draws, from the first frame to its end: the beam, its tips and its sparks.
std::vector<DrawItem> BeamPieces(const DrawList& list, const GameObject* root) {
    std::set<std::uint64_t> ids;
    std::vector<const GameObject*> stack{root};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        if (g->name() != "Flash") ids.insert(g->id());  // the flash is a burst at the stripe itself
        for (const GameObject* c : g->children()) stack.push_back(c);
    }
    std::vector<DrawItem> out;
    for (const DrawItem& d : list)
        if (ids.count(d.objectId)) out.push_back(d);
    return out;
}

TEST_F(BoardBeams, NothingOfABeamLeavesTheFrame) {
    struct Case {
        const char* what;
        std::string_view (*path)();
        int i, j;
        float rotation;
    } cases[] = {
        {"row on the left edge", &Configure::ColumnBreakerAnimation1, 4, 0, 90.0f},
        {"column in the top row", &Configure::ColumnBreakerAnimation2, 0, 5, 0.0f},
        {"wide row along the top edge", &Configure::BigColumnBreakerAnimation3, 0, 4, 90.0f},
        {"wide column along the right edge", &Configure::BigColumnBreakerAnimation4, 3, 8, 0.0f},
    };
    const PixelBox frame = FramePixels(backend.world(), *board);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Vec3 at = board->NodeLocalPosition(k.i, k.j);
        GameObject* anim = Resources::Instantiate(k.path(), Vec3{at.x, at.y, -12.0f});
        ASSERT_NE(anim, nullptr);
        anim->SetRotation(Vec3{0.0f, 0.0f, k.rotation});
        float worst = 0.0f;
        int drawn = 0;
        for (int f = 0; f < 60; ++f) {
            backend.Step(1.0f / 60.0f);
            for (const DrawItem& d : BeamPieces(backend.renderer().lastFrame(), anim)) {
                ++drawn;
                worst = std::max(worst, PixelsOutside(d, frame));
            }
        }
        EXPECT_GT(drawn, 60) << "the beam drew next to nothing";
        EXPECT_LE(worst, 1.0f) << "pixels past the frame";
        DestroyImmediate(anim);
    }
}

// Made and drawn in the same frame, before any update: the beam must not show at its picture's full
// length (a thin line across the whole row and past the board) before it starts to sweep.
TEST_F(BoardBeams, TheFrameABeamIsMadeInShowsNoLine) {
    const Vec3 at = board->NodeLocalPosition(4, 4);
    GameObject* anim = Resources::Instantiate(Configure::ColumnBreakerAnimation5(), Vec3{at.x, at.y, -12.0f});
    ASSERT_NE(anim, nullptr);
    anim->SetRotation(Vec3{0.0f, 0.0f, 90.0f});
    const DrawList list = CollectDrawList(backend.world());
    EXPECT_TRUE(BeamPieces(list, anim).empty());
    DestroyImmediate(anim);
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

// Level 2 is cut at its corners: a beam along its top row stops at the row's own cells.
class ShapedBoardBeams : public BoardBeams {
  protected:
    ShapedBoardBeams() { level = 2; }
};

TEST_F(ShapedBoardBeams, RowBeamStopsAtTheCellsOfItsRow) {
    ASSERT_FALSE(Tile::TileNode(board->GetNode(0, 1)));
    ASSERT_TRUE(Tile::TileNode(board->GetNode(0, 2)) && Tile::TileNode(board->GetNode(0, 6)));
    const Vec3 at = board->NodeLocalPosition(0, 4);
    GameObject* anim = Resources::Instantiate(Configure::ColumnBreakerAnimation1(), Vec3{at.x, at.y, -12.0f});
    ASSERT_NE(anim, nullptr);
    anim->SetRotation(Vec3{0.0f, 0.0f, 90.0f});
    backend.RunFixed(0.2f);
    auto* sweep = anim->GetComponent<StripeSweep>();
    // Two and a half cells each way: columns 2 to 6.
    EXPECT_NEAR(sweep->reachA(), 2.5f * Board::NodeSize(), 1e-3f);
    EXPECT_NEAR(sweep->reachB(), 2.5f * Board::NodeSize(), 1e-3f);
    DestroyImmediate(anim);
}

int PicturesOf(const DrawList& list, std::string_view sprite) {
    int n = 0;
    for (const DrawItem& d : list) n += d.image == sprite ? 1 : 0;
    return n;
}

// Level 4 has three pass-through cells in its fourth row: each shows as a hole, the other cells not.
class HoledBoard : public BoardBeams {
  protected:
    HoledBoard() { level = 4; }
};

TEST_F(HoledBoard, EveryPassThroughCellShowsTheHole) {
    backend.Step(1.0f / 60.0f);
    EXPECT_EQ(PicturesOf(backend.renderer().lastFrame(), PassThroughLook::kSprite), 3);
    const Vec3 hole = board->NodeLocalPosition(3, 4);
    const Vec3 at = Camera::main()->WorldToScreenPoint(hole);
    bool found = false;
    for (const DrawItem& d : backend.renderer().lastFrame())
        if (d.image == PassThroughLook::kSprite && std::fabs(d.x - at.x) < 1.0f) found = true;
    EXPECT_TRUE(found) << "no hole drawn at the middle pass-through cell";
}

// Cells that are no cell at all (the cut corners) show nothing of their own.
TEST_F(ShapedBoardBeams, CellsOutsideTheShapeShowNoHole) {
    backend.Step(1.0f / 60.0f);
    EXPECT_EQ(PicturesOf(backend.renderer().lastFrame(), PassThroughLook::kSprite), 0);
}

// The hinted pieces glow while they wiggle, and only they; the glow is gone with the wiggle.
TEST_F(BoardBeams, HintedPiecesGlowForTheWiggle) {
    auto lit = [this] {
        std::set<Item*> items;
        for (const DrawItem& d : backend.renderer().lastFrame()) {
            if (d.objectName != "Hint Glow") continue;
            for (Item* item : board->GetListItems())
                if (item && item->view() && item->view()->Find("Hint Glow") &&
                    item->view()->Find("Hint Glow")->id() == d.objectId)
                    items.insert(item);
        }
        return items;
    };
    EXPECT_TRUE(lit().empty());
    // Level 1 holds its hints back for the tutorial; the player skips it.
    ASSERT_NE(Help::instance, nullptr);
    Help::instance->SelfDisactive();
    ASSERT_TRUE(backend.RunUntil([&] { return !board->hintItems.empty() && !lit().empty(); }, 10.0f));
    backend.RunFixed(0.3f);
    std::set<Item*> hinted;
    for (const Ref<Item>& item : board->hintItems) hinted.insert(item.get());
    EXPECT_EQ(lit(), hinted);
    backend.RunFixed(1.0f);
    EXPECT_TRUE(lit().empty()) << "the glow outlasted the wiggle";
}

// "+N" where points were scored: it shows at once, rises, is gone within its life, and a faded
// popup is used again rather than a new one made.
TEST_F(Effects, ScorePointsRiseFadeAndAreReused) {
    auto texts = [this](const std::string& label) {
        std::vector<DrawItem> out;
        for (const DrawItem& d : CollectDrawList(backend.world()))
            if (d.kind == DrawItem::Kind::Text && d.text == label) out.push_back(d);
        return out;
    };
    ShowScorePoints(40, Vec3{1.0f, -2.0f, 0.0f}, 5);
    auto first = texts("+40");
    ASSERT_EQ(first.size(), 2u) << "the number and its shadow";
    const Vec3 at = Camera::main()->WorldToScreenPoint(Vec3{1.0f, -2.0f, 0.0f});
    EXPECT_NEAR(first.back().x, at.x, 1.0f);
    backend.RunFixed(0.4f);
    auto later = texts("+40");
    ASSERT_EQ(later.size(), 2u);
    EXPECT_LT(later.back().y, first.back().y - 5.0f) << "it rises (y grows downwards on the screen)";
    backend.RunFixed(0.5f);
    EXPECT_TRUE(texts("+40").empty());
    ShowScorePoints(60, Vec3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(texts("+60").size(), 2u);
    EXPECT_EQ(backend.world().FindComponents<ScorePopup>(true).size(), 1u);
    // Nothing is shown for no points.
    ShowScorePoints(0, Vec3{}, 1);
    EXPECT_EQ(backend.world().FindComponents<ScorePopup>(true).size(), 1u);
}

}  // namespace
}  // namespace crumble
