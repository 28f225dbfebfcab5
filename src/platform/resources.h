#pragma once

// Templates (builder functions under catalogue paths), sprite metadata and text resources.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "platform/render.h"

namespace crumble {

class World;
class GameObject;

// Builds the objects of a template as a new top-level object of the world and returns its root
// (named as the builder likes), or null on failure.
using TemplateBuilder = std::function<GameObject*(World&)>;

// Per-world registry behind the Resources calls.
class ResourceRegistry {
  public:
    void RegisterTemplate(std::string path, TemplateBuilder builder);
    bool Has(std::string_view path) const;
    const TemplateBuilder* FindTemplate(std::string_view path) const;
    void RegisterSprite(Sprite sprite);
    const Sprite* FindSprite(std::string_view path) const;
    // Paths already reported missing (so each is logged once).
    bool NoteMissingSprite(const std::string& path);

  private:
    std::map<std::string, TemplateBuilder, std::less<>> templates_;
    std::map<std::string, Sprite, std::less<>> sprites_;
    std::map<std::string, bool, std::less<>> missingSprites_;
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

    static void RegisterSprite(Sprite sprite);  // under sprite.name
    static bool HasSprite(std::string_view path);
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
