#include "ui/transition.h"

#include <algorithm>

#include "audio/background_music.h"
#include "level/configure.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace crumble {

namespace {

bool Drawn() {
    const Renderer* renderer = World::Current().renderer();
    return renderer && renderer->drawsEveryFrame();
}

void SetAlpha(float alpha) {
    if (!Transition::m_overlay) return;
    if (auto* image = Transition::m_overlay->GetComponent<UIImage>()) image->color.a = std::clamp(alpha, 0.0f, 1.0f);
}

// The cover's alpha from `from` to `to` over `seconds`, for someone watching; the end value is set
// at the deadline either way.
void Fade(GameObject* owner, float from, float to, float seconds) {
    if (!Drawn() || seconds <= 0.0f) return;
    Tweens::ValueTo(owner, from, to, [](float a) { SetAlpha(a); }, {.duration = seconds, .ease = Ease::Linear});
}

// The music follows the cover: silent at full cover, back at its volume once uncovered. Only a
// window has music; "music_on" and the music switch keep their say.
void FadeMusic(BackgroundMusic::Fade fade, float seconds) {
    BackgroundMusic* music = BackgroundMusic::Instance;
    if (!music) return;
    if (fade == BackgroundMusic::Fade::Out) {
        music->FadeOut(seconds);
    } else {
        music->FadeIn(seconds);
    }
}

}  // namespace

void Transition::LoadLevel(const std::string& level, float duration, Color color) {
    if (m_canvas) return;
    World& world = World::Current();
    GameObject* canvasObject = world.CreateObject("TransitionCanvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->referenceResolution = Vec2{720.0f, 1280.0f};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->sortingOrder = 1000;  // over every other canvas
    DontDestroyOnLoad(canvasObject);
    m_canvas = Ref<GameObject>(canvasObject);
    GameObject* holder = world.CreateObject("Transition", canvasObject);
    holder->AddComponent<Transition>()->StartFade(level, duration, color);
}

void Transition::StartFade(const std::string& level, float duration, Color fadeColor) {
    StartRoutine(RunFade(level, duration, fadeColor));
}

Routine Transition::RunFade(std::string level, float duration, Color fadeColor) {
    GameObject* canvas = m_canvas ? m_canvas.get() : gameObject();
    GameObject* layer = World::Current().CreateObject("Background Layer", canvas);
    layer->AddComponent<RectTransform>()->StretchToParent();
    auto* image = layer->AddComponent<UIImage>();
    image->sprite = Resources::LoadSprite("ui/background_play");
    image->color = Color{fadeColor.r, fadeColor.g, fadeColor.b, 0.0f};
    image->raycastTarget = true;  // nothing under the cover takes a press
    m_overlay = Ref<GameObject>(layer);
    // The loading picture, where the map's templates provide one.
    Resources::TryInstantiate(Configure::LoadingImage(), canvas);
    const float half = duration * 0.5f;
    Fade(gameObject(), 0.0f, 1.0f, half);
    FadeMusic(BackgroundMusic::Fade::Out, half);
    co_await Wait(half);
    SetAlpha(1.0f);
    SceneManager::LoadScene(level);
    Fade(gameObject(), 1.0f, 0.0f, half);
    FadeMusic(BackgroundMusic::Fade::In, half);
    co_await Wait(half);
    SetAlpha(0.0f);
    m_overlay = Ref<GameObject>();
    if (m_canvas) Destroy(m_canvas.get());
    m_canvas = Ref<GameObject>();
}

}  // namespace crumble
