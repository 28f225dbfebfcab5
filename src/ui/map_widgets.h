// Building blocks of the map, title, loading and tutorial screens: laid-out pictures, labels and
// picture buttons in canvas units.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/render.h"
#include "platform/ui.h"

namespace crumble {

// A rectangle of `width` x `height` centred at (x, y) from `anchor` in its parent.
UIRect Box(float x, float y, float width, float height, Vec2 anchor = Vec2{0.5f, 0.5f});
GameObject* Picture(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite);
GameObject* Label(GameObject* parent, std::string name, const UIRect& box, std::string text, int size, Color color);
// A picture that takes presses and runs `action` on a click.
UIButton* PictureButton(GameObject* object, std::string_view sprite, std::function<void()> action);
// A full-screen object under `parent` (or the root), with a dimmed backdrop that takes the touches
// meant for what is behind it.
GameObject* DimmedRoot(World& world, std::string name, GameObject* parent = nullptr, float alpha = 0.55f);

}  // namespace crumble
