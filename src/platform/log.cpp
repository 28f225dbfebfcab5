/*
 * Sends each logged line to one place: this thread's innermost capture, else its sink, else
 * stderr.
 */
#include "platform/log.h"

#include <cstdio>

namespace crumble {

namespace {
thread_local LogCapture* g_capture = nullptr;
thread_local LogSink g_sink;
}  // namespace

void Log(std::string_view line) {
    if (g_capture) {
        g_capture->lines_.emplace_back(line);
        return;
    }
    if (g_sink) {
        g_sink(line);
        return;
    }
    // A string_view need not end in a zero byte, so the length is passed along.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LogSink SetLogSink(LogSink sink) {
    LogSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

LogCapture::LogCapture() : previous_(g_capture) {
    g_capture = this;
}

LogCapture::~LogCapture() {
    // Captures must end in reverse order of creation, since this reinstates the one active before.
    g_capture = previous_;
}

bool LogCapture::Contains(std::string_view text) const {
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace crumble
