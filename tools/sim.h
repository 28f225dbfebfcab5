// `crumble sim`: plays levels many times headlessly with a bot and reports how hard each is; `sim
// merge` joins the outputs of shards into the one-run result, `sim compare` says which levels changed.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/sim_bots.h"

namespace crumble {

struct SimOptions {
    std::vector<std::string> levels;  // "N", "A-B" or a level file, each
    int plays = 100;
    SimBotOptions bot;
    std::uint64_t seed = 1;
    int jobs = 0;  // 0: every core
    std::string jsonFile, csvFile, chartFile;
    int shardIndex = 0, shardCount = 1;
    std::string dumpPlay;  // "L,k": print one play as a `crumble replay` command line
    std::string planned;   // "LO-HI": the win rates a designer aims at, shaded on the chart
    bool progress = true;  // a progress bar when stderr is a terminal
};

// The seed of play k of a level: from the run's seed, the level's key and k alone.
std::uint64_t SimPlaySeed(std::uint64_t seed, std::uint64_t levelKey, std::uint64_t k);
// A level's key: its number, or for a level file a hash of the file's name (not its folder).
std::uint64_t SimLevelKey(const std::string& level);

// The 95% Wilson interval of `wins` in `n`.
std::pair<double, double> WilsonInterval(std::uint64_t wins, std::uint64_t n);
// Two-sided p-value of the two-proportion z test of w1/n1 against w2/n2 (pooled), and z.
std::pair<double, double> TwoProportionTest(std::uint64_t w1, std::uint64_t n1, std::uint64_t w2, std::uint64_t n2);

// Each returns the process exit status, after one error line on `err` when it fails.
int RunSim(const SimOptions& options, std::ostream& out, std::ostream& err);
int RunSimMerge(const std::vector<std::string>& files, const SimOptions& output, std::ostream& out,
                std::ostream& err);
// 0 when no level changed beyond chance, 1 when one did.
int RunSimCompare(const std::string& before, const std::string& after, double alpha, std::ostream& out,
                  std::ostream& err);

}  // namespace crumble
