// The lines a window game adds to its event log so that `crumble replay --from-events` can play it
// again: the session (level and seed), the screen size, every input the game took with the frame
// that took it, and how the game stood when it stopped. Written and read here, so the two sides
// cannot drift apart.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/game_events.h"
#include "platform/math.h"

namespace crumble {

class World;

// EventLine, a board event as a line of an event log, is in board/game_events.h.

class SessionRecorder {
  public:
    // Writes the session and screen lines now and, from the next frame on, one line for every input
    // the game takes and every change of the screen size, before the events of that frame.
    // `levelFile`: the level file the window played, empty for one of the game's own levels.
    // `start`: more fields of the session line (a session that starts before the play screen names
    // it as `scene`, with the save as `progress` and the lives as `life`; `ads` names the ad provider the
    // window ran, "demo", so a playback runs the same one and a house ad takes the touches it took).
    SessionRecorder(World& world, std::ostream& out, std::uint64_t seed, int level,
                    const std::string& levelFile = {}, const nlohmann::ordered_json& start = {});
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // A scene is loaded at the end of this frame: this frame and the next are written even without input
    // or a new size, so a playback runs the same two frames (the load at the end of the first, the new
    // board's start in the second).
    void WriteLoadFrame();

    // The closing line: the time of the last frame and the summary of the board then.
    void End(const nlohmann::ordered_json& summary);

  private:
    void OnFrame();
    void Write(std::string_view name, const nlohmann::ordered_json& fields, double time);

    World& world_;
    std::ostream& out_;
    int hook_ = -1;
    double lastTime_ = 0.0;
    double beforeLastTime_ = 0.0;  // the frame before the last one ended then
    int sceneBuilds_ = 0;
    bool firstFrame_ = true;  // its length decides when the board starts, so it is always written
    double lastDt_ = 0.0;     // the length of the frame last seen
    bool frameWritten_ = false;
    Vec3 lastPointer_{};
    int width_ = 0;
    int height_ = 0;
};

struct RecordedInput {
    enum class Kind { Press, Move, Release, Back, Wheel };
    Kind kind = Kind::Move;
    Vec2 position{};  // screen pixels, origin bottom-left, y up
    float notches = 0.0f;  // a wheel's turn (positive: scroll up)
};

// A frame of the window that took input or saw a new screen size. It ran from time - length to time.
// The window takes each input in a frame of its own at the input's moment, 0 s long (several inputs
// of one moment make one RecordedFrame, taken one after the other); in a log of an older window an
// input frame is as long as the window's frame was, and its input is played at its end.
struct RecordedFrame {
    double time = 0.0;
    double length = 0.0;
    int width = 0;  // the new screen size; 0 when it did not change
    int height = 0;
    std::vector<RecordedInput> input;
    int line = 0;  // of its first line in the log, for messages
};

struct RecordedEvent {
    int line = 0;
    std::string text;  // as written
};

struct SessionLog {
    std::uint64_t seed = 0;
    int level = 0;
    std::string levelFile;  // relative to the window's working folder (absolute in older logs); empty
                            // for one of the game's own levels
    std::string ads;        // "demo" when the window ran the demonstration ads
    std::string scene;      // the first screen ("title", "map", ...); empty: the play screen
    std::optional<nlohmann::ordered_json> progress;  // the save the session started with
    std::optional<int> life;                        // the lives it started with
    int width = 0;          // the screen the game started on
    int height = 0;
    std::vector<RecordedFrame> frames;
    std::vector<RecordedEvent> gameEvents;  // every other line, in order
    std::optional<double> endTime;          // from the closing line, absent when the window died
    std::optional<nlohmann::ordered_json> summary;
    double lastTime = 0.0;  // the latest time of any line
    // Set when the last line was cut mid-write (a kill, a full disk): what was dropped, for a warning.
    std::string cutShort;
};

// The latest time a log may hold: a week of game time. A playback runs every deadline up to its last
// line, so a far-future time would cost minutes and gigabytes; a line past it is refused.
inline constexpr double kMaxLogSeconds = 7.0 * 24.0 * 3600.0;

// Reads the text of an event log the window wrote (read whole through Storage::ReadText, so it is a
// regular file of bounded size). A log with no session line, a line that nests deeper than
// kMaxJsonDepth, a time past kMaxLogSeconds or any other damaged line gives nothing and one line in
// `error` (naming the line). Only a last line with no line end that does not parse is taken as cut
// short by a kill: it is dropped and `cutShort` says so.
std::optional<SessionLog> ReadSessionLog(std::string_view text, std::string& error);

}  // namespace crumble
