#pragma once

// Per-user files: the data folder, crash-safe whole-file writes and key-value preferences.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crumble {

class Storage {
  public:
    // SetDataDir() on this thread (the app's --data-dir), else $CRUMBLE_DATA_DIR, else
    // $XDG_DATA_HOME/crumble, else ~/.local/share/crumble. Created on demand (logged on failure).
    static std::filesystem::path DataDir();
    // Thread-local override; an empty path clears it.
    static void SetDataDir(std::filesystem::path dir);

    // Relative paths are taken inside DataDir().
    static std::filesystem::path Resolve(const std::filesystem::path& path);
    static bool Exists(const std::filesystem::path& path);
    static std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path);
    static std::optional<std::string> ReadText(const std::filesystem::path& path);
    // Writes a temporary file in the same folder, flushes it to disk and renames it over the
    // target. On any failure the old file is untouched, the temporary is removed and false returned.
    static bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
    static bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text);
    static bool Remove(const std::filesystem::path& path);
};

// Key-value preferences in DataDir()/prefs.json, written at once on every change. A damaged file is
// logged and read as empty; it is kept as prefs.json.damaged when the next change rewrites it.
// Getters return the default when the key is missing or holds another type (an int reads as a
// float, not the other way round).
class Prefs {
  public:
    static bool HasKey(std::string_view key);
    static int GetInt(std::string_view key, int fallback = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Drops the cached values so the next call reads the file again.
    static void Reload();
};

}  // namespace crumble
