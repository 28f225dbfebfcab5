// Small screen components: a button that acts after its press animation, two spinning decorations, and
// two fits of pictures and the camera to the screen's shape.
#pragma once

#include <functional>
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"

namespace crumble {

class Camera;

// Runs its actions 0.1 s after a press, so the press animation shows first.
class AnimatedButton : public Component, public PointerHandler {
  public:
    bool interactable = true;
    std::vector<std::function<void()>> m_OnClick;
    std::vector<std::function<void()>>& onClick = m_OnClick;

    AnimatedButton() = default;
    AnimatedButton(const AnimatedButton&) = delete;
    AnimatedButton& operator=(const AnimatedButton&) = delete;

    void Press();
    void InvokeOnClickAction();
    void OnPointerDown(const PointerEvent& e) override;

  protected:
    void OnTimer(std::uint64_t tag) override;
};

// Turns about its own z axis at `speed` degrees a second.
class RotateScript : public Component {
  public:
    float speed = 20.0f;

  protected:
    void Update() override;
};

// Turns about the world z axis; with randomDirect it picks its way round when enabled.
class RotateZ : public Component {
  public:
    float speed = 20.0f;
    bool randomDirect = false;
    int rotateRight = 1;

  protected:
    void OnEnable() override;
    void Update() override;
};

// Fits an object made for a 720 x 1280 screen to this one's width, and picks the camera's height.
class MultiResolution : public Component {
  public:
    static constexpr float BASE_WIDTH = 720.0f;
    static constexpr float BASE_HEIGHT = 1280.0f;
    float baseRatio = 0.0f;
    float percentScale = 1.0f;
    Ref<Camera> cam;

    // The scale for a screen: x and y both follow the width's share (see the .cpp), z is kept.
    static Vec3 FittedScale(Vec3 scale, int screenWidth, int screenHeight);
    static float CameraHalfHeight(float percentScale) { return percentScale > 0.9f ? 8.0f : 9.0f; }

  protected:
    void Start() override;
    // A window that changes its shape is fitted again, from the scale it was made with.
    void LateUpdate() override;

  private:
    void Fit();
    Vec3 madeScale_{};
    int width_ = 0;
    int height_ = 0;
};

// Stretches a sprite so that it covers the camera's whole view (again when the window changes).
class ScaleToScreenSize : public Component {
  protected:
    void Start() override;
    void LateUpdate() override;

  private:
    int width_ = 0;
    int height_ = 0;
};

}  // namespace crumble
