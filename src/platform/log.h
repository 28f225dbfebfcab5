#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace crumble {

// One plain line of text. Goes to stderr unless a sink or a capture is installed on this thread.
void Log(std::string_view line);

using LogSink = std::function<void(std::string_view)>;

// Replaces this thread's sink (empty function = back to stderr). Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// Collects every line logged on this thread while it lives (nested captures stack).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // True if some line contains the text.
    bool Contains(std::string_view text) const;
    void Clear() { lines_.clear(); }

  private:
    friend void Log(std::string_view line);
    std::vector<std::string> lines_;
    LogCapture* previous_ = nullptr;
};

}  // namespace crumble
