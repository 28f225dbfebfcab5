// `crumble replay`: plays a level headlessly with a seed and scripted swaps, or plays a game window's
// recorded game again, for reproducing a game.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "scenes/scripted_player.h"

#include <nlohmann/json.hpp>

namespace crumble {

class Board;

// One step of a replay script, in the order given on the command line.
struct ReplayStep {
    enum class Kind { Swap, Wait, Booster };
    Kind kind = Kind::Swap;
    std::string text;  // "I,J,DIR" for a swap, seconds for a wait, "KIND,I,J[,I2,J2]" for a booster
};

struct ReplayOptions {
    std::string level;  // a level number or a level file
    std::uint64_t seed = 0;
    std::vector<ReplayStep> steps;
    std::string begin;       // start boosters, comma-separated (five_moves, rainbow, bomb)
    std::string eventsFile;  // empty: no event log
    std::string dataDir;     // empty: a fresh temporary folder
    // A window's event log to play back instead of a level, seed and steps.
    std::string fromEvents;
};

// Text meant as a level number: digits with an optional sign and blanks around, however large.
bool LooksLikeLevelNumber(const std::string& text);
// Its value, or 0 when it is out of range.
int LevelNumberOf(const std::string& text);

// The numbers of the game's own levels, for an error that says which exist ("1 to 5, 999").
std::string LevelNumbersText();

// Prints the final board as one JSON object on `out`; errors go to `err` as one line. Returns the
// process exit status.
int RunReplay(const ReplayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace crumble
