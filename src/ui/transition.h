// The fading change of scene: the screen is covered, the scene is loaded under the cover, and the
// cover is lifted.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"

namespace crumble {

class Transition : public Component {
  public:
    // The overlay of the running transition (it survives the scene load) and its fading layer.
    static inline thread_local Ref<GameObject> m_canvas;
    static inline thread_local Ref<GameObject> m_overlay;

    // Covers the screen with `color` over half of `duration`, loads scene `level`, uncovers it over the
    // other half. A transition already running is left to finish and this one is dropped.
    static void LoadLevel(const std::string& level, float duration, Color color);
    // The fade on this transition.
    void StartFade(const std::string& level, float duration, Color fadeColor);

  private:
    Routine RunFade(std::string level, float duration, Color fadeColor);
};

// A button's way to another scene.
class SceneTransition : public Component {
  public:
    std::string scene = "<Insert scene name>";
    float duration = 1.0f;
    Color color = Color::black;

    void PerformTransition() { Transition::LoadLevel(scene, duration, color); }
};

}  // namespace crumble
