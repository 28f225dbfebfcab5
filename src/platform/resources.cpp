/*
 * Finds templates, sprites and text resources by path. The static calls for templates and sprites
 * fetch the current world and pass the request to its ResourceRegistry, so without a world nothing
 * is registered or built. Instantiation goes from the path through Build, which runs the builder
 * under a guard, to Placed, which attaches the result to a parent; a position or name is set last.
 * Text needs no world: the path is checked, then the file is read from the folder AssetsDir
 * chooses.
 */
#include "platform/resources.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/world.h"
#include "platform/world_impl.h"

namespace crumble {

namespace fs = std::filesystem;

namespace {
// A thread starts with an empty path here, which means no override.
thread_local fs::path g_assetsOverride;

World* CurrentWorld(const char* what) {
    World* w = World::TryCurrent();
    if (!w) Log(std::string(what) + ": no current world");
    return w;
}

// The error_code form turns a missing or unreadable folder into false instead of an exception.
bool HasData(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir / "data", ec);
}

std::optional<std::string> ReadWhole(const fs::path& file) {
    std::error_code ec;
    // Not logged: LoadText probes two extensions, so an absent file is an ordinary answer.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log("cannot open " + file.string());
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        Log("cannot read " + file.string());
        return std::nullopt;
    }
    // An empty file gives an empty string, not nullopt: inserting no characters sets failbit on ss
    // only, and that is not tested.
    return ss.str();
}
}  // namespace

// ---- ResourceRegistry ----

void ResourceRegistry::RegisterTemplate(std::string path, TemplateBuilder builder) {
    std::unique_ptr<TemplateBuilder>& slot = templates_[std::move(path)];
    // A new path starts with a null slot. With no build running, the assignment below destroys the
    // old builder at once, so a pointer from FindTemplate must not be kept across a registration.
    if (slot && builds_ > 0) retired_.push_back(std::move(slot));  // it may be the one running
    slot = std::make_unique<TemplateBuilder>(std::move(builder));
}

bool ResourceRegistry::Has(std::string_view path) const {
    return templates_.find(path) != templates_.end();
}

const TemplateBuilder* ResourceRegistry::FindTemplate(std::string_view path) const {
    auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : it->second.get();
}

std::optional<GameObject*> ResourceRegistry::Build(std::string_view path, World& world) {
    auto it = templates_.find(path);
    if (it == templates_.end()) return std::nullopt;
    // Refers to the builder behind its pointer, not to the map entry: a nested registration may
    // rehash the map and invalidate `it`, which is therefore not used again.
    const TemplateBuilder& builder = *it->second;
    GameObject* object = nullptr;
    ++builds_;
    detail::Guarded("template builder", [&] { object = builder(world); });
    // Builders nest, hence a count and not a flag. An outer build makes it 1 and an inner one 2;
    // the inner end brings it back to 1 and keeps the retired builders, and the outer end reaches
    // 0 and frees them.
    if (--builds_ == 0) retired_.clear();
    return object;
}

void ResourceRegistry::RegisterSprite(Sprite sprite) {
    std::string key = sprite.name;
    sprites_[std::move(key)] = std::move(sprite);
}

// The pointer stays good through later registrations, since map elements do not move; registering
// the same name again overwrites the sprite it points to.
const Sprite* ResourceRegistry::FindSprite(std::string_view path) const {
    auto it = sprites_.find(path);
    return it == sprites_.end() ? nullptr : &it->second;
}

// True only the first time a path comes in; the map serves as a set and the stored bool means
// nothing.
bool ResourceRegistry::NoteMissingSprite(const std::string& path) {
    return missingSprites_.emplace(path, true).second;
}

// ---- Resources ----

void Resources::RegisterTemplate(std::string path, TemplateBuilder builder) {
    if (World* w = CurrentWorld("RegisterTemplate"))
        w->resources().RegisterTemplate(std::move(path), std::move(builder));
}

bool Resources::Has(std::string_view path) {
    World* w = World::TryCurrent();
    return w && w->resources().Has(path);
}

namespace {
// A built object placed under `parent`; null (logged) when the builder made nothing.
GameObject* Placed(std::string_view path, GameObject* object, GameObject* parent) {
    if (!object) {
        Log("template '" + std::string(path) + "' built nothing");
        return nullptr;
    }
    if (parent) object->SetParent(parent, false);
    return object;
}
}  // namespace

