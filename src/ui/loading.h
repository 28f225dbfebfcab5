// Loading screens: a bar fills while the next scene loads behind it, then the scene opens. And the one
// way screens change scenes (SwitchScene), so a transition can be put in one place.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace crumble {

// Every change of screen goes through here: it switches at the end of the frame.
void SwitchScene(std::string_view name);

// Scene names and their build order.
namespace scene_names {
inline constexpr std::string_view kLoading = "Loading";
inline constexpr std::string_view kSplash = "Splash";
inline constexpr std::string_view kMap = "Map";
inline constexpr std::string_view kPlay = "Play";
}  // namespace scene_names

// The first loading screen: loads "Splash" behind the bar, then asks for an interstitial.
class Loading1 : public Component {
  public:
    float delayStart = 0.2f;  // seconds before the bar starts
    float delay = 0.3f;       // seconds after it is full
    float duration = 1.5f;    // seconds it takes to fill
    Ref<GameObject> image;    // the bar: a filled UIImage
    std::shared_ptr<SceneLoadOperation> async;
    // Called once the scene is let to activate (the interstitial of network A).
    std::function<void()> onActivated;
    // Where the store page for rating the game is; empty: no button.
    std::string rateUrl;

    void RateClick();
    // The scene this screen loads.
    virtual std::string_view SceneName() const { return scene_names::kSplash; }

  protected:
    // Starts when shown, at that moment: not at the next frame's start, which depends on the frames.
    void OnEnable() override;
    void BeforeDraw() override;
    Routine LoadingRoutine();

  private:
    void ShowFill(float share);
    double barStart_ = 0.0;
    bool started_ = false;
    bool filling_ = false;
};

// The loading overlay in front of a scene: loads `mapname` without an ad.
class Loading2 : public Loading1 {
  public:
    std::string mapname{scene_names::kMap};
    std::string_view SceneName() const override { return mapname; }
};

// A loading bar (frame and fill) at `box` under `parent`; `fill` gets the filled image.
GameObject* LoadingBar(GameObject* parent, const UIRect& box, Ref<GameObject>& fill);
// The loading overlay in front of a scene, inactive until shown: a dimmed screen, a line of text and
// the bar, with the Loading2 that opens `scene`.
GameObject* LoadingOverlay(World& world, GameObject* canvas, std::string_view scene);

}  // namespace crumble
