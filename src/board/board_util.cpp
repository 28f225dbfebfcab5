/*
 * Gives board code short calls for reading the loaded level, reaching the current world's
 * services, spawning and placing objects, and starting tweens. Most helpers accept a missing
 * level, object or template and answer with a neutral value or do nothing, so callers need few
 * checks of their own. Spawning and effects go through registered template paths, which must be in
 * place first.
 */
#include "board/board_util.h"

#include "audio/audio_manager.h"
#include "level/configure.h"
#include "level/level_loader.h"
#include "platform/effects.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/world.h"

namespace crumble::board_util {

// The level is looked up on each call, so the answer follows a level change and falls back to NONE
// when no level is loaded.
TARGET_TYPE SlotType(int slot) {
    LevelLoader* level = Level();
    return level ? level->TargetType(slot) : TARGET_TYPE::NONE;
}

int32_t SlotColor(int slot) {
    LevelLoader* level = Level();
    return level ? level->TargetColor(slot) : 0;
}

Configure& Config() {
    return Configure::Current();
}

AudioManager& AudioMgr() {
    return AudioManager::Current();
}

// False both without a renderer and with one that does not draw each frame. `PlayEffect` uses this
// to leave out purely visual work.
bool DrawsEveryFrame() {
    const Renderer* renderer = World::Current().renderer();
    return renderer && renderer->drawsEveryFrame();
}

Random& Rng() {
    return World::Current().random();
}

float Now() {
    return Time::time();
}

// An empty path and an unknown template both give null, so the result needs a check before use.
// The position is set after parenting and is therefore relative to `parent`.
GameObject* Spawn(std::string_view path, GameObject* parent, Vec3 localPosition, std::string_view name) {
    if (path.empty()) return nullptr;
    GameObject* obj = Resources::TryInstantiate(path, parent);
    if (!obj) return nullptr;
    if (!name.empty()) obj->SetName(std::string(name));
    obj->SetLocalPosition(localPosition);
    return obj;
}

// A null object reads as the origin, which a caller can't tell apart from an object that really
// stands there.
Vec3 Position(const GameObject* obj) {
    return obj ? obj->position() : Vec3{};
}

void SetPosition(GameObject* obj, Vec3 position) {
    if (obj) obj->SetPosition(position);
}

void SetLocalPosition(GameObject* obj, Vec3 position) {
    if (obj) obj->SetLocalPosition(position);
}

// The `true` keeps the world position, so the object does not jump on screen. Nothing happens if
// the parent is already the right one.
void SetParentKeepWorld(GameObject* obj, GameObject* parent) {
    if (obj && obj->parent() != parent) obj->SetParent(parent, true);
}

// With a null object neither callback runs, so a caller that waits for `onComplete` to go on must
// make sure the object exists. `params` is handed to `onComplete` when the tween ends.
void MoveTo(GameObject* obj, Vec3 target, float duration, std::function<void()> onStart,
            std::function<void(const TweenParams&)> onComplete, TweenParams params) {
    if (!obj) return;
    TweenOptions options{.duration = duration, .ease = Ease::Linear};
    if (onStart) options.onStart = std::move(onStart);
    if (onComplete) options.onComplete = std::move(onComplete);
    options.onCompleteParams = std::move(params);
    Tweens::MoveTo(obj, target, options);
}

// Takes the points by value and moves them into the tween, so a caller can give up its own vector
// without a copy.
void MoveAlong(GameObject* obj, std::vector<Vec3> points, float duration, std::function<void()> onStart,
               std::function<void()> onComplete) {
    if (!obj) return;
    TweenOptions options{.duration = duration, .ease = Ease::Linear};
    if (onStart) options.onStart = std::move(onStart);
    if (onComplete) options.onComplete = std::move(onComplete);
    Tweens::MoveAlong(obj, std::move(points), options);
}

// As with the moves, a null object means that no tween starts and no callback is called.
void ScaleTo(GameObject* obj, Vec3 scale, float duration, std::function<void()> onStart,
             std::function<void()> onComplete) {
    if (!obj) return;
    TweenOptions options{.duration = duration, .ease = Ease::Linear};
    if (onStart) options.onStart = std::move(onStart);
    if (onComplete) options.onComplete = std::move(onComplete);
    Tweens::ScaleTo(obj, scale, options);
}

// Null is a normal result here, and the usual one in a world without a drawing renderer, so no
// game rule may depend on the returned object.
GameObject* PlayEffect(std::string_view path, Vec3 position) {
    // Effects are looks only: a world nobody watches makes none.
    if (path.empty() || !DrawsEveryFrame() || !Resources::Has(path)) return nullptr;
    return EffectPool::Current().Get(path, position);
}

// Changes the picture only; the object keeps its name, components and sorting. It returns false
// and leaves the object untouched if the template is unknown or the object itself has no sprite
// renderer.
bool CopySpriteOf(GameObject* obj, std::string_view path) {
    if (!obj || path.empty() || !Resources::Has(path)) return false;
    auto* target = obj->GetComponent<SpriteRenderer>();
    if (!target) return false;
    // Builders name their sprite after their path, so the sprite table gives the picture directly.
    if (const Sprite* known = Resources::FindSprite(path))
        target->sprite = *known;  // a copy into the old name's storage
    else
        target->sprite = Resources::LoadSprite(path);
    return true;
}

GameObject* FindObject(std::string_view name) {
    return World::Find(name);
}

}  // namespace crumble::board_util
