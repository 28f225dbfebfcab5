// The effects of the catalogue: cookie bursts, breaker explosions, stripe bursts and beams, rainbow,
// marshmallow and chocolate bursts, the booster highlight, the moves ring and the star burst.
#pragma once

namespace crumble {

// Registers a builder for every effect path of the catalogue with the current world's resources,
// replacing any simpler effect registered before (call it after the board's templates).
void RegisterEffectTemplates();

}  // namespace crumble
