#pragma once
// Alternating runs of the two (or more) sides of a figure, their medians and
// the result lines scripts/bench turns into its table.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_;
};

// One side of a figure: a run returns the seconds it measured.
struct Side {
    std::string Name;
    std::function<double()> Run;
};

// A warm-up round that is not kept, then `runs` rounds, each running every
// side once in order (program, other, program, other, ...). `between` runs
// after every run, outside the timing. Returns the samples of each side.
std::vector<std::vector<double>> Alternate(int runs, const std::vector<Side>& sides,
                                           const std::function<void()>& between = {});

double Median(std::vector<double> samples);

// A line per side after the first: "RESULT figure N first median other
// median ratio paired" (tab-separated, seconds; ratio is of the medians,
// paired the median of the rounds' own ratios), and the samples on stderr.
void Report(const std::string& figure, int products, const std::vector<Side>& sides,
            const std::vector<std::vector<double>>& samples);

// A figure without a side to compare with (memory).
void ReportValue(const std::string& figure, int products, const std::string& side, double value,
                 const std::string& unit);
