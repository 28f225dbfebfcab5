// The command line of both programs: `crumble` runs the headless commands and hands the window to
// the window program, which parses the same arguments and opens it.
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "level/level_loader.h"
#include "level/level_parser.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "tools/check.h"
#include "tools/progress.h"
#include "tools/replay.h"
#include "tools/sim.h"

namespace {

// A seed as typed: decimal digits only, within 64 bits (a sign, blanks or an overflow are refused, not
// turned into another seed).
std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

int BadSeed(const std::string& text) {
    std::cerr << "crumble: --seed \"" << text
              << "\": expected a whole number from 0 to 18446744073709551615 (see --help)\n";
    return 2;
}

// A data folder given on the command line must be usable, or the run would lose what it saves: it is
// made when missing and must be a folder we can write. One line and status 2 otherwise.
bool DataDirUsable(const std::string& dir) {
    if (dir.empty()) return true;
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(dir, ec);
    if (!ec) std::filesystem::create_directories(path, ec);
    std::string why = ec ? ec.message() : std::string();
    if (why.empty() && !std::filesystem::is_directory(path, ec)) why = "not a folder";
    if (why.empty() && ::access(path.c_str(), W_OK | X_OK) != 0) why = std::strerror(errno);
    if (why.empty()) return true;
    std::cerr << "crumble: --data-dir " << dir << ": cannot be used: " << why << " (see --help)\n";
    return false;
}

// A tool's result that could not be written (a full disk, a closed pipe) is a failure, not a success.
int WrittenWhole(int status) {
    errno = 0;
    std::cout.flush();
    if (std::cout) return status;
    std::cerr << "crumble: cannot write the result: " << std::strerror(errno ? errno : EIO) << "\n";
    return status == 0 ? 1 : status;
}

}  // namespace

