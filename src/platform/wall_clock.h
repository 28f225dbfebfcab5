// The real date and time, for what must go on while the game is closed (lives come back on the
// clock of the wall, not of the game). Tests install a settable clock to move it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace crumble {

class WallClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~WallClock() = default;
    virtual TimePoint Read() const = 0;

    // The clock installed on this thread, or the system's.
    static TimePoint Now();

    // Local date and time with its offset from UTC, to the nanosecond:
    // "2026-03-05 14:07:09.123456789 +0100". The offset makes the text name one moment even in the
    // hour a change to winter time repeats, so it parses back to the same time.
    static std::string Format(TimePoint t);
    // The moment a text of Format names; nullopt for the empty time and for anything else.
    static std::optional<TimePoint> Parse(std::string_view text);
    // The smallest date in that format: no time stored.
    static constexpr std::string_view kEmptyTimeText = "0001-01-01 00:00:00.000000000 +0000";

  protected:
    // Installs `clock` on this thread (null: the system's); gives the one it replaces.
    static const WallClock* Install(const WallClock* clock);
};

// A clock that stands still until it is set or moved; installed on this thread while it lives.
class SettableWallClock final : public WallClock {
  public:
    explicit SettableWallClock(TimePoint start = std::chrono::system_clock::now());
    ~SettableWallClock() override;
    SettableWallClock(const SettableWallClock&) = delete;
    SettableWallClock& operator=(const SettableWallClock&) = delete;

    TimePoint Read() const override { return now_; }
    void Set(TimePoint t) { now_ = t; }
    template <class Rep, class Period>
    void Advance(std::chrono::duration<Rep, Period> d) {
        now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
    }
    void AdvanceSeconds(double seconds) { Advance(std::chrono::duration<double>(seconds)); }

  private:
    TimePoint now_;
    const WallClock* previous_ = nullptr;
};

}  // namespace crumble
