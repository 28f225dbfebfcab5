/*
 * Makes a uniquely named folder with mkdtemp when constructed and deletes it with everything in it
 * when destroyed; a failure leaves the path empty, which is also what keeps the destructor from
 * removing anything.
 */
#include "tools/scratch_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace crumble {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view prefix) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        error_ = "no temporary folder: " + ec.message() + " (see TMPDIR)";
        return;
    }
    std::string templ = (base / (std::string(prefix) + "XXXXXX")).string();
    if (char* made = ::mkdtemp(templ.data())) {
        path_ = made;
    } else {
        error_ = "cannot make a folder in " + base.string() + ": " + std::strerror(errno);
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

}  // namespace crumble
