/*
 * Loads the game's tuning values from a JSON file into the configuration object, and saves and
 * restores the player's lives through the preferences. One table of fields drives the parsing, the
 * range checks, the range listing and the cached copy, so these stay in step with each other. When
 * the first object wakes it takes the values from a process-wide cache if the file looks
 * unchanged; otherwise it parses the text, applies it field by field and stores the result for the
 * next object. The cache is shared between threads under a mutex, while the fallback object is
 * kept per thread. The lives must be loaded before they can be saved, and a lookup of the life bar
 * decides which exit time is written.
 */
#include "level/configure.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "platform/json_depth.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "platform/wall_clock.h"
#include "platform/world.h"

namespace crumble {

namespace {

using Json = nlohmann::ordered_json;

// A tuning field by name, with the values it may take (numbers only; data/README.md lists them). A
// value outside is refused: a near-zero time or a huge price or score makes a game no player can
// play, and sums of them must stay well inside 32 bits.
struct TuningField {
    std::string_view name;
    // The alternative held here decides which JSON type is accepted and how the value is checked,
    // so a member of a new type needs a new alternative here, a branch in Apply and a place in
    // TunedValues.
    std::variant<float Configure::*, int32_t Configure::*, bool Configure::*, std::string Configure::*>
        member;
    // Both bounds are inclusive. A double holds every int32_t and float value exactly, so one pair
    // of bounds serves both numeric kinds; switches and texts leave them at 0 and they are not
    // read.
    double minimum = 0;
    double maximum = 0;
};

// An int32_t ends at 2,147,483,647, so more than 2,000 amounts of this size can be added before it
// overflows.
constexpr double kMaxCoins = 1'000'000;   // prices and rewards
// At this limit the product with a cascade number still fits an int32_t up to a cascade of
// 214,748.
constexpr double kMaxPoints = 10'000;     // points per item, before the cascade number
constexpr double kMaxLevelNumber = 10'000;

// The table is built once, on first use. Its order matters: the cached values are stored and read
// back by row index. A member without a row, such as lifeInfoLoaded, cannot be set from the file
// and is reported there as unknown.
const std::vector<TuningField>& TuningFields() {
    using C = Configure;
    static const std::vector<TuningField> fields = {
        {"swapTime", &C::swapTime, 0.01, 10},
        {"destroyTime", &C::destroyTime, 0.01, 10},
        {"dropTime", &C::dropTime, 0.01, 1},
        {"changingTime", &C::changingTime, 0.01, 10},
        {"hintDelay", &C::hintDelay, 0.5, 3600},
        {"scoreItem", &C::scoreItem, 0, kMaxPoints},
        {"finishedScoreItem", &C::finishedScoreItem, 0, kMaxPoints},
        {"bonus1Star", &C::bonus1Star, 0, kMaxCoins},
        {"bonus2Star", &C::bonus2Star, 0, kMaxCoins},
        {"bonus3Star", &C::bonus3Star, 0, kMaxCoins},
        {"package1Amount", &C::package1Amount, 1, 1000},
        {"package2Amount", &C::package2Amount, 1, 1000},
        {"beginFiveMovesLevel", &C::beginFiveMovesLevel, 1, kMaxLevelNumber},
        {"beginRainbowLevel", &C::beginRainbowLevel, 1, kMaxLevelNumber},
        {"beginBombBreakerLevel", &C::beginBombBreakerLevel, 1, kMaxLevelNumber},
        {"beginFiveMovesCost1", &C::beginFiveMovesCost1, 0, kMaxCoins},
        {"beginFiveMovesCost2", &C::beginFiveMovesCost2, 0, kMaxCoins},
        {"beginRainbowCost1", &C::beginRainbowCost1, 0, kMaxCoins},
        {"beginRainbowCost2", &C::beginRainbowCost2, 0, kMaxCoins},
        {"beginBombBreakerCost1", &C::beginBombBreakerCost1, 0, kMaxCoins},
        {"beginBombBreakerCost2", &C::beginBombBreakerCost2, 0, kMaxCoins},
        {"keepPlayingCost", &C::keepPlayingCost, 0, kMaxCoins},
        {"skipLevelCost", &C::skipLevelCost, 0, kMaxCoins},
        {"singleBreakerCost1", &C::singleBreakerCost1, 0, kMaxCoins},
        {"singleBreakerCost2", &C::singleBreakerCost2, 0, kMaxCoins},
        {"rowBreakerCost1", &C::rowBreakerCost1, 0, kMaxCoins},
        {"rowBreakerCost2", &C::rowBreakerCost2, 0, kMaxCoins},
        {"columnBreakerCost1", &C::columnBreakerCost1, 0, kMaxCoins},
        {"columnBreakerCost2", &C::columnBreakerCost2, 0, kMaxCoins},
        {"rainbowBreakerCost1", &C::rainbowBreakerCost1, 0, kMaxCoins},
        {"rainbowBreakerCost2", &C::rainbowBreakerCost2, 0, kMaxCoins},
        {"ovenBreakerCost1", &C::ovenBreakerCost1, 0, kMaxCoins},
        {"ovenBreakerCost2", &C::ovenBreakerCost2, 0, kMaxCoins},
        {"plusMoves", &C::plusMoves, 0, 100},
        {"showHint", &C::showHint},
        {"autoPopup", &C::autoPopup, 0, kMaxLevelNumber},
        {"beginFiveMoves", &C::beginFiveMoves},
        {"beginRainbow", &C::beginRainbow},
        {"beginBombBreaker", &C::beginBombBreaker},
        {"touchIsSwallowed", &C::touchIsSwallowed},
        {"maxLevel", &C::maxLevel, 1, kMaxLevelNumber},
        {"checkSwap", &C::checkSwap},
        {"encouragingPopup", &C::encouragingPopup, 1, 1000},
        {"life", &C::life, 0, 100},
        {"timer", &C::timer, 0, 86400},
        {"exitDateTime", &C::exitDateTime},
        {"maxLife", &C::maxLife, 1, 100},
        {"lifeRecoveryHour", &C::lifeRecoveryHour, 0, 23},
        {"lifeRecoveryMinute", &C::lifeRecoveryMinute, 0, 59},
        {"lifeRecoverySecond", &C::lifeRecoverySecond, 0, 59},
        {"recoveryCostPerLife", &C::recoveryCostPerLife, 0, kMaxCoins},
    };
    return fields;
}

std::string Shown(const Json& v) {
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default
    // handler would throw while a message is being built. An indent of -1 keeps the output on one
    // line.
    std::string s = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Cuts after 40 bytes, so a large nested value cannot flood the log; a cut text ends up 43
    // bytes long with its dots.
    return s.size() > 40 ? s.substr(0, 40) + "..." : s;
}

// The problem with setting `field` from `v`, or nullopt after setting it.
std::string Number(double d) {
    Json j = d;
    // A whole double would be dumped with a fraction, as "10.0". Going through int64_t gives "10",
    // while 0.01 stays "0.01".
    if (d == std::floor(d)) j = static_cast<int64_t>(d);
    return j.dump();
}

// The member pointer's type selects one branch at compile time. Each branch returns its complaint
// before it assigns, so a refused value leaves the field as it was. The returned text is a
// sentence fragment that ApplyTuning places between the field name and the value found.
std::optional<std::string> Apply(Configure& c, const TuningField& field, const Json& v) {
    const std::string range = "must be from " + Number(field.minimum) + " to " + Number(field.maximum);
    return std::visit(
        [&](auto member) -> std::optional<std::string> {
            using T = std::remove_reference_t<decltype(c.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
                if (!v.is_boolean()) return "must be true or false";
                c.*member = v.get<bool>();
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (!v.is_string()) return "must be a text";
                c.*member = v.get<std::string>();
            } else if constexpr (std::is_same_v<T, float>) {
                // Integers pass too, so 1 is as good as 1.0 for a time.
                if (!v.is_number()) return "must be a number of seconds";
                const double d = v.get<double>();
                // The check runs on the double, before narrowing: 0.01 as a float is about
                // 0.0099999998 and would fail a minimum of 0.01. Written as a negated "inside"
                // test, it also refuses NaN, for which every comparison is false.
                if (!(d >= field.minimum && d <= field.maximum)) return range + " seconds";
                c.*member = static_cast<float>(d);
            } else {
                // The test goes by how the number was written: 5 is an integer, 5.0 is a
                // floating-point value and is refused.
                if (!v.is_number_integer()) return "must be an integer";
                // Non-negative integers are parsed as unsigned 64-bit. They are compared in that
                // type first, because 18446744073709551615 would turn into -1 in the int64_t
                // conversion below.
                if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{std::numeric_limits<int32_t>::max()})
                    return range;
                const int64_t i = v.get<int64_t>();
                if (i < field.minimum || i > field.maximum) return range;
                // The cast loses nothing: every row's bounds lie inside the int32_t range and the
                // value has just been checked against them.
                c.*member = static_cast<int32_t>(i);
            }
            return std::nullopt;
        },
        field.member);
}

// Each row holds the accessor itself and not a copy of its path, so a path is spelled once, in the
// header. The size is part of the type Catalogue returns: an extra row does not compile, while a
// missing one would leave an entry with an empty name and a null function pointer. Names are
// unique but paths are not: StarGold and ProgressGoldStar give the same one.
constexpr std::array<Configure::CatalogueEntry, 144> kCatalogue = {{
    {"NodePrefab", &Configure::NodePrefab},
    {"LightTilePrefab", &Configure::LightTilePrefab},
    {"DarkTilePrefab", &Configure::DarkTilePrefab},
    {"NoneTilePrefab", &Configure::NoneTilePrefab},
    {"TileBorderTop", &Configure::TileBorderTop},
    {"TileBorderBottom", &Configure::TileBorderBottom},
    {"TileBorderLeft", &Configure::TileBorderLeft},
    {"TileBorderRight", &Configure::TileBorderRight},
    {"Cookie1", &Configure::Cookie1},
    {"Cookie2", &Configure::Cookie2},
    {"Cookie3", &Configure::Cookie3},
    {"Cookie4", &Configure::Cookie4},
    {"Cookie5", &Configure::Cookie5},
    {"Cookie6", &Configure::Cookie6},
    {"Cookie1ColumnBreaker", &Configure::Cookie1ColumnBreaker},
    {"Cookie2ColumnBreaker", &Configure::Cookie2ColumnBreaker},
    {"Cookie3ColumnBreaker", &Configure::Cookie3ColumnBreaker},
    {"Cookie4ColumnBreaker", &Configure::Cookie4ColumnBreaker},
    {"Cookie5ColumnBreaker", &Configure::Cookie5ColumnBreaker},
    {"Cookie6ColumnBreaker", &Configure::Cookie6ColumnBreaker},
    {"Cookie1RowBreaker", &Configure::Cookie1RowBreaker},
    {"Cookie2RowBreaker", &Configure::Cookie2RowBreaker},
    {"Cookie3RowBreaker", &Configure::Cookie3RowBreaker},
    {"Cookie4RowBreaker", &Configure::Cookie4RowBreaker},
    {"Cookie5RowBreaker", &Configure::Cookie5RowBreaker},
    {"Cookie6RowBreaker", &Configure::Cookie6RowBreaker},
    {"Cookie1BombBreaker", &Configure::Cookie1BombBreaker},
    {"Cookie2BombBreaker", &Configure::Cookie2BombBreaker},
    {"Cookie3BombBreaker", &Configure::Cookie3BombBreaker},
    {"Cookie4BombBreaker", &Configure::Cookie4BombBreaker},
    {"Cookie5BombBreaker", &Configure::Cookie5BombBreaker},
    {"Cookie6BombBreaker", &Configure::Cookie6BombBreaker},
    {"Cookie1XBreaker", &Configure::Cookie1XBreaker},
    {"Cookie2XBreaker", &Configure::Cookie2XBreaker},
    {"Cookie3XBreaker", &Configure::Cookie3XBreaker},
    {"Cookie4XBreaker", &Configure::Cookie4XBreaker},
    {"Cookie5XBreaker", &Configure::Cookie5XBreaker},
    {"Cookie6XBreaker", &Configure::Cookie6XBreaker},
    {"CookieRainbow", &Configure::CookieRainbow},
    {"Marshmallow", &Configure::Marshmallow},
    {"Gingerbread1", &Configure::Gingerbread1},
    {"Gingerbread2", &Configure::Gingerbread2},
    {"Gingerbread3", &Configure::Gingerbread3},
    {"Gingerbread4", &Configure::Gingerbread4},
    {"Gingerbread5", &Configure::Gingerbread5},
    {"Gingerbread6", &Configure::Gingerbread6},
    {"GingerbreadGeneric", &Configure::GingerbreadGeneric},
    {"Chocolate1", &Configure::Chocolate1},
    {"Chocolate2", &Configure::Chocolate2},
    {"Chocolate3", &Configure::Chocolate3},
    {"Chocolate4", &Configure::Chocolate4},
    {"Chocolate5", &Configure::Chocolate5},
    {"Chocolate6", &Configure::Chocolate6},
    {"RockCandy1", &Configure::RockCandy1},
    {"RockCandy2", &Configure::RockCandy2},
    {"RockCandy3", &Configure::RockCandy3},
    {"RockCandy4", &Configure::RockCandy4},
    {"RockCandy5", &Configure::RockCandy5},
    {"RockCandy6", &Configure::RockCandy6},
    {"RockCandyGeneric", &Configure::RockCandyGeneric},
    {"Collectible1", &Configure::Collectible1},
    {"Collectible2", &Configure::Collectible2},
    {"Collectible3", &Configure::Collectible3},
    {"Collectible4", &Configure::Collectible4},
    {"Collectible5", &Configure::Collectible5},
    {"Collectible6", &Configure::Collectible6},
    {"Collectible7", &Configure::Collectible7},
    {"Collectible8", &Configure::Collectible8},
    {"Collectible9", &Configure::Collectible9},
    {"Collectible10", &Configure::Collectible10},
    {"Collectible11", &Configure::Collectible11},
    {"Collectible12", &Configure::Collectible12},
    {"Collectible13", &Configure::Collectible13},
    {"Collectible14", &Configure::Collectible14},
    {"Collectible15", &Configure::Collectible15},
    {"Collectible16", &Configure::Collectible16},
    {"Collectible17", &Configure::Collectible17},
    {"Collectible18", &Configure::Collectible18},
    {"Collectible19", &Configure::Collectible19},
    {"Collectible20", &Configure::Collectible20},
    {"CollectibleBox", &Configure::CollectibleBox},
    {"BlueCookieExplosion", &Configure::BlueCookieExplosion},
    {"GreenCookieExplosion", &Configure::GreenCookieExplosion},
    {"OrangeCookieExplosion", &Configure::OrangeCookieExplosion},
    {"PurpleCookieExplosion", &Configure::PurpleCookieExplosion},
    {"RedCookieExplosion", &Configure::RedCookieExplosion},
    {"YellowCookieExplosion", &Configure::YellowCookieExplosion},
    {"BreakerExplosion1", &Configure::BreakerExplosion1},
    {"BreakerExplosion2", &Configure::BreakerExplosion2},
    {"BreakerExplosion3", &Configure::BreakerExplosion3},
    {"BreakerExplosion4", &Configure::BreakerExplosion4},
    {"BreakerExplosion5", &Configure::BreakerExplosion5},
    {"BreakerExplosion6", &Configure::BreakerExplosion6},
    {"ColRowBreaker1", &Configure::ColRowBreaker1},
    {"ColRowBreaker2", &Configure::ColRowBreaker2},
    {"ColRowBreaker3", &Configure::ColRowBreaker3},
    {"ColRowBreaker4", &Configure::ColRowBreaker4},
    {"ColRowBreaker5", &Configure::ColRowBreaker5},
    {"ColRowBreaker6", &Configure::ColRowBreaker6},
    {"ColumnBreakerAnimation1", &Configure::ColumnBreakerAnimation1},
    {"ColumnBreakerAnimation2", &Configure::ColumnBreakerAnimation2},
    {"ColumnBreakerAnimation3", &Configure::ColumnBreakerAnimation3},
    {"ColumnBreakerAnimation4", &Configure::ColumnBreakerAnimation4},
    {"ColumnBreakerAnimation5", &Configure::ColumnBreakerAnimation5},
    {"ColumnBreakerAnimation6", &Configure::ColumnBreakerAnimation6},
    {"BigColumnBreakerAnimation1", &Configure::BigColumnBreakerAnimation1},
    {"BigColumnBreakerAnimation2", &Configure::BigColumnBreakerAnimation2},
    {"BigColumnBreakerAnimation3", &Configure::BigColumnBreakerAnimation3},
    {"BigColumnBreakerAnimation4", &Configure::BigColumnBreakerAnimation4},
    {"BigColumnBreakerAnimation5", &Configure::BigColumnBreakerAnimation5},
    {"BigColumnBreakerAnimation6", &Configure::BigColumnBreakerAnimation6},
    {"ColumnRowBreaker", &Configure::ColumnRowBreaker},
    {"GenericBombBreaker", &Configure::GenericBombBreaker},
    {"GenericXBreaker", &Configure::GenericXBreaker},
    {"RainbowExplosion", &Configure::RainbowExplosion},
    {"RingExplosion", &Configure::RingExplosion},
    {"MarshmallowExplosion", &Configure::MarshmallowExplosion},
    {"ChocolateExplosion", &Configure::ChocolateExplosion},
    {"BoosterActive", &Configure::BoosterActive},
    {"Waffle1", &Configure::Waffle1},
    {"Waffle2", &Configure::Waffle2},
    {"Waffle3", &Configure::Waffle3},
    {"Cage1", &Configure::Cage1},
    {"StarGold", &Configure::StarGold},
    {"ProgressGoldStar", &Configure::ProgressGoldStar},
    {"Mask", &Configure::Mask},
    {"Level1Step1", &Configure::Level1Step1},
    {"Level1Step2", &Configure::Level1Step2},
    {"Level1Step3", &Configure::Level1Step3},
    {"Level2Step1", &Configure::Level2Step1},
    {"Level2Step2", &Configure::Level2Step2},
    {"Level2Step3", &Configure::Level2Step3},
    {"Level3Step1", &Configure::Level3Step1},
    {"Level3Step2", &Configure::Level3Step2},
    {"Level3Step3", &Configure::Level3Step3},
    {"Level3Step4", &Configure::Level3Step4},
    {"Level3Step5", &Configure::Level3Step5},
    {"Level4Step1", &Configure::Level4Step1},
    {"Level4Step2", &Configure::Level4Step2},
    {"Level4Step3", &Configure::Level4Step3},
    {"Level5Step1", &Configure::Level5Step1},
    {"Level5Step2", &Configure::Level5Step2},
    {"LoadingImage", &Configure::LoadingImage},
    {"StarExplode", &Configure::StarExplode},
}};

}  // namespace

