#include "services/service_widgets.h"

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

}  // namespace crumble::service_ui
