/*
 * Plays levels many times with a bot and turns the outcomes into a table, JSON, CSV and a chart.
 * RunSim checks its options, loads the levels, lists one task per play and lets threads take tasks
 * from a shared counter. A play's seed comes from the run seed, the level key and the play number
 * alone, so neither the thread count nor sharding changes which games are played. LevelReport
 * works from the play rows, which lets Merge rebuild a whole run's report from its shards' JSON.
 * Compare tests the win rates of two such files level by level.
 */
#include "tools/sim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "level/level_parser.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "tools/replay.h"
#include "tools/scratch_dir.h"

// Passed on to the chart script's process, so it runs with the same environment as this one.
extern char** environ;

namespace crumble {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// The SplitMix64 step: it maps 64-bit values one to one and scatters neighbouring inputs, so plays
// 0 and 1 get unrelated seeds. The arithmetic relies on unsigned overflow wrapping around.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Written as `format` in each result and demanded by ReadResult, which refuses a file with another
// number. Raise it when the members or the row layout that Merge reads change.
constexpr int kFormat = 1;

}  // namespace

// Each part is scrambled before the next is XORed in. A plain seed ^ key ^ k would give level 1's
// play 2 and level 2's play 1 the same seed, since 1 ^ 2 equals 2 ^ 1. Within one level, different
// k always give different seeds because Mix is one to one.
std::uint64_t SimPlaySeed(std::uint64_t seed, std::uint64_t levelKey, std::uint64_t k) {
    return Mix(Mix(Mix(seed) ^ levelKey) ^ k);
}

std::uint64_t SimLevelKey(const std::string& level) {
    if (LooksLikeLevelNumber(level)) return static_cast<std::uint64_t>(LevelNumberOf(level));
    // FNV-1a of the file's name, so the same file gives the same plays from any folder.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The loop variable is unsigned so that a byte above 127 in a UTF-8 name is not sign-extended
    // into the upper bits of the hash.
    for (unsigned char c : fs::path(level).filename().string()) h = (h ^ c) * 0x100000001b3ull;
    return h | (1ull << 63);  // never a level number
}

// The Wilson score interval of a win rate. Unlike rate plus or minus an error, it keeps a width at
// the extremes: 0 wins in 10 plays gives a centre and a half width of about 0.139 each, so the
// result is 0 to about 0.277.
std::pair<double, double> WilsonInterval(std::uint64_t wins, std::uint64_t n) {
    // Without plays nothing is known about the rate, so the whole range is returned and 0/0 is
    // avoided.
    if (n == 0) return {0.0, 1.0};
    // The normal quantile that leaves 2.5% in each tail, which makes this the 95% interval that
    // reports store as `wilson95`.
    constexpr double z = 1.959963984540054;
    const double p = static_cast<double>(wins) / static_cast<double>(n);
    const double nn = static_cast<double>(n);
    const double centre = (p + z * z / (2 * nn)) / (1 + z * z / nn);
    const double half = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn)) / (1 + z * z / nn);
    // At 0 wins, or at n of n, one bound is exactly 0 or 1 on paper; the clamps take away what
    // rounding may push past it.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Returns the two-sided p-value and z, with z positive when the second rate is higher. The error
// assumes one shared rate: 50 of 100 against 65 of 100 pools to 0.575, gives an error of about
// 0.0699, z of about 2.15 and p of about 0.032.
std::pair<double, double> TwoProportionTest(std::uint64_t w1, std::uint64_t n1, std::uint64_t w2, std::uint64_t n2) {
    // A side without plays cannot show a difference, so p is 1.
    if (n1 == 0 || n2 == 0) return {1.0, 0.0};
    const double p1 = static_cast<double>(w1) / static_cast<double>(n1);
    const double p2 = static_cast<double>(w2) / static_cast<double>(n2);
    const double pooled = static_cast<double>(w1 + w2) / static_cast<double>(n1 + n2);
    const double se = std::sqrt(pooled * (1 - pooled) * (1.0 / static_cast<double>(n1) + 1.0 / static_cast<double>(n2)));
    // The error is 0 when both sides won every play or both lost every play. The rates are then
    // equal and p is 1, where the division below would be 0/0.
    if (se == 0.0) return {p1 == p2 ? 1.0 : 0.0, 0.0};
    const double z = (p2 - p1) / se;
    // erfc(|z| / sqrt 2) is the area of both normal tails beyond z, so a drop and a rise of the
    // same size get the same p.
    return {std::erfc(std::fabs(z) / std::sqrt(2.0)), z};
}

