/*
 * Switches the world between registered scenes. LoadScene and LoadSceneAsync only record a
 * request; ProcessSceneLoads later picks at most one scene per call and hands it to LoadSceneNow,
 * which tears down the old root objects and runs the new scene's builder. Unknown names are
 * refused when requested.
 */
#include "platform/scene.h"

#include "platform/log.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

using detail::WorldAccess;

namespace {
detail::WorldImpl* Impl(const char* what) {
    World* w = World::TryCurrent();
    if (!w) {
        Log(std::string(what) + ": no current world");
        return nullptr;
    }
    return &w->impl();
}
}  // namespace

void SceneManager::RegisterScene(std::string name, int buildIndex, SceneBuilder builder) {
    if (auto* w = Impl("RegisterScene"))
        w->scenes[std::move(name)] = detail::SceneEntry{buildIndex, std::move(builder)};
}

void SceneManager::LoadScene(std::string_view name) {
    auto* w = Impl("LoadScene");
    if (!w) return;
    if (w->scenes.find(name) == w->scenes.end()) {
        Log("no scene named '" + std::string(name) + "'");
        return;
    }
    // A later call before the switch replaces this name, so the last one wins.
    w->pendingScene = std::string(name);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto* w = Impl("LoadSceneAsync");
    if (!w) return nullptr;
    if (w->scenes.find(name) == w->scenes.end()) {
        Log("no scene named '" + std::string(name) + "'");
        return nullptr;
    }
    // Shared with the caller, who can hold the switch back through allowSceneActivation and watch
    // progress and isDone.
    auto op = std::make_shared<SceneLoadOperation>();
    op->scene = std::string(name);
    w->asyncLoads.push_back(op);
    return op;
}

std::string SceneManager::activeSceneName() {
    World* w = World::TryCurrent();
    return w ? w->impl().activeScene : std::string{};
}

int SceneManager::activeSceneBuildIndex() {
    World* w = World::TryCurrent();
    return w ? w->impl().activeSceneIndex : -1;
}

int SceneManager::BuildIndexOf(std::string_view name) {
    World* w = World::TryCurrent();
    if (!w) return -1;
    auto it = w->impl().scenes.find(name);
    return it == w->impl().scenes.end() ? -1 : it->second.buildIndex;
}

namespace detail {

void WorldImpl::ProcessSceneLoads() {
    std::string toLoad = std::move(pendingScene);
    // Emptied before the load, so a LoadScene call made by the scene builder is kept for the next
    // pass. A moved-from string is not sure to be empty.
    pendingScene.clear();
    std::vector<std::shared_ptr<SceneLoadOperation>> keep, activated;
    for (auto& op : asyncLoads) {
        if (op->isDone) continue;
        op->progress = std::max(op->progress, 0.9f);
        // The first allowed operation settles the scene unless LoadScene already did. With A, B
        // and A waiting, both A operations finish together and B stays queued, to replace A on a
        // later pass.
        if (op->allowSceneActivation && (toLoad.empty() || toLoad == op->scene)) {
            toLoad = op->scene;
            activated.push_back(op);
        } else {
            keep.push_back(op);
        }
    }
    // Stored before loading, so that operations the builder adds are not overwritten.
    asyncLoads = std::move(keep);
    if (toLoad.empty()) return;
    LoadSceneNow(toLoad);
    // Marked only now, so isDone means the builder has already run.
    for (auto& op : activated) {
        op->progress = 1.0f;
        op->isDone = true;
    }
}

void WorldImpl::LoadSceneNow(const std::string& name) {
    auto it = scenes.find(name);
    if (it == scenes.end()) return;
    // Roots are gathered first, so nothing is torn down while the loop walks the objects.
    // Persistence is tested on roots only.
    std::vector<GameObject*> doomed;
    for (auto& [id, o] : objects)
        if (!o->parent() && !WorldAccess::persistent(*o) && !WorldAccess::dead(*o)) doomed.push_back(o.get());
    // Tested again because tearing down one root may have ended another on the list.
    for (auto* o : doomed)
        if (!WorldAccess::dead(*o)) TearDown(o);
    // Set before the builder runs, so code in it that asks for the active scene gets the new one.
    activeScene = name;
    activeSceneIndex = it->second.buildIndex;
    // A copy, because the builder may register its own scene name again and so replace the
    // function that is running.
    SceneBuilder builder = it->second.builder;
    if (builder) Guarded("scene builder", [&] { builder(self); });
}

}  // namespace detail

}  // namespace crumble
