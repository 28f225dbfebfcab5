/*
 * Builds small UI pieces in code and shrinks panels that would not fit their canvas. The builders
 * hand back the new object or button, so the caller can add to it. The fitting runs at start and
 * again before drawing, so a panel follows a canvas whose size changes.
 */
#include "services/service_widgets.h"

#include <algorithm>

#include "platform/object.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace crumble::service_ui {

UIRect Centred(float x, float y, float width, float height) {
    UIRect r;
    r.position = Vec2{x, y};
    r.size = Vec2{width, height};
    return r;
}

GameObject* OverlayCanvas(std::string name, int sortingOrder) {
    GameObject* root = World::Current().CreateObject(std::move(name));
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return root;
}

GameObject* Picture(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite,
                    bool touchable) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    auto* image = obj->AddComponent<UIImage>();
    image->sprite = Resources::LoadSprite(sprite);
    // The box is a limit, not a shape: the sprite keeps its proportions inside it.
    image->preserveAspect = true;
    image->raycastTarget = touchable;
    return obj;
}

GameObject* Label(GameObject* parent, std::string name, const UIRect& box, std::string text, int size,
                  Color color) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    auto* label = obj->AddComponent<UIText>();
    label->text = std::move(text);
    label->fontSize = size;
    label->color = color;
    return obj;
}

UIButton* Button(GameObject* obj, std::string_view sprite, std::function<void()> action) {
    auto* image = obj->AddComponent<UIImage>();
    image->sprite = Resources::LoadSprite(sprite);
    image->raycastTarget = true;
    auto* button = obj->AddComponent<UIButton>();
    button->AddListener(std::move(action));
    return button;
}

void FitInside::Fit() {
    const Canvas* canvas = nullptr;
    for (GameObject* g = gameObject()->parent(); g && !canvas; g = g->parent()) canvas = g->GetComponent<Canvas>();
    if (!canvas || size.x <= 0.0f || size.y <= 0.0f) return;
    const Vec2 view = canvas->size();
    if (view.x <= 0.0f || view.y <= 0.0f) return;
    constexpr float kMargin = 0.94f;
    // The tighter direction wins, capped at 1. A 620 x 760 panel on a 1280 x 720 canvas gets
    // min(1, 1.94, 0.89) = 0.89. It is worked out from the fixed size, not the present scale, so
    // repeated calls don't compound and the panel grows back with the canvas.
    const float s = std::min({1.0f, kMargin * view.x / size.x, kMargin * view.y / size.y});
    if (gameObject()->localScale().x != s) gameObject()->SetLocalScale(Vec3{s, s, 1.0f});
}

}  // namespace crumble::service_ui
