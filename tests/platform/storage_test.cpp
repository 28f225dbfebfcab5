#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/storage.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

// While it lives, writes past `bytes` fail part way, as on a full disk.
class FileSizeLimit {
  public:
    // Exceeding the limit raises SIGXFSZ, which kills the process by default. With the signal
    // ignored first, the write returns an error instead.
    explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old_), 0);
        struct rlimit small = old_;
        // Only the soft limit goes down. The hard limit stays, so an unprivileged process can
        // raise the soft one again in the destructor.
        small.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // The limit is lifted before the signal handler comes back; in the other order a write in
    // between could kill the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the old limit when it died, while the other object still relied on the
    // small one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct rlimit old_ {};
    void (*previous_)(int);
};

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. The folder is cleared but not created
        // here, so tests that place files directly must make it first.
        dir = fs::temp_directory_path() / ("crumble-storage-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        Storage::SetDataDir(dir);
        // Must follow SetDataDir, so that the preferences are next read from the new folder.
        Prefs::Reload();
    }
    void TearDown() override {
        // Storage is pointed away before the folder is deleted, so it is no longer the chosen one
        // when it goes.
        Storage::SetDataDir({});
        Prefs::Reload();
        fs::remove_all(dir);
    }
    // Reads around Storage, so a check does not lean on the code under test. A missing file gives
    // an empty string.
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Counts entries of any kind, folders included, without going into them.
    int FilesIn(const fs::path& d) {
        int n = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(d)) ++n;
        return n;
    }
    static std::vector<std::string> TemporariesIn(const fs::path& d) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(d))
            if (e.path().filename().string().find(".tmp.") != std::string::npos)
                names.push_back(e.path().filename().string());
        return names;
    }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file when Put returns. An existing file is truncated in place and keeps its mode.
    static void Put(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // lstat looks at the name itself, so a link would give its own mode and not that of its
    // target.
    static unsigned ModeOf(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    }
    fs::path dir;
};

TEST_F(StorageTest, DataDirIsCreatedAndRelativePathsLandInIt) {
    EXPECT_EQ(Storage::DataDir(), dir);
    // SetUp removed the folder, so its presence now is the work of Storage.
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
    LogCapture log;
    bool ok = false;
    {
        // 100000 bytes against a limit of 1024 make the write start and then fail. The scope is
        // kept small because the limit applies to every file the process writes, so the checks
        // wait until it is lifted.
        FileSizeLimit limit(1024);
        ok = Storage::WriteFileAtomic("cookie.dat", std::string(100000, 'x'));
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains("cannot write"));
    EXPECT_EQ(Slurp(dir / "cookie.dat"), "old contents");
    // One entry means that the partly written temporary was removed too.
    EXPECT_EQ(FilesIn(dir), 1);
}

TEST_F(StorageTest, FailedRenameLeavesTargetAndNoTemporary) {
    fs::create_directories(dir / "taken" / "inside");  // a non-empty folder cannot be replaced by a file
    LogCapture log;
    EXPECT_FALSE(Storage::WriteFileAtomic("taken", std::string_view("data")));
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    // The one entry is the folder "taken" itself.
    EXPECT_EQ(FilesIn(dir), 1);
}

TEST_F(StorageTest, PrefsRoundTripAcrossReloads) {
    EXPECT_FALSE(Prefs::HasKey("music_on"));
    EXPECT_EQ(Prefs::GetInt("music_on", 1), 1);
    Prefs::SetInt("music_on", 0);
    Prefs::SetFloat("volume", 0.25f);
    // A whole-numbered float must still be a float after the reload: if it came back as the
    // integer 2, the GetInt check below would get 2 and not -1.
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
    // Shows that the deletion reached the disk and not just the values in memory.
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("music_on"));
    EXPECT_TRUE(Prefs::HasKey("string_life"));
}

