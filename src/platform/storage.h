#pragma once

// Per-user files: the data folder, crash-safe whole-file writes and key-value preferences.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crumble {

// What a whole-file write does when the target name is a symbolic link.
enum class LinkAtTarget {
    WriteThrough,  // replace the file the link leads to and keep the link (profile files)
    Refuse,        // fail: the caller named a file, not a link (screenshots, kept copies)
};

class Storage {
  public:
    // Files read at most this large; levels, saves and preferences are far smaller.
    static constexpr std::size_t kMaxReadBytes = std::size_t{16} << 20;

    // SetDataDir() on this thread (the app's --data-dir), else $CRUMBLE_DATA_DIR, else
    // $XDG_DATA_HOME/crumble, else ~/.local/share/crumble, else crumble-data in the working folder.
    // Always absolute: a relative choice is taken against the working folder once. Created on demand
    // (logged on failure); the first use of a folder (since it was set) removes stale temporaries
    // that killed writes left in it.
    static std::filesystem::path DataDir();
    // Thread-local override; an empty path clears it.
    static void SetDataDir(std::filesystem::path dir);

    // Relative paths are taken inside DataDir().
    static std::filesystem::path Resolve(const std::filesystem::path& path);
    static bool Exists(const std::filesystem::path& path);
    // Regular files only (links are followed), at most kMaxReadBytes; anything else is logged and
    // gives nullopt. A missing file gives nullopt without a log line.
    static std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path);
    static std::optional<std::string> ReadText(const std::filesystem::path& path);
    // The same, giving the reason of a failure to the caller instead of the log ("no such file", "a
    // folder", "not a regular file", ...), for tools that report it in their own words.
    static std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path,
                                                             std::string& why);
    static std::optional<std::string> ReadText(const std::filesystem::path& path, std::string& why);
    // Writes a temporary file created exclusively in the target's folder, flushes it to disk and
    // renames it over the target, which keeps its permissions. A target that exists and is not a
    // regular file is refused. On any failure the old file is untouched, the temporary is removed and
    // false returned (logged).
    static bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                LinkAtTarget links = LinkAtTarget::WriteThrough);
    static bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text,
                                LinkAtTarget links = LinkAtTarget::WriteThrough);
    static bool Remove(const std::filesystem::path& path);
    // Removes the temporaries WriteFileAtomic leaves when killed: in `dir` only, named as ours, owned
    // by this user, last written before `olderThan` and not held by a live writer. Gives the count.
    static int RemoveStaleTemporaries(const std::filesystem::path& dir,
                                      std::chrono::system_clock::time_point olderThan);
};

// Key-value preferences in DataDir()/prefs.json, written at once on every change. A damaged file is
// logged and read as empty; the next change first moves it aside as prefs.json.damaged and writes
// nothing when that fails. A prefs.json that is a link is written through to the file it leads to.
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
