// The effects of the catalogue: cookie bursts, breaker explosions, stripe bursts and beams, rainbow,
// marshmallow and chocolate bursts, the booster highlight, the moves ring and the star burst; and
// the hole's picture on the board's pass-through cells.
#pragma once

namespace crumble {

// Sizes and speeds are in world units. Under a Canvas the particles draw as UI images in canvas units
// (80 per world unit), so the star burst made a child of a popup's star shows on the popup; whether
// a system sits under a canvas is read each time it is drawn, so a pooled UI effect such as the
// moves ring can be parented under the canvas at any time after EffectPool::Get.
//
// Registers a builder for every effect path of the catalogue with the current world's resources,
// replacing any simpler effect registered before (call it after the board's templates), and dresses
// the board's none tile so that a pass-through cell shows as a hole.
void RegisterEffectTemplates();

class GameObject;
struct Color;

// The light tone of cookie colour 1..6 in the art's palette; `fallback` for any other value.
Color CookieLightTone(int color, Color fallback);

// A warm glow that pulses behind a hinted piece for `seconds`, then goes; it follows the piece as
// it moves. Looks only: it draws nothing at random and the hint's timing stays the board's.
void ShowHintGlow(GameObject* piece, float seconds);
// Takes a piece's hint glow away at once (the hint was cancelled).
void HideHintGlow(GameObject* piece);

}  // namespace crumble
