#pragma once

// Per-user files: the data folder, crash-safe whole-file writes and key-value preferences.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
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
    // $XDG_DATA_HOME/crumble, else ~/.local/share/crumble. Always absolute: a relative choice is taken
    // against the working folder once. Created on demand (logged on failure); the first use of a folder
    // (since it was set) removes stale temporaries that killed writes left in it.
    // Empty when none of them names a folder (no HOME): that is logged once, files in the data folder
    // then read as missing and their writes fail, and nothing lands in the working folder instead.
    static std::filesystem::path DataDir();
    // Why DataDir() is empty, as one line for the user ("" when it names a folder).
    static std::string NoDataDirReason();
    // Thread-local override; an empty path clears it.
    static void SetDataDir(std::filesystem::path dir);

    // Relative paths are taken inside DataDir(); with no data folder they give an empty path.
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

    // Why `path` may not be written as an output of a run that reads `inputs` (empty when it may):
    // a symbolic link, a folder, a device, a FIFO or a socket, or the same file (device and inode,
    // so other names and hard links count) as one of the inputs. "-" (standard output) may always be
    // written. Every output a command writes is checked by this, before anything is opened or read.
    static std::string RefuseOutput(const std::filesystem::path& path,
                                    std::span<const std::filesystem::path> inputs);
    // Removes the temporaries WriteFileAtomic leaves when killed: in `dir` only, named as ours, owned
    // by this user, last written before `olderThan` and not held by a live writer. Gives the count.
    static int RemoveStaleTemporaries(const std::filesystem::path& dir,
                                      std::chrono::system_clock::time_point olderThan);
};

// An output a command streams (event logs): opened through Storage::RefuseOutput's checks, without
// following a link and without blocking on a FIFO; an existing file is emptied only once it has passed
// them. "-" writes to standard output (left open at the end). A failed write sets badbit.
class OutputFile : public std::ostream {
  public:
    // The open file, or null with the reason in `why` ("it is a symbolic link", "it is the same file
    // as levels/2.json, which this run reads", ...). Relative paths are taken against the working
    // folder.
    static std::unique_ptr<OutputFile> Open(const std::filesystem::path& path,
                                            std::span<const std::filesystem::path> inputs, std::string& why);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes out what is buffered and closes the file; false with the reason when any write failed
    // (a full disk). Later writes fail.
    bool Close(std::string& why);

  private:
    class Buffer;
    explicit OutputFile(std::unique_ptr<Buffer> buffer);
    std::unique_ptr<Buffer> buffer_;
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
