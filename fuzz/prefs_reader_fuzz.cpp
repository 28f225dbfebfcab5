// Fuzz harness of the preferences reader: any bytes become prefs.json in a scratch data folder, then the
// keys are read and one is set. A readable file must give back its values and keep them through the
// change; a damaged one must read as empty, stay untouched until the change and then survive as
// prefs.json.damaged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_harness.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace crumble::fuzz {

namespace fs = std::filesystem;

inline constexpr const char* kPrefsProbeKey = "fuzz_probe";
inline constexpr int kPrefsProbeValue = 7;
// Members compared per input; the rest of a large object is only carried through the change.
inline constexpr size_t kPrefsCheckedMembers = 64;
inline constexpr size_t kPrefsCheckedNesting = 64;

// A scratch data folder for one run, removed when the run ends (a fuzzer's jobs may end without running
// static destructors). A tmpfs is preferred: every change is flushed to disk, thousands a second.
class PrefsScratch {
  public:
    PrefsScratch() {
        fs::path base;
        if (const char* t = std::getenv("TMPDIR"); t && *t) {
            base = t;
        } else if (std::error_code ec; fs::is_directory("/dev/shm", ec)) {
            base = "/dev/shm";
        } else {
            base = fs::temp_directory_path();
        }
        std::string name = (base / "crumble-prefs-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::fprintf(stderr, "cannot create a scratch folder under %s\n", base.c_str());
            std::abort();
        }
        dir_ = name;
    }
    ~PrefsScratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    PrefsScratch(const PrefsScratch&) = delete;
    PrefsScratch& operator=(const PrefsScratch&) = delete;

    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
};

inline std::optional<std::string> SlurpFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using PrefsJson = nlohmann::ordered_json;

// What GetInt must give for a stored value: the integer when it fits an int, else the fallback.
inline int ExpectedInt(const PrefsJson& v, int fallback) {
    if (v.is_number_unsigned())
        return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? v.get<int>()
                                                                                           : fallback;
    if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()
                   ? static_cast<int>(i)
                   : fallback;
    }
    return fallback;
}

inline void CheckReadableValues(const PrefsJson& doc, Findings& f) {
    constexpr int kIntFallback = -424242;
    constexpr float kFloatFallback = -0.5f;
    const std::string stringFallback = "\x01no string";
    size_t checked = 0;
    for (const auto& [key, value] : doc.items()) {
        if (++checked > kPrefsCheckedMembers) break;
        const std::string at = "key \"" + key + "\": ";
        f.Expect(Prefs::HasKey(key), at + "present in a readable file but not found");
        f.Expect(Prefs::GetInt(key, kIntFallback) == ExpectedInt(value, kIntFallback),
                 at + "GetInt does not give the stored integer (or the fallback)");
        const std::string expected = value.is_string() ? value.get<std::string>() : stringFallback;
        f.Expect(Prefs::GetString(key, stringFallback) == expected,
                 at + "GetString does not give the stored text (or the fallback)");
        if (!value.is_number())
            f.Expect(Prefs::GetFloat(key, kFloatFallback) == kFloatFallback,
                     at + "GetFloat of a value that is not a number does not give the fallback");
    }
}

inline std::string RunPrefsReader(std::span<const std::uint8_t> input) {
    Findings f;
    const PrefsScratch scratch;
    const fs::path& dir = scratch.dir();
    const fs::path file = dir / "prefs.json";
    const fs::path kept = dir / "prefs.json.damaged";
    std::error_code ec;
    const std::string original(AsText(input));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(original.data(), static_cast<std::streamsize>(original.size()));
        if (!out.flush()) return "cannot write the scratch file " + file.string();
    }

    LogCapture log;  // keeps the fuzzer's output clean and shows whether the file was called damaged
    Storage::SetDataDir(dir);
    Prefs::Reload();
    // The reader goes first, so a fault of its own shows up in it and not in the checks below.
    const bool probeFound = Prefs::HasKey(kPrefsProbeKey);
    const bool calledDamaged = log.Contains("damaged");

    // The file read as JSON on its own decides which rule applies. Past kPrefsCheckedNesting the checks
    // do no JSON work of their own (it would recurse that deep) and take the reader's verdict.
    std::optional<PrefsJson> doc;
    if (JsonNesting(original) <= kPrefsCheckedNesting) doc = PrefsJson::parse(original, nullptr, false);
    const bool readable = doc ? !doc->is_discarded() && doc->is_object() : !calledDamaged;

    if (readable) {
        f.Expect(!calledDamaged, "a readable file was logged as damaged");
        if (doc) {
            f.Expect(probeFound == doc->contains(kPrefsProbeKey), "HasKey disagrees with the file");
            CheckReadableValues(*doc, f);
        }
    } else {
        f.Expect(calledDamaged, "a damaged file was read without a log line");
        f.Expect(!probeFound && !Prefs::HasKey("sound_on") && !Prefs::HasKey(""),
                 "a damaged file did not read as empty");
        f.Expect(SlurpFile(file) == original, "reading a damaged file changed it");
    }

    Prefs::SetInt(kPrefsProbeKey, kPrefsProbeValue);

    if (doc || !readable) {
        const std::optional<std::string> written = SlurpFile(file);
        const PrefsJson after = written ? PrefsJson::parse(*written, nullptr, false) : PrefsJson();
        if (f.Expect(written && !after.is_discarded() && after.is_object(),
                     "after a change prefs.json is not a JSON object")) {
            PrefsJson expected = readable ? *doc : PrefsJson::object();
            expected[kPrefsProbeKey] = kPrefsProbeValue;
            f.Expect(after == expected, readable
                                            ? "a change lost or altered the other values of the file"
                                            : "a change to a damaged file wrote more than the new value");
        }
    }
    if (readable) {
        f.Expect(!fs::exists(kept, ec), "a readable file was kept as prefs.json.damaged");
    } else {
        f.Expect(SlurpFile(kept) == original,
                 "the damaged file was not kept byte for byte as prefs.json.damaged");
    }

    Prefs::Reload();
    f.Expect(Prefs::GetInt(kPrefsProbeKey, -1) == kPrefsProbeValue, "the changed value did not read back");

    Storage::SetDataDir({});
    Prefs::Reload();
    return f.Take();
}

CRUMBLE_FUZZ_HARNESS("prefs", RunPrefsReader)

}  // namespace crumble::fuzz
