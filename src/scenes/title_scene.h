// Builds the title scene ("Splash") and the first loading screen in front of it.
#pragma once

namespace crumble {

class World;

// The title: logo, start button, the quit panel, and the loading overlay that opens the map.
void BuildTitleScene(World& world);
// The loading screen the game starts with: it loads the title behind a bar.
void BuildLoadingScene(World& world);

}  // namespace crumble
