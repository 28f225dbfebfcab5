// The ad managers and the shop's rewarded video, wired together for every scene that holds them.
#pragma once

namespace crumble {

class World;

// Creates the long-lived ad managers this world lacks (rewarded video, both interstitials) and hands
// the rewarded video to the shop: a reward pays the coins, refreshes the coin label and closes the shop.
void EnsureAdServices(World& world);

}  // namespace crumble
