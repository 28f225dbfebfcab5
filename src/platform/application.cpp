/*
 * Answers the static Screen and Application calls from the AppState of the current world, looked
 * up afresh on each call. With no current world, sizes read 0, strings come back empty, flags read
 * false and requests are dropped.
 */
#include "platform/application.h"

#include "platform/log.h"
#include "platform/world.h"

namespace crumble {

namespace {
AppState* State() {
    World* w = World::TryCurrent();
    return w ? &w->app() : nullptr;
}
}  // namespace

int Screen::width() {
    auto* s = State();
    return s ? s->screenWidth : 0;
}
int Screen::height() {
    auto* s = State();
    return s ? s->screenHeight : 0;
}

void Application::Quit() {
    if (auto* s = State()) s->quitRequested = true;
}
bool Application::quitRequested() {
    auto* s = State();
    return s && s->quitRequested;
}
// The URL is recorded before the hook runs, so openedUrls lists it whether or not a backend hook
// is set.
void Application::OpenURL(const std::string& url) {
    auto* s = State();
    if (!s) return;
    s->openedUrls.push_back(url);
    if (s->openUrl)
        s->openUrl(url);
    else
        Log("open URL: " + url);
}
std::string Application::identifier() {
    auto* s = State();
    return s ? s->identifier : std::string{};
}
std::string Application::productName() {
    auto* s = State();
    return s ? s->productName : std::string{};
}
bool Application::internetReachable() {
    auto* s = State();
    return s && s->internetReachable;
}

}  // namespace crumble
