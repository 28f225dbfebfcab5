/*
 * Supplies the current time and turns it into fixed-width local text and back. Now asks the clock
 * installed on the calling thread and falls back to the system's. Format and Parse share one
 * layout, as long as kEmptyTimeText, so Parse can work by fixed positions. A SettableWallClock
 * installs itself when built and puts the earlier one back when destroyed, so nested ones must end
 * in reverse order.
 */
#include "platform/wall_clock.h"

#include <ctime>

#include <cstdint>
#include <cstdio>

namespace crumble {

namespace {

thread_local const WallClock* g_clock = nullptr;

// `count` digits at `at`, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // There is no bounds check here: Parse compares the length first. Nine digits, the longest
    // field, still fit an int.
    int value = 0;
    for (std::size_t k = at; k < at + count; ++k) {
        if (text[k] < '0' || text[k] > '9') return -1;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

}  // namespace

WallClock::TimePoint WallClock::Now() {
    return g_clock ? g_clock->Read() : std::chrono::system_clock::now();
}

const WallClock* WallClock::Install(const WallClock* clock) {
    const WallClock* previous = g_clock;
    g_clock = clock;
    return previous;
}

std::string WallClock::Format(TimePoint t) {
    using namespace std::chrono;
    // floor, not a cast, keeps the fraction non-negative before 1970: -0.25 s becomes second -1
    // plus 750000000 ns.
    const auto secs = floor<seconds>(t);
    const auto nanos = duration_cast<nanoseconds>(t - secs).count();
    const std::time_t whole = static_cast<std::time_t>(secs.time_since_epoch().count());
    std::tm local{};
    if (!::localtime_r(&whole, &local)) return std::string(kEmptyTimeText);
    const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
    // The sign is printed apart from the digits, so -30 minutes gives "-0030"; the hour part
    // alone, 0, would lose it.
    const long absOffset = offset < 0 ? -offset : offset;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%09lld %c%02ld%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>(nanos), offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return buf;
}

std::optional<WallClock::TimePoint> WallClock::Parse(std::string_view text) {
    using namespace std::chrono;
    // "YYYY-MM-DD HH:MM:SS.nnnnnnnnn +hhmm"
    if (text.size() != kEmptyTimeText.size() || text == kEmptyTimeText) return std::nullopt;
    for (auto [at, c] : {std::pair{4, '-'}, {7, '-'}, {10, ' '}, {13, ':'}, {16, ':'}, {19, '.'}, {29, ' '}})
        if (text[static_cast<std::size_t>(at)] != c) return std::nullopt;
    if (text[30] != '+' && text[30] != '-') return std::nullopt;
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
    const int ns = Digits(text, 20, 9), oh = Digits(text, 31, 2), om = Digits(text, 33, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || ns < 0 || oh < 0 || om < 0)
        return std::nullopt;
    if (h > 23 || mi > 59 || s > 59 || oh > 23 || om > 59) return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    // The text holds local time, so the offset is taken off: 14:07:09 +0100 has an offset of 3600
    // and means 13:07:09 UTC.
    const std::int64_t offset = (text[30] == '-' ? -1 : 1) * (std::int64_t{oh} * 3600 + om * 60);
    const std::int64_t utc =
        std::int64_t{sys_days(date).time_since_epoch().count()} * 86400 + h * 3600 + mi * 60 + s - offset;
    // Outside what the system clock can hold (it counts nanoseconds in 64 bits).
    const std::int64_t limit = duration_cast<seconds>(system_clock::duration::max()).count() - 1;
    if (utc > limit || utc < -limit) return std::nullopt;
    return TimePoint(duration_cast<system_clock::duration>(seconds(utc) + nanoseconds(ns)));
}

// now_ is declared before previous_, so the time is already set when Install makes this clock
// visible.
SettableWallClock::SettableWallClock(TimePoint start) : now_(start), previous_(Install(this)) {}

SettableWallClock::~SettableWallClock() {
    Install(previous_);
}

}  // namespace crumble
