#include "platform/storage.h"

#include "platform/json_depth.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace crumble {

namespace fs = std::filesystem;

namespace {
thread_local fs::path g_dataDirOverride;

std::string ErrnoText() {
    return std::strerror(errno);
}

fs::path DefaultDataDir() {
    if (const char* env = std::getenv("CRUMBLE_DATA_DIR"); env && *env) return fs::path(env);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return fs::path(xdg) / "crumble";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "crumble";
    return fs::path("crumble-data");
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

fs::path Storage::DataDir() {
    fs::path dir = g_dataDirOverride.empty() ? DefaultDataDir() : g_dataDirOverride;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) Log("cannot create data folder " + dir.string() + ": " + ec.message());
    }
    return dir;
}

void Storage::SetDataDir(fs::path dir) {
    g_dataDirOverride = std::move(dir);
}

fs::path Storage::Resolve(const fs::path& path) {
    return path.is_absolute() ? path : DataDir() / path;
}

bool Storage::Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(Resolve(path), ec);
}

std::optional<std::vector<std::uint8_t>> Storage::ReadFile(const fs::path& path) {
    fs::path p = Resolve(path);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        Log("cannot open " + p.string());
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Log("cannot read " + p.string());
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> Storage::ReadText(const fs::path& path) {
    auto bytes = ReadFile(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool Storage::WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::path target = Resolve(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Built by appends: g++ 12 at -O3 warns falsely (-Wrestrict) on "." + std::string.
    std::string leaf = ".";
    leaf += target.filename().string();
    leaf += ".tmp.XXXXXX";
    std::string tmpl = (dir / leaf).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Log("cannot write " + target.string() + ": " + ErrnoText());
        return false;
    }
    auto fail = [&](const char* step) {
        Log("cannot write " + target.string() + " (" + step + "): " + ErrnoText());
        if (fd >= 0) ::close(fd);
        ::unlink(name.data());
        return false;
    };
    if (!WriteAll(fd, bytes.data(), bytes.size())) return fail("write");
    if (::fsync(fd) != 0) return fail("flush");
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return fail("close");
    if (::rename(name.data(), target.c_str()) != 0) return fail("rename");
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool Storage::WriteFileAtomic(const fs::path& path, std::string_view text) {
    return WriteFileAtomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool Storage::Remove(const fs::path& path) {
    std::error_code ec;
    return fs::remove(Resolve(path), ec);
}

// ---- Prefs ----

namespace {

struct PrefsCache {
    fs::path file;
    bool loaded = false;
    bool damaged = false;  // the file on disk could not be read; keep it until we write
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
};
thread_local PrefsCache g_prefs;

PrefsCache& Prefs_() {
    fs::path file = Storage::DataDir() / "prefs.json";
    if (g_prefs.loaded && g_prefs.file == file) return g_prefs;
    g_prefs = PrefsCache{};
    g_prefs.file = file;
    g_prefs.loaded = true;
    auto text = Storage::ReadText(file);
    if (!text) return g_prefs;
    auto parsed = JsonNestsDeeperThan(*text)
                      ? nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded)
                      : nlohmann::ordered_json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log("preferences file " + file.string() + " is damaged; using defaults (kept until the next change)");
        g_prefs.damaged = true;
    } else {
        g_prefs.data = std::move(parsed);
    }
    return g_prefs;
}

void Save(PrefsCache& p) {
    if (p.damaged) {
        fs::path keep = p.file;
        keep += ".damaged";
        std::error_code ec;
        fs::copy_file(p.file, keep, fs::copy_options::overwrite_existing, ec);
        if (ec)
            Log("cannot keep damaged preferences as " + keep.string() + ": " + ec.message());
        else
            Log("damaged preferences kept as " + keep.string());
        p.damaged = false;
    }
    if (!Storage::WriteFileAtomic(p.file, std::string_view(p.data.dump()))) Log("preferences not saved");
}

const nlohmann::ordered_json* Lookup(std::string_view key) {
    auto& p = Prefs_();
    auto it = p.data.find(std::string(key));
    return it == p.data.end() ? nullptr : &*it;
}

}  // namespace

bool Prefs::HasKey(std::string_view key) {
    return Lookup(key) != nullptr;
}

int Prefs::GetInt(std::string_view key, int fallback) {
    const auto* v = Lookup(key);
    if (!v) return fallback;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(INT_MAX) ? static_cast<int>(u) : fallback;
    }
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        return i >= INT_MIN && i <= INT_MAX ? static_cast<int>(i) : fallback;
    }
    return fallback;
}

void Prefs::SetInt(std::string_view key, int value) {
    auto& p = Prefs_();
    p.data[std::string(key)] = value;
    Save(p);
}

float Prefs::GetFloat(std::string_view key, float fallback) {
    const auto* v = Lookup(key);
    if (!v || !v->is_number()) return fallback;
    return v->get<float>();
}

void Prefs::SetFloat(std::string_view key, float value) {
    auto& p = Prefs_();
    // A float written as 1.0 must read back as a float, so whole numbers keep their fraction.
    p.data[std::string(key)] = static_cast<double>(value);
    Save(p);
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
    const auto* v = Lookup(key);
    if (!v || !v->is_string()) return std::string(fallback);
    return v->get<std::string>();
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    auto& p = Prefs_();
    p.data[std::string(key)] = std::string(value);
    Save(p);
}

void Prefs::DeleteKey(std::string_view key) {
    auto& p = Prefs_();
    if (p.data.erase(std::string(key)) > 0) Save(p);
}

void Prefs::DeleteAll() {
    auto& p = Prefs_();
    p.data = nlohmann::ordered_json::object();
    Save(p);
}

void Prefs::Reload() {
    g_prefs.loaded = false;
}

}  // namespace crumble
