// A temporary folder of a run's own, removed again with it: a replay or a sim never touches the
// player's profile.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace crumble {

class ScratchDir {
  public:
    // A new folder "<prefix>XXXXXX" in the temporary folder. Empty path and `error` set when none can
    // be made (TMPDIR missing, not a folder, full).
    explicit ScratchDir(std::string_view prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    std::filesystem::path path_;
    std::string error_;
};

}  // namespace crumble
