// `crumble progress`: prints the player's saved progress and changes it through the game's own
// setters and writer, for designers and tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace crumble {

struct ProgressOptions {
    std::string dataDir;            // empty: the player's data folder
    std::vector<std::string> sets;  // KEY=VALUE, a counter of the save and a 32-bit whole number
    bool lives = false;             // print the lives instead of the save
    bool spendLife = false;         // spend one life first, as the Play button does
};

// 0 after printing; 1 when a change could not be written; 2 for a bad --set (nothing changed then).
int RunProgress(const ProgressOptions& options, std::ostream& out, std::ostream& err);

}  // namespace crumble