namespace {

// One level of a run, loaded.
struct SimLevel {
    std::string name;  // as given: a number or a file
    std::uint64_t key = 0;
    int number = 0;  // what the board is told it plays
    LevelParseResult parsed;
};

// "N", "A-B" or a file, each loaded; false after one error line.
bool LoadLevels(const std::vector<std::string>& levelArgs, std::vector<SimLevel>& out, std::ostream& err) {
    // Two passes: each range is first expanded into names, then the names are loaded one by one. A
    // bad range is therefore reported before any level is read.
    std::vector<std::string> names;
    for (const std::string& arg : levelArgs) {
        // The search starts at the second character, so the minus of "-5" counts as a sign and not
        // as a range dash. A file name such as "my-level.json" has a dash too, but its parts are
        // not numbers, so it stays a file.
        const std::size_t dash = arg.find('-', 1);
        if (dash != std::string::npos && LooksLikeLevelNumber(arg.substr(0, dash)) &&
            LooksLikeLevelNumber(arg.substr(dash + 1))) {
            const int a = LevelNumberOf(arg.substr(0, dash)), b = LevelNumberOf(arg.substr(dash + 1));
            // LevelNumberOf gives 0 for a number out of range, so `a <= 0` refuses that as well.
            // The limit on the span keeps a mistyped end from filling the list with names.
            if (a <= 0 || b < a || b - a > 100000) {
                err << "sim: --level " << arg << ": expected a range A-B of level numbers, A <= B\n";
                return false;
            }
            for (int n = a; n <= b; ++n) names.push_back(std::to_string(n));
        } else {
            names.push_back(arg);
        }
    }
    std::set<std::string> seen;
    for (const std::string& name : names) {
        SimLevel level;
        level.key = SimLevelKey(name);
        std::string text;
        std::string source;
        if (LooksLikeLevelNumber(name)) {
            level.number = LevelNumberOf(name);
            // Written back from the number, so "7" and " 7" get one name and the duplicate check
            // below sees one level.
            level.name = std::to_string(level.number);
            source = "levels/" + level.name;
            const std::optional<std::string> loaded =
                level.number > 0 ? Resources::LoadText(source) : std::optional<std::string>();
            if (!loaded) {
                err << "sim: --level " << name << ": no such level; the game has levels " << LevelNumbersText()
                    << " (or give a level file)\n";
                return false;
            }
            text = *loaded;
        } else {
            std::string why;
            const std::optional<std::string> read = Storage::ReadText(fs::absolute(name), why);
            if (!read) {
                err << "sim: " << name << ": cannot be read: " << why << "\n";
                return false;
            }
            text = *read;
            source = name;
            level.name = name;
            const std::string stem = fs::path(name).stem().string();
            // A file called 12.json is played as level 12. Any other stem, or a negative number,
            // gives 0.
            level.number = LooksLikeLevelNumber(stem) ? std::max(LevelNumberOf(stem), 0) : 0;
        }
        if (!seen.insert(level.name).second) continue;  // "1-3 2" plays level 2 once
        level.parsed = ParseLevel(text, source);
        if (!level.parsed.ok()) {
            err << "sim: " << level.parsed.error << "\n";
            return false;
        }
        if (level.parsed.level.moves < 1) {
            err << "sim: " << source << ": the level has no moves, so nothing can be played\n";
            return false;
        }
        // When a later name fails, `out` keeps the levels loaded so far; both callers give up then
        // and never play them.
        out.push_back(std::move(level));
    }
    return true;
}


// A thread set up for plays: the run's data folder, the game's log kept quiet.
class PlayThreadScope {
  public:
    // Made on each thread that plays, before its HeadlessPlay is built, so that the play's whole
    // life falls inside the scope.
    explicit PlayThreadScope(const fs::path& dir) {
        Storage::SetDataDir(dir);
        previous_ = SetLogSink([](std::string_view) {});
    }
    // Puts back the sink found at the start and gives Storage an empty path, so it stops pointing
    // at the scratch folder before RunSim's ScratchDir deletes that.
    ~PlayThreadScope() {
        SetLogSink(std::move(previous_));
        Storage::SetDataDir({});
    }

