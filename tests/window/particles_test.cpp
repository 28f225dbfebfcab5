// The particle component: motion as a function of time, its own random numbers, particles as data
// drawn in one run, life and reuse through the effect pool, and UI particles under a canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/effects.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {
namespace {

// RegisterBurst files its template under this path, and the tests that go through the pool or
// Resources::Instantiate ask for the same one, so both sides have to use this constant.
constexpr const char* kPath = "Effects/Test Burst";

// The numbers here carry the tests' expectations. The shortest life is 0.4 s, so a look at a burst
// up to 0.3 s old finds all 12 particles; the longest is 0.6 s, so at 0.7 s none is left. Changing
// a lifetime or the count means changing the sizes and times checked below.
ParticleSystem* Configure(ParticleSystem* p) {
    p->sprite = "fx/spark";
    p->burstCount = 12;
    p->lifetimeMin = 0.4f;
    p->lifetimeMax = 0.6f;
    p->speedMin = 1.0f;
    p->speedMax = 3.0f;
    p->gravity = Vec2{0.0f, -5.0f};
    p->drag = 1.5f;
    p->spinMin = 30.0f;
    p->spinMax = 200.0f;
    p->startSizeMin = 0.2f;
    p->startSizeMax = 0.3f;
    p->endSizeFactor = 0.5f;
    return p;
}

// Needs a world of its own backend, with no other main camera. Half a screen height is 8 world
// units, so 1280 pixels show 16 units and one unit is 80 pixels.
void RegisterBurst(World& world) {
    world.CreateObject("Main Camera")->AddComponent<Camera>()->orthographicSize = 8.0f;
    world.resources().RegisterSprite(Sprite{"fx/spark", 64.0f, 64.0f, 100.0f});
    // The builder captures nothing and works on the world it is handed, so a registration made
    // through one backend holds no reference to that backend's world after it is gone.
    Resources::RegisterTemplate(kPath, [](World& w) {
        GameObject* root = w.CreateObject("Test Burst");
        root->AddComponent<ParticleEffect>()->duration = 0.6f;
        Configure(w.CreateObject("Sparks", root)->AddComponent<ParticleSystem>());
        return root;
    });
}

// Where the frame shows the burst's particles (screen pixels), in drawing order.
std::vector<Vec2> DrawnSparks(HeadlessBackend& backend) {
    std::vector<Vec2> out;
    for (const DrawItem& d : backend.renderer().lastFrame())
        if (d.image == "fx/spark") out.push_back({d.x, d.y});
    return out;
}

// Three short-lived backends reach the same age by different routes: 18 steps of 1/60 s and 3
// steps of 0.1 s both make 0.3 s. A position summed up frame by frame would drift apart between
// the two step sizes.
TEST(Particles, SameMomentSamePicture_WhateverTheFramesAndWhetherTheyWereDrawn) {
    // A burst seen 0.3 s after it started, reached by 18 short frames or by 3 long ones, with every
    // frame drawn or only the last one looked at.
    auto run = [](float step, int frames, bool drawEveryFrame) {
        // The seed is the same in each run, so particle k of one list is particle k of the others
        // and they can be compared by index.
        HeadlessBackend backend(11);
        if (drawEveryFrame) backend.renderer().DrawOnDemand(nullptr);
        RegisterBurst(backend.world());
        backend.Step(1.0f / 60.0f);
        EffectPool::Current().Get(kPath, Vec3{1.0f, 2.0f, 0.0f});
        for (int k = 0; k < frames; ++k) backend.Step(step);
        return DrawnSparks(backend);
    };
    const auto fine = run(1.0f / 60.0f, 18, true);
    ASSERT_EQ(fine.size(), 12u);
    for (const auto& other : {run(0.1f, 3, false), run(1.0f / 60.0f, 18, false)}) {
        ASSERT_EQ(other.size(), fine.size());
        for (std::size_t k = 0; k < fine.size(); ++k) {
            EXPECT_NEAR(fine[k].x, other[k].x, 1e-2f) << "particle " << k;
            EXPECT_NEAR(fine[k].y, other[k].y, 1e-2f) << "particle " << k;
        }
    }
    // Equal pictures would also come from a burst that never moves, so this second part measures
    // the distance from the start. The extra backend only supplies the camera that projects the
    // origin to the screen.
    HeadlessBackend still(11);
    RegisterBurst(still.world());
    const Vec2 origin = still.ScreenPointOf(Vec3{1.0f, 2.0f, 0.0f});
    bool moved = false;
    // Draw items count y downwards and ScreenPointOf upwards, hence 1280 - p.y. Leaving gravity
    // aside, even the slowest particle gets (1 - e^-0.45) / 1.5 = 0.24 units in 0.3 s, about 19
    // pixels, well over the 5 asked for.
    for (const Vec2& p : fine) moved = moved || std::hypot(p.x - origin.x, 1280.0f - p.y - origin.y) > 5.0f;
    EXPECT_TRUE(moved) << "the burst never left its starting point";
}

// The particles are data of their system: a burst makes no objects, and its draw items come in one
// run, carrying the system's object.
TEST(Particles, ABurstMakesNoObjectsAndDrawsInOneRun) {
    HeadlessBackend backend(4);
    RegisterBurst(backend.world());
    GameObject* fx = EffectPool::Current().Get(kPath, Vec3{});
    GameObject* sparks = fx->GetComponentInChildren<ParticleSystem>()->gameObject();
    // Counted after Get, because the instance itself brings a root and a child object; only
    // objects added while the burst runs would change the number.
    const std::size_t objects = backend.world().ObjectCount();
    backend.RunFixed(0.1f);
    EXPECT_EQ(backend.world().ObjectCount(), objects);
    const DrawList& frame = backend.renderer().lastFrame();
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < frame.size(); ++k)
        if (frame[k].image == "fx/spark") at.push_back(k);
    ASSERT_EQ(at.size(), 12u);
    // Twelve neighbouring items, say 5 to 16, differ by 11 from first to last. One foreign item
    // among them would make it 12.
    EXPECT_EQ(at.back() - at.front(), at.size() - 1) << "the burst is split up in the draw list";
    for (std::size_t k : at) {
        EXPECT_EQ(frame[k].objectId, sparks->id());
        EXPECT_EQ(frame[k].space, DrawItem::Space::World);
        EXPECT_GT(frame[k].width, 0.0f);
    }
}

