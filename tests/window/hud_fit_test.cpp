// The play screen's HUD on windows of every shape: sized by the shorter side, upright a strip that never
// leaves the screen sideways nor covers more of the height than on the reference screen (the board
// is framed just below it), held sideways a panel beside the board; its text never under 14 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "ui/hud_layout.h"

// The play view lives with the commands, which no test program links; its one file is compiled in here.
#include "app/play_view.cpp"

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

struct Screen {
    int width, height;
};

// The HUD alone on a headless screen of that size, after its first frames.
class HudOn {
  public:
    explicit HudOn(Screen k) {
        backend.SetScreenSize(k.width, k.height);
        World& world = backend.world();
        world.CreateObject("Main Camera")->AddComponent<Camera>()->orthographicSize = 8.0f;
        GameObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        BuildPlayHud(world, canvas);
        backend.Step(1.0f / 60.0f);
        backend.Step(1.0f / 60.0f);
    }
    World& world() { return backend.world(); }
    const DrawList& frame() { return backend.renderer().lastFrame(); }

  private:
    LogCapture quiet;  // no sprites are loaded here: each picture falls back to a plain square
    HeadlessBackend backend{3};
};

TEST(HudFit, UprightStripKeepsToTheScreenAndToItsShareOfTheHeight) {
    const Screen cases[] = {{720, 1280}, {972, 1728}, {540, 1280}, {480, 854}, {1000, 1000}};
    for (const Screen& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        HudOn hud(k);
        World& world = hud.world();
        const float w = static_cast<float>(k.width), h = static_cast<float>(k.height);
        const Box strip = ScreenBox(world, "HUD Strip");
        EXPECT_NEAR(strip.top, h, 0.5f) << "the strip hangs from the top edge";
        EXPECT_GE(strip.left, -0.5f);
        EXPECT_LE(strip.right, w + 0.5f);
        EXPECT_NEAR(0.5f * (strip.left + strip.right), 0.5f * w, 0.5f);
        // 300 of the reference screen's 1280 rows: the board's frame starts below them.
        EXPECT_LE(strip.top - strip.bottom, h * 300.0f / 1280.0f + 0.5f);
        // As large as 720 points across the shorter side make it, unless the width or that share
        // of the height stop it.
        const float wanted = std::min(w, h) / 720.0f * 720.0f;
        const bool fillsWidth = strip.right - strip.left >= w - 0.5f;
        const bool fillsShare = strip.top - strip.bottom >= h * 300.0f / 1280.0f - 0.5f;
        const bool asWanted = std::fabs((strip.right - strip.left) - wanted) < 1.0f;
        EXPECT_TRUE(fillsWidth || fillsShare || asWanted);

        // The bar's plate spans the width and is as tall as the strip's bar (200 of its 300 rows).
        const Box plate = ScreenBox(world, "Top Bar Area");
        EXPECT_NEAR(plate.left, 0.0f, 0.5f);
        EXPECT_NEAR(plate.right, w, 0.5f);
        EXPECT_NEAR(plate.top - plate.bottom, (strip.top - strip.bottom) * 200.0f / 300.0f, 0.5f);
    }
}

// Held sideways the HUD is a panel in the top-left corner, within a third of the width and the
// height, so that it stays beside a board centred on the screen; its plate covers the bar's part.
TEST(HudFit, SidewaysHudIsAPanelBesideTheBoard) {
    const Screen cases[] = {{1280, 720}, {1600, 900}, {1920, 600}, {854, 480}};
    for (const Screen& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        HudOn hud(k);
        World& world = hud.world();
        const float w = static_cast<float>(k.width), h = static_cast<float>(k.height);
        const Box panel = ScreenBox(world, "HUD Strip");
        EXPECT_NEAR(panel.left, 0.0f, 0.5f);
        EXPECT_NEAR(panel.top, h, 0.5f);
        EXPECT_LE(panel.right, 0.34f * w + 0.5f);
        EXPECT_GE(panel.bottom, -0.5f);
        const Box plate = ScreenBox(world, "Top Bar Area");
        EXPECT_NEAR(plate.left, 0.0f, 0.5f);
        EXPECT_NEAR(plate.right, panel.right, 0.5f);
        EXPECT_NEAR(plate.top, h, 0.5f);
        EXPECT_LT(plate.bottom, ScreenBox(world, "Progress Frame").bottom) << "the bar sits on its plate";
        // The target slots hang under the plate, inside the panel.
        const Box row = ScreenBox(world, "UITarget");
        EXPECT_LE(row.top, plate.bottom + 0.5f);
        EXPECT_GE(row.left, panel.left - 0.5f);
        EXPECT_LE(row.right, panel.right + 0.5f);
    }
}

