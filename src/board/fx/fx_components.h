// Moving parts of the effect templates that are not particle bursts: the stripe beam that sweeps a
// row, column or diagonal, and the slow pulse of a highlight. Both are functions of the time since
// they were switched on, so a replay shows them the same whatever the frame rate.
#pragma once

#include <string>

#include "kinds/item_type.h"
#include "platform/math.h"
#include "platform/object.h"

namespace crumble {

// A beam of light that shoots from its object's position to the board's frame in both directions
// along the object's local y axis (the object is turned 90 degrees for a row, +-45 for a diagonal),
// then narrows and fades. Everything it draws stays inside the frame: the beam's rounded ends, the
// bright tips and the sparks thrown along it. The board removes the object after 1 second; the beam
// is gone by then.
class StripeSweep : public Component {
  public:
    Ref<GameObject> beam;   // one sprite from the -y tip to the +y tip
    Ref<GameObject> headA;  // a bright spot riding on each beam tip
    Ref<GameObject> headB;
    Ref<GameObject> flash;    // the glow where the stripe went off
    Ref<GameObject> sparksA;  // streaks thrown along +y and -y (their speed is cut to the reach)
    Ref<GameObject> sparksB;
    float width = 0.55f;            // beam width in world units
    float sweepTime = 0.28f;        // seconds for the tips to reach the board's edges
    float holdTime = 0.12f;         // full width after the sweep
    float fadeTime = 0.45f;         // seconds to narrow and fade out after the hold
    float beamSpriteWidth = 0.48f;  // world size of the beam sprite at scale 1
    float beamSpriteLength = 9.6f;
    float headSize = 0.9f;
    float fallbackReach = 4.5f;  // reach each way when no board is present
    Color tint = Color::white;

    // Reach from the object to the board's frame along local +y and -y: to the outer edge of the
    // farthest cell with a tile on that line (computed on the first update from the board's grid and
    // the object's world placement).
    float reachA() const { return reachA_; }
    float reachB() const { return reachB_; }
    // Room on the beam's sides (local +x and -x) before the frame; the beam is narrowed to it.
    float sideA() const { return sideA_; }
    float sideB() const { return sideB_; }
    // Starts the sweep again from nothing: hidden beam and tips until the first update has measured
    // the reach. The template calls it once its parts are wired, since the object is drawn in the
    // frame it was made, before any update.
    void Restart();
    // The visible length of each half `t` seconds after the start.
    float LengthAt(float t, float reach) const;
    // Width multiplier and alpha `t` seconds after the start.
    float WidthAt(float t) const;
    float AlphaAt(float t) const;

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    void Measure();
    // Reach along `dir` to the farthest cell with a tile on the object's line of cells; negative
    // when the object stands on no cell of the grid.
    float ReachThroughCells(Vec2 from, Vec2 dir) const;
    void LimitSparks(GameObject* sparks, float reach) const;
    void Apply(float t);
    double start_ = 0.0;
    bool measured_ = false;
    float reachA_ = 0.0f;
    float reachB_ = 0.0f;
    float sideA_ = 0.0f;
    float sideB_ = 0.0f;
    float sideRoom_ = 0.0f;  // from the stripe's line to the frame on its nearer side
};

// Breathes its object's scale and its sprites' alpha while active, and turns it slowly.
class Pulse : public Component {
  public:
    float period = 1.1f;  // seconds per breath
    float scaleAmount = 0.08f;
    float alphaMin = 0.55f;
    float alphaMax = 0.95f;
    float spin = 0.0f;  // degrees per second
    Vec3 baseScale{1.0f, 1.0f, 1.0f};
    Color tint = Color::white;

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    double start_ = 0.0;
};

// The picture of a cell without tile that pieces fall through, a hole in the board; a none tile
// that stands for no cell at all (outside the board's shape) stays empty. Every none tile carries
// it, since which of the two a tile is, the board says only after making it.
class PassThroughLook : public Component {
  public:
    static constexpr const char* kSprite = "Prefabs/PlayScene/TileLayer/PassThroughTile";
    TILE_TYPE tileType = TILE_TYPE::NONE;  // of the cell whose picture this is

  protected:
    void Start() override;
};

// Distance from `from` along the unit direction `dir` to the edge of the rectangle centred on
// `center` with half sizes `half`; 0 when `from` is outside it.
float DistanceToRectEdge(Vec2 from, Vec2 dir, Vec2 center, Vec2 half);

}  // namespace crumble
