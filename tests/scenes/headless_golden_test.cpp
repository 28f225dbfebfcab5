// The reference games of tests/golden (recorded with `crumble replay`) played again through
// HeadlessPlay: the same event log line for line and the same summary, on a new play and on one
// reused after other games.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "level/level_parser.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "scenes/headless_play.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

struct Golden {
    std::string name;
    int level = 0;
    std::uint64_t seed = 0;
    std::vector<PlaySwap> swaps;
    std::vector<std::string> events;  // the .events file, a line each
    std::string summary;              // the .out file's one line
};

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "--level N --seed S --swap I,J,DIR ...", as tools/levels/make_golden.py writes it.
Golden ReadGolden(const std::string& name) {
    const fs::path base = fs::path(CRUMBLE_TEST_DIR) / "golden" / name;
    Golden g;
    g.name = name;
    std::ifstream in(base.string() + ".args");
    EXPECT_TRUE(in) << name;
    for (std::string flag, value; in >> flag >> value;) {
        if (flag == "--level") {
            g.level = std::stoi(value);
        } else if (flag == "--seed") {
            g.seed = std::stoull(value);
        } else if (flag == "--swap") {
            PlaySwap s;
            char c1 = 0, c2 = 0;
            std::string dir;
            std::istringstream parts(value);
            parts >> s.i >> c1 >> s.j >> c2 >> dir;
            if (dir == "up") s.di = -1;
            if (dir == "down") s.di = 1;
            if (dir == "left") s.dj = -1;
            if (dir == "right") s.dj = 1;
            EXPECT_TRUE(c1 == ',' && c2 == ',' && (s.di != 0 || s.dj != 0)) << name << ": " << value;
            g.swaps.push_back(s);
        } else {
            ADD_FAILURE() << name << ": unknown flag " << flag;
        }
    }
    g.events = Lines(base.string() + ".events");
    const std::vector<std::string> out = Lines(base.string() + ".out");
    EXPECT_EQ(out.size(), 1u) << name;
    if (!out.empty()) g.summary = out[0];
    return g;
}

LevelParseResult LoadLevel(int number) {
    const std::string source = "levels/" + std::to_string(number);
    auto text = Resources::LoadText(source);
    EXPECT_TRUE(text) << source;
    LevelParseResult level = ParseLevel(text.value_or(""), source);
    EXPECT_TRUE(level.ok()) << level.error;
    return level;
}

// The first line where the play leaves the recording, so a failure shows the moment the games part.
void ExpectGolden(const Golden& g, const PlayResult& r, const std::string& how) {
    SCOPED_TRACE(g.name + " (" + how + ")");
    EXPECT_EQ(r.stop, PlayStop::Played);
    for (std::size_t k = 0; k < std::max(r.events.size(), g.events.size()); ++k) {
        const std::string played = k < r.events.size() ? r.events[k] : "(nothing)";
        const std::string recorded = k < g.events.size() ? g.events[k] : "(nothing)";
        ASSERT_EQ(played, recorded) << "event line " << k + 1;
    }
    EXPECT_EQ(r.summary.dump(), g.summary);
}

class HeadlessGolden : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("crumble-headless-golden-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        Storage::SetDataDir(dir);
    }
    void TearDown() override {
        Storage::SetDataDir({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    LogCapture quiet;
};

std::vector<Golden> AllGoldens() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(CRUMBLE_TEST_DIR) / "golden"))
        if (entry.path().extension() == ".args") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    std::vector<Golden> all;
    for (const std::string& name : names) all.push_back(ReadGolden(name));
    return all;
}

TEST_F(HeadlessGolden, EveryReferenceGameOnANewPlay) {
    const std::vector<Golden> all = AllGoldens();
    ASSERT_GE(all.size(), 6u);
    for (const Golden& g : all) {
        HeadlessPlay play(LoadLevel(g.level), g.level);
        ExpectGolden(g, play.Play(g.seed, g.swaps), "new");
    }
}

// One play per level for every seed of it, twice over in opposite orders, so each game follows
// others of the same level (ended, cut short, other seeds) on the reused world.
TEST_F(HeadlessGolden, EveryReferenceGameOnAReusedPlay) {
    std::map<int, std::vector<Golden>> byLevel;
    for (Golden& g : AllGoldens()) byLevel[g.level].push_back(std::move(g));
    ASSERT_GE(byLevel.size(), 3u);
    for (auto& [number, games] : byLevel) {
        ASSERT_GE(games.size(), 2u) << "level " << number;
        HeadlessPlay play(LoadLevel(number), number);
        // A game cut short after two swaps first: the world is reset with the board busy.
        const Golden& first = games.front();
        play.Play(first.seed + 1, std::vector<PlaySwap>(first.swaps.begin(), first.swaps.begin() + 2));
        for (const Golden& g : games) ExpectGolden(g, play.Play(g.seed, g.swaps), "reused");
        for (auto g = games.rbegin(); g != games.rend(); ++g)
            ExpectGolden(*g, play.Play(g->seed, g->swaps), "reused again");
        EXPECT_EQ(play.plays(), static_cast<int>(1 + 2 * games.size()));
    }
}

}  // namespace
}  // namespace crumble
