// Replays every seed and every past finding of fuzz/corpus/<harness>/ through the fuzz harnesses
// themselves, so what the fuzzer once found stays fixed in the ordinary test build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// The harnesses are compiled in here, registering themselves; a new harness needs one more line.
#include "../../fuzz/level_reader_fuzz.cpp"
#include "../../fuzz/prefs_reader_fuzz.cpp"
#include "../../fuzz/sprite_manifest_fuzz.cpp"

namespace crumble::fuzz {
namespace {

namespace fs = std::filesystem;

// The root hangs off the CRUMBLE_SOURCE_DIR macro, not the working directory, so the build has to
// define it for this test.
fs::path CorpusRoot() {
    return fs::path(CRUMBLE_SOURCE_DIR) / "fuzz" / "corpus";
}

// Only direct children that are regular files count; nested folders are not searched. A missing
// folder makes directory_iterator throw, so a caller that may meet one has to check first.
std::vector<fs::path> SortedFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    // directory_iterator promises no order, so sorting keeps the tests and their output in the
    // same order on every machine.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Stream buffer iterators skip no whitespace, and binary mode keeps line ends as stored, so a
    // harness sees the exact bytes. A file that cannot be opened yields an empty vector rather
    // than an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCorpus, EveryHarnessHasACorpusAndEveryCorpusAHarness) {
    std::set<std::string> harnesses;
    for (const HarnessEntry& h : Harnesses()) harnesses.emplace(h.name);
    // With no harness registered, the loop at the end would check nothing, so an empty set stops
    // the test here.
    ASSERT_FALSE(harnesses.empty());
    std::set<std::string> folders;
    for (const auto& e : fs::directory_iterator(CorpusRoot())) {
        if (e.is_directory()) folders.insert(e.path().filename().string());
    }
    EXPECT_EQ(folders, harnesses) << "a corpus folder without a harness is never replayed";
    for (const std::string& name : harnesses)
        EXPECT_GE(SortedFiles(CorpusRoot() / name).size(), 5u) << "corpus " << name << " is nearly empty";
}

struct CorpusFile {
    // Held by value, so a test parameter does not depend on the list it was copied from.
    HarnessEntry harness;
    fs::path path;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter as
// harness/file instead of raw bytes.
void PrintTo(const CorpusFile& c, std::ostream* os) {
    *os << c.harness.name << "/" << c.path.filename().string();
}

// GoogleTest calls this while it sets up the parameterised tests, before a test body runs. The
// harnesses have to be registered by then, which static initialisation takes care of.
std::vector<CorpusFile> AllCorpusFiles() {
    std::vector<CorpusFile> all;
    for (const HarnessEntry& h : Harnesses()) {
        const fs::path dir = CorpusRoot() / std::string(h.name);
        // Skipping avoids a throw from SortedFiles outside any test.
        if (!fs::is_directory(dir)) continue;  // reported by the test above
        for (const fs::path& file : SortedFiles(dir)) all.push_back({h, file});
    }
    return all;
}

// One test per file: a reproducer that still crashes takes down only its own test under CTest.
class CorpusReplay : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(CorpusReplay, HoldsItsHarnessProperties) {
    const CorpusFile& c = GetParam();
    // run reports a broken property as text, so the empty string is the passing result.
    EXPECT_EQ(c.harness.run(Bytes(c.path)), "")
        << c.harness.name << " harness, " << c.path.filename().string();
}

INSTANTIATE_TEST_SUITE_P(FuzzCorpus, CorpusReplay, ::testing::ValuesIn(AllCorpusFiles()),
                         [](const ::testing::TestParamInfo<CorpusFile>& p) {
                             // Joins harness and file name, so "level" and "small_valid.json"
                             // become level_small_valid_json. GoogleTest needs unique names, so
                             // two files of one harness must differ in more than punctuation.
                             std::string name =
                                 std::string(p.param.harness.name) + "_" + p.param.path.filename().string();
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative char
                                 // values, which non-ASCII file names can contain.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// The corpus must exercise both outcomes of the level reader, or a reader that refuses everything (or
// accepts everything) would pass the replay above.
TEST(FuzzCorpus, LevelCorpusHoldsLoadableAndRefusedLevels) {
    int loaded = 0;
    int refused = 0;
    for (const fs::path& file : SortedFiles(CorpusRoot() / "level")) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (file.filename().string().rfind("crash_", 0) == 0) continue;  // replayed one by one above
        const std::vector<std::uint8_t> bytes = Bytes(file);
        const LevelParseResult r = ParseLevel(AsText(bytes), kLevelSource, {});
        (r.ok() ? loaded : refused)++;
        if (file.filename().string().rfind("level_", 0) == 0) {  // copies of shipped levels
            EXPECT_TRUE(r.ok()) << file.filename().string() << ": " << r.error;
        }
    }
    EXPECT_GE(loaded, 4);
    EXPECT_GE(refused, 4);
}

// The level checks must be able to fail: doctored results of a good level are caught.
TEST(FuzzHarness, LevelChecksCatchBrokenResults) {
    const std::vector<std::uint8_t> bytes = Bytes(CorpusRoot() / "level" / "small_valid.json");
    const LevelParseResult good = ParseLevel(AsText(bytes), kLevelSource, {});
    ASSERT_TRUE(good.ok()) << good.error;
    // The untouched result must pass first, or the cases below could be caught for a reason
    // unrelated to their damage.
    ASSERT_EQ(CheckLevelResult(good, {}), "");

    struct Case {
        const char* what;
        void (*breakIt)(LevelParseResult&);
    };
    const Case cases[] = {
        {"short layer", [](LevelParseResult& r) { r.level.cageLayerData.pop_back(); }},
        {"item out of range",
         [](LevelParseResult& r) { r.level.itemLayerData[0] = static_cast<ITEM_TYPE>(99); }},
        {"colour lists apart", [](LevelParseResult& r) { r.level.usingColors.push_back(6); }},
        {"colour order",
         [](LevelParseResult& r) { std::swap(r.level.usingCookies[0], r.level.usingCookies[1]); }},
        {"weight without colour",
         [](LevelParseResult& r) {
             // The extra weight has no colour beside it, and clearing the warnings leaves no
             // message that could account for it.
             r.level.cookieWeight.push_back(3);
             r.warnings.clear();
         }},
        {"nothing drawable",
         [](LevelParseResult& r) { std::fill(r.level.cookieWeight.begin(), r.level.cookieWeight.end(), 0); }},
        {"target type", [](LevelParseResult& r) { r.level.target3Type = static_cast<TARGET_TYPE>(14); }},
        {"target without a kind", [](LevelParseResult& r) { r.level.target3Amount = 5; }},
        {"one drawable colour unwarned",
         [](LevelParseResult& r) {
             // The first weight stays as it was and the rest become zero, so at most one colour
             // can still be drawn.
             std::fill(r.level.cookieWeight.begin() + 1, r.level.cookieWeight.end(), 0);
             r.warnings.clear();
         }},
        {"error of two lines",
         [](LevelParseResult& r) { r.error = std::string(kLevelSource) + ": bad\nworse"; }},
        {"error without source", [](LevelParseResult& r) { r.error = "moves: bad"; }},
        {"warning without source", [](LevelParseResult& r) { r.warnings.push_back("odd"); }},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so no damage carries over to the next.
        LevelParseResult broken = good;
        c.breakIt(broken);
        EXPECT_NE(CheckLevelResult(broken, {}), "") << c.what;
    }
    // A table of known names that agrees with the result is accepted; changing a single entry
    // below must be enough to fail.
    EXPECT_EQ(CheckLevelResult(good, good.names), "");
    TileNameTable known = good.names;
    known.begin()->second = "renamed";
    EXPECT_NE(CheckLevelResult(good, known), "") << "a known tile name that changed";
}

}  // namespace
}  // namespace crumble::fuzz
