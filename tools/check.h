// `crumble check`: validates level files the way the game reads them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace crumble {

// Checks each file (a folder stands for its numbered level files, in number order). Prints one line per
// problem and a closing summary; returns the process exit status (0 when every file loads and shows
// none of a designer's mistakes, see level_lint.h).
int RunCheck(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);

}  // namespace crumble
