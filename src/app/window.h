// The game window: one level on screen, played with the mouse or a finger.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace crumble {

struct WindowOptions {
    int level = 1;
    std::string levelFile;  // a level file to play in place of the game's level `level` (absolute)
    std::optional<std::uint64_t> seed;  // random when absent
    std::string dataDir;                // per-user data folder (saves, preferences); empty = default
    // Render `after` seconds of game time, write the last frame as PNG and exit (empty: play on).
    std::string screenshot;
    float after = 2.0f;
    // One JSON line per board event, as the replay tool writes them: {"t":time,"ev":name, ...fields}.
    std::string eventsFile;
    bool demoAds = false;           // the local demonstration ads (else services.json decides)
    bool promotionPreview = false;  // the promotion strip and exit slots over the play screen
    // With a screenshot: the popup "Popups/<showPopup>" opened over the board once it is ready, for a
    // picture of a popup the play screen opens only on occasion (or, like the lives popup, elsewhere).
    std::string showPopup;
    // The first screen: "loading", "title", "map" or "play" (empty: play).
    std::string scene;
    // Window size in screen points; 0 fits the display.
    int width = 0;
    int height = 0;
};

// Opens the window and plays until it is closed. Returns 0 on a normal end, 1 when no window could
// be opened (or the build has none), 2 when the level does not load, 3 when the screenshot or the
// event log cannot be written.
int RunWindow(const WindowOptions& options);

}  // namespace crumble
