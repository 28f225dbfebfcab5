#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.h"
#include "platform/storage.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("crumble-storage-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        Storage::SetDataDir(dir);
        Prefs::Reload();
    }
    void TearDown() override {
        Storage::SetDataDir({});
        Prefs::Reload();
        fs::remove_all(dir);
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    int FilesIn(const fs::path& d) {
        int n = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(d)) ++n;
        return n;
    }
    fs::path dir;
};

TEST_F(StorageTest, DataDirIsCreatedAndRelativePathsLandInIt) {
    EXPECT_EQ(Storage::DataDir(), dir);
    EXPECT_TRUE(fs::is_directory(dir));
    ASSERT_TRUE(Storage::WriteFileAtomic("cookie.dat", std::string_view("abc")));
    EXPECT_EQ(Slurp(dir / "cookie.dat"), "abc");
    auto back = Storage::ReadFile("cookie.dat");
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), "abc");
    EXPECT_FALSE(Storage::ReadFile("missing.dat"));
    EXPECT_EQ(FilesIn(dir), 1);  // no temporary left behind
}

TEST_F(StorageTest, FailedWriteLeavesTheOldFileIntact) {
    ASSERT_TRUE(Storage::WriteFileAtomic("cookie.dat", std::string_view("old contents")));
    // A file-size limit makes the write itself fail part way (as a full disk would).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    bool ok = Storage::WriteFileAtomic("cookie.dat", std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains("cannot write"));
    EXPECT_EQ(Slurp(dir / "cookie.dat"), "old contents");
    EXPECT_EQ(FilesIn(dir), 1);
}

TEST_F(StorageTest, FailedRenameLeavesTargetAndNoTemporary) {
    fs::create_directories(dir / "taken" / "inside");  // a non-empty folder cannot be replaced by a file
    LogCapture log;
    EXPECT_FALSE(Storage::WriteFileAtomic("taken", std::string_view("data")));
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    EXPECT_EQ(FilesIn(dir), 1);
}

TEST_F(StorageTest, PrefsRoundTripAcrossReloads) {
    EXPECT_FALSE(Prefs::HasKey("music_on"));
    EXPECT_EQ(Prefs::GetInt("music_on", 1), 1);
    Prefs::SetInt("music_on", 0);
    Prefs::SetFloat("volume", 0.25f);
    Prefs::SetFloat("whole", 2.0f);
    Prefs::SetString("string_life", "5");
    Prefs::Reload();  // what a new run would see
    EXPECT_TRUE(Prefs::HasKey("music_on"));
    EXPECT_EQ(Prefs::GetInt("music_on", 1), 0);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.25f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("whole"), 2.0f);
    EXPECT_EQ(Prefs::GetInt("whole", -1), -1);                 // a float is not an int
    EXPECT_FLOAT_EQ(Prefs::GetFloat("music_on", 9.0f), 0.0f);  // an int reads as a float
    EXPECT_EQ(Prefs::GetString("string_life"), "5");
    EXPECT_EQ(Prefs::GetString("music_on", "dflt"), "dflt");
    Prefs::DeleteKey("music_on");
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("music_on"));
    EXPECT_TRUE(Prefs::HasKey("string_life"));
}

TEST_F(StorageTest, DamagedPrefsReadAsEmptyAndAreKeptUntilTheNextChange) {
    fs::create_directories(dir);
    const std::string garbage = "{\"sound_on\": 1, oops";
    { std::ofstream(dir / "prefs.json") << garbage; }
    {
        LogCapture log;
        EXPECT_EQ(Prefs::GetInt("sound_on", 1), 1);
        EXPECT_FALSE(Prefs::HasKey("sound_on"));
        EXPECT_TRUE(log.Contains("damaged"));
    }
    EXPECT_EQ(Slurp(dir / "prefs.json"), garbage);  // reading does not overwrite it
    {
        LogCapture log;
        Prefs::SetInt("sound_on", 0);
    }
    EXPECT_EQ(Slurp(dir / "prefs.json.damaged"), garbage);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("sound_on", 1), 0);
}

TEST_F(StorageTest, PrefsThatAreNotAnObjectCountAsDamaged) {
    fs::create_directories(dir);
    { std::ofstream(dir / "prefs.json") << "[1,2,3]"; }
    LogCapture log;
    EXPECT_EQ(Prefs::GetString("FirstTime", "yes"), "yes");
    EXPECT_TRUE(log.Contains("damaged"));
}

}  // namespace
}  // namespace crumble