// Preferences are read once per chosen folder: another folder reads its own, coming back reads the
// first again, and a folder removed behind the game's back is made again by the next change.
TEST_F(StorageTest, PrefsFollowTheChosenFolder) {
    Prefs::SetInt("sound_on", 0);
    const fs::path other = dir.string() + "-other";
    fs::remove_all(other);
    Storage::SetDataDir(other);
    // The new folder has no preferences yet, so the default 1 comes back and not the 0 saved in
    // the first folder.
    EXPECT_EQ(Prefs::GetInt("sound_on", 1), 1);
    Prefs::SetInt("sound_on", 7);
    Storage::SetDataDir(dir);
    EXPECT_EQ(Prefs::GetInt("sound_on", 1), 0);
    fs::remove_all(dir);
    Prefs::SetInt("level", 3);
    // Forces the next read to come from the disk, which proves that the removed folder and its
    // file were made again.
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("level", 0), 3);
    Storage::SetDataDir(other);
    EXPECT_EQ(Prefs::GetInt("sound_on", 1), 7);
    // Switches back before deleting, so the chosen folder is not the one removed. TearDown clears
    // only dir, so the second folder has to go here.
    Storage::SetDataDir(dir);
    fs::remove_all(other);
}

TEST_F(StorageTest, DamagedPrefsReadAsEmptyAndAreKeptUntilTheNextChange) {
    fs::create_directories(dir);
    const std::string garbage = "{\"sound_on\": 1, oops";
    { std::ofstream(dir / "prefs.json") << garbage; }
    {
        LogCapture log;
        EXPECT_EQ(Prefs::GetInt("sound_on", 1), 1);
        // The readable part of the garbage also says 1, the same as the default above, so it is
        // this check that shows nothing was taken from the damaged file.
        EXPECT_FALSE(Prefs::HasKey("sound_on"));
        EXPECT_TRUE(log.Contains("damaged"));
    }
    EXPECT_EQ(Slurp(dir / "prefs.json"), garbage);  // reading does not overwrite it
    {
        LogCapture log;
        // The first change sets the damaged content aside under a second name and starts a new
        // file with just this key.
        Prefs::SetInt("sound_on", 0);
    }
    EXPECT_EQ(Slurp(dir / "prefs.json.damaged"), garbage);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("sound_on", 1), 0);
}

// The text is valid JSON, but its root is an array, which cannot hold keys.
TEST_F(StorageTest, PrefsThatAreNotAnObjectCountAsDamaged) {
    fs::create_directories(dir);
    { std::ofstream(dir / "prefs.json") << "[1,2,3]"; }
    LogCapture log;
    EXPECT_EQ(Prefs::GetString("FirstTime", "yes"), "yes");
    EXPECT_TRUE(log.Contains("damaged"));
}

