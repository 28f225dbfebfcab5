// Small helpers for the play-screen HUD: reaching the widget on a UI object, building laid-out UI
// objects, and turning a UI object's place on the screen into a world point.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace crumble {

// The widget on a UI object, or null when the object is gone or carries none.
UIText* TextOf(const Ref<GameObject>& widget);
UIImage* ImageOf(const Ref<GameObject>& widget);

// Writes a label; a missing widget is skipped.
void SetText(const Ref<GameObject>& widget, const std::string& text);
// Uniform scale in width and height (depth stays as it is).
void SetUniformScale(const Ref<GameObject>& object, float scale);

// The picture of a template's sprite: templates draw the sprite named by their path. Nothing when no
// template is registered under the path.
std::optional<Sprite> TemplatePicture(std::string_view path);

// The world point under the centre of a UI object, through the main camera, at depth 0. Without a
// camera (or for an object that is not laid out) its own position.
Vec3 UIWorldPoint(const GameObject* uiObject);


UIImage* AddImage(GameObject* object, std::string_view sprite, bool preserveAspect = true);
UIText* AddText(GameObject* object, std::string text, int fontSize, Color color,
                TextAlignment alignment = TextAlignment::MiddleCenter);

}  // namespace crumble