// Both worlds start from seed 5 and run for 0.2 s in all, one of them with three bursts. If a
// burst drew from the world's generator, the next numbers would no longer agree.
TEST(Particles, LeaveTheGameRandomSequenceAlone) {
    HeadlessBackend without(5);
    without.RunFixed(0.2f);
    HeadlessBackend withFx(5);  // current from here on
    RegisterBurst(withFx.world());
    for (int k = 0; k < 3; ++k) EffectPool::Current().Get(kPath, Vec3{});
    withFx.RunFixed(0.1f);
    EXPECT_EQ(DrawnSparks(withFx).size(), 36u);
    // Brings this world to the same 0.2 s as the other one, so that elapsed time cannot be what
    // separates the sequences.
    withFx.RunFixed(0.1f);
    // The same draws come next in both worlds.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(withFx.world().random().NextU64(), without.world().random().NextU64());
}

TEST(Particles, SeedGivesTheSameBurstAndBurstsDiffer) {
    auto firstBurst = [](std::uint64_t seed) {
        HeadlessBackend backend(seed);
        RegisterBurst(backend.world());
        EffectPool::Current().Get(kPath, Vec3{});
        backend.RunFixed(0.2f);
        return DrawnSparks(backend);
    };
    const auto a = firstBurst(3), b = firstBurst(3), c = firstBurst(4);
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    bool differs = false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // Compared exactly, without a tolerance: the same seed and the same steps have to repeat
        // the same arithmetic.
        EXPECT_TRUE(a[k] == b[k]) << "particle " << k;
        differs = differs || !(a[k] == c[k]);
    }
    EXPECT_TRUE(differs) << "another seed should scatter the particles differently";
}

TEST(Particles, MotionUnderGravityAndDragMatchesIntegration) {
    HeadlessBackend backend(1);
    GameObject* obj = backend.world().CreateObject("P");
    ParticleSystem* p = obj->AddComponent<ParticleSystem>();
    backend.world().resources().RegisterSprite(Sprite{"fx/spark", 64.0f, 64.0f, 100.0f});
    p->sprite = "fx/spark";
    p->burstCount = 1;
    // With each minimum equal to its maximum the random numbers have no influence, which leaves
    // one known path to compare with.
    p->lifetimeMin = p->lifetimeMax = 2.0f;
    p->speedMin = p->speedMax = 4.0f;
    p->angleMin = p->angleMax = 30.0f;
    p->gravity = Vec2{0.0f, -9.0f};
    p->drag = 2.0f;
    p->Play();
    // dv/dt = g - k v, integrated in small steps.
    Vec2 pos{}, vel{4.0f * std::cos(30.0f * Mathf::Deg2Rad), 4.0f * std::sin(30.0f * Mathf::Deg2Rad)};
    const float dt = 1e-4f;
    // 10000 steps of 0.0001 s make 1 s, the age asked for below. Solving the equation by hand
    // gives x = 3.46 * 0.432 = 1.50 and y = -4.5 + 6.5 * 0.432 = -1.69, where 0.432 is (1 - e^-2)
    // / 2.
    for (int k = 0; k < 10000; ++k) {
        vel += (p->gravity - vel * p->drag) * dt;
        pos += vel * dt;
    }
    Vec2 at;
    float size = 0.0f, rot = 0.0f;
    Color col;
    ASSERT_TRUE(p->ParticleAt(0, 1.0f, at, size, rot, col));
    EXPECT_NEAR(at.x, pos.x, 2e-3f);
    EXPECT_NEAR(at.y, pos.y, 2e-3f);
    // Life includes its start and excludes its end: at exactly 2.0 s the particle is already gone.
    EXPECT_FALSE(p->ParticleAt(0, 2.0f, at, size, rot, col)) << "alive past its lifetime";
    EXPECT_FALSE(p->ParticleAt(0, -0.01f, at, size, rot, col)) << "alive before the burst";
}

