// The particle component: motion as a function of time, its own random numbers, life and reuse
// through the effect pool, and UI particles under a canvas.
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

constexpr const char* kPath = "Effects/Test Burst";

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

void RegisterBurst(World& world) {
    world.CreateObject("Main Camera")->AddComponent<Camera>()->orthographicSize = 8.0f;
    world.resources().RegisterSprite(Sprite{"fx/spark", 64.0f, 64.0f, 100.0f});
    Resources::RegisterTemplate(kPath, [](World& w) {
        GameObject* root = w.CreateObject("Test Burst");
        root->AddComponent<ParticleEffect>()->duration = 0.6f;
        Configure(w.CreateObject("Sparks", root)->AddComponent<ParticleSystem>());
        return root;
    });
}

std::vector<Vec3> ChildPositions(const GameObject* root) {
    std::vector<Vec3> out;
    for (auto* sys : root->GetComponentsInChildren<ParticleSystem>(true))
        for (auto* c : sys->gameObject()->children()) out.push_back(c->position());
    return out;
}

TEST(Particles, SameMomentSamePicture_WhateverTheFrames) {
    // A burst seen 0.3 s after it started, reached by 18 short frames or by 3 long ones.
    auto run = [](float step, int frames) {
        HeadlessBackend backend(11);
        RegisterBurst(backend.world());
        backend.Step(1.0f / 60.0f);
        GameObject* fx = EffectPool::Current().Get(kPath, Vec3{1.0f, 2.0f, 0.0f});
        for (int k = 0; k < frames; ++k) backend.Step(step);
        return ChildPositions(fx);
    };
    const auto fine = run(1.0f / 60.0f, 18);
    const auto coarse = run(0.1f, 3);
    ASSERT_EQ(fine.size(), 12u);
    ASSERT_EQ(coarse.size(), fine.size());
    bool moved = false;
    for (std::size_t k = 0; k < fine.size(); ++k) {
        EXPECT_NEAR(fine[k].x, coarse[k].x, 1e-4f) << "particle " << k;
        EXPECT_NEAR(fine[k].y, coarse[k].y, 1e-4f) << "particle " << k;
        moved = moved || Vec3::Distance(fine[k], Vec3{1.0f, 2.0f, 0.0f}) > 0.1f;
    }
    EXPECT_TRUE(moved) << "the burst never left its starting point";
}

TEST(Particles, LeaveTheGameRandomSequenceAlone) {
    HeadlessBackend without(5);
    without.RunFixed(0.2f);
    HeadlessBackend withFx(5);  // current from here on
    RegisterBurst(withFx.world());
    for (int k = 0; k < 3; ++k) EffectPool::Current().Get(kPath, Vec3{});
    withFx.RunFixed(0.2f);
    // The same draws come next in both worlds.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(withFx.world().random().NextU64(), without.world().random().NextU64());
}

TEST(Particles, SeedGivesTheSameBurstAndBurstsDiffer) {
    auto firstBurst = [](std::uint64_t seed) {
        HeadlessBackend backend(seed);
        RegisterBurst(backend.world());
        GameObject* fx = EffectPool::Current().Get(kPath, Vec3{});
        backend.RunFixed(0.2f);
        return ChildPositions(fx);
    };
    const auto a = firstBurst(3), b = firstBurst(3), c = firstBurst(4);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(a[k] == b[k]);
    bool differs = false;
    for (std::size_t k = 0; k < a.size(); ++k) differs = differs || !(a[k] == c[k]);
    EXPECT_TRUE(differs) << "another seed should scatter the particles differently";
}

TEST(Particles, MotionUnderGravityAndDragMatchesIntegration) {
    HeadlessBackend backend(1);
    GameObject* obj = backend.world().CreateObject("P");
    ParticleSystem* p = obj->AddComponent<ParticleSystem>();
    backend.world().resources().RegisterSprite(Sprite{"fx/spark", 64.0f, 64.0f, 100.0f});
    p->sprite = "fx/spark";
    p->burstCount = 1;
    p->lifetimeMin = p->lifetimeMax = 2.0f;
    p->speedMin = p->speedMax = 4.0f;
    p->angleMin = p->angleMax = 30.0f;
    p->gravity = Vec2{0.0f, -9.0f};
    p->drag = 2.0f;
    p->Play();
    // dv/dt = g - k v, integrated in small steps.
    Vec2 pos{}, vel{4.0f * std::cos(30.0f * Mathf::Deg2Rad), 4.0f * std::sin(30.0f * Mathf::Deg2Rad)};
    const float dt = 1e-4f;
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
    EXPECT_FALSE(p->ParticleAt(0, 2.0f, at, size, rot, col)) << "alive past its lifetime";
    EXPECT_FALSE(p->ParticleAt(0, -0.01f, at, size, rot, col)) << "alive before the burst";
}

TEST(Particles, DieWithTheirLifeAndComeBackFromThePool) {
    HeadlessBackend backend(2);
    RegisterBurst(backend.world());
    GameObject* fx = EffectPool::Current().Get(kPath, Vec3{});
    auto* sys = fx->GetComponentInChildren<ParticleSystem>(true);
    backend.RunFixed(0.1f);
    EXPECT_EQ(sys->aliveCount(), 12);
    // Drawn as sprites of the particle sprite.
    int drawn = 0;
    for (const DrawItem& d : backend.renderer().lastFrame()) drawn += d.image == "fx/spark";
    EXPECT_EQ(drawn, 12);

    backend.RunFixed(0.6f);
    EXPECT_EQ(sys->aliveCount(), 0);
    EXPECT_FALSE(fx->activeSelf()) << "the pool should have taken the finished effect back";

    GameObject* again = EffectPool::Current().Get(kPath, Vec3{2.0f, 0.0f, 0.0f});
    EXPECT_EQ(again, fx) << "the finished instance is reused";
    EXPECT_EQ(EffectPool::Current().InstanceCount(kPath), 1);
    backend.RunFixed(0.1f);
    EXPECT_EQ(sys->burstNumber(), 2);
    EXPECT_EQ(sys->aliveCount(), 12);
}

TEST(Particles, UnderACanvasTheyAreUIImagesInCanvasUnits) {
    HeadlessBackend backend(3);
    RegisterBurst(backend.world());
    GameObject* canvas = backend.world().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* holder = backend.world().CreateObject("Star", canvas);
    GameObject* fx = Resources::Instantiate(kPath, holder);
    backend.RunFixed(0.05f);
    auto* sys = fx->GetComponentInChildren<ParticleSystem>(true);
    ASSERT_GT(sys->aliveCount(), 0);
    for (auto* c : sys->gameObject()->children()) {
        EXPECT_NE(c->GetComponent<UIImage>(), nullptr);
        EXPECT_EQ(c->GetComponent<SpriteRenderer>(), nullptr);
    }
    // 0.2 - 0.3 world units across is 16 - 24 canvas units; a UI picture is 100 units at scale 1.
    for (auto* c : sys->gameObject()->children()) {
        if (!c->activeSelf()) continue;
        EXPECT_GT(c->localScale().x * 100.0f, 5.0f);
        EXPECT_LT(c->localScale().x * 100.0f, 30.0f);
    }
    int screenItems = 0;
    for (const DrawItem& d : backend.renderer().lastFrame())
        screenItems += d.image == "fx/spark" && d.space == DrawItem::Space::Screen;
    EXPECT_EQ(screenItems, sys->aliveCount());
}

}  // namespace
}  // namespace crumble
