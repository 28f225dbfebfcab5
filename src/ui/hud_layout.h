// The play screen's HUD as scene objects: the top bar (moves badge, level, score, progress bar with
// its three star marks) and the target slots just below it, laid out on the 720 x 1280 canvas.
#pragma once

#include <array>

namespace crumble {

class GameObject;
class UITarget;
class UITop;
class World;

struct PlayHud {
    UITop* top = nullptr;
    UITarget* targets = nullptr;
    // World objects "Target 1" ... "Target 4" kept under the slot icons: collected pieces fly to them.
    std::array<GameObject*, 4> slots{};
    // The settings button (a UIButton with no action yet: the scene gives it the settings menu's).
    GameObject* settingsButton = nullptr;
};

// Builds the HUD under the canvas and binds every widget field of UITop and UITarget. The components
// fill in their texts and icons on the first frame, from the level the loader holds then.
PlayHud BuildPlayHud(World& world, GameObject* canvas);

// The part of a screen of this size the play HUD covers, as shares of the screen: down from the top
// to its lowest part when the screen is upright, or in from the left across its panel when it lies on
// its side (the other share is 0). What is left is where the board can be touched.
struct HudCover {
    float top = 0.0f;
    float left = 0.0f;
};
HudCover PlayHudCover(float screenWidth, float screenHeight);

}  // namespace crumble
