// A window's log is in time order however its frames fall: a frame that first runs with a new screen
// size has its due events written after the size's line, so that line stands at the frame's start.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/session_log.h"
#include "board/game_events.h"
#include "support/scenario.h"

namespace crumble::test {
namespace {

TEST(SessionLog, LinesStayInTimeOrderWhenTheScreenChangesDuringACascade) {
    Scenario s;
    ASSERT_TRUE(s.Load(LevelFixture{.items = "# # # # #\n"
                                             "b b p g o\n"
                                             "o g b r p\n"
                                             "g r o b y"}));
    HeadlessBackend& backend = s.backend();
    std::ostringstream out;
    SessionRecorder recorder(backend.world(), out, 7, 1);
    s.onEvent = [&](const RecordedEvent& e) { out << EventLine(e.name, e.fields, e.time) << '\n'; };
    const auto at = [&](int i, int j, float dy = 0.0f) {
        return backend.ScreenPointOf(s.board().NodeLocalPosition(i, j) + Vec3{0, dy, 0});
    };
    const auto frame = [&] { backend.Step(1.0f / 60.0f); };
    // (2,2) up makes b b b; then a new size in every frame while the line goes and pieces fall.
    backend.Press(at(2, 2));
    frame();
    backend.MoveTo(at(2, 2, 0.6f));
    frame();
    backend.Release();
    frame();
    // Frames of an odd length, so the rules' deadlines fall inside them, not at their ends.
    for (int k = 0; k < 120; ++k) {
        backend.SetScreenSize(720 - 8 * (k % 2), 1280);
        backend.Step(0.0137f);
    }
    recorder.End(nlohmann::ordered_json::object());

    double last = 0.0;
    int screens = 0;
    int destroys = 0;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const auto event = nlohmann::json::parse(line);
        const double t = event["t"].get<double>();
        // Board events carry single-precision times; the session's own lines are exact.
        EXPECT_GE(t, last - 1e-6) << line;
        last = std::max(last, t);
        screens += event["ev"] == "screen";
        destroys += event["ev"] == "destroy";
    }
    EXPECT_GE(screens, 100);
    EXPECT_GE(destroys, 3) << "the line was played";
    std::string error;
    EXPECT_TRUE(ReadSessionLog(out.str(), error).has_value()) << error;
}

}  // namespace
}  // namespace crumble::test
