/*
 * Reacts to the title screen's start, quit and back inputs, and arranges its objects for the
 * canvas shape. TitleLayout picks one of four arrangements and uses it as the index into the
 * frame, position and size arrays. Fit runs at the start and before drawing, and writes only the
 * values that differ.
 */
#include "ui/title.h"

#include <algorithm>

#include "audio/audio_manager.h"
#include "platform/application.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace crumble {

void SplashScene::TouchStartClick() {
    // Called before the overlay is activated, since the overlay is what leads on to the map.
    if (fullShowOnMap) fullShowOnMap();
    AudioManager::Current().ButtonClickAudio();
    if (loading) loading->SetActive(true);
}

void SplashScene::QuitGame() {
    Application::Quit();
}

void SplashScene::BackKey() {
    if (splaceExit && splaceExit->activeSelf()) {
        splaceExit->SetActive(false);
        // One press does one thing: closing this panel does not also bring up the quit panel.
        return;
    }
    if (exitMenu && !exitMenu->activeSelf()) exitMenu->SetActive(true);
}

void SplashScene::Update() {
    if (Input::GetBackKeyDown()) BackKey();
}

// ---- TitleLayout ----

TitleLayout::Shape TitleLayout::ShapeFor(Vec2 view) const {
    const bool sideways = view.x > view.y;
    const bool full = filled && filled();
    // Sideways adds 1 and filled adds 2, so both give 3, kSidewaysFilled; the enum's values must
    // keep to this sum. A square canvas counts as upright.
    return static_cast<Shape>((sideways ? 1 : 0) + (full ? 2 : 0));
}

float TitleLayout::FitScale(Vec2 frameSize, Vec2 view) {
    if (frameSize.x <= 0.0f || frameSize.y <= 0.0f || view.x <= 0.0f || view.y <= 0.0f) return 1.0f;
    // A 720 x 1280 frame on a 1280 x 720 canvas gets min(1, 1.78, 0.5625) = 0.5625.
    return std::min({1.0f, view.x / frameSize.x, view.y / frameSize.y});
}

void TitleLayout::Fit() {
    const Canvas* canvas = nullptr;
    for (GameObject* g = gameObject()->parent(); g && !canvas; g = g->parent()) canvas = g->GetComponent<Canvas>();
    if (!canvas) return;
    const Vec2 view = canvas->size();
    if (view.x <= 0.0f || view.y <= 0.0f) return;
    const Shape shape = ShapeFor(view);
    const Vec2 size = frame[shape];
    // A zero frame size leaves the object's own size alone, and FitScale then gives 1.
    if (auto* rt = gameObject()->GetComponent<RectTransform>(); rt && size.x > 0.0f && size.y > 0.0f &&
                                                                static_cast<Vec2>(rt->sizeDelta) != size)
        rt->sizeDelta = size;
    const float s = FitScale(size, view);
    if (gameObject()->localScale().x != s) gameObject()->SetLocalScale(Vec3{s, s, 1.0f});
    for (const Place& place : places) {
        auto* rt = place.object ? place.object->GetComponent<RectTransform>() : nullptr;
        if (!rt) continue;
        if (rt->anchoredPosition() != place.at[shape]) rt->SetAnchoredPosition(place.at[shape]);
        const Vec2 want = place.size[shape];
        if (want.x > 0.0f && want.y > 0.0f && static_cast<Vec2>(rt->sizeDelta) != want) rt->sizeDelta = want;
    }
}

}  // namespace crumble