GameObject* Resources::Instantiate(std::string_view path, GameObject* parent) {
    World* w = CurrentWorld("Instantiate");
    if (!w) return nullptr;
    std::optional<GameObject*> built = w->resources().Build(path, *w);
    if (!built) {
        Log("no template at '" + std::string(path) + "'");
        return nullptr;
    }
    return Placed(path, *built, parent);
}

// Silent only about a missing world or template. A builder that exists but makes nothing is still
// logged, by Placed.
GameObject* Resources::TryInstantiate(std::string_view path, GameObject* parent) {
    World* w = World::TryCurrent();
    if (!w) return nullptr;
    std::optional<GameObject*> built = w->resources().Build(path, *w);
    return built ? Placed(path, *built, parent) : nullptr;
}

GameObject* Resources::Instantiate(std::string_view path, Vec3 position, GameObject* parent) {
    GameObject* object = Instantiate(path, parent);
    // Set after parenting: the parent was attached keeping local values, so an earlier world
    // position would have shifted with it.
    if (object) object->SetPosition(position);
    return object;
}

GameObject* Resources::InstantiateNamed(std::string_view path, std::string name, GameObject* parent) {
    GameObject* object = Instantiate(path, parent);
    if (object) object->SetName(std::move(name));
    return object;
}

void Resources::RegisterSprite(Sprite sprite) {
    if (World* w = CurrentWorld("RegisterSprite")) w->resources().RegisterSprite(std::move(sprite));
}

bool Resources::HasSprite(std::string_view path) {
    return FindSprite(path) != nullptr;
}

const Sprite* Resources::FindSprite(std::string_view path) {
    World* w = World::TryCurrent();
    return w ? w->resources().FindSprite(path) : nullptr;
}

Sprite Resources::LoadSprite(std::string_view path) {
    if (const Sprite* s = FindSprite(path)) return *s;
    World* w = World::TryCurrent();
    std::string name(path);
    // Without a world there is no registry to remember the path, so each such call logs. The
    // substitute is not registered either, and HasSprite stays false for it.
    if (!w || w->resources().NoteMissingSprite(name)) Log("no sprite at '" + name + "'; using 100 x 100");
    return Sprite{name, 100.0f, 100.0f, 100.0f};
}

bool Resources::IsSafeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (char ch : path) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters; the cast lets UTF-8 names through.
        auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7f || ch == '\\') return false;
    }
    std::size_t start = 0;
    // The bound includes size() so that a trailing slash is caught: in "levels/" the slash is at
    // 6, start becomes 7, equal to the size, and the next pass finds an empty segment and refuses
    // it.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view seg =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    if (!IsSafeResourcePath(path)) {
        Log("refused text resource path '" + std::string(path) + "'");
        return std::nullopt;
    }
    fs::path base = AssetsDir() / "data" / fs::path(std::string(path));
    for (const char* ext : {".json", ".txt"}) {
        fs::path file = base;
        // Appends to the name and replaces no extension: "levels/1.5" becomes "levels/1.5.json".
        file += ext;
        if (auto text = ReadWhole(file)) return text;
    }
    return std::nullopt;
}

fs::path Resources::AssetsDir() {
    // The override and the environment variable are read on each call and taken as given, without
    // looking for a data folder in them.
    if (!g_assetsOverride.empty()) return g_assetsOverride;
    if (const char* env = std::getenv("CRUMBLE_ASSETS"); env && *env) return fs::path(env);
    // Beside the program or in the source tree: found once, as neither moves while it runs (a new
    // scene asks for every file it reads).
    static const fs::path installed = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            fs::path share = exe.parent_path() / ".." / "share" / "crumble";
            if (HasData(share)) return share.lexically_normal();
        }
#ifdef CRUMBLE_SOURCE_DATA
        if (HasData(CRUMBLE_SOURCE_DATA)) return fs::path(CRUMBLE_SOURCE_DATA);
#endif
        // Finding nothing is remembered too; later calls then go straight to the working
        // directory, which is asked for afresh each time.
        return fs::path();
    }();
    if (!installed.empty()) return installed;
    std::error_code ec;
    return fs::current_path(ec);
}

void Resources::SetAssetsDir(fs::path dir) {
    g_assetsOverride = std::move(dir);
}

}  // namespace crumble
