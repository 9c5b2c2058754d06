#pragma once
// The benchmark's command line.

#include <set>
#include <string>

struct BenchOptions {
    std::string Mode;     // "run" or "memory"
    std::string EnvFile;  // written by scripts/mariadb start
    std::string WorkDir;  // files of this run (data for the helpers, workbooks)
    int Products = 0;     // N, the products loaded: a label of the results
    int Runs = 5;         // kept runs of each side
    // The listing's client on its own, this many runs after the program's
    // rounds (0: not at all); -1: alternating with the program.
    int ClientRuns = -1;
    std::set<std::string> Figures{"listing", "excel", "office", "clearing"};
    std::string Label;  // appended to each figure's name ("no index")
};

// Raises Exception with the usage on a bad command line.
BenchOptions ParseOptions(int argc, char** argv);