TEST_F(StorageTest, WriteRefusesTargetsThatAreNotPlainFiles) {
    fs::create_directories(dir / "folder" / "inside");
    // Opening a pipe for writing blocks while it has no reader, so the refusal must come without
    // such an open or this test would hang.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    Put(dir / "victim", "keep me");
    fs::create_symlink(dir / "victim", dir / "link");
    fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
    // Refuse rejects a link even if it leads to a plain file. WriteThrough follows the link, but
    // what it finds there must still be a plain file, which "link-to-pipe" shows.
    struct Case {
        const char* target;
        LinkAtTarget links;
    } cases[] = {
        {"pipe", LinkAtTarget::WriteThrough},         {"pipe", LinkAtTarget::Refuse},
        {"folder", LinkAtTarget::WriteThrough},       {"link", LinkAtTarget::Refuse},
        {"link-to-pipe", LinkAtTarget::WriteThrough},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        LogCapture log;
        EXPECT_FALSE(Storage::WriteFileAtomic(c.target, std::string_view("new"), c.links));
        EXPECT_TRUE(log.Contains("cannot write"));
    }
    // symlink_status does not follow links, so this looks at the name itself.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
    EXPECT_TRUE(fs::is_directory(dir / "folder" / "inside"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-pipe"));
    EXPECT_EQ(Slurp(dir / "victim"), "keep me");
    EXPECT_TRUE(TemporariesIn(dir).empty());
}

TEST_F(StorageTest, ReplacedFilesKeepTheirModeAndLinksLeadToTheRealFile) {
    // Replacing swaps in a new file with a mode of its own, so the old mode must be carried over.
    // Three values keep one fixed default from passing by chance.
    for (unsigned mode : {0644u, 0640u, 0600u}) {
        Put(dir / "save.dat", "old");
        fs::permissions(dir / "save.dat", static_cast<fs::perms>(mode));
        ASSERT_TRUE(Storage::WriteFileAtomic("save.dat", std::string_view("new")));
        EXPECT_EQ(Slurp(dir / "save.dat"), "new");
        EXPECT_EQ(ModeOf(dir / "save.dat"), mode);
    }
    // A profile file kept elsewhere and linked in: the link stays, its file gets the change.
    const fs::path real = dir / "elsewhere" / "my-prefs.json";
    Put(real, R"({"music_on":1})");
    fs::permissions(real, static_cast<fs::perms>(0644));
    fs::create_symlink(real, dir / "prefs.json");
    // Nothing has used Prefs since the Reload in SetUp, so this change loads the linked file first
    // and must keep its music_on key.
    Prefs::SetInt("sound_on", 0);
    EXPECT_TRUE(fs::is_symlink(dir / "prefs.json"));
    EXPECT_EQ(Slurp(real), R"({"music_on":1,"sound_on":0})");
    EXPECT_EQ(ModeOf(real), 0644u);
    EXPECT_TRUE(TemporariesIn(dir).empty());
    EXPECT_TRUE(TemporariesIn(real.parent_path()).empty());
    // A link to a file not made yet makes it.
    fs::create_symlink("later/made.dat", dir / "dangling");
    // The link's relative target counts from the folder that holds the link, giving
    // dir/later/made.dat. Only the file is absent; its folder exists.
    fs::create_directories(dir / "later");
    ASSERT_TRUE(Storage::WriteFileAtomic("dangling", std::string_view("made")));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(Slurp(dir / "later" / "made.dat"), "made");
}

// --data-dir and CRUMBLE_DATA_DIR may both name a relative folder.
TEST_F(StorageTest, RelativeDataFolderResolvesOnceToAnAbsolutePath) {
    const fs::path cwd = dir / "cwd";
    fs::create_directories(cwd);
    const fs::path before = fs::current_path();
    struct SavedEnv {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"HOME", {}}, {"XDG_DATA_HOME", {}}, {"CRUMBLE_DATA_DIR", {}}};
    for (auto& e : saved)
        if (const char* v = std::getenv(e.name)) e.value = v;
    struct Way {
        const char* name;
        const char* folder;
        void (*choose)();
    } ways[] = {
        {"--data-dir", "rel-option", [] { Storage::SetDataDir("rel-option"); }},
        {"CRUMBLE_DATA_DIR", "rel-env",
         [] {
             Storage::SetDataDir({});
             ::setenv("CRUMBLE_DATA_DIR", "rel-env", 1);
         }},
    };
    const std::string garbage = "{oops";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        fs::current_path(cwd);
        Put(cwd / way.folder / "prefs.json", garbage);
        way.choose();
        Prefs::Reload();
        {
            LogCapture log;
            Prefs::SetInt("sound_on", 0);
        }
        const fs::path data = Storage::DataDir();
        fs::current_path(before);  // a later change of folder does not move the data
        EXPECT_EQ(Storage::DataDir(), data);
        EXPECT_EQ(data, cwd / way.folder);
        EXPECT_EQ(Slurp(cwd / way.folder / "prefs.json"), R"({"sound_on":0})");
        EXPECT_EQ(Slurp(cwd / way.folder / "prefs.json.damaged"), garbage);
        EXPECT_FALSE(fs::exists(cwd / way.folder / way.folder));
    }
    for (const auto& e : saved) e.value ? ::setenv(e.name, e.value->c_str(), 1) : ::unsetenv(e.name);
}

