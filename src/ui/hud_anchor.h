// Keeps a world object on the spot of a UI object. The canvas draws after every world sprite and
// lives in screen pixels, while collected pieces and the move effects fly in world units; these
// anchors give them world points (and the top bar's plate a world picture) that match the HUD.
#pragma once

#include "platform/object.h"

namespace crumble {

class HudWorldAnchor : public Component {
  public:
    Ref<GameObject> follow;  // the UI object to stay under
    // Also scale this object's sprite to cover the followed rectangle; the sprite shows only while the
    // followed object is shown.
    bool coverRect = false;

    // Moves (and with coverRect scales) the object now; also done after every frame's updates.
    void Follow();

  protected:
    void LateUpdate() override { Follow(); }
};

// Shrinks a UI object laid out for a given width when its parent is narrower (tall phones), so that
// nothing of the layout leaves the screen. It never grows past the layout's own size. With a screen
// share set it also stays within that share of the screen's height: on wide windows the canvas grows
// with the width, and the strip would otherwise reach down over the board.
class HudFitWidth : public Component {
  public:
    float designWidth = 720.0f;
    float designHeight = 0.0f;  // the object's own height in canvas units (0: no height limit)
    float screenShare = 0.0f;   // the largest part of the canvas height it may cover (0: no limit)
    // A full-width band (the bar's plate) whose height follows the object's scale.
    Ref<GameObject> band;
    float bandHeight = 0.0f;

    float scale() const { return scale_; }
    void Fit();

  protected:
    void Start() override { Fit(); }
    void LateUpdate() override { Fit(); }

  private:
    float scale_ = 1.0f;
};

}  // namespace crumble
