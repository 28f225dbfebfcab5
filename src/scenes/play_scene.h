// Assembles the play scene around the board: camera, canvas, top bar, target slots, tutorial object,
// booster bar, settings button and the board with its popup openers. Used by the game's play scene,
// the replay tool and the tests.
#pragma once

#include <string>
#include <string_view>

namespace crumble {

class Board;
class World;

// Creates the long-lived game objects the play scene relies on (configuration, level loader, saved
// progress, sound, ads) when this world has none yet. Returns nothing; the instances are reachable
// through their static fields.
void EnsureGameServices(World& world);

// Sorting layers of the play scene in drawing order.
void SetPlaySortingLayers(World& world);

// Whether BuildPlayScene registers the board's templates (and the effects) with the world first. A
// world reused for another play keeps them (World::Reset), so it can skip reading them again.
enum class PlayTemplates { Register, AlreadyRegistered };

// What of the screen around the board is built. A play nobody watches and no screen touches needs
// only what the rules ask for: the tutorial and the settings; not the top bar, the target slots, the
// booster bar or the views of the board's own popups, which only show what the board decided (the
// board keeps its popups' lives and times itself).
enum class PlayScreen { Full, RulesOnly };

// Builds the play scene objects. The board starts on the next frame with the level that LevelLoader
// holds (the debug level when none was chosen). The camera frames that level's grid.
Board* BuildPlayScene(World& world, PlayTemplates templates = PlayTemplates::Register,
                      PlayScreen screen = PlayScreen::Full);

// The scene name the popups' buttons load to start the level again; whoever runs the play screen
// registers it (SceneManager::RegisterScene) with a builder that calls BuildPlayScene.
std::string_view PlaySceneName();

// Template path of a play-scene popup, e.g. "Popups/WinPopup"; its instance is "WinPopup(Clone)".
std::string PlayPopupTemplate(const std::string& name);

}  // namespace crumble
