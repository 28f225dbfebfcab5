#include "platform/storage.h"

#include "platform/json_depth.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "platform/log.h"

namespace crumble {

namespace fs = std::filesystem;

namespace {
thread_local fs::path g_dataDirOverride;
// Counts the choices of data folder, so a cache of what lies in it knows when to look again.
thread_local std::uint64_t g_dataDirChoice = 0;

// Temporaries older than this belong to an earlier run that was killed mid-write.
const std::chrono::system_clock::time_point kProcessStart = std::chrono::system_clock::now();

std::mutex g_dirsMutex;
fs::path g_defaultRaw;       // the default folder as the environment names it
fs::path g_defaultAbsolute;  // ... and where that was when first asked
std::set<fs::path> g_swept;  // folders already cleaned of stale temporaries since chosen

constexpr std::string_view kTempMark = ".tmp.";
constexpr std::size_t kTempSuffix = 6;
constexpr std::string_view kTempAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string ErrnoText(int error = errno) {
    return std::strerror(error);
}

// Empty when the environment names no folder: the working folder is no place for a profile (a run
// started elsewhere would not find it, and it litters wherever the game was started).
fs::path DefaultDataDir() {
    if (const char* env = std::getenv("CRUMBLE_DATA_DIR"); env && *env) return fs::path(env);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return fs::path(xdg) / "crumble";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "crumble";
    return fs::path();
}

// Against the working folder of now, so a later change of folder does not move the data.
fs::path Absolute(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) return p;
    if (!a.has_filename() && a.has_relative_path()) a = a.parent_path();  // "dir/" names "dir"
    return a;
}

fs::path DefaultDataDirAbsolute() {
    fs::path raw = DefaultDataDir();
    if (raw.empty()) return raw;
    std::lock_guard lock(g_dirsMutex);
    if (g_defaultAbsolute.empty() || raw != g_defaultRaw) {
        g_defaultRaw = raw;
        g_defaultAbsolute = Absolute(raw);
    }
    return g_defaultAbsolute;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolder(const fs::path& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Follows links at the last name of `path` (its folders are left to the system) to the name the
// chain ends at, which may not exist yet. nullopt (errno set) on a loop or an unreadable link.
std::optional<fs::path> FollowLinks(fs::path path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            errno = ec.value();
            return std::nullopt;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

std::string TempSuffix() {
    thread_local std::mt19937_64 rng{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    // A forked writer shares the parent's stream; the process id keeps their names apart.
    std::uint64_t bits = rng() ^ (static_cast<std::uint64_t>(::getpid()) * 0x9e3779b97f4a7c15ull);
    std::string s;
    for (std::size_t i = 0; i < kTempSuffix; ++i) {
        s += kTempAlphabet[bits % kTempAlphabet.size()];
        bits /= kTempAlphabet.size();
    }
    return s;
}

// ".NAME.tmp.XXXXXX", as WriteWhole names its temporaries.
bool IsTemporaryName(std::string_view name) {
    if (name.size() < 2 + kTempMark.size() + kTempSuffix || name.front() != '.') return false;
    const std::string_view suffix = name.substr(name.size() - kTempSuffix);
    if (!std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return kTempAlphabet.find(c) != std::string_view::npos; }))
        return false;
    return name.substr(name.size() - kTempSuffix - kTempMark.size(), kTempMark.size()) == kTempMark;
}

std::chrono::system_clock::time_point ModifiedAt(const struct stat& st) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

void SweepOnce(const fs::path& dir) {
    {
        std::lock_guard lock(g_dirsMutex);
        if (!g_swept.insert(dir).second) return;
    }
    Storage::RemoveStaleTemporaries(dir, kProcessStart);
}

// What stands at a name that is not a plain file, in the words of a refusal.
std::string NotAFile(mode_t mode) {
    if (S_ISLNK(mode)) return "it is a symbolic link";
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO (named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
}

// The one check of every output: why the file `st` (as lstat or fstat saw it) may not be written
// over by a run that reads `inputs`, or empty. Compared by device and inode, so a second name of an
// input (a hard link, "./x" for "x") is caught too.
std::string RefuseTarget(const struct stat& st, std::span<const fs::path> inputs) {
    if (!S_ISREG(st.st_mode)) return NotAFile(st.st_mode);
    for (const fs::path& input : inputs) {
        struct stat in {};
        if (!input.empty() && ::stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev &&
            in.st_ino == st.st_ino)
            return "it is the same file as " + input.string() + ", which this run reads";
    }
    return {};
}

bool WriteWhole(const fs::path& requested, std::span<const std::uint8_t> bytes, LinkAtTarget links) {
    auto refuse = [&](const std::string& why) {
        Log("cannot write " + requested.string() + ": " + why);
        return false;
    };
    fs::path target = requested;
    struct stat st {};
    bool exists = ::lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return refuse(ErrnoText());
    if (exists && S_ISLNK(st.st_mode) && links == LinkAtTarget::WriteThrough) {
        auto end = FollowLinks(target);
        if (!end) return refuse("its link cannot be followed: " + ErrnoText());
        target = *end;
        exists = ::lstat(target.c_str(), &st) == 0;
        if (!exists && errno != ENOENT) return refuse(ErrnoText());
    }
    if (exists) {
        if (std::string why = RefuseTarget(st, {}); !why.empty()) return refuse(why);
    }

    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Built by appends: g++ 12 at -O3 warns falsely (-Wrestrict) on "." + std::string.
    std::string leaf = ".";
    leaf += target.filename().string();
    leaf += kTempMark;
    // O_EXCL creates a new file or fails; it never opens what is already there, link or not.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = (dir / (leaf + TempSuffix())).string();
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return refuse(ErrnoText());
    auto fail = [&](const char* step) {
        const int error = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        return refuse(std::string(step) + ": " + ErrnoText(error));
    };
    // Held until the end, so a sweep by another process leaves this temporary alone.
    ::flock(fd, LOCK_EX);
    if (exists) {
        // The replacement keeps the owner (when allowed) and the permissions of the file it replaces.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only root may give a file away; otherwise it stays ours, as a new file would be.
        }
        if (::fchmod(fd, st.st_mode & 0777) != 0) return fail("mode");
    }
    if (!WriteAll(fd, bytes.data(), bytes.size())) return fail("write");
    if (::fsync(fd) != 0) return fail("flush");
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail("rename");
    SyncFolder(dir);  // makes the rename itself durable
    if (::close(fd) != 0) {
        Log("closing " + target.string() + " after writing it: " + ErrnoText());
    }
    return true;
}
}  // namespace

fs::path Storage::DataDir() {
    fs::path dir = g_dataDirOverride.empty() ? DefaultDataDirAbsolute() : g_dataDirOverride;
    if (dir.empty()) {
        static std::once_flag said;
        std::call_once(said, [] { Log(NoDataDirReason() + "; nothing is saved"); });
        return dir;
    }
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) Log("cannot create data folder " + dir.string() + ": " + ec.message());
    }
    SweepOnce(dir);
    return dir;
}

