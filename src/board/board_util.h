// Thin helpers the board code uses to reach the engine and the long-lived game objects, so that the
// rules read as rules.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/item_type.h"
#include "level/level_loader.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/tween.h"

namespace crumble {

class Configure;
class Random;
class AudioManager;

namespace board_util {

// The loaded level; asked for in every cell lookup, so kept inline.
inline LevelLoader* Level() {
    return LevelLoader::instance;
}
// Target slot k = 1..4 of the loaded level (NONE and 0 without a level).
TARGET_TYPE SlotType(int slot);
int32_t SlotColor(int slot);
Configure& Config();
AudioManager& AudioMgr();
Random& Rng();
// A renderer draws this world every frame (the window): looks that only a player sees are made.
bool DrawsEveryFrame();
// Game time of this world, in seconds.
float Now();

// Creates an instance of the template at `path` under `parent` (or at the top level), named `name` when
// it is not empty, at `localPosition`. Null when the template does not exist.
GameObject* Spawn(std::string_view path, GameObject* parent, Vec3 localPosition, std::string_view name = {});

Vec3 Position(const GameObject* obj);
void SetPosition(GameObject* obj, Vec3 position);
void SetLocalPosition(GameObject* obj, Vec3 position);
void SetParentKeepWorld(GameObject* obj, GameObject* parent);

// Tweens on an object's world position or scale, linear unless stated.
void MoveTo(GameObject* obj, Vec3 target, float duration, std::function<void()> onStart = {},
            std::function<void(const TweenParams&)> onComplete = {}, TweenParams params = {});
void MoveAlong(GameObject* obj, std::vector<Vec3> points, float duration, std::function<void()> onStart = {},
               std::function<void()> onComplete = {});
void ScaleTo(GameObject* obj, Vec3 scale, float duration, std::function<void()> onStart = {},
             std::function<void()> onComplete = {});

// Takes an effect from the pool at `position`; nothing when the effect does not exist.
GameObject* PlayEffect(std::string_view path, Vec3 position);

// Gives `obj`'s sprite renderer the sprite of the template at `path`; false when there is none.
bool CopySpriteOf(GameObject* obj, std::string_view path);

// The first scene object with this name, or null.
GameObject* FindObject(std::string_view name);

}  // namespace board_util
}  // namespace crumble
