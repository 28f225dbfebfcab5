// crumble-window: the game window. `crumble` starts it in its own place with the same arguments once
// it has checked them; run on its own it takes the same command line as `crumble`.
#include "app/command_line.h"
#include "app/window.h"

namespace {

int OpenWindow(const crumble::WindowRequest& request, char**) {
    crumble::WindowOptions window;
    window.level = request.level;
    window.levelFile = request.levelFile;
    window.seed = request.seed;
    window.dataDir = request.dataDir;
    window.screenshot = request.screenshot;
    window.after = request.after;
    window.showPopup = request.showPopup;
    window.eventsFile = request.eventsFile;
    window.demoAds = request.demoAds;
    window.promotionPreview = request.promotionPreview;
    window.scene = request.scene;
    return crumble::RunWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
    return crumble::RunCommandLine(argc, argv, &OpenWindow);
}
