// Builds the level map scene: the scrolled path of level buttons over themed backgrounds, the marker,
// the coin, star and life labels, the level popup and the loading overlay that opens the play scene.
#pragma once

namespace crumble {

class World;
class MapScene;

// The screens this scene opens are named in ui/loading.h (scene_names).
MapScene* BuildMapScene(World& world);

}  // namespace crumble
