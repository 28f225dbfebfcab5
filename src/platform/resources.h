#pragma once

// Templates (builder functions under catalogue paths), sprite metadata and text resources.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

namespace crumble {

class World;
class GameObject;

// Builds the objects of a template as a new top-level object of the world and returns its root
// (named as the builder likes), or null on failure. It runs in place, not on a copy.
using TemplateBuilder = std::function<GameObject*(World&)>;

// Per-world registry behind the Resources calls.
class ResourceRegistry {
  public:
    void RegisterTemplate(std::string path, TemplateBuilder builder);
    bool Has(std::string_view path) const;
    const TemplateBuilder* FindTemplate(std::string_view path) const;
    // Runs the builder at `path` (nullopt when there is none; null when it built nothing or threw).
    // A builder may register templates, its own path included: one replaced meanwhile stays alive
    // until the outermost build ends, so no running builder is ever destroyed.
    std::optional<GameObject*> Build(std::string_view path, World& world);
    void RegisterSprite(Sprite sprite);
    const Sprite* FindSprite(std::string_view path) const;
    // Paths already reported missing (so each is logged once).
    bool NoteMissingSprite(const std::string& path);

  private:
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using ByPath = std::unordered_map<std::string, V, PathHash, std::equal_to<>>;

    // Looked up on every spawn; a builder sits behind a pointer so that it keeps its address.
    ByPath<std::unique_ptr<TemplateBuilder>> templates_;
    std::vector<std::unique_ptr<TemplateBuilder>> retired_;  // replaced while a build ran
    int builds_ = 0;                                         // builds running now
    ByPath<Sprite> sprites_;
    ByPath<bool> missingSprites_;
};

class Resources {
  public:
    static void RegisterTemplate(std::string path, TemplateBuilder builder);
    static bool Has(std::string_view path);
    // Builds the template; with a parent, the new object is placed under it keeping its local
    // values. Unknown path or failing builder: logged, null.
    static GameObject* Instantiate(std::string_view path, GameObject* parent = nullptr);
    // The same, then placed at a world position.
    static GameObject* Instantiate(std::string_view path, Vec3 position, GameObject* parent = nullptr);
    // The same, then renamed.
    static GameObject* InstantiateNamed(std::string_view path, std::string name,
                                        GameObject* parent = nullptr);
    // Instantiate for a path that may have no template: null then, and nothing logged (nor without
    // a current world).
    static GameObject* TryInstantiate(std::string_view path, GameObject* parent = nullptr);

    static void RegisterSprite(Sprite sprite);  // under sprite.name
    static bool HasSprite(std::string_view path);
    // The registered sprite, or null (nothing logged). Copying from it into a renderer's sprite can
    // reuse that sprite's storage.
    static const Sprite* FindSprite(std::string_view path);
    // The registered sprite, or (logged once per path) a 100 x 100 pixel sprite of that name.
    static Sprite LoadSprite(std::string_view path);

    // Text resource "levels/12" -> <assets>/data/levels/12.json, else .txt. Paths that are empty,
    // absolute, contain "..", "." or empty segments, backslashes or control characters are refused
    // (logged). Missing or unreadable: nullopt.
    static std::optional<std::string> LoadText(std::string_view path);
    static bool IsSafeResourcePath(std::string_view path);

    // The folder holding data/levels: SetAssetsDir() on this thread, else $CRUMBLE_ASSETS, else
    // <executable dir>/../share/crumble, else the source tree the program was built from.
    static std::filesystem::path AssetsDir();
    // Thread-local override (the app's --assets flag; a worker thread sets its own). Empty clears.
    static void SetAssetsDir(std::filesystem::path dir);
};

}  // namespace crumble
