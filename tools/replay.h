// `crumble replay`: plays a level headlessly with a seed and scripted swaps, for reproducing a game.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace crumble {

// One step of a replay script, in the order given on the command line.
struct ReplayStep {
    enum class Kind { Swap, Wait };
    Kind kind = Kind::Swap;
    std::string text;  // "I,J,DIR" for a swap, seconds for a wait
};

struct ReplayOptions {
    std::string level;  // a level number or a level file
    std::uint64_t seed = 0;
    std::vector<ReplayStep> steps;
    std::string eventsFile;          // empty: no event log
    std::string dataDir;             // empty: a fresh temporary folder
};

// Prints the final board as one JSON object on `out`; errors go to `err` as one line. Returns the
// process exit status.
int RunReplay(const ReplayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace crumble
