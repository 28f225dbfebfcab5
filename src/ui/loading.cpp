#include "ui/loading.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/world.h"
#include "ui/map_widgets.h"
#include "ui/transition.h"

namespace crumble {

// Every change of screen fades through black (a change already under way keeps its course).
void SwitchScene(std::string_view name) {
    Transition::LoadLevel(std::string(name), 1.0f, Color::black);
}

void Loading1::RateClick() {
    if (!rateUrl.empty()) Application::OpenURL(rateUrl);
}

void Loading1::OnEnable() {
    if (started_) return;
    started_ = true;
    Time::SetTimeScale(1.0f);
    StartRoutine(LoadingRoutine());
}

void Loading1::ShowFill(float share) {
    if (UIImage* bar = image ? image->GetComponent<UIImage>() : nullptr) bar->fillAmount = std::clamp(share, 0.0f, 1.0f);
}

void Loading1::BeforeDraw() {
    if (filling_ && duration > 0.0f) ShowFill(static_cast<float>((Time::timeAsDouble() - barStart_) / duration));
}

Routine Loading1::LoadingRoutine() {
    async = SceneManager::LoadSceneAsync(SceneName());
    if (!async) {
        Log("Loading: no scene named " + std::string(SceneName()));
        co_return;
    }
    async->allowSceneActivation = false;
    co_await Wait(delayStart);
    // The bar shows the share of `duration` gone by; the scene opens at a moment of game time, not
    // after some number of frames, so a playback opens it when the window did.
    barStart_ = Time::timeAsDouble();
    filling_ = true;
    if (duration > 0.0f) co_await Wait(duration);
    filling_ = false;
    ShowFill(1.0f);
    co_await Wait(delay);
    async->allowSceneActivation = true;
    if (onActivated) onActivated();
}

GameObject* LoadingBar(GameObject* parent, const UIRect& box, Ref<GameObject>& fill) {
    GameObject* frame = Picture(parent, "Bar", box, "ui/progress_bar_frame");
    frame->GetComponent<UIImage>()->preserveAspect = false;
    GameObject* inner = Picture(frame, "Fill", Box(0, 0, box.size.x - 20.0f, box.size.y - 16.0f), "ui/progress_bar_fill");
    UIImage* image = inner->GetComponent<UIImage>();
    image->preserveAspect = false;
    image->type = ImageType::Filled;
    image->fillAmount = 0.0f;
    fill = Ref<GameObject>(inner);
    return frame;
}

GameObject* LoadingOverlay(World& world, GameObject* canvas, std::string_view scene) {
    GameObject* root = DimmedRoot(world, "Loading", canvas, 0.75f);
    Label(root, "Text", Box(0, 80, 600, 80), "Loading...", 44, Color::Hex(0xffffff));
    Ref<GameObject> fill;
    LoadingBar(root, Box(0, -20, 520, 56), fill);
    root->SetActive(false);  // it loads once shown
    auto* loading = root->AddComponent<Loading2>();
    loading->mapname = std::string(scene);
    loading->image = fill;
    // Short: what there is to load is built in a frame; the bar is there to be seen.
    loading->delayStart = 0.1f;
    loading->duration = 0.6f;
    loading->delay = 0.1f;
    return root;
}

}  // namespace crumble
