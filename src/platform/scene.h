#pragma once

// Scenes are builder functions registered by name and build index. Loading one destroys every
// object not marked DontDestroyOnLoad and builds the new scene, at the end of the frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace crumble {

class World;

using SceneBuilder = std::function<void(World&)>;

// A background load: progress climbs to 0.9 while activation is held back; with
// allowSceneActivation set the scene switches at the end of a frame and isDone turns true.
struct SceneLoadOperation {
    std::string scene;
    float progress = 0.0f;
    bool allowSceneActivation = true;
    bool isDone = false;
};

class SceneManager {
  public:
    static void RegisterScene(std::string name, int buildIndex, SceneBuilder builder);
    // Switches at the end of this frame. Unknown names are logged and ignored.
    static void LoadScene(std::string_view name);
    // Null (logged) for unknown names.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
    static std::string activeSceneName();
    static int activeSceneBuildIndex();              // -1 before the first scene
    static int BuildIndexOf(std::string_view name);  // -1 when unknown
};

}  // namespace crumble
