/*
 * Lets the HUD code read, write and create widgets without checking for missing objects at each
 * call, and converts a UI object's place on the screen to a world point for the anchors and
 * effects.
 */
#include "ui/hud_widgets.h"

#include "platform/input.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace crumble {

UIText* TextOf(const Ref<GameObject>& widget) {
    return widget ? widget->GetComponent<UIText>() : nullptr;
}

UIImage* ImageOf(const Ref<GameObject>& widget) {
    return widget ? widget->GetComponent<UIImage>() : nullptr;
}

void SetText(const Ref<GameObject>& widget, const std::string& text) {
    if (UIText* label = TextOf(widget)) label->text = text;
}

void SetUniformScale(const Ref<GameObject>& object, float scale) {
    if (!object) return;
    const Vec3 s = object->localScale();
    object->SetLocalScale(Vec3{scale, scale, s.z});
}

std::optional<Sprite> TemplatePicture(std::string_view path) {
    // Has is asked before loading, so an unknown path comes back as nothing and the caller can
    // tell it from a picture.
    if (path.empty() || !Resources::Has(path)) return std::nullopt;
    return Resources::LoadSprite(path);
}

Vec3 UIWorldPoint(const GameObject* uiObject) {
    if (!uiObject) return {};
    Vec3 screen = uiObject->position();
    if (auto* rt = uiObject->GetComponent<RectTransform>()) {
        const auto corners = rt->GetWorldCorners();
        // Opposite corners average to the centre whatever the pivot is; position() alone would
        // give the top edge for an object whose pivot is at its top.
        screen = (corners[0] + corners[2]) * 0.5f;
    }
    Camera* camera = Camera::main();
    // With no main camera there is nothing to convert with, and the result stays in screen pixels.
    if (!camera) return screen;
    Vec3 world = camera->ScreenToWorldPoint(Vec3{screen.x, screen.y, 0.0f});
    world.z = 0.0f;
    return world;
}

UIImage* AddImage(GameObject* object, std::string_view sprite, bool preserveAspect) {
    auto* image = object->AddComponent<UIImage>();
    image->sprite = Resources::LoadSprite(sprite);
    image->preserveAspect = preserveAspect;
    image->raycastTarget = false;  // the HUD shows; it takes no touches from the board
    return image;
}

UIText* AddText(GameObject* object, std::string text, int fontSize, Color color, TextAlignment alignment) {
    auto* label = object->AddComponent<UIText>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    return label;
}

}  // namespace crumble
