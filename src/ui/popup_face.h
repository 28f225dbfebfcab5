// The parts every popup's face is made of: a dimmed backdrop over the screen, a panel with a title
// ribbon, labels, pictures and buttons, all laid out on the 720 x 1280 reference screen and shrunk
// to fit a smaller or sideways window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/render.h"
#include "platform/ui.h"

namespace crumble {

namespace face {

inline constexpr Color kTitle = Color::Hex(0xffffff);
inline constexpr Color kBody = Color::Hex(0x5a2d12);
inline constexpr Color kValue = Color::Hex(0xffffff);
inline constexpr Color kAccent = Color::Hex(0xd2561e);

// A rectangle centred on (x, y) from its parent's centre, y up.
UIRect Centred(float x, float y, float width, float height);

// The full-screen root of a popup. `blocking`: a dim backdrop swallows the touches meant for the
// board; a passing word (the cheers) leaves the board playable under it.
GameObject* Root(World& world, std::string name, bool blocking = true);
// The panel with its title ribbon, `height` tall on the reference screen. It is shrunk to fit
// sideways and small windows, with a margin, and never grown.
GameObject* Panel(GameObject* root, std::string_view title, float height, float width = 600.0f);
// A banner without a panel, for the words that show for a moment.
GameObject* Banner(GameObject* root, std::string_view text, int fontSize, float width, float height);

GameObject* Label(GameObject* parent, std::string name, const UIRect& box, std::string text, int size,
                  Color color, TextAlignment alignment = TextAlignment::MiddleCenter);
GameObject* Picture(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite);
// A picture that runs `action` when pressed, once the popup under `root` has finished opening.
GameObject* Button(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite,
                   std::function<void()> action);
// A button with a caption on it.
GameObject* TextButton(GameObject* parent, std::string name, const UIRect& box, std::string_view sprite,
                       std::string caption, std::function<void()> action, int fontSize = 38);
// The corner close button: `dismiss` runs, then the popup closes itself.
GameObject* CloseButton(GameObject* panel, float height, std::function<void()> dismiss,
                        float width = 600.0f);

// The popup root above a part of its face.
GameObject* RootOf(GameObject* part);
// Closes the popup that `part` belongs to.
void ClosePopupOf(GameObject* part);

}  // namespace face

}  // namespace crumble