TEST(Particles, DieWithTheirLifeAndComeBackFromThePool) {
    HeadlessBackend backend(2);
    RegisterBurst(backend.world());
    GameObject* fx = EffectPool::Current().Get(kPath, Vec3{});
    // This pointer is kept while the effect goes back to the pool and comes out again, so the
    // counts before, between and after belong to one instance.
    auto* sys = fx->GetComponentInChildren<ParticleSystem>(true);
    backend.RunFixed(0.1f);
    EXPECT_EQ(sys->aliveCount(), 12);
    EXPECT_TRUE(sys->isPlaying());
    EXPECT_EQ(DrawnSparks(backend).size(), 12u);

    // The burst is now 0.7 s old, past both the longest particle life and the effect's duration of
    // 0.6 s.
    backend.RunFixed(0.6f);
    EXPECT_EQ(sys->aliveCount(), 0);
    EXPECT_TRUE(DrawnSparks(backend).empty());
    EXPECT_FALSE(fx->activeSelf()) << "the pool should have taken the finished effect back";

    GameObject* again = EffectPool::Current().Get(kPath, Vec3{2.0f, 0.0f, 0.0f});
    EXPECT_EQ(again, fx) << "the finished instance is reused";
    EXPECT_EQ(EffectPool::Current().InstanceCount(kPath), 1);
    backend.RunFixed(0.1f);
    // The number goes on counting across reuse, so 2 shows that a second burst was started on the
    // old instance.
    EXPECT_EQ(sys->burstNumber(), 2);
    EXPECT_EQ(sys->aliveCount(), 12);

    sys->Stop();
    EXPECT_FALSE(sys->isPlaying());
    EXPECT_EQ(sys->aliveCount(), 0);
    // The last frame still holds the picture from before Stop, so a new one has to be made before
    // looking.
    backend.Step(1.0f / 60.0f);
    EXPECT_TRUE(DrawnSparks(backend).empty()) << "a stopped burst still shows";
}

TEST(Particles, UnderACanvasTheyAreUIImagesInCanvasUnits) {
    HeadlessBackend backend(3);
    RegisterBurst(backend.world());
    GameObject* canvas = backend.world().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* holder = backend.world().CreateObject("Star", canvas);
    // Instantiated directly under the canvas rather than taken from the pool, so that the system
    // has a canvas above it from the start.
    GameObject* fx = Resources::Instantiate(kPath, holder);
    backend.RunFixed(0.05f);
    auto* sys = fx->GetComponentInChildren<ParticleSystem>(true);
    EXPECT_TRUE(sys->underCanvas());
    ASSERT_GT(sys->aliveCount(), 0);
    // 0.2 - 0.3 world units across is 16 - 24 canvas units, shrinking towards half of that (the
    // canvas is at scale 1 on a 720 x 1280 screen).
    int screenItems = 0;
    for (const DrawItem& d : backend.renderer().lastFrame()) {
        if (d.image != "fx/spark") continue;
        EXPECT_EQ(d.space, DrawItem::Space::Screen);
        // The true range is 8 to 24, from half of the smallest start size to the largest one; the
        // limits leave some room on both sides.
        EXPECT_GT(d.width, 5.0f);
        EXPECT_LT(d.width, 30.0f);
        ++screenItems;
    }
    EXPECT_EQ(screenItems, sys->aliveCount());
    // Taken out of the canvas, the same burst shows in the world again.
    fx->SetParent(nullptr);
    EXPECT_FALSE(sys->underCanvas());
    // The space of the draw items changes only with a newly built frame, whereas underCanvas
    // answers right after the move.
    backend.Step(1.0f / 60.0f);
    int worldItems = 0;
    for (const DrawItem& d : backend.renderer().lastFrame())
        worldItems += d.image == "fx/spark" && d.space == DrawItem::Space::World;
    EXPECT_EQ(worldItems, sys->aliveCount());
}

}  // namespace
}  // namespace crumble
