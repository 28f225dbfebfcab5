// The play screen's top strip on windows of every shape: it never leaves the screen sideways and never
// covers more of the height than on the reference screen, where the board is framed just below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/hud_layout.h"

namespace crumble {
namespace {

struct Box {
    float left, right, bottom, top;  // screen pixels, y up
};

Box ScreenBox(World& world, const std::string& name) {
    GameObject* obj = world.FindObject(name, true);
    EXPECT_NE(obj, nullptr) << name;
    auto* rt = obj ? obj->GetComponent<RectTransform>() : nullptr;
    if (!rt) return {};
    const auto c = rt->GetWorldCorners();
    return {c[0].x, c[2].x, c[0].y, c[2].y};
}

TEST(HudFit, StripKeepsToTheScreenAndToItsShareOfTheHeight) {
    struct Case {
        int width, height;
    } cases[] = {{720, 1280}, {972, 1728}, {540, 1280}, {1600, 900}, {1000, 1000}, {1920, 600}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        LogCapture quiet;  // no sprites are loaded here: each picture falls back to a plain square
        HeadlessBackend backend{3};
        backend.SetScreenSize(k.width, k.height);
        World& world = backend.world();
        world.CreateObject("Main Camera")->AddComponent<Camera>()->orthographicSize = 8.0f;
        GameObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        BuildPlayHud(world, canvas);
        backend.Step(1.0f / 60.0f);
        backend.Step(1.0f / 60.0f);

        const float w = static_cast<float>(k.width), h = static_cast<float>(k.height);
        const Box strip = ScreenBox(world, "HUD Strip");
        EXPECT_NEAR(strip.top, h, 0.5f) << "the strip hangs from the top edge";
        EXPECT_GE(strip.left, -0.5f);
        EXPECT_LE(strip.right, w + 0.5f);
        EXPECT_NEAR(0.5f * (strip.left + strip.right), 0.5f * w, 0.5f);
        // 300 of the reference screen's 1280 rows: the board's frame starts below them.
        EXPECT_LE(strip.top - strip.bottom, h * 300.0f / 1280.0f + 0.5f);
        // Only shrunk where it has to be: it fills the screen's width or that share of the height.
        const bool fillsWidth = strip.right - strip.left >= w - 0.5f;
        const bool fillsShare = strip.top - strip.bottom >= h * 300.0f / 1280.0f - 0.5f;
        const bool designSize = world.FindObject("HUD Strip", true)->localScale().x >= 0.999f;
        EXPECT_TRUE(fillsWidth || fillsShare || designSize);

        // The bar's plate spans the width and is as tall as the strip's bar (200 of its 300 rows).
        const Box plate = ScreenBox(world, "Top Bar Area");
        EXPECT_NEAR(plate.left, 0.0f, 0.5f);
        EXPECT_NEAR(plate.right, w, 0.5f);
        EXPECT_NEAR(plate.top - plate.bottom, (strip.top - strip.bottom) * 200.0f / 300.0f, 0.5f);
    }
}

}  // namespace
}  // namespace crumble
