// The libraries under SDL (sound servers, the Wayland probe) print their own complaints on stderr;
// the game says in one line of its own what it found. With CRUMBLE_VERBOSE set (the --verbose
// option) their lines are kept.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace crumble {

// Sends stderr to /dev/null while it lives, unless CRUMBLE_VERBOSE is set.
class QuietStderr {
  public:
    QuietStderr() {
        const char* verbose = std::getenv("CRUMBLE_VERBOSE");
        if (verbose && *verbose && std::string_view(verbose) != "0") return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
            if (null >= 0) ::close(null);
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
            return;
        }
        ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace crumble
