#include "app/session_log.h"

#include <cmath>
#include <filesystem>
#include <istream>
#include <ostream>

#include "app/scene_flow.h"
#include "platform/input.h"
#include "platform/json_depth.h"
#include "platform/world.h"

namespace crumble {

namespace {

using json = nlohmann::ordered_json;  // keeps the order of the summary's keys

constexpr const char* kSession = "session";
constexpr const char* kScreen = "screen";
constexpr const char* kInput = "input";
constexpr const char* kSessionEnd = "session_end";
constexpr const char* kFrame = "frame";

struct KindName {
    RecordedInput::Kind kind;
    const char* name;
};
constexpr KindName kKinds[] = {{RecordedInput::Kind::Press, "press"},
                               {RecordedInput::Kind::Move, "move"},
                               {RecordedInput::Kind::Release, "release"},
                               {RecordedInput::Kind::Back, "back"},
                               {RecordedInput::Kind::Wheel, "wheel"}};

const char* NameOf(RecordedInput::Kind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return k.name;
    return "move";
}

// These two need a frame of their own, whereas a move and a back may share one.
bool IsTransition(RecordedInput::Kind kind) {
    return kind == RecordedInput::Kind::Press || kind == RecordedInput::Kind::Release;
}

// The limit of 1048576 lets callers read the value as an int without loss. A float such as 1.0 is
// refused, and an unsigned number too big for long long turns negative and fails the first
// comparison.
bool IsCount(const json& value) {
    return value.is_number_integer() && value.get<long long>() > 0 && value.get<long long>() <= 1 << 20;
}

// contains has to come first: reading a missing key of a const object is undefined.
bool IsFinite(const json& line, const char* key) {
    return line.contains(key) && line[key].is_number() && std::isfinite(line[key].get<double>());
}

// Reads the log line by line; the first problem ends it with a message naming the line.
class LogReader {
  public:
    std::optional<SessionLog> Read(std::string_view all, std::string& error) {
        std::size_t at = 0;
        while (at < all.size()) {
            const std::size_t end = all.find('\n', at);
            const bool last = end == std::string_view::npos;
            std::string text(all.substr(at, last ? std::string_view::npos : end - at));
            at = last ? all.size() : end + 1;
            ++line_;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            // The window ends every line it writes; a last line without its end that does not read
            // is what a kill or a full disk leaves mid-write: the game up to it is still whole.
            if (last && !text.empty() && !JsonNestsDeeperThan(text) &&
                json::parse(text, nullptr, false).is_discarded()) {
                log_.cutShort = "line " + std::to_string(line_) + " is cut short (the window stopped while "
                                "writing it); played to line " + std::to_string(line_ - 1);
                break;
            }
            if (!Take(text)) {
                error = wholeLog_ ? problem_ : "line " + std::to_string(line_) + ": " + problem_;
                return std::nullopt;
            }
        }
        if (!sawSession_) {
            error = "the log is empty";
            return std::nullopt;
        }
        if (!sawScreen_) {
            error = "the log has no screen line";
            return std::nullopt;
        }
        return std::move(log_);
    }

  private:
    // Returns false so that a check can store its message and leave in one statement.
    bool Fail(std::string why) {
        problem_ = std::move(why);
        return false;
    }

