// crumble: the game and its headless tools. This program links no window library, so `crumble
// replay`, `crumble check` and --help start without loading SDL and the image, font, sound, SVG and
// network libraries that come with it. The window is the window program's (crumble-window): with no
// subcommand, once the arguments are checked, it takes this process's place with the same arguments.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/command_line.h"
#include "platform/resources.h"

namespace {

namespace fs = std::filesystem;

#ifdef CRUMBLE_WINDOW_PROGRAM
// Where the window program can be: beside this program (a build tree), then where an install puts
// it. Both come from the kernel's name for this program, never from argv[0], PATH or the
// environment, so what opens the window is what was built or installed with this program.
std::vector<fs::path> WindowProgramPlaces(std::string& error) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "/proc/self/exe: " + ec.message();
        return {};
    }
    const fs::path dir = self.parent_path();
    return {dir / CRUMBLE_WINDOW_PROGRAM,
            (dir / CRUMBLE_WINDOW_INSTALL_DIR / CRUMBLE_WINDOW_PROGRAM).lexically_normal()};
}
#endif

int StartWindowProgram(const crumble::WindowRequest&, char** argv) {
#ifndef CRUMBLE_WINDOW_PROGRAM
    (void)argv;
    std::cerr << "crumble: this build of crumble has no game window (built without SDL2); see --help for "
                 "the headless commands\n";
    return 2;
#else
    std::string error;
    const std::vector<fs::path> places = WindowProgramPlaces(error);
    if (places.empty()) {
        std::cerr << "crumble: cannot find the game window: " << error << "\n";
        return 1;
    }
    // The window program reads the data this program found, wherever it is installed itself.
    ::setenv("CRUMBLE_ASSETS", crumble::Resources::AssetsDir().c_str(), 1);
    std::cout.flush();
    for (const fs::path& place : places) {
        ::execv(place.c_str(), argv);
        if (errno != ENOENT && errno != ENOTDIR) {
            std::cerr << "crumble: cannot start the game window " << place.string() << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
    }
    std::cerr << "crumble: this build of crumble has no game window: " << places[0].string() << " and "
              << places[1].string() << " are missing; see --help for the headless commands\n";
    return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    return crumble::RunCommandLine(argc, argv, &StartWindowProgram);
}