Configure& Configure::Current() {
    if (instance) return *instance;
    // Made on a thread's first call without an instance. Awake is not run on it here, so the
    // tuning file is not applied. The reference is mutable, and what is written to this object
    // stays visible to later callers on the same thread that get the fallback.
    static thread_local Configure defaults;
    return defaults;
}

namespace {

// What a tuning text gave: its values in TuningFields() order and the problems found in it.
struct TunedValues {
    // Entry k belongs to row k of the table and holds that row's member type; Awake's std::get
    // throws if the two ever differ.
    std::vector<std::variant<float, int32_t, bool, std::string>> values;
    // Kept with the values so that an object filled from the cache logs the same problems as the
    // one that parsed the text.
    std::vector<std::string> problems;
};

// The tuning file as this process last read it. Every play builds this object again; the file is
// read again only when a look at it (one stat) finds it changed, so an edited file still counts.
struct TuningFile {
    std::string path;
    // The nanoseconds tell apart two edits made within the same second, where the file system
    // records them.
    std::int64_t seconds = 0, nanoseconds = 0;
    // No real file has a negative size, so a default record never equals one filled by a look at
    // the disk. Both the empty cache and a failed second look rely on this.
    std::int64_t size = -1;
    // Catches a file replaced by another one with the same size and modification time.
    std::uint64_t inode = 0;
    // Shared and const: a thread still copying from an older set keeps it alive when another
    // thread replaces the cache entry.
    std::shared_ptr<const TunedValues> tuned;

