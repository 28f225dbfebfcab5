/*
 * Sends both the first scene and later changes through Build, which counts the opening, logs it
 * and then picks the builder by name. One table gives the registration order and translates
 * between scene and event names. The decoration and the count are per thread, so
 * RegisterGameScenes must run on the building thread, before a play scene opens, for its
 * decoration to apply.
 */
#include "app/scene_flow.h"

#include "app/play_view.h"
#include "board/board.h"
#include "board/game_events.h"
#include "platform/scene.h"
#include "platform/world.h"
#include "scenes/map_scene.h"
#include "scenes/play_scene.h"
#include "scenes/title_scene.h"
#include "ui/loading.h"

namespace crumble {

namespace {

struct SceneInfo {
    std::string_view scene;
    std::string_view event;
};

// Row order sets the index given to RegisterScene, from 0 for "loading" to 3 for "play".
constexpr SceneInfo kScenes[] = {
    {scene_names::kLoading, "loading"},
    {scene_names::kSplash, "title"},
    {scene_names::kMap, "map"},
    {scene_names::kPlay, "play"},
};

thread_local PlayDecoration decoration;
thread_local int builds = 0;

void Announce(std::string_view scene) {
    if (!GameEvents::Wants("scene")) return;
    nlohmann::ordered_json fields;
    fields["name"] = SceneEventName(scene);
    GameEvents::Emit("scene", std::move(fields));
}

void BuildPlay(World& world) {
    Board* board = BuildPlayScene(world);
    AttachPlayView(*board);
    // Calling an empty std::function would throw, and the default decoration is empty.
    if (decoration) decoration(*board);
}

void Build(World& world, std::string_view scene) {
    ++builds;
    Announce(scene);
    if (scene == scene_names::kLoading) {
        BuildLoadingScene(world);
    } else if (scene == scene_names::kSplash) {
        BuildTitleScene(world);
    } else if (scene == scene_names::kMap) {
        BuildMapScene(world);
    } else {
        // A name not matched above, even an unknown one, opens the play screen.
        BuildPlay(world);
    }
}

}  // namespace

std::string_view SceneEventName(std::string_view scene) {
    for (const SceneInfo& info : kScenes)
        if (info.scene == scene) return info.event;
    // An unknown name comes back as the caller's own view, so its characters must outlive the
    // result.
    return scene;
}

std::optional<std::string> SceneOfEventName(std::string_view name) {
    for (const SceneInfo& info : kScenes)
        if (info.event == name) return std::string(info.scene);
    return std::nullopt;
}

void RegisterGameScenes(PlayDecoration decorate) {
    decoration = std::move(decorate);
    int index = 0;
    for (const SceneInfo& info : kScenes) {
        const std::string_view scene = info.scene;
        SceneManager::RegisterScene(std::string(scene), index++, [scene](World& world) { Build(world, scene); });
    }
}

void OpenFirstScene(World& world, std::string_view scene) {
    Build(world, scene);
}

int SceneBuildCount() {
    return builds;
}

}  // namespace crumble