void Storage::SetDataDir(fs::path dir) {
    g_dataDirOverride = dir.empty() ? fs::path() : Absolute(dir);
    ++g_dataDirChoice;
    // Choosing a folder starts its use: its next DataDir() looks for stale temporaries again.
    std::lock_guard lock(g_dirsMutex);
    g_swept.erase(g_dataDirOverride);
}

std::string Storage::NoDataDirReason() {
    if (!g_dataDirOverride.empty() || !DefaultDataDir().empty()) return {};
    return "no data folder: HOME is not set; name one with --data-dir DIR or CRUMBLE_DATA_DIR";
}

fs::path Storage::Resolve(const fs::path& path) {
    if (path.is_absolute()) return path;
    const fs::path dir = DataDir();
    return dir.empty() ? dir : dir / path;
}

bool Storage::Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(Resolve(path), ec);
}

std::optional<std::vector<std::uint8_t>> Storage::ReadFile(const fs::path& path) {
    std::string why;
    auto bytes = ReadFile(path, why);
    if (!bytes && why != "no such file") Log("cannot read " + Resolve(path).string() + ": " + why);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> Storage::ReadFile(const fs::path& path, std::string& why) {
    const fs::path p = Resolve(path);
    if (p.empty()) {  // no data folder, so no file in it
        why = "no such file";
        return std::nullopt;
    }
    // Opened before it is looked at, so what is checked is what is read; O_NONBLOCK keeps a pipe
    // from holding the open up.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "no such file" : ErrnoText();
        return std::nullopt;
    }
    auto refuse = [&](const std::string& reason) {
        why = reason;
        ::close(fd);
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(ErrnoText());
    if (S_ISDIR(st.st_mode)) return refuse("a folder, not a file");
    if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(kMaxReadBytes >> 20) + " MB";
    if (st.st_size > static_cast<off_t>(kMaxReadBytes)) return refuse(tooLarge);
    // The size is only a hint: the file may grow while it is read, so the limit is kept on the bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > kMaxReadBytes) return refuse(tooLarge);
            bytes.resize(std::min(bytes.size() * 2, kMaxReadBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return refuse(ErrnoText());
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

std::optional<std::string> Storage::ReadText(const fs::path& path) {
    auto bytes = ReadFile(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::string> Storage::ReadText(const fs::path& path, std::string& why) {
    auto bytes = ReadFile(path, why);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool Storage::WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes, LinkAtTarget links) {
    const fs::path target = Resolve(path);
    if (target.empty()) {
        Log("cannot write " + path.string() + ": " + NoDataDirReason());
        return false;
    }
    return WriteWhole(target, bytes, links);
}

bool Storage::WriteFileAtomic(const fs::path& path, std::string_view text, LinkAtTarget links) {
    return WriteFileAtomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        links);
}

bool Storage::Remove(const fs::path& path) {
    const fs::path target = Resolve(path);
    std::error_code ec;
    return !target.empty() && fs::remove(target, ec);
}

std::string Storage::RefuseOutput(const fs::path& path, std::span<const fs::path> inputs) {
    if (path == "-") return {};
    if (path.empty()) return "no file named";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : ErrnoText();
    return RefuseTarget(st, inputs);
}

// ---- OutputFile ----

// Buffered writes to a descriptor; the first failed write is kept and fails every later one.
class OutputFile::Buffer : public std::streambuf {
  public:
    Buffer(int fd, bool owned) : fd_(fd), owned_(owned) { setp(data_, data_ + sizeof data_); }
    ~Buffer() override {
        std::string ignored;
        Close(ignored);
    }

    bool Close(std::string& why) {
        if (fd_ >= 0) {
            Drain();
            if (owned_ && ::close(fd_) != 0 && error_ == 0) error_ = errno;
            fd_ = -1;
        }
        if (error_ == 0) return true;
        why = ErrnoText(error_);
        return false;
    }

  protected:
    int overflow(int ch) override {
        if (!Drain()) return traits_type::eof();
        if (ch != traits_type::eof()) {
            *pptr() = static_cast<char>(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    bool Drain() {
        const auto* from = reinterpret_cast<const std::uint8_t*>(pbase());
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        setp(data_, data_ + sizeof data_);
        if (error_ != 0 || fd_ < 0) {
            if (error_ == 0) error_ = EBADF;
            return false;
        }
        if (!WriteAll(fd_, from, size)) {
            error_ = errno ? errno : EIO;
            return false;
        }
        return true;
    }

    int fd_;
    bool owned_;
    int error_ = 0;
    char data_[1 << 16];
};

OutputFile::OutputFile(std::unique_ptr<Buffer> buffer)
    : std::ostream(buffer.get()), buffer_(std::move(buffer)) {}

OutputFile::~OutputFile() = default;

bool OutputFile::Close(std::string& why) {
    flush();
    const bool ok = buffer_->Close(why);
    if (!ok) setstate(std::ios::badbit);
    return ok;
}

std::unique_ptr<OutputFile> OutputFile::Open(const fs::path& path, std::span<const fs::path> inputs,
                                             std::string& why) {
    if (path == "-")
        return std::unique_ptr<OutputFile>(new OutputFile(std::make_unique<Buffer>(STDOUT_FILENO, false)));
    why = Storage::RefuseOutput(path, inputs);
    if (!why.empty()) return nullptr;
    // No O_TRUNC: what is opened is checked again (the name may have changed since) before a byte of
    // it goes. O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO from holding the open up.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = errno == ELOOP   ? "it is a symbolic link"
              : errno == ENXIO ? "it is a FIFO (named pipe)"
                               : ErrnoText();
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = ErrnoText();
    } else {
        why = RefuseTarget(st, inputs);
    }
    if (why.empty() && ::ftruncate(fd, 0) != 0) why = ErrnoText();
    if (!why.empty()) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<OutputFile>(new OutputFile(std::make_unique<Buffer>(fd, true)));
}

int Storage::RemoveStaleTemporaries(const fs::path& dir, std::chrono::system_clock::time_point olderThan) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!IsTemporaryName(p.filename().string())) continue;
        const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        struct stat named {};
        // A live writer holds its temporary locked; the name must still be the file that was checked.
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                           ModifiedAt(st) < olderThan && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                           ::lstat(p.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
                           named.st_ino == st.st_ino;
        if (stale && ::unlink(p.c_str()) == 0) ++removed;
        ::close(fd);
    }
    if (removed > 0)
        Log("removed " + std::to_string(removed) + " unfinished temporary file(s) from " + dir.string());
    return removed;
}

// ---- Prefs ----

namespace {

struct PrefsCache {
    fs::path file;
    std::uint64_t dirChoice = 0;  // the data folder choice it was read under
    bool loaded = false;
    bool damaged = false;  // the file on disk could not be read; keep it until we write
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
};
thread_local PrefsCache g_prefs;

PrefsCache& Prefs_() {
    // Asked for on every sound: the folder is looked at again only when another one is chosen.
    if (g_prefs.loaded && g_prefs.dirChoice == g_dataDirChoice) return g_prefs;
    const fs::path dir = Storage::DataDir();
    // No data folder: preferences live for this run only (file stays empty, nothing is written).
    fs::path file = dir.empty() ? dir : dir / "prefs.json";
    if (g_prefs.loaded && g_prefs.file == file) {
        g_prefs.dirChoice = g_dataDirChoice;
        return g_prefs;
    }
    g_prefs = PrefsCache{};
    g_prefs.file = file;
    g_prefs.dirChoice = g_dataDirChoice;
    g_prefs.loaded = true;
    if (file.empty()) return g_prefs;
    auto text = Storage::ReadText(file);
    if (!text) {
        // Present but unreadable (too large, not a file): as good as damaged, and not to be lost.
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) {
            Log("preferences file " + file.string() + " cannot be read; using defaults");
            g_prefs.damaged = true;
        }
        return g_prefs;
    }
    auto parsed = JsonNestsDeeperThan(*text)
                      ? nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded)
                      : nlohmann::ordered_json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log("preferences file " + file.string() + " is damaged; using defaults (kept until the next change)");
        g_prefs.damaged = true;
    } else {
        g_prefs.data = std::move(parsed);
    }
    return g_prefs;
}

// Moves the damaged file aside as NAME.damaged before it is replaced. A rename keeps every byte
// without needing room for a copy, and replaces a link at the kept name instead of writing through
// it. False when the file is still in place.
bool KeepDamaged(const fs::path& file) {
    auto real = FollowLinks(file);
    if (!real) {
        Log("cannot keep damaged preferences " + file.string() + ": " + ErrnoText());
        return false;
    }
    struct stat st {};
    if (::lstat(real->c_str(), &st) != 0) {
        if (errno == ENOENT) return true;  // gone since: nothing left to lose
        Log("cannot keep damaged preferences " + real->string() + ": " + ErrnoText());
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Log("cannot keep damaged preferences " + real->string() + ": not a regular file");
        return false;
    }
    fs::path keep = *real;
    keep += ".damaged";
    if (::rename(real->c_str(), keep.c_str()) != 0) {
        Log("cannot keep damaged preferences as " + keep.string() + ": " + ErrnoText());
        return false;
    }
    SyncFolder(keep.parent_path());
    Log("damaged preferences kept as " + keep.string());
    return true;
}

void Save(PrefsCache& p) {
    if (p.file.empty()) return;  // no data folder (already said so)
    (void)Storage::DataDir();    // makes the folder again if it went away since it was read
    if (p.damaged) {
        if (!KeepDamaged(p.file)) {
            Log("preferences not saved, so that the damaged file is not lost");
            return;
        }
        p.damaged = false;
    }
    if (!Storage::WriteFileAtomic(p.file, std::string_view(p.data.dump()))) Log("preferences not saved");
}

const nlohmann::ordered_json* Lookup(std::string_view key) {
    auto& p = Prefs_();
    auto it = p.data.find(std::string(key));
    return it == p.data.end() ? nullptr : &*it;
}

}  // namespace

bool Prefs::HasKey(std::string_view key) {
    return Lookup(key) != nullptr;
}

int Prefs::GetInt(std::string_view key, int fallback) {
    const auto* v = Lookup(key);
    if (!v) return fallback;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(INT_MAX) ? static_cast<int>(u) : fallback;
    }
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        return i >= INT_MIN && i <= INT_MAX ? static_cast<int>(i) : fallback;
    }
    return fallback;
}

void Prefs::SetInt(std::string_view key, int value) {
    auto& p = Prefs_();
    p.data[std::string(key)] = value;
    Save(p);
}

float Prefs::GetFloat(std::string_view key, float fallback) {
    const auto* v = Lookup(key);
    if (!v || !v->is_number()) return fallback;
    return v->get<float>();
}

void Prefs::SetFloat(std::string_view key, float value) {
    auto& p = Prefs_();
    // A float written as 1.0 must read back as a float, so whole numbers keep their fraction.
    p.data[std::string(key)] = static_cast<double>(value);
    Save(p);
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
    const auto* v = Lookup(key);
    if (!v || !v->is_string()) return std::string(fallback);
    return v->get<std::string>();
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    auto& p = Prefs_();
    p.data[std::string(key)] = std::string(value);
    Save(p);
}

void Prefs::DeleteKey(std::string_view key) {
    auto& p = Prefs_();
    if (p.data.erase(std::string(key)) > 0) Save(p);
}

void Prefs::DeleteAll() {
    auto& p = Prefs_();
    p.data = nlohmann::ordered_json::object();
    Save(p);
}

void Prefs::Reload() {
    g_prefs.loaded = false;
}

}  // namespace crumble
