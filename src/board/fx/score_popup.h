// The points a destruction scores, shown where it happened: a short-lived "+N" that pops up, rises
// and fades. Looks only: it draws nothing at random and decides nothing.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

class TextMesh;

// Shows "+points" at a world position, in the light tone of cookie colour `color` (1..6; any other
// value shows gold). Popups are kept and reused once faded, and are moved by their own update, not
// by tweens or timed removals: a fast-forwarded play gets no deadline from them.
void ShowScorePoints(int points, Vec3 where, int color = 0);

class ScorePopup : public Component {
  public:
    float life = 0.8f;   // seconds from popping up to gone
    float rise = 0.55f;  // world units it rises over its life
    Ref<TextMesh> text;
    Ref<TextMesh> shadow;

    bool showing() const { return showing_; }
    void Begin(int points, Vec3 where, Color color);

  protected:
    void Update() override;

  private:
    void Apply(float t);
    double start_ = 0.0;
    Vec3 origin_{};
    Color color_ = Color::white;
    bool showing_ = false;
};

}  // namespace crumble