    bool Take(const std::string& text) {
        // The JSON library recurses per level: a summary nested 100,000 deep would overflow the stack.
        if (JsonNestsDeeperThan(text))
            return Fail("nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        const json line = json::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object() || !IsFinite(line, "t") || !line.contains("ev") ||
            !line["ev"].is_string())
            return Fail("not an event (a JSON object with a time t and a name ev)");
        const double t = line["t"].get<double>();
        const std::string ev = line["ev"].get<std::string>();
        if (!sawSession_ && ev != kSession) {
            wholeLog_ = true;
            return Fail(
                "the log does not start with a session line; only the log a game window writes with "
                "--events can be played back");
        }
        if (sawEnd_) return Fail("comes after the session_end line, which closes the log");
        if (t < 0.0) return Fail("the time t is below 0");
        if (t > kMaxLogSeconds)
            return Fail("the time t is past " + std::to_string(static_cast<long>(kMaxLogSeconds)) +
                        " s (a week), the longest game a log may hold");
        log_.lastTime = std::max(log_.lastTime, t);
        if (ev == kSession) return TakeSession(line);
        if (ev == kScreen) return TakeScreen(line, t);
        if (ev == kInput) return TakeInput(line, t);
        if (ev == kFrame) return FrameOf(line, t) != nullptr;
        if (ev == kSessionEnd) {
            if (t < lastFrameEnd_) return Fail("session_end comes before the last input");
            sawEnd_ = true;
            log_.endTime = t;
            if (line.contains("summary") && line["summary"].is_object()) log_.summary = line["summary"];
            return true;
        }
        log_.gameEvents.push_back({line_, text});
        return true;
    }

    bool TakeSession(const json& line) {
        if (sawSession_) return Fail("a second session line");
        if (!line.contains("seed") || !line["seed"].is_number_unsigned())
            return Fail("the session line needs the seed, a whole number of 0 or more");
        if (!line.contains("level") || !IsCount(line["level"]))
            return Fail("the session line needs the level, a number from 1");
        sawSession_ = true;
        log_.seed = line["seed"].get<std::uint64_t>();
        log_.level = line["level"].get<int>();
        if (line.contains("file")) {
            if (!line["file"].is_string() || line["file"].get_ref<const std::string&>().empty())
                return Fail("the session line's file must be the level file's path");
            log_.levelFile = line["file"].get<std::string>();
        }
        if (line.contains("ads")) {
            if (!line["ads"].is_string() || line["ads"].get_ref<const std::string&>() != "demo")
                return Fail("the session line's ads must be \"demo\"");
            log_.ads = "demo";
        }
        // A session that starts before the play screen: the screen, and the progress and lives the
        // map showed then.
        if (line.contains("scene")) {
            if (!line["scene"].is_string()) return Fail("the session line's scene must be a screen's name");
            log_.scene = line["scene"].get<std::string>();
        }
        if (line.contains("progress")) {
            if (!line["progress"].is_object()) return Fail("the session line's progress must be a save document");
            log_.progress = line["progress"];
        }
        if (line.contains("life")) {
            if (!line["life"].is_number_integer() || line["life"].get<long long>() < 0 ||
                line["life"].get<long long>() > 1 << 20)
                return Fail("the session line's life must be a number of lives");
            log_.life = line["life"].get<int>();
        }
        return true;
    }

    bool TakeScreen(const json& line, double t) {
        if (!line.contains("width") || !IsCount(line["width"]) || !line.contains("height") ||
            !IsCount(line["height"]))
            return Fail("a screen line needs its width and height in pixels");
        const int width = line["width"].get<int>();
        const int height = line["height"].get<int>();
        // The first screen line gives the size before any frame has run, hence no dt. Later ones
        // belong to a frame and set the size that frame starts to use.
        if (!sawScreen_) {
            if (line.contains("dt")) return Fail("the first screen line is the start's and has no dt");
            sawScreen_ = true;
            log_.width = width;
            log_.height = height;
            return true;
        }
        RecordedFrame* frame = FrameOf(line, t);
        if (!frame) return false;
        if (!frame->input.empty()) return Fail("a screen change comes before the input of its frame");
        frame->width = width;
        frame->height = height;
        return true;
    }

