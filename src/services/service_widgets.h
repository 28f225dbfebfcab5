#pragma once

// Small UI builders shared by the ad views and the promotion tiles.

#include <functional>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "platform/ui.h"

namespace crumble {

class GameObject;

namespace service_ui {

UIRect Centred(float x, float y, float width, float height);
// A canvas of its own above the game's screens (popups included).
GameObject* OverlayCanvas(std::string name, int sortingOrder);
GameObject* Picture(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite,
                    bool touchable = false);
GameObject* Label(GameObject* parent, std::string name, const UIRect& box, std::string text, int size,
                  Color color);
UIButton* Button(GameObject* obj, std::string_view sprite, std::function<void()> action);

// Scales its object down so a panel of `size` canvas units stays on the screen (a wide screen is
// less than 1280 units high), never up.
class FitInside : public Component {
  public:
    Vec2 size{100.0f, 100.0f};
    void Fit();

  protected:
    void Start() override { Fit(); }
    void BeforeDraw() override { Fit(); }
};

}  // namespace service_ui

}  // namespace crumble
