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
    renderer->SetEnabled(target->activeInHierarchy());
    auto* rt = target->GetComponent<RectTransform>();
    Camera* camera = Camera::main();
    if (!rt || !camera || !renderer->sprite.valid()) return;
    const auto corners = rt->GetWorldCorners();
    const float pixelsPerUnit = camera->PixelsPerUnit();
    const Vec2 size = renderer->sprite.worldSize();
    if (pixelsPerUnit <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
    const float width = Vec3::Distance(corners[0], corners[3]) / pixelsPerUnit;
    const float height = Vec3::Distance(corners[0], corners[1]) / pixelsPerUnit;
    gameObject()->SetLocalScale(Vec3{width / size.x, height / size.y, 1.0f});
}

void HudFitWidth::Fit() {
    GameObject* parent = gameObject()->parent();
    auto* rt = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!rt || designWidth <= 0.0f) return;
    const float width = rt->rectSize().x;
    float scale = width > 0.0f && width < designWidth ? width / designWidth : 1.0f;
    if (designHeight > 0.0f && screenShare > 0.0f) {
        for (GameObject* g = parent; g; g = g->parent()) {
            if (const auto* canvas = g->GetComponent<Canvas>()) {
                const float height = canvas->size().y;
                if (height > 0.0f) scale = std::min(scale, screenShare * height / designHeight);
                break;
            }
        }
    }
    scale_ = scale;
    gameObject()->SetLocalScale(Vec3{scale, scale, 1.0f});
    if (auto* b = band ? band->GetComponent<RectTransform>() : nullptr) b->sizeDelta.y = bandHeight * scale;
}

}  // namespace crumble