namespace crumble {

int RunCommandLine(int argc, char** argv, WindowOpener openWindow) {
    CLI::App app{
        "crumble: a match-3 puzzle game, with headless tools to replay, check and simulate levels.\n"
        "Without a subcommand it opens the game window."};
    app.set_version_flag("--version", "crumble 0.1");
    app.require_subcommand(0, 1);
    // Bad arguments give one line, so scripts can show it as it stands.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("crumble: ") + e.what() + " (see --help)\n";
    });

    bool verbose = false;
    app.add_flag("--verbose", verbose, "Keep the messages of the sound and video libraries on the terminal");
    std::string assetsDir;
    app.add_option("--assets", assetsDir,
                   "Folder holding the game's data/ and assets/ (default: found next to the program)");

    // The game window.
    std::string levelText = "1";
    std::string seedText;
    std::string dataDir;
    std::string screenshot;
    float after = 2.0f;
    std::string windowEvents;
    std::string showPopup;
    auto* windowLevel = app.add_option("--level", levelText, "Level number or level file to play (opens the play screen)")
        ->capture_default_str();
    std::string sceneText;
    app.add_option("--scene", sceneText,
                   "First screen: loading, title, map or play (default: play with --level, else loading)");
    auto* windowSeed = app.add_option(
        "--seed", seedText, "Seed of the random engine, 0 to 18446744073709551615 (default: from the clock)");
    app.add_option("--data-dir", dataDir,
                   "Folder for saves and preferences (default: $XDG_DATA_HOME/crumble)");
    app.add_option("--screenshot", screenshot, "Write a PNG of the window after --after seconds, then exit");
    auto* afterOption = app.add_option("--after", after, "Seconds to run before --screenshot (0 to 3600)")
                            ->capture_default_str();
    app.add_option("--events", windowEvents, "Write the game's events to this file, one JSON object a line");
    bool demoAds = false;
    app.add_flag("--demo-ads", demoAds,
                 "Show the local demonstration ads (house ads, banner, rewarded video) instead of the "
                 "configured provider");
    bool promotionPreview = false;
    app.add_flag("--promotion-preview", promotionPreview,
                 "Show the promotion strip and the exit panel's slots over the play screen too, filled "
                 "from the service in services.json (the title holds them)");
    app.add_option("--show-popup", showPopup,
                   "With --screenshot: open this popup (e.g. LifePopup) over the board once it is ready");

    // replay
    crumble::ReplayOptions replay;
    std::vector<std::string> replaySwaps;
    std::vector<std::string> replayWaits;
    std::vector<std::string> replayBoosters;
    auto* replayCmd = app.add_subcommand(
        "replay",
        "Play a level headlessly with a seed and scripted swaps, or a game a window recorded; print the "
        "result as JSON");
    auto* levelOption = replayCmd->add_option("--level", replay.level, "Level number or level file");
    std::string replaySeedText;
    auto* seedOption = replayCmd->add_option("--seed", replaySeedText,
                                             "Seed of the random engine, 0 to 18446744073709551615");
    auto* swapOption =
        replayCmd
            ->add_option("--swap", replaySwaps,
                         "I,J,DIR: press on the item in row I, column J (row 0 at the top) and drag towards "
                         "its neighbour DIR (up, down, left, right). Repeat for more swaps.")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    auto* waitOption = replayCmd
                           ->add_option("--wait", replayWaits,
                                        "SECONDS: let the clock run with no input (hints show), between "
                                        "or after the swaps, in the order given")
                           ->expected(1)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    auto* boosterOption =
        replayCmd
            ->add_option("--booster", replayBoosters,
                         "KIND,I,J: press the bar's booster KIND (single, row, column, rainbow) and then the "
                         "cell; oven,I,J,I2,J2 exchanges two pieces. Spends the save's stock; in the order "
                         "given with --swap and --wait")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    replayCmd->add_option("--begin", replay.begin,
                          "Start boosters, comma-separated: five_moves, rainbow, bomb; each applies only "
                          "with stock and takes one");
    replayCmd->add_option("--events", replay.eventsFile, "Write an event log, one JSON object a line");
    replayCmd->add_option("--data-dir", replay.dataDir,
                          "Folder for saves and preferences (default: a fresh temporary folder)");
    replayCmd->add_option("--from-events", replay.fromEvents,
                          "Play again the game a window recorded with --events FILE: its level, seed, screen "
                          "and input, in place of --level, --seed, --swap, --wait, --booster and --begin");

    // check
    std::vector<std::string> checkPaths;
    auto* checkCmd =
        app.add_subcommand("check", "Validate level files (files or folders; default: the game's levels)");
    checkCmd->add_option("paths", checkPaths, "Level files or folders");

    // progress
    crumble::ProgressOptions progress;
    auto* progressCmd =
        app.add_subcommand("progress", "Print the saved progress as JSON, or change it with --set KEY=VALUE");
    progressCmd->add_option("--data-dir", progress.dataDir,
                            "Folder of the save (default: $XDG_DATA_HOME/crumble, the player's)");
    progressCmd
        ->add_option("--set", progress.sets,
                     "KEY=VALUE: set a counter of the save (player_coin, opened_level, ...) to a whole "
                     "number; repeat for more, all written as one save")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    progressCmd->add_flag("--lives", progress.lives,
                          "Print the lives instead, with the time away credited as the life bar does");
    progressCmd->add_flag("--spend-life", progress.spendLife,
                          "Spend one life as the Play button does, then print the lives");

    // sim
    crumble::SimOptions sim;
    std::string simBot = "greedy";
    std::string simSeedText = "1";
    std::string simShard;
    auto* simCmd = app.add_subcommand(
        "sim", "Play levels many times headlessly with a bot and report how hard each is (win rate, stars, "
               "moves and targets left, scores)");
    simCmd->add_option("--level", sim.levels, "Levels: N, A-B or level files")->expected(1, 1 << 20);
    simCmd->add_option("--plays", sim.plays, "Plays of each level")->capture_default_str();
    simCmd->add_option("--bot", simBot, "random, greedy, targets or mcts")->capture_default_str();
    simCmd->add_option("--rollouts", sim.bot.rollouts, "mcts: rollouts a move")->capture_default_str();
    simCmd->add_option("--seed", simSeedText, "The run's seed; play k of level L plays the seed made of (seed, L, k)")
        ->capture_default_str();
    simCmd->add_option("--jobs", sim.jobs, "Threads (default: every core)");
    simCmd->add_option("--json", sim.jsonFile, "Write the result as JSON (what merge, compare and the chart read)");
    simCmd->add_option("--csv", sim.csvFile, "Write the per-level table as CSV");
    simCmd->add_option("--chart", sim.chartFile, "Draw the difficulty curve, .svg or .png (needs python3-matplotlib)");
    simCmd->add_option("--planned", sim.planned, "LO-HI: the win rates aimed at, in percent, shaded on the chart");
    simCmd->add_option("--shard", simShard, "I/N: play only the plays k with k mod N = I (0 <= I < N), for merge");
    simCmd->add_option("--dump-play", sim.dumpPlay,
                       "L,k: print play k of level L as the `crumble replay` command line that plays it");
    std::vector<std::string> mergeFiles;
    crumble::SimOptions mergeOut;
    auto* mergeCmd = simCmd->add_subcommand("merge", "Merge the JSON of shards into the one-run result");
    mergeCmd->add_option("files", mergeFiles, "The shards' JSON files")->required();
    mergeCmd->add_option("--json", mergeOut.jsonFile, "Write the merged result as JSON");
    mergeCmd->add_option("--csv", mergeOut.csvFile, "Write the per-level table as CSV");
    mergeCmd->add_option("--chart", mergeOut.chartFile, "Draw the difficulty curve, .svg or .png");
    mergeCmd->add_option("--planned", mergeOut.planned, "LO-HI: the win rates aimed at, in percent");
    std::vector<std::string> compareFiles;
    double compareAlpha = 0.05;
    auto* compareCmd = simCmd->add_subcommand(
        "compare", "Say per level whether the win rate changed beyond chance between two runs (status 1 if so)");
    compareCmd->add_option("files", compareFiles, "BEFORE.json AFTER.json")->required()->expected(2);
    compareCmd->add_option("--alpha", compareAlpha, "Significance level of the test")->capture_default_str();
    simCmd->require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with their text and status 0; every mistake is status 2.
        if (e.get_exit_code() == 0) return app.exit(e);
        std::cerr << "crumble: " << e.what() << " (see --help)\n";
        return 2;
    }

    if (verbose) ::setenv("CRUMBLE_VERBOSE", "1", 1);

    // Absolute, so every reader finds the same files (some resolve relative paths against the data
    // folder, and a recorded game must see the data its playback sees).
    if (!assetsDir.empty()) crumble::Resources::SetAssetsDir(std::filesystem::absolute(assetsDir));

    if (*replayCmd) {
        // The level and seed come from the command line or, for a recorded game, from its log.
        const bool scripted = levelOption->count() || seedOption->count() || !replaySwaps.empty() ||
                              !replayWaits.empty() || !replayBoosters.empty() || !replay.begin.empty();
        if (!replay.fromEvents.empty() && scripted) {
            std::cerr
                << "crumble: replay --from-events takes the level, seed and input from the log; it goes "
                   "without --level, --seed, --swap, --wait, --booster and --begin (see --help)\n";
            return 2;
        }
        if (replay.fromEvents.empty() && (!levelOption->count() || !seedOption->count())) {
            std::cerr << "crumble: replay needs --level and --seed, or --from-events FILE (see --help)\n";
            return 2;
        }
        if (!DataDirUsable(replay.dataDir)) return 2;
        if (seedOption->count()) {
            const std::optional<std::uint64_t> parsed = ParseSeed(replaySeedText);
            if (!parsed) return BadSeed(replaySeedText);
            replay.seed = *parsed;
        }
        // Swaps, waits and boosters are one script, in the order they were given.
        size_t nextSwap = 0;
        size_t nextWait = 0;
        size_t nextBooster = 0;
        for (const CLI::Option* option : replayCmd->parse_order()) {
            if (option == swapOption && nextSwap < replaySwaps.size()) {
                replay.steps.push_back({crumble::ReplayStep::Kind::Swap, replaySwaps[nextSwap++]});
            } else if (option == waitOption && nextWait < replayWaits.size()) {
                replay.steps.push_back({crumble::ReplayStep::Kind::Wait, replayWaits[nextWait++]});
            } else if (option == boosterOption && nextBooster < replayBoosters.size()) {
                replay.steps.push_back({crumble::ReplayStep::Kind::Booster, replayBoosters[nextBooster++]});
            }
        }
        return WrittenWhole(crumble::RunReplay(replay, std::cout, std::cerr));
    }
    if (*simCmd) {
        if (*mergeCmd) return WrittenWhole(crumble::RunSimMerge(mergeFiles, mergeOut, std::cout, std::cerr));
        if (*compareCmd)
            return WrittenWhole(
                crumble::RunSimCompare(compareFiles[0], compareFiles[1], compareAlpha, std::cout, std::cerr));
        const std::optional<crumble::SimBot> bot = crumble::SimBotNamed(simBot);
        if (!bot) {
            std::cerr << "crumble: --bot " << simBot << ": expected random, greedy, targets or mcts (see --help)\n";
            return 2;
        }
        sim.bot.bot = *bot;
        const std::optional<std::uint64_t> parsed = ParseSeed(simSeedText);
        if (!parsed) return BadSeed(simSeedText);
        sim.seed = *parsed;
        if (!simShard.empty()) {
            const std::size_t slash = simShard.find('/');
            const std::optional<std::uint64_t> i =
                slash == std::string::npos ? std::nullopt : ParseSeed(simShard.substr(0, slash));
            const std::optional<std::uint64_t> n =
                slash == std::string::npos ? std::nullopt : ParseSeed(simShard.substr(slash + 1));
            if (!i || !n || *n < 1 || *i >= *n || *n > 1000000) {
                std::cerr << "crumble: --shard " << simShard << ": expected I/N with 0 <= I < N (see --help)\n";
                return 2;
            }
            sim.shardIndex = static_cast<int>(*i);
            sim.shardCount = static_cast<int>(*n);
        }
        return WrittenWhole(crumble::RunSim(sim, std::cout, std::cerr));
    }
    if (*progressCmd) {
        if (progress.dataDir.empty()) progress.dataDir = dataDir;  // `crumble --data-dir D progress`
        if (!DataDirUsable(progress.dataDir)) return 2;
        return WrittenWhole(crumble::RunProgress(progress, std::cout, std::cerr));
    }
    if (*checkCmd) {
        if (checkPaths.empty())
            checkPaths.push_back((crumble::Resources::AssetsDir() / "data" / "levels").string());
        return WrittenWhole(crumble::RunCheck(checkPaths, std::cout, std::cerr));
    }

    std::optional<std::uint64_t> seed;
    if (windowSeed->count()) {
        seed = ParseSeed(seedText);
        if (!seed) return BadSeed(seedText);
    }
    if (!screenshot.empty()) {
        std::string ext = std::filesystem::path(screenshot).extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") {
            std::cerr << "crumble: --screenshot " << screenshot
                      << ": the name says the format: .png or .jpg (see --help)\n";
            return 2;
        }
    }
    if (!DataDirUsable(dataDir)) return 2;
    if (afterOption->count() && screenshot.empty()) {
        std::cerr << "crumble: --after goes with --screenshot FILE (see --help)\n";
        return 2;
    }
    if (!showPopup.empty() && screenshot.empty()) {
        std::cerr << "crumble: --show-popup goes with --screenshot FILE (see --help)\n";
        return 2;
    }
    if (!(after >= 0.0f && after <= 3600.0f)) {
        std::cerr << "crumble: --after " << after << ": expected seconds from 0 to 3600 (see --help)\n";
        return 2;
    }
    // A number names one of the game's levels; anything else is a level file, checked before the
    // window opens.
    int level = 0;
    std::string levelFile;
    if (crumble::LooksLikeLevelNumber(levelText)) {
        level = crumble::LevelNumberOf(levelText);
        if (level <= 0 || !crumble::Resources::LoadText("levels/" + std::to_string(level))) {
            std::cerr << "crumble: --level " << levelText << ": no such level; the game has levels "
                      << crumble::LevelNumbersText() << " (or give a level file; see --help)\n";
            return 2;
        }
    } else {
        std::string why;
        const std::filesystem::path file = std::filesystem::absolute(levelText);
        const std::optional<std::string> text = crumble::Storage::ReadText(file, why);
        if (!text) {
            std::cerr << "crumble: --level " << levelText << ": cannot be read: " << why << "\n";
            return 2;
        }
        const crumble::LevelParseResult parsed = crumble::ParseLevel(*text, levelText);
        if (!parsed.ok()) {
            std::cerr << "crumble: " << parsed.error << "\n";
            return 2;
        }
        const std::string stem = file.stem().string();
        level = crumble::LooksLikeLevelNumber(stem) && crumble::LevelNumberOf(stem) > 0
                    ? crumble::LevelNumberOf(stem)
                    : crumble::LevelLoader::kDebugLevel;
        levelFile = file.string();
    }

    // Without a level the game starts as a player meets it, at the loading screen.
    std::string scene = sceneText.empty() ? (windowLevel->count() ? "play" : "loading") : sceneText;
    if (scene != "loading" && scene != "title" && scene != "map" && scene != "play") {
        std::cerr << "crumble: --scene " << sceneText << ": expected loading, title, map or play (see --help)\n";
        return 2;
    }
    if (windowLevel->count() && scene != "play") {
        std::cerr << "crumble: --level opens the play screen; it goes without --scene " << scene << " (see --help)\n";
        return 2;
    }

    WindowRequest window;
    window.scene = scene;
    window.level = level;
    window.levelFile = levelFile;
    window.seed = seed;
    window.dataDir = dataDir;
    window.screenshot = screenshot;
    window.after = after;
    window.eventsFile = windowEvents;
    window.demoAds = demoAds;
    window.promotionPreview = promotionPreview;
    window.showPopup = showPopup;
    return openWindow(window, argv);
}

}  // namespace crumble
