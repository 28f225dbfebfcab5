// The command line of the game's two programs. `crumble` runs the headless commands (replay, check,
// --help) itself and links no window library, so they start without loading SDL and what it pulls
// in; for the window it starts the window program, which reads the same arguments and opens it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace crumble {

// The window a command line asked for, already checked: the level exists or its file loads, and the
// seed, the data folder, the screenshot's name and --after are valid.
struct WindowRequest {
    int level = 1;
    std::string levelFile;  // absolute; empty for one of the game's own levels
    std::optional<std::uint64_t> seed;
    std::string dataDir;
    std::string screenshot;
    float after = 2.0f;
    std::string eventsFile;
    bool demoAds = false;           // the local demonstration ads instead of the configured provider
    bool promotionPreview = false;  // the promotion strip and exit slots over the play screen
    std::string showPopup;  // a popup's template name shown over the board for a screenshot
    std::string scene;  // "loading", "title", "map" or "play"
};

// Opens the window; `argv` is the command line as given. Returns the process exit status, or does
// not return when it replaces the process with the window program.
using WindowOpener = int (*)(const WindowRequest& request, char** argv);

// Parses and runs a command line: a subcommand, --help or --version here, the window through
// `openWindow` once its arguments are checked. Returns the process exit status.
int RunCommandLine(int argc, char** argv, WindowOpener openWindow);

}  // namespace crumble