// The smallest window the game is made for, either way up: every text of the HUD is 12 pixels or more.
TEST(HudFit, TextStaysReadableOnTheSmallestWindow) {
    for (const Screen& k : {Screen{320, 568}, Screen{568, 320}}) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        HudOn hud(k);
        int texts = 0;
        for (const DrawItem& d : hud.frame()) {
            if (d.kind != DrawItem::Kind::Text) continue;
            ++texts;
            EXPECT_GE(d.fontSize, 12.0f) << d.objectName << " \"" << d.text << "\"";
        }
        EXPECT_GE(texts, 6);
    }
}

// Every text of the HUD keeps to at least 14 pixels, at the reference screen, held sideways and on a
// small phone; held either way, the same phone shows the same sizes.
TEST(HudFit, TextStaysReadableOnEveryShape) {
    std::map<std::string, float> upright;
    for (const Screen& k : {Screen{720, 1280}, Screen{1280, 720}, Screen{480, 854}}) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        HudOn hud(k);
        int texts = 0;
        for (const DrawItem& d : hud.frame()) {
            if (d.kind != DrawItem::Kind::Text) continue;
            ++texts;
            EXPECT_GE(d.fontSize, 14.0f) << d.objectName << " \"" << d.text << "\"";
            if (k.width == 720) upright[d.objectName] = d.fontSize;
            if (k.width == 1280 && upright.count(d.objectName)) {
                EXPECT_NEAR(d.fontSize, upright[d.objectName], 0.05f * upright[d.objectName]) << d.objectName;
            }
        }
        EXPECT_GE(texts, 6) << "moves, level and score with their captions";
    }
}

// The whole board, its frame included, lies on the screen and clear of every part of the HUD, for every
// board size the reader accepts, upright and sideways; the 9 x 9 levels keep the view they always had.
TEST(PlayViewFit, EveryBoardLiesOnTheScreenClearOfTheHud) {
    const Screen screens[] = {{720, 1280}, {1280, 720}, {1080, 2400}, {480, 854}, {1000, 1000}, {1920, 1080}};
    const char* parts[] = {"Moves Badge",    "Level Caption", "LevelText", "Score Caption", "ScoreText",
                           "Progress Frame", "Slot 1",        "Slot 2",    "Slot 3",        "Slot 4",
                           "Tick 1",         "Tick 4",        "Amount 1",  "Amount 4"};
    for (const Screen& k : screens) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        HudOn hud(k);
        const float w = static_cast<float>(k.width), h = static_cast<float>(k.height);
        const HudCover cover = PlayHudCover(w, h);
        // The cover holds every part the HUD shows, so what it leaves free is really free.
        for (const char* part : parts) {
            SCOPED_TRACE(part);
            const Box b = ScreenBox(hud.world(), part);
            if (cover.left > 0.0f) {
                EXPECT_LE(b.right, cover.left * w + 0.5f);
            } else {
                EXPECT_GE(b.bottom, h - cover.top * h - 0.5f);
            }
        }
        for (int columns = 1; columns <= 20; ++columns) {
            for (int rows = 1; rows <= 20; ++rows) {
                const PlayViewFit fit = FitPlayView(k.width, k.height, columns, rows);
                const float ppu = h / (2.0f * fit.halfHeight);
                const float bw = 0.95f * static_cast<float>(columns) + 0.4f;
                const float bh = 0.95f * static_cast<float>(rows) + 0.4f;
                const float left = 0.5f * w + (-0.5f * bw - fit.centre.x) * ppu;
                const float right = 0.5f * w + (0.5f * bw - fit.centre.x) * ppu;
                const float bottom = 0.5f * h + (-0.5f * bh - fit.centre.y) * ppu;
                const float top = 0.5f * h + (0.5f * bh - fit.centre.y) * ppu;
                const bool inside = left >= cover.left * w - 0.5f && right <= w + 0.5f && bottom >= -0.5f &&
                                    top <= h - cover.top * h + 0.5f;
                EXPECT_TRUE(inside) << columns << " x " << rows << ": board at x " << left << " to " << right
                                    << ", y " << bottom << " to " << top;
                if (!inside) return;
            }
        }
    }
    // The sample levels' boards (9 x 9, 7 x 8) keep the view they had before boards were fitted.
    for (const Screen& k : {Screen{720, 1280}, Screen{1280, 720}, Screen{1080, 2400}}) {
        for (const auto& [columns, rows] : {std::pair{9, 9}, std::pair{7, 8}}) {
            const PlayViewFit fit = FitPlayView(k.width, k.height, columns, rows);
            EXPECT_EQ(fit.halfHeight,
                      BaseHalfHeight(k.width, k.height, 0.95f * static_cast<float>(columns) + 0.4f));
            EXPECT_EQ(fit.centre.x, 0.0f);
            EXPECT_EQ(fit.centre.y, 0.0f);
        }
    }
    // A cell of the largest board on the reference screen, for `crumble check`'s finger warning.
    EXPECT_GT(PlayViewCellPixels(720, 1280, 9, 20), 40.0f);
    EXPECT_LT(PlayViewCellPixels(720, 1280, 20, 20), 40.0f);
}

}  // namespace
}  // namespace crumble
