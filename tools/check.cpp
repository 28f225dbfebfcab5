#include "check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/play_view.h"
#include "level/level_parser.h"
#include "platform/storage.h"
#include "tools/level_lint.h"

namespace crumble {

namespace fs = std::filesystem;

namespace {

// A cell smaller than this on the reference phone screen is hard to hit with a finger.
constexpr int kReferenceWidth = 720;
constexpr int kReferenceHeight = 1280;
constexpr float kFingerPixels = 40.0f;

// The level a file is played as: N for N.json (up to nine digits), none for other names.
std::optional<int> LevelNumberOf(const fs::path& file) {
    const auto stem = file.stem().string();
    if (file.extension() != ".json" || stem.empty() || stem.size() > 9 ||
        !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(stem);
}

// Level files in a folder: the numbered ones (1.json, 2.json, ... 999.json), in number order. The
// shared tileset and anything else there is not a level.
std::vector<fs::path> LevelFilesIn(const fs::path& dir) {
    std::vector<std::pair<int, fs::path>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (const auto n = LevelNumberOf(entry.path())) found.emplace_back(*n, entry.path());
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto& [n, p] : found) out.push_back(p);
    return out;
}

}  // namespace

int RunCheck(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
    std::vector<fs::path> files;
    for (const auto& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            auto inDir = LevelFilesIn(p);
            if (inDir.empty()) err << p << ": no level files (N.json) in this folder\n";
            files.insert(files.end(), inDir.begin(), inDir.end());
        } else {
            files.emplace_back(p);
        }
    }
    if (files.empty()) {
        err << "check: no level files given\n";
        return 2;
    }

    // One name table across the run, as the game keeps it: a file that renumbers the shared tileset
    // is reported against the names the earlier files fixed.
    TileNameTable names;
    int failed = 0;
    int warned = 0;
    for (const auto& file : files) {
        // Opened without blocking and checked before it is read: a pipe, a device or a folder named
        // like a level is reported, never waited on or read without end.
        std::string why;
        const std::optional<std::string> text = Storage::ReadText(fs::absolute(file), why);
        if (!text) {
            err << file.string() << ": cannot be read: " << why << "\n";
            ++failed;
            continue;
        }
        const auto result = ParseLevel(*text, file.string(), names);
        if (!result.ok()) {
            err << result.error << "\n";
            ++failed;
            continue;
        }
        for (const auto& [id, name] : result.names) {
            auto it = names.find(id);
            if (it == names.end()) {
                names.emplace(id, name);
            }
        }
        // Numbered files are played as that level, so the tutorial's swaps apply to them.
        const std::vector<std::string> mistakes =
            LevelMistakes(result.level, LevelNumberOf(file).value_or(0));
        for (const auto& m : mistakes) err << file.string() << ": " << m << "\n";
        if (!mistakes.empty()) ++failed;
        std::vector<std::string> warnings = result.warnings;
        const float cell =
            PlayViewCellPixels(kReferenceWidth, kReferenceHeight, result.level.column, result.level.row);
        if (cell < kFingerPixels) {
            std::ostringstream w;
            w << file.string() << ": a cell of the " << result.level.column << " x " << result.level.row
              << " board is " << static_cast<int>(cell) << " px on a " << kReferenceWidth << " x "
              << kReferenceHeight << " screen, smaller than a finger (" << kFingerPixels << " px)";
            warnings.push_back(w.str());
        }
        for (const auto& w : warnings) {
            out << "warning: " << w << "\n";
            ++warned;
        }
    }
    out << files.size() << " level files checked: " << (files.size() - failed) << " pass, " << failed
        << " fail, " << warned << " warnings\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace crumble