    bool TakeInput(const json& line, double t) {
        if (!sawScreen_) return Fail("input before the screen line");
        const std::string kind = line.contains("kind") && line["kind"].is_string()
                                     ? line["kind"].get<std::string>()
                                     : std::string();
        const KindName* known = nullptr;
        for (const KindName& k : kKinds)
            if (kind == k.name) known = &k;
        if (!known) return Fail("input of unknown kind '" + kind + "' (press, move, release, back or wheel)");
        RecordedInput input;
        input.kind = known->kind;
        if (input.kind == RecordedInput::Kind::Wheel) {
            if (!IsFinite(line, "dy")) return Fail("a wheel needs its turn dy");
            input.notches = line["dy"].get<float>();
        } else if (input.kind != RecordedInput::Kind::Back) {
            if (!IsFinite(line, "x") || !IsFinite(line, "y")) return Fail("a " + kind + " needs its x and y");
            input.position = Vec2{line["x"].get<float>(), line["y"].get<float>()};
        }
        RecordedFrame* frame = FrameOf(line, t);
        if (!frame) return false;
        // The game takes each input in a frame of its own at its moment, 0 s long, so lines of one
        // moment with no length are inputs taken one after the other. A longer frame comes from an
        // older window, which gave a press or a release a frame alone.
        const bool transition = IsTransition(input.kind);
        if (frame->length > 0.0) {
            for (const RecordedInput& before : frame->input)
                if (transition || IsTransition(before.kind))
                    return Fail("a press or a release shares its frame with other input");
        }
        frame->input.push_back(input);
        return true;
    }

    // The frame a screen or input line belongs to: the one before when it has the same time and
    // length, else a new one, which must not start before the one before has ended.
    RecordedFrame* FrameOf(const json& line, double t) {
        if (!IsFinite(line, "dt")) {
            Fail("no frame length dt");
            return nullptr;
        }
        const double dt = line["dt"].get<double>();
        if (dt < 0.0 || dt > t) {
            Fail("the frame length dt must be from 0 to the time t");
            return nullptr;
        }
        auto& frames = log_.frames;
        // Exact comparison is enough, as lines of one frame carry the same two numbers. The
        // pointer leads into the vector and holds only until the next frame is added, so callers
        // use it at once.
        if (!frames.empty() && frames.back().time == t && frames.back().length == dt) return &frames.back();
        // Gaps are allowed, since quiet frames leave no line. After a frame ending at 2.0, one
        // with t 3.0 and dt 0.5 starts at 2.5 and passes; with dt 1.5 it would start at 1.5 and
        // overlap.
        if (t - dt < lastFrameEnd_) {
            Fail("its frame starts before the frame of the input before it ends");
            return nullptr;
        }
        lastFrameEnd_ = t;
        RecordedFrame frame;
        frame.time = t;
        frame.length = dt;
        // The line that opened the frame; further lines joining it do not change this.
        frame.line = line_;
        frames.push_back(frame);
        return &frames.back();
    }

