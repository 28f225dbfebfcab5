/*
 * Small independent components for buttons, spinning objects and pictures that follow the screen
 * size. A press on AnimatedButton passes through a timer before its actions run. MultiResolution
 * and ScaleToScreenSize remember the screen size they last fitted and compare it in LateUpdate, so
 * they rescale only after a change.
 */
#include "ui/title_widgets.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/world.h"

namespace crumble {

namespace {

constexpr std::uint64_t kClickTimer = 0x636c69636bULL;
constexpr std::uint64_t kSpinStream = 0x7370696eULL;

}  // namespace

void AnimatedButton::OnPointerDown(const PointerEvent&) {
    if (interactable) Press();
}

// The actions run 0.1 s later, from OnTimer. Only OnPointerDown checks interactable; a direct call
// needs just an active, enabled button.
void AnimatedButton::Press() {
    if (!isActiveAndEnabled()) return;
    ScheduleTimer(0.1f, kClickTimer);
}

void AnimatedButton::OnTimer(std::uint64_t tag) {
    if (tag == kClickTimer) InvokeOnClickAction();
}

void AnimatedButton::InvokeOnClickAction() {
    // A copy: an action may change the list (or leave the scene).
    const auto actions = m_OnClick;
    for (const auto& action : actions)
        if (action) action();
}

void RotateScript::Update() {
    Vec3 euler = gameObject()->localRotation();
    euler.z += speed * Time::deltaTime();
    gameObject()->SetLocalRotation(euler);
}

void RotateZ::OnEnable() {
    if (!randomDirect) return;
    // A look: its own stream, never the rules' draws.
    Random looks = World::Current().random().Stream(kSpinStream ^ gameObject()->id());
    rotateRight = looks.Value() > 0.5f ? -1 : 1;
}

void RotateZ::Update() {
    Vec3 euler = gameObject()->rotation();
    // Subtracts, so with a positive speed a rotateRight of 1 lowers the angle and -1 raises it.
    // Unlike RotateScript, this works on rotation() rather than localRotation().
    euler.z -= Time::deltaTime() * speed * static_cast<float>(rotateRight);
    gameObject()->SetRotation(euler);
}

// p is the screen's width over the width the base proportions would give at this height: 1 on a
// screen of base shape, 2 on one twice as wide. A height of zero is taken as 1.
Vec3 MultiResolution::FittedScale(Vec3 scale, int screenWidth, int screenHeight) {
    const float base = BASE_WIDTH / BASE_HEIGHT * static_cast<float>(std::max(screenHeight, 1));
    const float p = static_cast<float>(screenWidth) / base;
    // Both axes follow the width's share, so a round picture stays round on every screen (adding the
    // share to the height instead would stretch any picture not scaled 1 across).
    return Vec3{scale.x * p, scale.y * p, scale.z};
}

void MultiResolution::Start() {
    // Saved once, before the first fit. Fit scales from this value and not from the current scale,
    // so repeated resizes do not compound.
    madeScale_ = gameObject()->localScale();
    Fit();
}

void MultiResolution::LateUpdate() {
    const AppState& app = world().app();
    if (app.screenWidth != width_ || app.screenHeight != height_) Fit();
}

void MultiResolution::Fit() {
    const AppState& app = world().app();
    width_ = app.screenWidth;
    height_ = app.screenHeight;
    baseRatio = BASE_WIDTH / BASE_HEIGHT * static_cast<float>(std::max(app.screenHeight, 1));
    percentScale = static_cast<float>(app.screenWidth) / baseRatio;
    gameObject()->SetLocalScale(FittedScale(madeScale_, app.screenWidth, app.screenHeight));
    if (cam) cam->orthographicSize = CameraHalfHeight(percentScale);
}

void ScaleToScreenSize::LateUpdate() {
    const AppState& app = world().app();
    if (app.screenWidth != width_ || app.screenHeight != height_) Start();
}

void ScaleToScreenSize::Start() {
    auto* sr = gameObject()->GetComponent<SpriteRenderer>();
    Camera* camera = Camera::main();
    // Returns before the screen size is recorded, so LateUpdate can try again once the sprite and
    // the camera are there.
    if (!sr || !sr->sprite.valid() || !camera) return;
    const Vec3 keep = gameObject()->localScale();
    gameObject()->SetLocalScale(Vec3{1.0f, 1.0f, keep.z});
    const Vec2 size = sr->sprite.worldSize();
    const AppState& app = world().app();
    width_ = app.screenWidth;
    height_ = app.screenHeight;
    // orthographicSize is half the view's height. With 5 on a 720 x 1280 screen, h is 10 and w is
    // 5.625, so a 2 x 4 sprite is scaled by 2.8125 across and 2.5 up. The axes are independent:
    // the picture fills the view and may stretch.
    const float h = 2.0f * camera->orthographicSize;
    const float w = h / static_cast<float>(std::max(app.screenHeight, 1)) * static_cast<float>(app.screenWidth);
    gameObject()->SetLocalScale(Vec3{w / std::max(size.x, 1e-3f), h / std::max(size.y, 1e-3f), keep.z});
}

}  // namespace crumble
