/*
 * Turns level 1 into a long, plain board and drives headless plays on it. PlainLevel edits the
 * level's JSON before parsing it, and a HeadlessPlay then asks CountingPlayer for one swap after
 * another. The player gets the heap cost of a turn by subtracting thread-wide counter readings
 * taken in successive calls. CheckPlays compares whole results, while TimedPlay keeps only the
 * stop reason and the swap count.
 */
#include "play_driver.h"

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/storage.h"

namespace crumble::bench {

std::optional<LevelParseResult> PlainLevel() {
    auto text = Resources::LoadText("levels/1");
    if (!text) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // turns into an empty result.
    auto map = nlohmann::json::parse(*text, nullptr, false);
    if (map.is_discarded()) return std::nullopt;
    // All random pieces: the first level's fixed cells are its tutorial's.
    for (auto& layer : map["layers"])
        if (layer["name"] == "item_layer")
            for (auto& cell : layer["data"]) cell = 1;
    auto& p = map["properties"];
    p["cookies"] = "1,1,1,1,1,1";
    p["cookies_weight"] = "10,10,10,10,10,10";
    p["moves"] = kSwaps + 10;
    p["target_1"] = "1,100000000";
    p["target_2"] = "";
    LevelParseResult parsed = ParseLevel(map.dump(), "bench plain level");
    if (!parsed.ok() || parsed.level.row != 9 || parsed.level.column != 9) return std::nullopt;
    return parsed;
}

PlayThread::PlayThread() {
    const auto dir = std::filesystem::temp_directory_path() / "crumble-replay-bench";
    std::filesystem::create_directories(dir);
    Storage::SetDataDir(dir);
    SetLogSink([](std::string_view) {});
}

PlayThread::~PlayThread() {
    SetLogSink({});
    Storage::SetDataDir({});
}

// The chooser captures this, so it must not outlive the player.
CountingPlayer::CountingPlayer(int swaps)
    : swaps_(swaps), chooser_([this](Board& b, std::size_t made) { return Choose(b, made); }) {}

std::optional<PlaySwap> CountingPlayer::Choose(Board& board, std::size_t made) {
    const AllocCount now = ThreadAllocs();
    if (made == 0) lastMade_.reset();
    // Swap `made - 1` has been resolved and the board has settled: that was one turn.
    if (lastMade_ && *lastMade_ + 1 == made && *lastMade_ >= kWarmTurns) {
        steady_.total += now - chosenAt_;
        ++steady_.turns;
    }
    // Tested after the turn above is added: with 30 swaps, the call with made = 30 still counts
    // turn 29, so a full play adds turns 3 to 29, 27 in all.
    if (made >= static_cast<std::size_t>(swaps_)) return std::nullopt;
    std::optional<PlaySwap> swap = FirstLineSwap(board);
    lastMade_ = made;
    // Read again after the search, so that its own heap calls stay out of the turn.
    chosenAt_ = ThreadAllocs();
    return swap;
}

PlayOutcome TimedPlay(HeadlessPlay& play, std::uint64_t seed, const HeadlessPlay::Chooser& choose, bool log) {
    // Nothing here reads the summary.
    play.KeepSummary(false);
    const PlayResult r = play.Play(seed, choose, log);
    // CheckPlays compares summaries, so the same play object must build them again after a timed
    // play.
    play.KeepSummary(true);
    return {r.stop, r.swapsMade};
}

namespace {

// Matches raw event text, so a change in its spacing or key names would bring the count to 0.
int KeptSwaps(const PlayResult& r) {
    int kept = 0;
    for (const std::string& e : r.events)
        kept += e.find("\"ev\":\"swap\"") != std::string::npos &&
                e.find("\"result\":\"kept\"") != std::string::npos;
    return kept;
}

}  // namespace

std::string CheckPlays(HeadlessPlay& play, const HeadlessPlay::Chooser& choose) {
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        const std::string which = "seed " + std::to_string(seed) + ": ";
        const PlayResult logged = play.Play(seed, choose, true);
        const PlayResult quiet = play.Play(seed, choose, false);
        if (logged.stop != PlayStop::Played || quiet.stop != PlayStop::Played)
            return which + "a play did not settle";
        // Holds only for a chooser that stops at kSwaps.
        if (KeptSwaps(logged) != kSwaps)
            return which + "the board kept " + std::to_string(KeptSwaps(logged)) + " swaps";
        if (quiet.swapsMade != static_cast<std::size_t>(kSwaps))
            return which + "the play without a log made fewer swaps";
        if (!quiet.events.empty()) return which + "the play without a log kept events";
        if (logged.summary != quiet.summary) return which + "the plays with and without the log ended apart";
    }
    return {};
}

std::int64_t ThreadCpuNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double Median(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    if (v.size() % 2) return *mid;
    // For an even count, nth_element leaves the upper middle at mid and nothing larger before it,
    // so the lower middle is the front's maximum: 4, 1, 3, 2 gives (3 + 2) / 2 = 2.5.
    return (*mid + *std::max_element(v.begin(), mid)) / 2;
}

}  // namespace crumble::bench
