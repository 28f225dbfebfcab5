// The game's screens in order: the loading screen, the title ("Splash"), the map and the play screen.
// The window and the playback of its games register the same scenes, so a session through several
// screens plays again the same way. Each scene that opens adds a `scene` event to the log.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crumble {

class Board;
class World;

// What the window adds to a play scene that only a player sees (backdrop, piece masks).
using PlayDecoration = std::function<void(Board& board)>;

// Registers "Loading", "Splash", "Map" and "Play" with their builders.
void RegisterGameScenes(PlayDecoration decorate = {});

// The name a `scene` event and --scene use for a scene, and back: "loading", "title", "map", "play".
std::string_view SceneEventName(std::string_view scene);
std::optional<std::string> SceneOfEventName(std::string_view name);

// Builds the scene now, before the first frame (a later change goes through SwitchScene).
void OpenFirstScene(World& world, std::string_view scene);

// Scenes built so far on this thread: a change tells the session log that a screen opened at the end
// of the frame before.
int SceneBuildCount();

}  // namespace crumble
