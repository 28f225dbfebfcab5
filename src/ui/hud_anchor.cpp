/*
 * Keeps world objects under canvas objects and lays out the HUD for the canvas's present size,
 * redone before each drawn frame so that a resized or turned screen is picked up. ScaleFor chooses
 * the layout and its scale, and Fit writes them to the strip, its placed children and the band.
 * Follow only reads rectangles, so a world picture following the band gets its size from what Fit
 * wrote.
 */
#include "ui/hud_anchor.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "ui/hud_widgets.h"

namespace crumble {

void HudWorldAnchor::Follow() {
    GameObject* target = follow.get();
    if (!target) return;
    gameObject()->SetPosition(UIWorldPoint(target));
    if (!coverRect) return;
    auto* renderer = gameObject()->GetComponent<SpriteRenderer>();
    if (!renderer) return;
    // Set ahead of the size checks below, so the sprite is shown or hidden with its target even
    // when no scale can be worked out.
    renderer->SetEnabled(target->activeInHierarchy());
    auto* rt = target->GetComponent<RectTransform>();
    Camera* camera = Camera::main();
    if (!rt || !camera || !renderer->sprite.valid()) return;
    const auto corners = rt->GetWorldCorners();
    const float pixelsPerUnit = camera->PixelsPerUnit();
    const Vec2 size = renderer->sprite.worldSize();
    if (pixelsPerUnit <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
    // Corners 0 to 3 span the width, 0 to 1 the height, in screen pixels. At 100 pixels per unit a
    // 200 pixel target is 2 units wide; a 4 unit sprite then gets x scale 0.5.
    const float width = Vec3::Distance(corners[0], corners[3]) / pixelsPerUnit;
    const float height = Vec3::Distance(corners[0], corners[1]) / pixelsPerUnit;
    gameObject()->SetLocalScale(Vec3{width / size.x, height / size.y, 1.0f});
}

float HudShape::ScaleFor(Vec2 view, bool& sideways) const {
    sideways = false;
    if (view.x <= 0.0f || view.y <= 0.0f || designWidth <= 0.0f) return 0.0f;
    // Canvas units per design pixel for 720 points across the shorter side.
    float scale = std::min(view.x, view.y) / 720.0f;
    sideways = panelWidth > 0.0f && view.x > view.y;
    if (sideways) {
        // Each limit can only lower the scale. A 440 x 410 panel on a 1280 x 720 view starts at 1;
        // the width share allows 0.34 * 1280 / 440 = 0.99 and the height 1.76, so 0.99 stays.
        scale = std::min(scale, panelShare * view.x / panelWidth);
        if (panelHeight > 0.0f) scale = std::min(scale, view.y / panelHeight);
    } else {
        scale = std::min(scale, view.x / designWidth);
        if (designHeight > 0.0f && screenShare > 0.0f)
            scale = std::min(scale, screenShare * view.y / designHeight);
    }
    return scale;
}

void HudFitWidth::Fit() {
    const Canvas* canvas = nullptr;
    for (GameObject* g = gameObject()->parent(); g && !canvas; g = g->parent())
        canvas = g->GetComponent<Canvas>();
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!canvas || !rt || designWidth <= 0.0f) return;
    const Vec2 view = canvas->size();
    if (view.x <= 0.0f || view.y <= 0.0f) return;
    bool side = false;
    const float scale = ScaleFor(view, side);
    scale_ = scale;
    sideways_ = side;
    const float width = side ? panelWidth : designWidth;
    const float height = side ? panelHeight : designHeight;
    const Vec2 corner = side ? Vec2{0.0f, 1.0f} : Vec2{0.5f, 1.0f};
    if (rt->anchorMin != corner || rt->pivot != corner || rt->sizeDelta != Vec2{width, height}) {
        rt->anchorMin = rt->anchorMax = rt->pivot = corner;
        rt->sizeDelta = Vec2{width, height};
        rt->SetAnchoredPosition(Vec2{});
    }
    gameObject()->SetLocalScale(Vec3{scale, scale, 1.0f});
    for (const Place& place : places) {
        auto* prt = place.object ? place.object->GetComponent<RectTransform>() : nullptr;
        if (!prt) continue;
        const Vec2 at = side ? place.side : place.upright;
        // Children are anchored at the top centre, but design points count from the top-left
        // corner: (100, 94) on a 720 wide strip becomes (-260, -94).
        const Vec2 want{at.x - width * 0.5f, -at.y};
        if (prt->anchoredPosition() != want) prt->SetAnchoredPosition(want);
    }
    auto* b = band ? band->GetComponent<RectTransform>() : nullptr;
    if (!b) return;
    // The band's own object is not scaled here, so its size carries the scale: a height of 200 at
    // scale 0.5 becomes 100.
    if (side) {
        b->anchorMin = b->anchorMax = b->pivot = Vec2{0.0f, 1.0f};
        b->sizeDelta = Vec2{panelWidth * scale, panelBandHeight * scale};
    } else {
        b->anchorMin = Vec2{0.0f, 1.0f};
        b->anchorMax = Vec2{1.0f, 1.0f};
        b->pivot = Vec2{0.5f, 1.0f};
        b->sizeDelta = Vec2{0.0f, bandHeight * scale};
    }
    if (b->anchoredPosition() != Vec2{}) b->SetAnchoredPosition(Vec2{});
}

}  // namespace crumble