  private:
    LogSink previous_;
};

// One play as a run keeps it.
struct PlayRecord {
    // The play's number within the whole run, not its index in the shard: shard 1 of 3 holds k =
    // 1, 4, 7 and so on.
    std::uint64_t k = 0;
    bool done = false;
    SimPlayResult result;
};

// The plays of one level in this run. RunSim sizes the vectors before any thread starts, because
// the workers then write into the records by reference.
struct LevelRun {
    const SimLevel* level = nullptr;
    std::vector<PlayRecord> plays;  // the shard's, by k
    // Atomic because several threads may be playing the same level and each adds its own time.
    std::atomic<std::int64_t> nanos{0};  // thread time its plays took
    LevelRun() = default;
    // An atomic has no move of its own, so its value is copied. This holds only while no worker is
    // adding to it.
    LevelRun(LevelRun&& o) noexcept : level(o.level), plays(std::move(o.plays)), nanos(o.nanos.load()) {}
};

// Takes a copy because it sorts. For {2, 4, 8, 10} and q = 0.25, h is 0.75, so the result lies
// three quarters of the way from 2 to 4: 3.5. An empty list gives 0, as for the moves left when no
// play was won.
double Quantile(std::vector<int> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // Linear between order statistics (the usual definition, R's type 7).
    const double h = (static_cast<double>(v.size()) - 1) * q;
    const std::size_t lo = static_cast<std::size_t>(std::floor(h));
    // With a single value, or q = 1, `lo` is already the last index; the limit keeps `hi` inside
    // the list.
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (h - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

// These names go into the JSON, and Merge compares them between shards, so a respelled name no
// longer matches files already written.
const char* TargetName(TARGET_TYPE t) {
    switch (t) {
        case TARGET_TYPE::NONE: return "none";
        case TARGET_TYPE::SCORE: return "score";
        case TARGET_TYPE::COOKIE: return "cookie";
        case TARGET_TYPE::MARSHMALLOW: return "marshmallow";
        case TARGET_TYPE::WAFFLE: return "waffle";
        case TARGET_TYPE::COLLECTIBLE: return "collectible";
        case TARGET_TYPE::COLUMN_ROW_BREAKER: return "column_row_breaker";
        case TARGET_TYPE::BOMB_BREAKER: return "bomb_breaker";
        case TARGET_TYPE::X_BREAKER: return "x_breaker";
        case TARGET_TYPE::CAGE: return "cage";
        case TARGET_TYPE::RAINBOW: return "rainbow";
        case TARGET_TYPE::GINGERBREAD: return "gingerbread";
        case TARGET_TYPE::CHOCOLATE: return "chocolate";
        case TARGET_TYPE::ROCK_CANDY: return "rock_candy";
    }
    // Reached only by a value outside the cases above. Leaving out a default lets the compiler
    // warn when the enum gains a member that has no name here.
    return "?";
}

// A play as its JSON row: [k, won, stars, moves_left, score, t1, t2, t3, t4, stopped].
json PlayRow(const PlayRecord& p) {
    // The order is a contract with ReadRow, which reads by position and insists on ten entries;
    // both must change together. Swaps and rollouts are not stored: DumpPlay plays the game again
    // for the first, and Merge works the second out from the timing.
    const SimPlayResult& r = p.result;
    return json::array({p.k, r.won ? 1 : 0, r.stars, r.movesLeft, r.score, r.targetsLeft[0], r.targetsLeft[1],
                        r.targetsLeft[2], r.targetsLeft[3], r.stop == PlayStop::Played ? 0 : 1});
}

// The inverse of PlayRow. The shape is checked before anything is written, so a refused row leaves
// `p` as it was.
bool ReadRow(const json& row, PlayRecord& p) {
    if (!row.is_array() || row.size() != 10) return false;
    for (const auto& v : row)
        if (!v.is_number_integer()) return false;
    // A negative number wraps to a huge k here, which Merge's check against the number of plays
    // then refuses.
    p.k = row[0].get<std::uint64_t>();
    p.result.won = row[1].get<int>() != 0;
    p.result.stars = row[2].get<int>();
    p.result.movesLeft = row[3].get<int>();
    p.result.score = row[4].get<int>();
    for (std::size_t s = 0; s < 4; ++s) p.result.targetsLeft[s] = row[5 + s].get<int>();
    // A row stores only whether the play ran to its end, so every other stop comes back as
    // DidNotSettle. LevelReport asks for no finer distinction.
    p.result.stop = row[9].get<int>() ? PlayStop::DidNotSettle : PlayStop::Played;
    p.done = true;
    return true;
}

// A level's target slots as a report lists them: slot, kind and amount.
struct ReportTargets {
    std::array<std::string, 4> kind;  // empty: no target in the slot
    std::array<int, 4> amount{};
    // LevelData counts slots from 1 and the arrays from 0, hence the `s + 1`. Slots without a
    // target keep an empty kind, which the report skips.
    static ReportTargets Of(const LevelData& level) {
        ReportTargets t;
        for (int s = 0; s < 4; ++s)
            if (level.TargetType(s + 1) != TARGET_TYPE::NONE) {
                t.kind[static_cast<std::size_t>(s)] = TargetName(level.TargetType(s + 1));
                t.amount[static_cast<std::size_t>(s)] = level.TargetAmount(s + 1);
            }
        return t;
    }
    // From a report's `targets_on_losses`; none when it is damaged.
    static std::optional<ReportTargets> Of(const json& report) {
        // A missing or mistyped member throws and is caught in RunSimMerge. A slot outside 1 to 4
        // has to be caught here, before it becomes an array index.
        ReportTargets t;
        const json& list = report.at("targets_on_losses");
        for (const json& m : list) {
            const int slot = m.at("slot").get<int>();
            if (slot < 1 || slot > 4) return std::nullopt;
            t.kind[static_cast<std::size_t>(slot - 1)] = m.at("target").get<std::string>();
            t.amount[static_cast<std::size_t>(slot - 1)] = m.at("amount").get<int>();
        }
        return t;
    }
    // Merge uses this to refuse shards whose copies of a level had different targets.
    bool operator==(const ReportTargets&) const = default;
};

// The per-level report, from the plays alone (so shards merged give the same bytes).
json LevelReport(const std::string& name, const ReportTargets& level, const std::vector<PlayRecord>& plays) {
    // The plays must come in rising k, because `results` lists them as given. RunSim creates them
    // in that order and Merge takes them from a map sorted by k, so both write the same rows.
    std::uint64_t wins = 0, stopped = 0;
    int stars[4] = {};
    std::vector<int> movesOnWins, scores;
    // For one target slot: how many lost plays ended with it unmet, and how much was left each
    // time.
    struct Missed {
        int losses = 0;
        std::vector<int> left;
    } missed[4];
    for (const PlayRecord& p : plays) {
        const SimPlayResult& r = p.result;
        scores.push_back(r.score);
        // The clamp keeps an unexpected star count, which a file read by Merge may hold, inside
        // the four counters.
        stars[std::clamp(r.stars, 0, 3)] += 1;
        if (r.stop != PlayStop::Played) ++stopped;
        if (r.won) {
            ++wins;
            movesOnWins.push_back(r.movesLeft);
            continue;
        }
        // Only losses get here. One loss can count in several slots, so the slot counts may add up
        // to more than the losses.
        for (std::size_t s = 0; s < 4; ++s)
            if (!level.kind[s].empty() && r.targetsLeft[s] > 0) {
                ++missed[s].losses;
                missed[s].left.push_back(r.targetsLeft[s]);
            }
    }
    const std::uint64_t n = plays.size();
    const auto [lo, hi] = WilsonInterval(wins, n);
    json j;
    j["level"] = name;
    j["plays"] = n;
    j["wins"] = wins;
    // A shard may have no play of a level, such as shard 5 of 8 in a run of 3 plays; the rate is
    // then 0 instead of 0/0.
    j["win_rate"] = n ? static_cast<double>(wins) / static_cast<double>(n) : 0.0;
    j["wilson95"] = {lo, hi};
    j["stars"] = {stars[0], stars[1], stars[2], stars[3]};
    j["moves_left_on_wins"] = {Quantile(movesOnWins, 0.25), Quantile(movesOnWins, 0.5), Quantile(movesOnWins, 0.75)};
    json targets = json::array();
    for (std::size_t s = 0; s < 4; ++s) {
        // Unused slots are left out, so an entry's place in the list does not tell its slot; the
        // number from 1 is stored for ReportTargets::Of to read back.
        if (level.kind[s].empty()) continue;
        json m;
        m["slot"] = s + 1;
        m["target"] = level.kind[s];
        m["amount"] = level.amount[s];
        m["losses_left"] = missed[s].losses;
        m["median_left"] = Quantile(missed[s].left, 0.5);
        targets.push_back(std::move(m));
    }
    j["targets_on_losses"] = std::move(targets);
    j["score_quartiles"] = {Quantile(scores, 0.25), Quantile(scores, 0.5), Quantile(scores, 0.75)};
    j["stopped"] = stopped;
    // The raw rows are what makes merging possible: medians and quartiles of a whole run cannot be
    // worked out from those of its shards.
    json rows = json::array();
    for (const PlayRecord& p : plays) rows.push_back(PlayRow(p));
    j["results"] = std::move(rows);
    return j;
}

// Takes a share and gives percent with one decimal and no sign character: 0.4567 becomes "45.7".
// Compare also passes differences, which may be negative.
std::string Percent(double p) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << 100.0 * p;
    return s.str();
}

// Works from the result JSON, not from the run's own structures, so that RunSim and Merge share
// it. Looking up a missing member of a const JSON object is undefined, so the optional `timing` is
// asked for with contains first.
void PrintTable(const json& result, std::ostream& out) {
    out << "bot " << result["bot"].get<std::string>() << ", seed " << result["seed"].get<std::uint64_t>() << "\n";
    out << std::left << std::setw(10) << "level" << std::right << std::setw(7) << "plays" << std::setw(8) << "win%"
        << std::setw(16) << "95% interval" << std::setw(22) << "stars 0/1/2/3" << std::setw(12) << "moves left"
        << std::setw(20) << "score q1/med/q3" << std::setw(10) << "plays/s" << "\n";
    // Matched to `levels` by index, so both arrays must be filled in the same order, as RunSim and
    // Merge do in a single loop each.
    const json* perLevel = result.contains("timing") ? &result["timing"]["levels"] : nullptr;
    for (std::size_t i = 0; i < result["levels"].size(); ++i) {
        const json& l = result["levels"][i];
        std::ostringstream stars, interval, score, moves;
        stars << l["stars"][0] << "/" << l["stars"][1] << "/" << l["stars"][2] << "/" << l["stars"][3];
        interval << Percent(l["wilson95"][0].get<double>()) << "-" << Percent(l["wilson95"][1].get<double>());
        score << l["score_quartiles"][0].get<double>() << "/" << l["score_quartiles"][1].get<double>() << "/"
              << l["score_quartiles"][2].get<double>();
        // Index 1 is the median; the quartiles on either side appear only in the JSON.
        moves << l["moves_left_on_wins"][1].get<double>();
        std::string rate = "-";
        if (perLevel && i < perLevel->size()) {
            std::ostringstream r;
            r << std::fixed << std::setprecision(0) << (*perLevel)[i]["plays_per_second"].get<double>();
            rate = r.str();
        }
        out << std::left << std::setw(10) << l["level"].get<std::string>() << std::right << std::setw(7)
            << l["plays"].get<std::uint64_t>() << std::setw(8) << Percent(l["win_rate"].get<double>()) << std::setw(16)
            << interval.str() << std::setw(22) << stars.str() << std::setw(12) << moves.str() << std::setw(20)
            << score.str() << std::setw(10) << rate << "\n";
        std::string lost;
        for (const json& t : l["targets_on_losses"]) {
            if (t["losses_left"].get<int>() == 0) continue;
            std::ostringstream s;
            s << (lost.empty() ? "" : "; ") << t["target"].get<std::string>() << " (slot " << t["slot"] << ") left in "
              << t["losses_left"] << ", median " << t["median_left"].get<double>() << " of " << t["amount"];
            lost += s.str();
        }
        if (!lost.empty()) out << "    on losses: " << lost << "\n";
        if (l["stopped"].get<std::uint64_t>() > 0)
            out << "    " << l["stopped"] << " plays did not settle and count as losses\n";
    }
    if (result.contains("timing")) {
        const json& t = result["timing"];
        out << std::fixed << std::setprecision(2) << t["seconds"].get<double>() << " s, " << std::setprecision(0)
            << t["plays_per_second"].get<double>() << " plays a second on " << t["jobs"] << " threads\n";
        out.unsetf(std::ios::fixed);
    }
}

// One row per level. Numbers are inserted as JSON writes them, so rates keep their full precision
// where the table rounds. Strings go through get, because a JSON string would bring its own quotes
// along.
std::string Csv(const json& result) {
    std::ostringstream s;
    s << "level,bot,plays,wins,win_rate,wilson_low,wilson_high,stars_0,stars_1,stars_2,stars_3,"
         "moves_left_median,score_q1,score_median,score_q3,stopped\n";
    for (const json& l : result["levels"]) {
        std::string name = l["level"].get<std::string>();
        // A file name with a comma or a quote is quoted as CSV quotes it.
        if (name.find_first_of(",\"\n") != std::string::npos) {
            std::string q = "\"";
            // A quote inside is doubled: a"b becomes "a""b".
            for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
            name = q + "\"";
        }
        s << name << "," << result["bot"].get<std::string>() << "," << l["plays"] << "," << l["wins"] << ","
          << l["win_rate"] << "," << l["wilson95"][0] << "," << l["wilson95"][1] << "," << l["stars"][0] << ","
          << l["stars"][1] << "," << l["stars"][2] << "," << l["stars"][3] << "," << l["moves_left_on_wins"][1] << ","
          << l["score_quartiles"][0] << "," << l["score_quartiles"][1] << "," << l["score_quartiles"][2] << ","
          << l["stopped"] << "\n";
    }
    return s.str();
}

bool WriteFile(const std::string& file, const std::string& text, const std::vector<fs::path>& inputs,
               const char* what, std::ostream& err) {
    // `what` is the option to name in the error line, and `inputs` are the files the run has read,
    // which go to Open along with the target.
    std::string why;
    std::unique_ptr<OutputFile> f = OutputFile::Open(file, inputs, why);
    if (!f) {
        err << "sim: " << what << " " << file << ": cannot be written: " << why << "\n";
        return false;
    }
    *f << text;
    // The insertion above is not checked by itself; Close is what tells whether the text got
    // written.
    if (!f->Close(why)) {
        err << "sim: " << what << " " << file << ": write failed: " << why << "\n";
        return false;
    }
    return true;
}

// The chart script beside the game's data (tools/sim_chart.py), or where CRUMBLE_SIM_CHART says.
fs::path ChartScript() {
    // A variable that is set but empty counts as not set.
    if (const char* given = std::getenv("CRUMBLE_SIM_CHART"); given && *given) return given;
    return Resources::AssetsDir() / "tools" / "sim_chart.py";
}

// Runs the chart script on a JSON file, without a shell: the names go as they are.
bool DrawChart(const std::string& jsonFile, const std::string& chart, const std::string& planned, std::ostream& err) {
    const fs::path script = ChartScript();
    std::vector<std::string> args = {"/usr/bin/python3", script.string(), jsonFile, "--out", chart};
    if (!planned.empty()) {
        args.push_back("--planned");
        args.push_back(planned);
    }
    // The pointers lead into the strings of `args`, so `args` must be complete by now: a later
    // push_back could move the strings and leave them dangling.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The spawned program finds the end of its arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        err << "sim: --chart " << chart << ": cannot run /usr/bin/python3: " << std::strerror(errno) << "\n";
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait before the script ends. Without the retry `status` would
    // still hold its initial 0, which reads as a successful exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A script killed by a signal has no exit status, so WIFEXITED is tested first and that case
    // counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        err << "sim: --chart " << chart << ": " << script.string() << " failed (see above; it needs python3-matplotlib)\n";
        return false;
    }
    return true;
}

// The files a run writes: JSON, CSV and the chart (from the JSON, a temporary one when none is asked).
int WriteOutputs(const json& result, const SimOptions& o, const std::vector<fs::path>& inputs, std::ostream& out,
                 std::ostream& err) {
    out.flush();  // the table before anything the chart script says
    const std::string text = result.dump(1) + "\n";
    // The JSON goes first because it holds every play: if the CSV or the chart fails afterwards,
    // the results are already on disk and can be used again.
    if (!o.jsonFile.empty() && !WriteFile(o.jsonFile, text, inputs, "--json", err)) return 1;
    if (!o.csvFile.empty() && !WriteFile(o.csvFile, Csv(result), inputs, "--csv", err)) return 1;
    if (o.chartFile.empty()) return 0;
    std::string source = o.jsonFile;
    // Declared out here so the folder outlives the block below and is still there while the script
    // reads the file; it goes when the function returns.
    std::optional<ScratchDir> temp;
    if (source.empty()) {
        temp.emplace("crumble-sim-");
        if (temp->path().empty()) {
            err << "sim: --chart: " << temp->error() << "\n";
            return 1;
        }
        source = (temp->path() / "sim.json").string();
        // The file goes into a new folder of its own, so there are no input files to name.
        if (!WriteFile(source, text, {}, "--chart", err)) return 1;
    }
    return DrawChart(source, o.chartFile, o.planned, err) ? 0 : 1;
}

// What the outputs need, checked before any play so a long run is not lost at its end: a folder we
// can write for each file, a chart name that says its format, a planned band that reads. False after
// one error line.
bool OutputsUsable(const SimOptions& o, const char* who, std::ostream& err) {
    // Only asks and creates nothing, so a check that passes leaves no empty file behind. The
    // folder may still change during the run, which WriteFile then reports.
    const std::pair<const std::string*, const char*> files[] = {
        {&o.jsonFile, "--json"}, {&o.csvFile, "--csv"}, {&o.chartFile, "--chart"}};
    for (const auto& [file, what] : files) {
        if (file->empty()) continue;
        std::error_code ec;
        const fs::path path = fs::absolute(*file, ec);
        const fs::path folder = path.parent_path();
        std::string why;
        // Adding a file to a folder takes both write and search permission on it, hence the two
        // flags passed to access.
        if (ec || fs::is_directory(path, ec))
            why = "it is a folder";
        else if (!fs::is_directory(folder, ec))
            why = "no folder " + folder.string();
        else if (::access(folder.c_str(), W_OK | X_OK) != 0)
            why = std::string("the folder cannot be written: ") + std::strerror(errno);
        if (!why.empty()) {
            err << who << ": " << what << " " << *file << ": cannot be written: " << why << "\n";
            return false;
        }
    }
    if (!o.chartFile.empty()) {
        std::string ext = fs::path(o.chartFile).extension().string();
        // Lets "chart.PNG" pass. tolower is undefined for negative values, so the character goes
        // through unsigned char.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".svg" && ext != ".png") {
            err << who << ": --chart " << o.chartFile << ": the name says the format: .svg or .png\n";
            return false;
        }
    }
    if (!o.planned.empty()) {
        double lo = -1, hi = -1;
        char tail = 0;
        // The extra %c catches trailing text: "40-60" converts two items and passes, "40-60%"
        // converts three and is refused. The range is written as a negated condition so that a
        // NaN, which %lf accepts, fails it as well.
        if (std::sscanf(o.planned.c_str(), "%lf-%lf%c", &lo, &hi, &tail) != 2 || !(lo >= 0 && lo <= hi && hi <= 100)) {
            err << who << ": --planned " << o.planned << ": expected LO-HI in percent, 0 <= LO <= HI <= 100\n";
            return false;
        }
    }
    return true;
}