    // Leaves `tuned` out of the comparison, since a fresh look at the disk does not carry any
    // values yet.
    bool Same(const TuningFile& o) const {
        return path == o.path && seconds == o.seconds && nanoseconds == o.nanoseconds && size == o.size &&
               inode == o.inode;
    }
};

// Held just to compare and copy the record or to replace it, not during file access or parsing.
// Two threads may therefore both parse the file, and the later store wins.
std::mutex g_tuningMutex;
TuningFile g_tuningFile;  // guarded by g_tuningMutex

// The file's identity now, or nullopt when there is no plain file to trust a look at.
std::optional<TuningFile> LookAtTuningFile() {
    TuningFile seen;
    // The path is part of the identity, so a different assets directory misses the cache even if
    // all other details agree.
    seen.path = (Resources::AssetsDir() / "data" / "configure.json").string();
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts. On nullopt Awake still
    // tries to load the text, but neither uses nor fills the cache.
    if (::stat(seen.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    seen.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    seen.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    seen.size = static_cast<std::int64_t>(st.st_size);
    seen.inode = static_cast<std::uint64_t>(st.st_ino);
    return seen;
}

}  // namespace

void Configure::Awake() {
    // A later scene may bring its own copy; the first one keeps its values.
    if (!ClaimInstance()) return;
    const std::vector<TuningField>& fields = TuningFields();
    // Taken before the text is read, so that the second look further down can reveal a change made
    // in between.
    std::optional<TuningFile> seen = LookAtTuningFile();
    std::shared_ptr<const TunedValues> known;
    if (seen) {
        const std::lock_guard<std::mutex> lock(g_tuningMutex);
        // Copies the shared pointer under the lock; the values are then applied after the lock is
        // released.
        if (g_tuningFile.Same(*seen)) known = g_tuningFile.tuned;
    }
    if (known) {
        // Writes every field of the table, including those the file does not name; for these the
        // cache holds the defaults.
        for (std::size_t k = 0; k < fields.size(); ++k)
            std::visit(
                [&](auto member) {
                    using T = std::remove_reference_t<decltype(this->*member)>;
                    this->*member = std::get<T>(known->values[k]);
                },
                fields[k].member);
        // ApplyTuning, which normally does the logging, is skipped on this path.
        for (const std::string& p : known->problems) Log(p);
        return;
    }
    const std::optional<std::string> text = Resources::LoadText("configure");
    // Without a text the object keeps its defaults, and nothing is cached, so the next object
    // tries again.
    if (!text) return;
    auto tuned = std::make_shared<TunedValues>();
    // Changes this object and logs the problems as well as returning them. Problems do not stop
    // the caching: a faulty but unchanged file is not parsed again either.
    tuned->problems = ApplyTuning(*text, "data/configure.json");
    // Takes a snapshot of the whole table in row order. It is right for later objects because this
    // one still had its defaults when the text was applied; a run-time change made before this
    // point would spread to all of them.
    for (const TuningField& f : fields)
        std::visit([&](auto member) { tuned->values.emplace_back(this->*member); }, f.member);
    // Kept only when the file looked the same before the read and after it.
    if (seen && LookAtTuningFile().value_or(TuningFile{}).Same(*seen)) {
        // If the file grew from 120 to 130 bytes between the two looks, this block is skipped: the
        // object keeps what it read, and the next one reads the file again. The record is
        // completed before the lock is taken, so other threads see it whole.
        seen->tuned = std::move(tuned);
        const std::lock_guard<std::mutex> lock(g_tuningMutex);
        g_tuningFile = std::move(*seen);
    }
}

// Three checks come first, for depth, syntax and a top-level object; each runs only if no problem
// was found before it, and a failure leaves all fields untouched. After them each key stands
// alone: with {"swapTime": 0.5, "life": 200} swapTime becomes 0.5, while life keeps its value and
// is reported as "must be from 0 to 100, found 200".
std::vector<std::string> Configure::ApplyTuning(std::string_view jsonText, std::string_view source) {
    std::vector<std::string> problems;
    const std::string where(source);
    Json doc;
    // The JSON library recurses per level, also when it shows a bad value: refuse deep text first.
    if (JsonNestsDeeperThan(jsonText))
        problems.push_back(where + ": nests deeper than " + std::to_string(kMaxJsonDepth) +
                           " levels, every tuning value keeps its default");
    if (problems.empty()) try {
        doc = Json::parse(jsonText.begin(), jsonText.end());
    } catch (const Json::parse_error& e) {
        problems.push_back(where + ": not valid JSON, every tuning value keeps its default (" + e.what() +
                           ")");
    }
    // An array or a bare number is valid JSON but has no field names to look up, so it is refused
    // as a whole.
    if (problems.empty() && !doc.is_object())
        problems.push_back(where + ": must be a JSON object of field name: value, found " + doc.type_name() +
                           "; every tuning value keeps its default");
    if (problems.empty()) {
        // The ordered JSON type keeps the keys in document order, so problems are listed in the
        // order a designer meets them in the file.
        for (const auto& [key, value] : doc.items()) {
            // Keys starting with "_" are notes for designers.
            if (key.rfind('_', 0) == 0) continue;
            const TuningField* field = nullptr;
            // A plain scan is enough for a table this small. Field names are unique, so going on
            // after a match does not change the result.
            for (const TuningField& f : TuningFields()) {
                if (f.name == key) field = &f;
            }
            if (!field) {
                problems.push_back(where + ": unknown tuning value \"" + key + "\" ignored");
                // An unknown name is skipped on its own; the keys after it are still applied.
                continue;
            }
            if (const std::optional<std::string> bad = Apply(*this, *field, value))
                problems.push_back(where + ": \"" + key + "\" " + *bad + ", found " + Shown(value) +
                                   "; the default is kept");
        }
    }
    // Logged here for callers that ignore the returned list; a caller that logs the list again
    // would double the messages.
    for (const std::string& p : problems) Log(p);
    return problems;
}

// Switches and texts are left out because they have no bounds. The type of the member sets the
// last flag: dropTime gives 0.01 to 1 with false, plusMoves gives 0 to 100 with true.
std::vector<Configure::TuningRange> Configure::TuningRanges() {
    std::vector<TuningRange> ranges;
    for (const TuningField& f : TuningFields()) {
        if (std::holds_alternative<float Configure::*>(f.member))
            ranges.push_back({f.name, f.minimum, f.maximum, false});
        else if (std::holds_alternative<int32_t Configure::*>(f.member))
            ranges.push_back({f.name, f.minimum, f.maximum, true});
    }
    return ranges;
}

// The path is put together at run time and returned as an owning string, so this function does not
// fit the catalogue's pointer type and has no row there.
std::string Configure::Cake(std::string_view name) {
    return "Cakes/" + std::string(name);
}

// The table has static storage, so the reference and the names in it stay valid for the whole run.
const std::array<Configure::CatalogueEntry, 144>& Configure::Catalogue() {
    return kCatalogue;
}

void Configure::SaveLifeInfo() {
    // Before the first load, life and timer are still defaults or tuning values, and writing them
    // would replace the player's stored lives.
    if (!lifeInfoLoaded) return;
    Prefs::SetFloat(stringTimer, timer);
    Prefs::SetInt(stringLife, life);
    const bool counting = World::Find("LifeBar") != nullptr;
    // Example: with exitDateTime at 10:00 and a save at 10:20, a life bar makes this store 10:20;
    // without one 10:00 is stored again, and the 20 minutes can still be counted later. A text
    // that does not parse is replaced by the current time in either case. The member itself is not
    // changed.
    Prefs::SetString(exit_date_time, counting || !WallClock::Parse(exitDateTime)
                                         ? WallClock::Format(WallClock::Now())
                                         : exitDateTime);
}

// Replaces any life, timer or exitDateTime that came from the tuning file, so those settings last
// only until the first load.
void Configure::LoadLifeInfo() {
    exitDateTime = Prefs::GetString(exit_date_time, WallClock::kEmptyTimeText);
    timer = Prefs::GetFloat(stringTimer, 0.0f);
    // The fallback is the tuned maxLife, so Awake must have run first: with maxLife set to 8, a
    // player without a stored value starts with 8 lives.
    life = Prefs::GetInt(stringLife, maxLife);
    // From here on SaveLifeInfo writes, because the three fields now hold the stored state.
    lifeInfoLoaded = true;
}

// With a life bar up, a pause at 12:00 stores 12:00 and the resume reads it back, so at 12:10 the
// ten minutes away can be worked out from exitDateTime. Without a life bar a resume changes
// nothing, and the values in memory carry on.
void Configure::OnApplicationPause(bool paused) {
    if (paused) {
        SaveLifeInfo();
    } else if (World::Find("LifeBar")) {
        LoadLifeInfo();
        // Raised after the load, so whoever notices the new count finds the reloaded values
        // already in place.
        ++lifeReloads;
    }
}

void Configure::OnApplicationQuit() {
    // Follows the same rules as a pause: a run that never loaded the lives writes nothing on
    // quitting.
    SaveLifeInfo();
}

}  // namespace crumble
