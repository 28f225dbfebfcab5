// The title screen: the start button (through a loading overlay to the map), and the quit panel the
// back key brings up.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

class SplashScene : public Component {
  public:
    Ref<GameObject> loading;     // overlay holding the Loading2 that opens the map
    Ref<GameObject> exitMenu;    // "quit the game?" panel
    Ref<GameObject> splaceExit;  // the exit panel with more apps, when there is one
    // Asks for the second network's interstitial when the map opens.
    std::function<void()> fullShowOnMap;

    void TouchStartClick();
    void QuitGame();
    // The back key: closes the more-apps panel, else shows the quit panel (once shown, nothing more).
    void BackKey();

  protected:
    void Update() override;
};

// Lays a group of UI objects out for the screen's shape: one arrangement upright, one on its side,
// each with and without its `filled` part (the promotion tiles, which may never come). The object
// takes the arrangement's frame size and shrinks (never grows) until the frame fits the canvas.
class TitleLayout : public Component {
  public:
    enum Shape { kUpright = 0, kSideways = 1, kUprightFilled = 2, kSidewaysFilled = 3 };
    struct Place {
        Ref<GameObject> object;
        std::array<Vec2, 4> at{};    // anchored position in each arrangement
        std::array<Vec2, 4> size{};  // size in each arrangement (zero: kept)
    };
    std::array<Vec2, 4> frame{};  // design size of each arrangement
    std::vector<Place> places;
    std::function<bool()> filled;  // the filled arrangements apply (none: never)

    // The arrangement for a canvas of `view` units, and the scale the frame takes there.
    Shape ShapeFor(Vec2 view) const;
    static float FitScale(Vec2 frameSize, Vec2 view);
    void Fit();

  protected:
    void Start() override { Fit(); }
    void BeforeDraw() override { Fit(); }
};

}  // namespace crumble
