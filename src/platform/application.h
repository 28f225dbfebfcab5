#pragma once

// Application services: screen size, quit, URLs, reachability, identity, pause notifications.

#include <functional>
#include <string>
#include <vector>

namespace crumble {

// Per-world application state; the backend fills it in and reacts to requests.
struct AppState {
    int screenWidth = 720;
    int screenHeight = 1280;
    std::string identifier = "org.crumble.game";
    std::string productName = "crumble";
    bool internetReachable = false;
    bool quitRequested = false;
    std::vector<std::string> openedUrls;              // every URL asked for (kept for tests)
    std::function<void(const std::string&)> openUrl;  // backend hook, may be empty
};

class Screen {
  public:
    static int width();
    static int height();
};

class Application {
  public:
    static void Quit();
    static bool quitRequested();
    static void OpenURL(const std::string& url);
    static std::string identifier();
    static std::string productName();
    static bool internetReachable();
};

}  // namespace crumble