// "\r[#####-----]  40%  400/1000  ETA 3 s" on a terminal, every tenth of a second.
class ProgressBar {
  public:
    // Shown only when stderr is a terminal, since in a redirected log each redraw would pile up
    // behind its carriage return.
    ProgressBar(std::size_t total, bool shown) : total_(total), shown_(shown && ::isatty(STDERR_FILENO)) {}
    void Run(const std::atomic<std::size_t>& done, const std::atomic<bool>& finished) {
        // A hidden bar ends its thread at once, so RunSim's join does not wait for it.
        if (!shown_) return;
        const auto start = std::chrono::steady_clock::now();
        while (!finished.load()) {
            Draw(done.load(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Drawn once more after the loop, because plays may have ended since the last drawing and
        // the bar should stop at the full count.
        Draw(done.load(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::fputs("\n", stderr);
    }

  private:
    void Draw(std::size_t done, double seconds) const {
        constexpr int kWidth = 30;
        // With no tasks the bar counts as full, which avoids 0/0.
        const double share = total_ ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
        const int filled = static_cast<int>(share * kWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '-');
        std::string eta = "?";
        // Assumes the remaining plays take as long as those done: 10 s at a share of 0.25 gives 10
        // * 0.75 / 0.25 = 30 s. Before the first play is done the share is 0 and cannot be divided
        // by.
        if (done > 0) eta = std::to_string(static_cast<long>(std::ceil(seconds * (1.0 - share) / share))) + " s";
        // The blanks at the end wipe what a longer line left behind, as when the ETA drops from
        // 100 s to 99 s.
        std::fprintf(stderr, "\r[%s] %3d%%  %zu/%zu  ETA %s   ", bar.c_str(), static_cast<int>(share * 100), done,
                     total_, eta.c_str());
        std::fflush(stderr);
    }
    std::size_t total_;
    bool shown_;
};

// The "I,J,DIR" form that a replay's swap step takes. `di` is looked at first and i grows
// downwards: i = 2, j = 3 with di = 0, dj = 1 gives "2,3,right".
std::string SwapText(const PlaySwap& s) {
    const char* dir = s.di < 0 ? "up" : s.di > 0 ? "down" : s.dj < 0 ? "left" : "right";
    return std::to_string(s.i) + "," + std::to_string(s.j) + "," + dir;
}

// "--level 'a b'" for a shell: a name with anything but plain characters is quoted.
std::string ShellWord(const std::string& word) {
    // The list names what may stay bare, so any character not thought of gets quoted. An empty
    // word is quoted too, or it would vanish from the command.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                            "_-./,+=:@%") == std::string::npos;
    if (plain) return word;
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so an apostrophe closes them, adds an escaped
    // one and opens them again: it's becomes 'it'\''s'.
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What the shards of one run must have in common: Merge compares this part of each file as a
// whole. An option that changes how games turn out belongs here, or shards played with different
// values would merge unnoticed.
json Header(const SimOptions& o, const std::vector<std::string>& levelNames) {
    json j;
    j["format"] = kFormat;
    j["bot"] = SimBotName(o.bot.bot);
    // Written for this bot alone, as the numbers do not bear on the others' runs.
    if (o.bot.bot == SimBot::Mcts) {
        j["rollouts"] = o.bot.rollouts;
        j["candidates"] = o.bot.candidates;
        j["depth"] = o.bot.depth;
    }
    j["seed"] = o.seed;
    // The plays per level of the whole run, not this shard's part; Merge checks its total against
    // it.
    j["plays"] = o.plays;
    j["level_names"] = levelNames;
    return j;
}

// Plays a single game again and prints the replay command for it. The seeds are derived just as in
// RunSim, so the swaps need not be kept during a run.
int DumpPlay(const SimOptions& o, const fs::path& dataDir, std::ostream& out, std::ostream& err) {
    // The last comma splits, as a file name may contain commas itself: "a,b.json,7" is play 7 of
    // a,b.json.
    const std::size_t comma = o.dumpPlay.rfind(',');
    char* end = nullptr;
    const std::string kText = comma == std::string::npos ? std::string() : o.dumpPlay.substr(comma + 1);
    const unsigned long long k = std::strtoull(kText.c_str(), &end, 10);
    // strtoull would also take blanks and a sign, and turn "-1" into a huge number, so anything
    // but digits is refused.
    if (comma == std::string::npos || comma == 0 || kText.empty() || *end != '\0' ||
        kText.find_first_not_of("0123456789") != std::string::npos) {
        err << "sim: --dump-play " << o.dumpPlay << ": expected L,k: a level and a play number from 0\n";
        return 2;
    }
    std::vector<SimLevel> levels;
    if (!LoadLevels({o.dumpPlay.substr(0, comma)}, levels, err)) return 2;
    // A range such as "1-3,5" loads three levels and does not say which one to play.
    if (levels.size() != 1) {
        err << "sim: --dump-play " << o.dumpPlay << ": one level, not a range\n";
        return 2;
    }
    const SimLevel& level = levels[0];
    // Declared before the play, so it is also destroyed after it.
    PlayThreadScope scope(dataDir);
    HeadlessPlay play(level.parsed, level.number);
    const std::uint64_t seed = SimPlaySeed(o.seed, level.key, k);
    // Must match the call in RunSim's workers, down to the second seed made with Mix; otherwise
    // the command would show a different game from the one counted.
    const SimPlayResult r = PlayWithBot(play, level.parsed.level, seed, Mix(seed), o.bot);
    out << "crumble replay --level " << ShellWord(level.name) << " --seed " << seed;
    for (const PlaySwap& s : r.swaps) out << " --swap " << SwapText(s);
    out << "\n";
    return 0;
}

}  // namespace

int RunSim(const SimOptions& o, std::ostream& out, std::ostream& err) {
    // Every play's outcome is kept until the end (for merge and quartiles): bounded so a typo cannot
    // ask for more memory than a machine has.
    constexpr int kMostPlays = 10'000'000;
    if (o.plays < 1 || o.plays > kMostPlays) {
        err << "sim: --plays " << o.plays << ": expected 1 to " << kMostPlays << "\n";
        return 2;
    }
    if (o.jobs < 0) {
        err << "sim: --jobs " << o.jobs << ": expected a number of threads (0: every core)\n";
        return 2;
    }
    // The index counts from 0, so the last shard of 4 is 3/4.
    if (o.shardCount < 1 || o.shardIndex < 0 || o.shardIndex >= o.shardCount) {
        err << "sim: --shard " << o.shardIndex << "/" << o.shardCount << ": expected I/N with 0 <= I < N\n";
        return 2;
    }
    if (o.bot.bot == SimBot::Mcts && (o.bot.rollouts < 1 || o.bot.rollouts > 100000)) {
        err << "sim: --rollouts " << o.bot.rollouts << ": expected 1 to 100000\n";
        return 2;
    }
    if (!OutputsUsable(o, "sim", err)) return 2;
    // Lives until RunSim returns, which is after the worker threads are joined, so no play loses
    // its data folder midway.
    ScratchDir dataDir("crumble-sim-");
    if (dataDir.path().empty()) {
        err << "sim: cannot create a temporary data folder: " << dataDir.error() << "\n";
        return 1;
    }
    // Comes before the check for levels because --dump-play names its own.
    if (!o.dumpPlay.empty()) return DumpPlay(o, dataDir.path(), out, err);
    if (o.levels.empty()) {
        err << "sim: needs --level N, A-B or a level file\n";
        return 2;
    }
    std::vector<SimLevel> levels;
    if (!LoadLevels(o.levels, levels, err)) return 2;

    std::vector<LevelRun> runs(levels.size());
    struct Task {
        std::size_t level, index;
    };
    std::vector<Task> tasks;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        // A pointer into `levels`, which must not grow or move from here on.
        runs[l].level = &levels[l];
        // Each shard takes every shardCount-th play: with 10 plays, shard 1 of 3 gets k = 1, 4 and
        // 7. Together the shards cover each k exactly once, whatever the number of plays.
        for (std::uint64_t k = static_cast<std::uint64_t>(o.shardIndex); k < static_cast<std::uint64_t>(o.plays);
             k += static_cast<std::uint64_t>(o.shardCount)) {
            runs[l].plays.push_back({k, false, {}});
            tasks.push_back({l, runs[l].plays.size() - 1});
        }
    }
    // hardware_concurrency may return 0 when the number is not known.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // No more threads than tasks, so --jobs 8 with 3 plays starts 3. At least one stays even
    // without tasks, because the calling thread runs `work` itself.
    const std::size_t jobs =
        std::max<std::size_t>(1, std::min<std::size_t>(o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : cores, tasks.size()));
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> finished{false};
    const auto start = std::chrono::steady_clock::now();
    // Tasks go out in order, level by level: a thread keeps its play of a level while it stays on it.
    const auto work = [&] {
        PlayThreadScope scope(dataDir.path());
        std::optional<HeadlessPlay> play;
        // SIZE_MAX stands for no level yet, so the first task always builds a play.
        std::size_t playing = SIZE_MAX;
        // fetch_add hands each index to one thread only. At the end each thread takes one index
        // past the list and stops on it.
        for (std::size_t t; (t = next.fetch_add(1)) < tasks.size();) {
            const Task task = tasks[t];
            LevelRun& run = runs[task.level];
            if (playing != task.level) {
                play.reset();
                play.emplace(run.level->parsed, run.level->number);
                playing = task.level;
            }
            // No lock is needed: each task has a record of its own, and the vectors no longer
            // change size once the threads run.
            PlayRecord& p = run.plays[task.index];
            const auto t0 = std::chrono::steady_clock::now();
            const std::uint64_t seed = SimPlaySeed(o.seed, run.level->key, p.k);
            p.result = PlayWithBot(*play, run.level->parsed.level, seed, Mix(seed), o.bot);
            // A long run would otherwise keep the swaps of millions of plays. clear leaves the
            // memory allocated, so shrink_to_fit asks for it back.
            p.result.swaps.clear();
            p.result.swaps.shrink_to_fit();
            p.done = true;
            run.nanos += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
            // Counted after the record is filled, so the bar shows finished plays, not started
            // ones.
            done.fetch_add(1);
        }
    };
    ProgressBar bar(tasks.size(), o.progress);
    std::thread barThread([&] { bar.Run(done, finished); });
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is the first worker.
    for (std::size_t t = 1; t < jobs; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    // Has to be set between the two joins: after the workers, so the bar's last drawing is
    // complete, and before the bar's own join, which would otherwise never return while the bar is
    // shown.
    finished = true;
    barThread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<std::string> names;
    for (const SimLevel& l : levels) names.push_back(l.name);
    json result = Header(o, names);
    // A run that is not split has no such member, and Merge reads its absence as shard 0 of 1.
    if (o.shardCount > 1) result["shard"] = {o.shardIndex, o.shardCount};
    json reports = json::array();
    json timing;
    timing["seconds"] = seconds;
    timing["jobs"] = jobs;
    timing["plays_per_second"] = seconds > 0 ? static_cast<double>(tasks.size()) / seconds : 0.0;
    json perLevel = json::array();
    std::uint64_t rollouts = 0;
    for (LevelRun& run : runs) {
        for (const PlayRecord& p : run.plays) rollouts += p.result.rollouts;
        reports.push_back(LevelReport(run.level->name, ReportTargets::Of(run.level->parsed.level), run.plays));
        // The time is summed over the threads, so this is the rate of one thread: 10 plays of 0.5
        // s give 2 a second on any number of threads. `plays_per_second` above is the rate of the
        // whole run.
        const double s = static_cast<double>(run.nanos.load()) / 1e9;
        perLevel.push_back({{"level", run.level->name},
                            {"plays_per_second", s > 0 ? static_cast<double>(run.plays.size()) / s : 0.0}});
    }
    result["levels"] = std::move(reports);
    timing["levels"] = std::move(perLevel);
    if (o.bot.bot == SimBot::Mcts) timing["rollouts_per_second"] = seconds > 0 ? static_cast<double>(rollouts) / seconds : 0.0;
    // Kept apart from the levels because it differs from run to run even when every play is the
    // same; Merge leaves it out when it compares headers.
    result["timing"] = std::move(timing);

    PrintTable(result, out);
    std::vector<fs::path> inputs;
    // A name that is a number was loaded from the game's resources; the others are files the run
    // has read.
    for (const SimLevel& l : levels)
        if (!LooksLikeLevelNumber(l.name)) inputs.push_back(fs::absolute(l.name));
    return WriteOutputs(result, o, inputs, out, err);
}

namespace {

// Checks only the outline of a result. Members of the wrong kind further in throw when they are
// used, and RunSimMerge and RunSimCompare catch that.
std::optional<json> ReadResult(const std::string& file, std::ostream& err) {
    std::string why;
    const std::optional<std::string> text = Storage::ReadText(fs::absolute(file), why);
    if (!text) {
        err << "sim: " << file << ": cannot be read: " << why << "\n";
        return std::nullopt;
    }
    // The `false` turns off exceptions for text that is not JSON; it comes back as discarded and
    // gets the error line below.
    json j = json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("format", 0) != kFormat || !j.contains("levels") ||
        !j["levels"].is_array() || !j.contains("level_names")) {
        err << "sim: " << file << ": not the JSON of a `crumble sim` run\n";
        return std::nullopt;
    }
    return j;
}

}  // namespace

namespace {

// Collects the rows of all files by level and k, makes sure that the shards belong together and
// are complete, then builds the reports anew with LevelReport. The shards' own statistics are not
// used, only their rows and timings.
int Merge(const std::vector<std::string>& files, const SimOptions& output, std::ostream& out, std::ostream& err) {
    if (files.empty()) {
        err << "sim merge: needs the JSON files of the shards\n";
        return 2;
    }
    if (!OutputsUsable(output, "sim merge", err)) return 2;
    std::optional<json> first;
    std::set<int> shards;
    int count = 0;
    // The inner map both finds a repeated k and puts the rows back in the order of an unsplit run,
    // whatever the order of the files.
    std::map<std::string, std::map<std::uint64_t, PlayRecord>> plays;
    std::map<std::string, ReportTargets> targets;
    double seconds = 0.0, rollouts = 0.0;
    std::size_t jobs = 0;
    std::map<std::string, double> levelSeconds;
    for (const std::string& file : files) {
        std::optional<json> j = ReadResult(file, err);
        if (!j) return 2;
        // What is left after these three are taken out is what Header wrote, and that must be
        // equal in all shards.
        json header = *j;
        for (const char* key : {"levels", "timing", "shard"}) header.erase(key);
        const int index = j->contains("shard") ? (*j)["shard"][0].get<int>() : 0;
        const int of = j->contains("shard") ? (*j)["shard"][1].get<int>() : 1;
        // The first file sets the header and the shard count that the others are held to.
        if (!first) {
            first = header;
            count = of;
        } else if (header != *first || of != count) {
            err << "sim merge: " << file << ": another run (bot, seed, plays, levels or shard count differ)\n";
            return 2;
        }
        if (index < 0 || index >= of) {
            err << "sim merge: " << file << ": shard " << index << "/" << of << " does not exist\n";
            return 2;
        }
        if (!shards.insert(index).second) {
            err << "sim merge: " << file << ": shard " << index << "/" << of << " given twice\n";
            return 2;
        }
        for (const json& level : (*j)["levels"]) {
            const std::string name = level.value("level", "");
            const std::optional<ReportTargets> slots = ReportTargets::Of(level);
            // count is asked first because operator[] would add empty targets for a new name, and
            // the comparison would then fail.
            if (!slots || (targets.count(name) && targets[name] != *slots)) {
                err << "sim merge: " << file << ": level " << name << " has other targets than in the other shards\n";
                return 2;
            }
            targets[name] = *slots;
            for (const json& row : level["results"]) {
                PlayRecord p;
                // Refuses a k beyond the run's plays and one already seen, so no play can count
                // twice.
                if (!ReadRow(row, p) || p.k >= static_cast<std::uint64_t>(first->value("plays", 0)) ||
                    plays[name].count(p.k)) {
                    err << "sim merge: " << file << ": a damaged or repeated play in level " << name << "\n";
                    return 2;
                }
                plays[name][p.k] = p;
            }
        }
        if (j->contains("timing")) {
            const json& t = (*j)["timing"];
            seconds = std::max(seconds, t.value("seconds", 0.0));
            jobs += t.value("jobs", std::size_t{0});
            // Rates cannot be added when shards ran for different times, so each is turned back
            // into a number of rollouts: 1000/s for 10 s and 2000/s for 5 s make 20000, which over
            // the slowest shard's 10 s is 2000/s.
            rollouts += t.value("rollouts_per_second", 0.0) * t.value("seconds", 0.0);
            for (const json& l : t.value("levels", json::array())) {
                const double rate = l.value("plays_per_second", 0.0);
                const std::string name = l.value("level", "");
                std::size_t n = 0;
                for (const json& level : (*j)["levels"])
                    if (level.value("level", "") == name) n = level["results"].size();
                // Turns the rate back into thread time, 50 plays at 10 a second being 5 s, so that
                // the sum over the shards gives a rate weighted by plays. A rate of 0 adds nothing
                // and must not be divided by.
                if (rate > 0) levelSeconds[name] += static_cast<double>(n) / rate;
            }
        }
    }
    // The set holds distinct indexes, each checked to be below `count`, so equal sizes mean that
    // every shard is there.
    if (static_cast<int>(shards.size()) != count) {
        err << "sim merge: " << shards.size() << " of " << count << " shards given; the missing:";
        for (int s = 0; s < count; ++s)
            if (!shards.count(s)) err << " " << s;
        err << "\n";
        return 2;
    }
    json result = *first;
    json reports = json::array();
    json perLevel = json::array();
    std::size_t total = 0;
    // Follows the order in which the run named its levels; the maps sort by text and would put
    // "10" before "2".
    for (const json& nameJ : (*first)["level_names"]) {
        const std::string name = nameJ.get<std::string>();
        std::vector<PlayRecord> rows;
        for (auto& [k, p] : plays[name]) rows.push_back(p);
        // Having all shards is not enough: a file may have lost rows, and the report would then
        // pass for a full run.
        if (rows.size() != static_cast<std::size_t>(result["plays"].get<int>())) {
            err << "sim merge: level " << name << ": " << rows.size() << " plays, not " << result["plays"] << "\n";
            return 2;
        }
        total += rows.size();
        reports.push_back(LevelReport(name, targets[name], rows));
        const double s = levelSeconds[name];
        perLevel.push_back({{"level", name}, {"plays_per_second", s > 0 ? static_cast<double>(rows.size()) / s : 0.0}});
    }
    result["levels"] = std::move(reports);
    // Shards run side by side: the run took as long as the slowest.
    json timing;
    timing["seconds"] = seconds;
    timing["jobs"] = jobs;
    timing["plays_per_second"] = seconds > 0 ? static_cast<double>(total) / seconds : 0.0;
    timing["levels"] = std::move(perLevel);
    if (result["bot"] == "mcts") timing["rollouts_per_second"] = seconds > 0 ? rollouts / seconds : 0.0;
    result["timing"] = std::move(timing);
    PrintTable(result, out);
    return WriteOutputs(result, output, {}, out, err);
}

// Returns 1 when some shared level changed beyond chance and 0 when none did, so a script can act
// on the status; 2 means that no comparison was possible.
int Compare(const std::string& before, const std::string& after, double alpha, std::ostream& out, std::ostream& err) {
    const std::optional<json> a = ReadResult(before, err);
    if (!a) return 2;
    const std::optional<json> b = ReadResult(after, err);
    if (!b) return 2;
    // Written as a negated condition so that a NaN is refused too.
    if (!(alpha > 0.0 && alpha < 1.0)) {
        err << "sim compare: --alpha " << alpha << ": expected a level between 0 and 1\n";
        return 2;
    }
    bool changed = false;
    int common = 0;
    out << "two-proportion z test, two-sided, alpha " << alpha << " (" << (*a)["bot"].get<std::string>() << " vs "
        << (*b)["bot"].get<std::string>() << ")\n";
    for (const json& la : (*a)["levels"]) {
        const std::string name = la.value("level", "");
        // Levels are matched by name, so the two runs may list them in any order; a level found in
        // only one of them is passed over.
        for (const json& lb : (*b)["levels"]) {
            if (lb.value("level", "") != name) continue;
            ++common;
            // These conversions throw when a member is not a number, which RunSimCompare catches.
            const std::uint64_t w1 = la["wins"], n1 = la["plays"], w2 = lb["wins"], n2 = lb["plays"];
            const auto [p, z] = TwoProportionTest(w1, n1, w2, n2);
            const double r1 = n1 ? static_cast<double>(w1) / static_cast<double>(n1) : 0.0;
            const double r2 = n2 ? static_cast<double>(w2) / static_cast<double>(n2) : 0.0;
            const bool differs = p < alpha;
            changed = changed || differs;
            // A stream of its own, so the precision set for z and p does not stick to `out`.
            std::ostringstream line;
            // Percent writes the minus of a drop itself, so only the plus is added here: 40% to
            // 46% shows as +6.0 points.
            line << "level " << name << ": " << Percent(r1) << "% -> " << Percent(r2) << "% ("
                 << (r2 >= r1 ? "+" : "") << Percent(r2 - r1) << " points), z = " << std::setprecision(3) << z
                 << ", p = " << std::setprecision(3) << p << ": "
                 << (differs ? (r2 > r1 ? "easier" : "harder") + std::string(" beyond chance")
                             : std::string("no change beyond chance"));
            out << line.str() << "\n";
        }
    }
    // Nothing was compared, which must not pass for "no change" with status 0.
    if (common == 0) {
        err << "sim compare: the two runs have no level in common\n";
        return 2;
    }
    return changed ? 1 : 0;
}

}  // namespace

// A file that reads as JSON but has members of the wrong kind is refused like any other damage.
int RunSimMerge(const std::vector<std::string>& files, const SimOptions& output, std::ostream& out,
                std::ostream& err) {
    try {
        return Merge(files, output, out, err);
    } catch (const nlohmann::json::exception& e) {
        err << "sim merge: a file is not the JSON of a `crumble sim` run (" << e.what() << ")\n";
        return 2;
    }
}

int RunSimCompare(const std::string& before, const std::string& after, double alpha, std::ostream& out,
                  std::ostream& err) {
    // Damage ends in status 2, which keeps it apart from the 1 that Compare returns for a changed
    // level.
    try {
        return Compare(before, after, alpha, out, err);
    } catch (const nlohmann::json::exception& e) {
        err << "sim compare: a file is not the JSON of a `crumble sim` run (" << e.what() << ")\n";
        return 2;
    }
}

}  // namespace crumble
