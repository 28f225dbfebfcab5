// Keeps a world object on the spot of a UI object. The canvas draws after every world sprite and
// lives in screen pixels, while collected pieces and the move effects fly in world units; these
// anchors give them world points (and the top bar's plate a world picture) that match the HUD.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

class HudWorldAnchor : public Component {
  public:
    Ref<GameObject> follow;  // the UI object to stay under
    // Also scale this object's sprite to cover the followed rectangle; the sprite shows only while the
    // followed object is shown.
    bool coverRect = false;

    // Moves (and with coverRect scales) the object now; also done before every frame that is drawn.
    void Follow();

  protected:
    void BeforeDraw() override { Follow(); }
};

// Sizes the HUD by the shorter side of the screen, so that its text keeps one size on a phone held
// either way (a design pixel is a screen pixel at 720 points across the shorter side), and lays it
// out for the screen's shape:
// - upright (taller than wide): a strip along the top, shrunk where it would leave the screen
//   sideways or cover more than its share of the height (where the board's frame starts);
// - on its side: a panel in the top-left corner beside the board, within its share of the width.
// Every placed child gets its design point of the layout in force (centre, y down from the top-left
// of the layout); the plate band follows the bar's part of it.
struct HudShape {
    // Upright strip.
    float designWidth = 720.0f;
    float designHeight = 0.0f;  // the strip's own height in design pixels (0: no height limit)
    float screenShare = 0.0f;   // the largest part of the canvas height it may cover (0: no limit)
    // Side panel.
    float panelWidth = 0.0f;  // design pixels (0: always upright)
    float panelHeight = 0.0f;
    float panelShare = 0.34f;  // the largest part of the canvas width it may cover

    // Canvas units per design pixel on a canvas of `view` units, and whether it is laid out on its
    // side there (0 for a canvas of no size).
    float ScaleFor(Vec2 view, bool& sideways) const;
};

class HudFitWidth : public Component, public HudShape {
  public:
    // A band behind the bar (its plate): full width and bandHeight tall when upright, the panel's
    // width and panelBandHeight tall on the side.
    Ref<GameObject> band;
    float bandHeight = 0.0f;
    float panelBandHeight = 0.0f;

    struct Place {
        Ref<GameObject> object;
        Vec2 upright;  // design point in the strip
        Vec2 side;     // design point in the panel
    };
    std::vector<Place> places;

    float scale() const { return scale_; }
    bool sideways() const { return sideways_; }
    void Fit();

  protected:
    void Start() override { Fit(); }
    void BeforeDraw() override { Fit(); }

  private:
    float scale_ = 1.0f;
    bool sideways_ = false;
};

}  // namespace crumble
