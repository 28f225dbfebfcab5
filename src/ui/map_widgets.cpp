/*
 * Builds the common UI pieces: Picture and Label each make an object laid out by a UIRect, such as
 * one from Box, while PictureButton adds its image and button to an object the caller already has.
 */
#include "ui/map_widgets.h"

#include "platform/world.h"
#include "ui/hud_widgets.h"

namespace crumble {

UIRect Box(float x, float y, float width, float height, Vec2 anchor) {
    UIRect r;
    // Equal anchors tie the box to a single point of the parent.
    r.anchorMin = r.anchorMax = anchor;
    r.position = Vec2{x, y};
    r.size = Vec2{width, height};
    return r;
}

GameObject* Picture(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    AddImage(obj, sprite);
    return obj;
}

GameObject* Label(GameObject* parent, std::string name, const UIRect& box, std::string text, int size, Color color) {
    GameObject* obj = MakeUIObject(parent, std::move(name), box);
    AddText(obj, std::move(text), size, color);
    return obj;
}

UIButton* PictureButton(GameObject* object, std::string_view sprite, std::function<void()> action) {
    UIImage* image = AddImage(object, sprite, false);
    // The image has to take raycasts for the button to receive presses.
    image->raycastTarget = true;
    auto* button = object->AddComponent<UIButton>();
    // An empty action adds no listener, so the caller can attach its own later.
    if (action) button->AddListener(std::move(action));
    return button;
}

GameObject* DimmedRoot(World& world, std::string name, GameObject* parent, float alpha) {
    GameObject* root = world.CreateObject(std::move(name), parent);
    root->AddComponent<RectTransform>()->StretchToParent();
    GameObject* dim = world.CreateObject("Backdrop", root);
    dim->AddComponent<RectTransform>()->StretchToParent();
    UIImage* shade = AddImage(dim, "ui/background_play", false);
    shade->raycastTarget = true;
    shade->color = Color::Hex(0x000000, alpha);
    // Returns the root, not the backdrop, so content added by callers is not a child of the shade.
    return root;
}

}  // namespace crumble