    SessionLog log_;
    int line_ = 0;
    bool sawSession_ = false;
    bool sawScreen_ = false;
    bool sawEnd_ = false;
    bool wholeLog_ = false;  // the problem is the log's, not one line's
    double lastFrameEnd_ = 0.0;
    std::string problem_;
};

}  // namespace

// ---- SessionRecorder ----

SessionRecorder::SessionRecorder(World& world, std::ostream& out, std::uint64_t seed, int level,
                                 const std::string& levelFile, const json& start)
    : world_(world), out_(out) {
    lastTime_ = world_.clock().time;
    lastPointer_ = world_.input().mousePosition();
    width_ = world_.app().screenWidth;
    height_ = world_.app().screenHeight;
    json session = {{"seed", seed}, {"level", level}};
    // Relative to the working folder, as a playback started there finds it: the log names no folders
    // of the player's machine beyond what the command line gave.
    if (!levelFile.empty()) {
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        const std::filesystem::path file = std::filesystem::path(levelFile).lexically_normal();
        const std::filesystem::path relative = ec ? file : file.lexically_relative(here);
        session["file"] = (relative.empty() ? file : relative).generic_string();
    }
    if (start.is_object())
        for (const auto& [key, value] : start.items()) session[key] = value;
    Write(kSession, session, lastTime_);
    Write(kScreen, {{"width", width_}, {"height", height_}}, lastTime_);
    sceneBuilds_ = SceneBuildCount();
    beforeLastTime_ = lastTime_;
    hook_ = world_.AddFrameStartHook([this] { OnFrame(); });
}

SessionRecorder::~SessionRecorder() {
    // Skipped after End, which has already removed the hook and set hook_ to -1. Otherwise the
    // world would go on calling a destroyed recorder.
    if (hook_ > 0) world_.RemoveFrameStartHook(hook_);
}

void SessionRecorder::Write(std::string_view name, const nlohmann::ordered_json& fields, double time) {
    out_ << EventLine(name, fields, time) << '\n';
    out_.flush();  // readers follow the file while the game runs
}

// Runs after the frame has taken its input: what the game sees now is what the playback must feed
// it in a frame that ends at the same time and is as long. A frame that takes input is the input's
// own, at its moment and 0 s long (World::TickSeconds).
void SessionRecorder::OnFrame() {
    const double t = world_.clock().time;
    const double from = lastTime_;
    const double dt = t - from;
    // A screen opened at the end of the frame before, and its parts start in this one: a playback
    // ends frames at the same moments, so the screen opens and starts when it did here.
    if (const int builds = SceneBuildCount(); builds != sceneBuilds_) {
        sceneBuilds_ = builds;
        if (!firstFrame_) Write(kFrame, {{"dt", lastTime_ - beforeLastTime_}}, lastTime_);
        Write(kFrame, {{"dt", dt}}, t);
    }
    beforeLastTime_ = lastTime_;
    lastTime_ = t;
    lastDt_ = dt;
    frameWritten_ = false;
    const AppState& app = world_.app();
    if (firstFrame_) {
        firstFrame_ = false;
        frameWritten_ = true;
        width_ = app.screenWidth;
        height_ = app.screenHeight;
        Write(kScreen, {{"width", width_}, {"height", height_}, {"dt", dt}}, t);
    } else if (app.screenWidth != width_ || app.screenHeight != height_) {
        // The frame has run with the new size from its start, and its due events, written after this
        // line, come from then on: the line is put at that start, 0 s long, so the log stays in time
        // order and the playback changes the size at the same moment.
        width_ = app.screenWidth;
        height_ = app.screenHeight;
        Write(kScreen, {{"width", width_}, {"height", height_}, {"dt", 0.0}}, from);
    }
    const InputState& input = world_.input();
    const Vec3 p = input.mousePosition();
    std::optional<RecordedInput::Kind> kind;
    if (input.GetMouseButtonDown(0)) {
        kind = RecordedInput::Kind::Press;
    } else if (input.GetMouseButtonUp(0)) {
        kind = RecordedInput::Kind::Release;
    } else if (p.x != lastPointer_.x || p.y != lastPointer_.y) {
        kind = RecordedInput::Kind::Move;
    }
    lastPointer_ = p;
    if (kind || input.GetBackKeyDown()) frameWritten_ = true;
    if (kind) Write(kInput, {{"kind", NameOf(*kind)}, {"x", p.x}, {"y", p.y}, {"dt", dt}}, t);
    if (input.GetBackKeyDown()) Write(kInput, {{"kind", NameOf(RecordedInput::Kind::Back)}, {"dt", dt}}, t);
    if (input.wheelDelta() != 0.0f)
        Write(kInput, {{"kind", NameOf(RecordedInput::Kind::Wheel)}, {"dy", input.wheelDelta()}, {"dt", dt}}, t);
}

void SessionRecorder::WriteLoadFrame() {
    if (!frameWritten_) Write(kScreen, {{"width", width_}, {"height", height_}, {"dt", lastDt_}}, lastTime_);
    frameWritten_ = true;
    firstFrame_ = true;
}

void SessionRecorder::End(const nlohmann::ordered_json& summary) {
    // Removed before the last line is written, because the reader refuses anything that follows
    // session_end.
    if (hook_ > 0) world_.RemoveFrameStartHook(hook_);
    hook_ = -1;
    Write(kSessionEnd, {{"summary", summary}}, world_.clock().time);
}

std::optional<SessionLog> ReadSessionLog(std::string_view text, std::string& error) {
    return LogReader().Read(text, error);
}

}  // namespace crumble
