/*
 * Runs the progress command in two stages. First every KEY=VALUE text is parsed into a list of
 * changes, and a bad one returns 2 before the save is touched. Then a headless world is built with
 * the game's own Configure and GameData components, the changes are applied as one batch, and
 * either the lives or the whole save is printed as JSON. The data folder and the switch for
 * writing saves are global settings, so they are set for the run and put back after the world is
 * gone.
 */
#include "progress.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "level/configure.h"
#include "platform/headless/headless.h"
#include "platform/storage.h"
#include "platform/world.h"
#include "progress/game_data.h"
#include "progress/life.h"
#include "progress/save_file.h"

namespace crumble {

namespace {

std::string KeyList() {
    std::string keys;
    for (std::string_view k : SaveCounterKeys()) {
        if (!keys.empty()) keys += ", ";
        keys += k;
    }
    return keys;
}

// Decimal digits with an optional "-", within 32 bits; nothing else (no blanks, no "+", no fraction).
std::optional<std::int32_t> ParseInt32(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty()) return std::nullopt;
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Both tests are needed: "2147483648" sets an error code, while "12x" parses as 12 and is
    // caught only because the reading stopped before the end.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

int RunProgress(const ProgressOptions& options, std::ostream& out, std::ostream& err) {
    // Every --set is checked before the save is opened, so a bad one changes nothing.
    std::vector<std::pair<SaveCounter, std::int32_t>> changes;
    for (const std::string& set : options.sets) {
        // Splits at the first "=", so "KEY=1=2" gives the value "1=2", which is then refused as a
        // number.
        const auto eq = set.find('=');
        if (eq == std::string::npos) {
            err << "crumble: progress --set " << set << ": expected KEY=VALUE (see --help)\n";
            return 2;
        }
        const std::string key = set.substr(0, eq);
        const std::string value = set.substr(eq + 1);
        const std::optional<SaveCounter> counter = SaveCounterByKey(key);
        if (!counter) {
            err << "crumble: progress --set " << set << ": unknown key \"" << key << "\"; the keys are "
                << KeyList() << "\n";
            return 2;
        }
        const std::optional<std::int32_t> number = ParseInt32(value);
        if (!number) {
            err << "crumble: progress --set " << set << ": \"" << value
                << "\" is not a whole number from -2147483648 to 2147483647\n";
            return 2;
        }
        // Kept in the order given, so a key named twice is set twice and the later value comes
        // last.
        changes.emplace_back(*counter, *number);
    }

    // Must come before GameData is created below, which loads the save from this folder.
    if (!options.dataDir.empty()) Storage::SetDataDir(options.dataDir);
    int status = 0;
    {
        // Lives in its own block, so the world is destroyed while saving is still on and the
        // chosen data folder still applies.
        HeadlessBackend backend;
        World& world = backend.world();
        world.CreateObject("Configure")->AddComponent<Configure>();
        // Loads the save, recovering a damaged one, or writes the first one.
        GameData::SetWritesSave(true);
        GameData* data = world.CreateObject("GameData")->AddComponent<GameData>();
        if (!changes.empty()) {
            GameData::SaveBatch batch(*data);
            for (const auto& [counter, value] : changes) data->SetCounter(counter, value);
            // A failed write sets the exit status but does not stop the run: the output below is
            // still printed.
            if (!batch.Commit()) {
                err << "crumble: progress: the change could not be written; " << GameData::SavePath().string()
                    << " is as it was\n";
                status = 1;
            }
        }
        // Asking to spend a life also selects the lives output, even without the lives option.
        if (options.lives || options.spendLife) {
            // The life bar as the map shows it: the time away credited, then stored as at a close.
            Configure& config = *Configure::instance;
            Life* life = world.CreateObject("LifeBar")->AddComponent<Life>();
            life->Tick(0.0f);
            if (options.spendLife) {
                // Tested after the first tick, so a life credited for the time away can be spent.
                if (config.life <= 0) {
                    err << "crumble: progress --spend-life: no life left to spend\n";
                    status = 1;
                } else {
                    life->ReduceLife(1);
                    life->Tick(0.0f);
                }
            }
            config.SaveLifeInfo();
            nlohmann::ordered_json lives = {
                {"life", config.life},
                {"max_life", config.maxLife},
                {"timer", config.timer},
                {"timer_text", config.life < config.maxLife
                                   ? Life::TimerText(config.timer, config.lifeRecoveryHour >= 1)
                                   : std::to_string(config.life) + "/" + std::to_string(config.life)},
                {"exit_date_time", config.exitDateTime}};
            out << lives.dump() << "\n";
        } else {
            out << data->PrepareGameData() << "\n";
        }
    }
    GameData::SetWritesSave(false);
    if (!options.dataDir.empty()) Storage::SetDataDir({});
    return status;
}

}  // namespace crumble