// Without HOME (and no folder named) there is no data folder: the game says so, keeps preferences for
// the run only, and writes nothing where it was started, not even over files that stand there.
TEST_F(StorageTest, WithoutHomeNothingIsWrittenInTheWorkingFolder) {
    const fs::path cwd = dir / "cwd";
    fs::create_directories(cwd);
    Put(cwd / "prefs.json", "{oops");
    Put(cwd / "cookie.dat", "not ours");
    const fs::path before = fs::current_path();
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "CRUMBLE_DATA_DIR"}) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        ::unsetenv(name);
    }
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute, so not a choice either
    fs::current_path(cwd);
    Storage::SetDataDir({});
    Prefs::Reload();
    {
        LogCapture log;
        EXPECT_EQ(Storage::DataDir(), fs::path());
        EXPECT_NE(Storage::NoDataDirReason().find("HOME is not set"), std::string::npos);
        Prefs::SetInt("sound_on", 0);
        EXPECT_EQ(Prefs::GetInt("sound_on", 1), 0);  // kept for this run
        EXPECT_FALSE(Storage::ReadFile("cookie.dat"));
        EXPECT_FALSE(Storage::WriteFileAtomic("cookie.dat", std::string_view("progress")));
        EXPECT_TRUE(log.Contains("cannot write cookie.dat: no data folder"));
        EXPECT_FALSE(Storage::Remove("cookie.dat"));
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(cwd)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cookie.dat", "prefs.json"}));
    EXPECT_EQ(Slurp(cwd / "prefs.json"), "{oops");
    EXPECT_EQ(Slurp(cwd / "cookie.dat"), "not ours");
    // A folder named on the command line is a choice again.
    Storage::SetDataDir(dir / "chosen");
    EXPECT_EQ(Storage::NoDataDirReason(), "");
    EXPECT_EQ(Storage::DataDir(), dir / "chosen");
    fs::current_path(before);
    for (const auto& [name, value] : saved) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

// Every output is refused, untouched and at once, when it is a link, a folder, a device, a FIFO or
// one of the run's own inputs under any name; the inputs keep every byte.
TEST_F(StorageTest, OutputsRefuseLinksSpecialFilesAndTheRunsInputs) {
    fs::create_directories(dir / "folder");
    Put(dir / "level.json", "the designer's level");
    Put(dir / "victim", "keep me");
    fs::create_symlink(dir / "victim", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(dir / "level.json", dir / "level-link.json");
    fs::create_hard_link(dir / "level.json", dir / "hard.json");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::vector<fs::path> inputs = {dir / "level.json"};
    const std::vector<fs::path> inputsByLink = {dir / "level-link.json"};
    struct Case {
        fs::path target;
        const std::vector<fs::path>* inputs;
        const char* reason;
    } cases[] = {
        {dir / "link", &inputs, "it is a symbolic link"},
        {dir / "dangling", &inputs, "it is a symbolic link"},
        {dir / "folder", &inputs, "it is a folder"},
        {dir / "pipe", &inputs, "it is a FIFO (named pipe)"},
        {"/dev/null", &inputs, "it is a device"},
        {dir / "level.json", &inputs, "it is the same file as"},
        {dir / "folder" / ".." / "level.json", &inputs, "it is the same file as"},
        {dir / "hard.json", &inputs, "it is the same file as"},
        {dir / "level.json", &inputsByLink, "it is the same file as"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        EXPECT_NE(Storage::RefuseOutput(c.target, *c.inputs).find(c.reason), std::string::npos);
        // Opened on a thread: a FIFO that held the open up would show as a timeout, not a hang.
        auto opening = std::async(std::launch::async, [&] {
            std::string why;
            auto out = OutputFile::Open(c.target, *c.inputs, why);
            return std::make_pair(out != nullptr, why);
        });
        const bool prompt = opening.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        while (opening.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            if (int fd = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK); fd >= 0) ::close(fd);
        EXPECT_TRUE(prompt) << "the open waited";
        const auto [opened, why] = opening.get();
        EXPECT_FALSE(opened);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    EXPECT_EQ(Slurp(dir / "level.json"), "the designer's level");
    EXPECT_EQ(Slurp(dir / "victim"), "keep me");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
    // A screenshot goes through the same check: a link or a FIFO is never written.
    LogCapture log;
    EXPECT_FALSE(Storage::WriteFileAtomic(dir / "pipe", std::string_view("png"), LinkAtTarget::Refuse));
    EXPECT_TRUE(log.Contains("it is a FIFO (named pipe)"));
    // Another file, or one to be made, may be written.
    EXPECT_EQ(Storage::RefuseOutput(dir / "victim", inputs), "");
    EXPECT_EQ(Storage::RefuseOutput(dir / "new.log", inputs), "");
    EXPECT_EQ(Storage::RefuseOutput("-", inputs), "");
}

TEST_F(StorageTest, OutputFileReplacesAFileOnlyOnceItIsOpenedAndReportsAFailedWrite) {
    fs::create_directories(dir);
    Put(dir / "old.log", std::string(1000, 'o'));
    std::string why;
    auto out = OutputFile::Open(dir / "old.log", std::vector<fs::path>{dir / "victim"}, why);
    ASSERT_TRUE(out) << why;
    EXPECT_EQ(Slurp(dir / "old.log"), "");  // emptied once it passed the checks
    *out << "line 1\n" << std::string(100000, 'x') << "\n";
    EXPECT_TRUE(out->Close(why)) << why;
    EXPECT_EQ(Slurp(dir / "old.log"), "line 1\n" + std::string(100000, 'x') + "\n");
    EXPECT_EQ(ModeOf(dir / "old.log") & 0600u, 0600u);

    // A full disk: the writes fail and Close says why.
    auto full = OutputFile::Open(dir / "full.log", {}, why);
    ASSERT_TRUE(full) << why;
    {
        FileSizeLimit limit(4096);
        *full << std::string(200000, 'y');
        full->flush();
        EXPECT_FALSE(*full);
        EXPECT_FALSE(full->Close(why));
    }
    EXPECT_EQ(why, std::strerror(EFBIG));
}

TEST_F(StorageTest, OutputFileNamedDashWritesToStandardOutputAndLeavesItOpen) {
    fs::create_directories(dir);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    std::string why;
    bool closed = false;
    if (auto out = OutputFile::Open("-", {}, why)) {
        *out << "{\"ev\":\"state\"}\n";
        closed = out->Close(why);
    }
    const bool stillOpen = ::write(STDOUT_FILENO, "after\n", 6) == 6;
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_TRUE(closed) << why;
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(Slurp(dir / "stdout"), "{\"ev\":\"state\"}\nafter\n");
}

TEST_F(StorageTest, DamagedPrefsAreNeverReplacedUnlessKeptWhole) {
    // Padded to over 100000 bytes, so that a byte-by-byte copy cannot fit under the 1024-byte
    // limit used further down.
    const std::string garbage = "{\"sound_on\": 1, oops" + std::string(100000, ' ');
    const fs::path file = dir / "prefs.json", kept = dir / "prefs.json.damaged";
    {
        // The kept name cannot be taken: the damaged file stays as it is.
        Put(file, garbage);
        // A non-empty folder cannot be replaced by a file, so the damaged content has nowhere to
        // go and the change must be given up.
        fs::create_directories(kept / "inside");
        LogCapture log;
        Prefs::SetInt("sound_on", 0);
        EXPECT_TRUE(log.Contains("not saved"));
        EXPECT_EQ(Slurp(file), garbage);
        fs::remove_all(kept);
    }
    {
        // A full disk: there must be no partial copy and the original must not be lost.
        Prefs::Reload();
        LogCapture log;
        {
            // The new preferences take 14 bytes and fit under the limit, but the damaged file does
            // not. Both checks can hold only if the old content is kept without rewriting its
            // bytes.
            FileSizeLimit limit(1024);
            Prefs::SetInt("sound_on", 0);
        }
        EXPECT_EQ(Slurp(kept), garbage);
        EXPECT_EQ(Slurp(file), R"({"sound_on":0})");
    }
    {
        // A link at the kept name is replaced, never written through.
        Put(dir / "victim", "keep me");
        // The previous step left a plain file at this name, which must go before the link can be
        // made.
        fs::remove(kept);
        fs::create_symlink(dir / "victim", kept);
        Put(file, garbage);
        Prefs::Reload();
        LogCapture log;
        Prefs::SetInt("sound_on", 0);
        EXPECT_EQ(Slurp(dir / "victim"), "keep me");
        EXPECT_FALSE(fs::is_symlink(kept));
        EXPECT_EQ(Slurp(kept), garbage);
    }
}

TEST_F(StorageTest, ReadFileTakesPlainFilesUpToTheLimit) {
    fs::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
    // Growing an empty file with resize_file gives it the size without writing the data; the added
    // bytes read as zeros.
    auto sized = [&](const char* name, std::uintmax_t size) {
        Put(dir / name, "");
        fs::resize_file(dir / name, size);
    };
    sized("limit.dat", Storage::kMaxReadBytes);
    // The limit is inclusive: a file of exactly kMaxReadBytes is read whole, and one byte more is
    // refused.
    sized("over.dat", Storage::kMaxReadBytes + 1);
    Put(dir / "level.json", "{}");
    fs::create_symlink(dir / "level.json", dir / "link-to-level");
    // The size is checked only where refusal is null.
    struct Case {
        const char* name;
        const char* refusal;  // nullptr: read whole
        std::size_t size;
    } cases[] = {
        {"pipe", "not a regular file", 0},    {"link-to-pipe", "not a regular file", 0},
        {"over.dat", "larger than 16 MB", 0}, {"limit.dat", nullptr, Storage::kMaxReadBytes},
        {"link-to-level", nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto bytes = Storage::ReadFile(c.name);
        if (c.refusal) {
            EXPECT_FALSE(bytes);
            EXPECT_TRUE(log.Contains(c.refusal));
        } else {
            ASSERT_TRUE(bytes);
            EXPECT_EQ(bytes->size(), c.size);
        }
    }
}

// A pipe swapped in between a look at the name and the open must not hold the reader.
TEST_F(StorageTest, ReadFileNeverHangsOnAFileSwappedForAPipe) {
    fs::create_directories(dir);
    const fs::path file = dir / "level.json", pipe = dir / "pipe";
    Put(file, "plain");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps the two names in one atomic step, so both exist at every moment and
    // the reader meets either the file or the pipe, not a gap.
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE);
    });
    // Runs on a thread of its own so that the test can stop waiting for it after a time limit.
    auto reading = std::async(std::launch::async, [&] {
        LogCapture log;
        // A refused read is fine, because the name may hold the pipe at that moment. Only text
        // other than "plain" counts as wrong.
        int wrong = 0;
        for (int i = 0; i < 3000; ++i)
            if (auto text = Storage::ReadText(file); text && *text != "plain") ++wrong;
        return wrong;
    });
    // Kept for later and not asserted here: a fatal check would return with swapper still
    // joinable, and its destructor would then end the program.
    const bool finished = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    stop = true;
    // The swapping must end before the rescue below. A non-blocking open for writing succeeds on a
    // pipe only if a reader is there, and closing it gives that reader end of file.
    swapper.join();
    // A stuck reader is let go by a writer on whichever name holds the pipe now.
    while (reading.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        for (const auto& p : {file, pipe})
            if (int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    EXPECT_TRUE(finished) << "a read waited on a pipe";
    EXPECT_EQ(reading.get(), 0);
}

TEST_F(StorageTest, StaleTemporariesOfOursAreRemovedOnFirstUse) {
    fs::create_directories(dir / "sub");
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The time is set after the write, which would otherwise make the file look new.
    auto old = [&](const std::string& name) {
        Put(dir / name, "partial");
        fs::last_write_time(dir / name, hourAgo);
    };
    old(".prefs.json.tmp.Ab12Cd");
    old(".save.dat.tmp.Zz9Yy8");
    old(".prefs.json.tmp.Ab12");   // not our naming: too short
    old("prefs.json.tmp.Ab12Cd");  // not our naming: no dot
    old("sub/.x.tmp.Abcdef");      // only the data folder itself
    old(".held.tmp.Lock01");
    Put(dir / ".fresh.tmp.New123", "being written");  // newer than this process: not stale
    Put(dir / "victim", "keep me");
    fs::create_symlink(dir / "victim", dir / ".link.tmp.Link01");
    // A writer still holds this one.
    const int held = ::open((dir / ".held.tmp.Lock01").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file and not to the process, so it also holds against a
    // second open made by this same process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // The files above were placed without Storage, so the DataDir call below is the first use that
    // starts the cleanup. The capture has to exist before it.
    LogCapture log;
    (void)Storage::DataDir();
    ::close(held);
    for (const char* gone : {".prefs.json.tmp.Ab12Cd", ".save.dat.tmp.Zz9Yy8"})
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    for (const char* kept : {".prefs.json.tmp.Ab12", "prefs.json.tmp.Ab12Cd", "sub/.x.tmp.Abcdef",
                             ".held.tmp.Lock01", ".fresh.tmp.New123", "victim"})
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    // The link stays although its name fits the pattern, and the check on "victim" shows that it
    // was not followed either.
    EXPECT_TRUE(fs::is_symlink(dir / ".link.tmp.Link01"));
    EXPECT_TRUE(log.Contains("removed 2"));
}

// A writer killed at random moments: each time the file is the old or the new content whole, and
// the cleanup of the next start leaves no temporary.
TEST_F(StorageTest, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
    // Different letters and lengths make a mixed or shortened file equal to neither.
    const std::string first(300000, 'a'), second(200000, 'b');
    const fs::path file = dir / "save.dat";
    // Gives the file whole content before the first kill, so a read after any round must find one
    // of the two versions.
    ASSERT_TRUE(Storage::WriteFileAtomic(file, std::string_view(first)));
    // The fixed seed repeats the same delays, although where a kill lands still depends on
    // scheduling.
    std::mt19937 rng(20240611);
    int midWrite = 0;  // kills that left a temporary behind
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The child sends a byte through this pipe once it runs, so that the delay before the kill
        // starts from there and not from the fork.
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(started[0]);
            // _exit leaves without running the exit handlers and buffered output that the child
            // copied from the test process.
            if (::write(started[1], "x", 1) != 1) ::_exit(1);
            // Without an exit, so the child cannot run on into the parent's part of the loop; the
            // kill ends it. It starts with first and then alternates.
            for (unsigned i = 0;; ++i)
                Storage::WriteFileAtomic(file, std::string_view(i % 2 ? second : first));
        }
        ::close(started[1]);
        char c = 0;
        // Blocks until the child is running. The parent has closed its own write end, so a child
        // that died early gives 0 here and not an endless wait.
        ASSERT_EQ(::read(started[0], &c, 1), 1);
        ::close(started[0]);
        // Waits 0 to 3999 microseconds, to spread the kills over different stages of a write.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Confirms that the signal ended the child and that it did not leave through the _exit
        // above.
        ASSERT_TRUE(WIFSIGNALED(status));

        const auto text = Storage::ReadText(file);
        ASSERT_TRUE(text);
        ASSERT_TRUE(*text == first || *text == second) << text->size() << " bytes";
        // Counted before the cleanup below, which removes the evidence.
        if (!TemporariesIn(dir).empty()) ++midWrite;
        // The next start: the writer is gone, so everything it left is older than that start.
        LogCapture log;
        // Passes the present moment as the cutoff, because these leftovers are newer than the test
        // process and would not count as stale by its start time. The child has been waited for,
        // so no writer is active.
        Storage::RemoveStaleTemporaries(dir, std::chrono::system_clock::now());
        EXPECT_TRUE(TemporariesIn(dir).empty());
    }
    // Without kills in the middle of a write this test would show nothing.
    EXPECT_GT(midWrite, 0);
    // Puts the number of useful rounds into the test report, where a drop towards zero can be seen
    // before the check above fails.
    RecordProperty("kills_mid_write", midWrite);
}

}  // namespace
}  // namespace crumble
