/*
 * Collects timed samples of several sides, reduces them to medians and prints them. Alternate
 * returns one list per side, in the order of the sides, and Report relies on that same order, with
 * the first side as the one the others are compared with. Result lines go to standard output and
 * the single samples to standard error, so a script can read the former alone.
 */
#include "bench/Timing.h"

#include <algorithm>
#include <cstdio>

std::vector<std::vector<double>> Alternate(int runs, const std::vector<Side>& sides,
                                           const std::function<void()>& between) {
    std::vector<std::vector<double>> samples(sides.size());
    // Round 0 is the warm-up, hence "<=": 5 runs make 6 rounds and 5 samples a side.
    for (int round = 0; round <= runs; ++round) {
        for (size_t i = 0; i < sides.size(); ++i) {
            const double seconds = sides[i].Run();
            if (round > 0) samples[i].push_back(seconds);
            if (between) between();
        }
    }
    return samples;
}

// Works on its own copy, since it sorts. An even count takes the mean of the middle two: 10, 1, 3,
// 2 gives 2.5. No samples give 0.
double Median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

namespace {

// The ratio of each round's two runs, taken one after the other: a burst of
// load from elsewhere on the machine weighs on both.
std::vector<double> PairedRatios(const std::vector<double>& program, const std::vector<double>& other) {
    std::vector<double> ratios;
    // Rounds that only one side has, or whose divisor is not positive, are left out.
    for (size_t r = 0; r < program.size() && r < other.size(); ++r)
        if (other[r] > 0) ratios.push_back(program[r] / other[r]);
    return ratios;
}

}  // namespace

void Report(const std::string& figure, int products, const std::vector<Side>& sides,
            const std::vector<std::vector<double>>& samples) {
    for (size_t i = 0; i < sides.size(); ++i) {
        std::fprintf(stderr, "%s N=%d %s:", figure.c_str(), products, sides[i].Name.c_str());
        for (const double s : samples[i]) std::fprintf(stderr, " %.4f", s);
        std::fprintf(stderr, "  median %.4f s\n", Median(samples[i]));
    }
    const double program = Median(samples[0]);
    for (size_t i = 1; i < sides.size(); ++i) {
        // The two ratios can differ: samples 2, 4, 9 against 1, 4, 3 have medians 4 and 3, ratio
        // 1.33, while the rounds' own ratios 2, 1, 3 have the median 2.00.
        const double other = Median(samples[i]);
        std::printf("RESULT\t%s\t%d\t%s\t%.4f\t%s\t%.4f\t%.2f\t%.2f\n", figure.c_str(), products, sides[0].Name.c_str(),
                    program, sides[i].Name.c_str(), other, other > 0 ? program / other : 0.0,
                    Median(PairedRatios(samples[0], samples[i])));
    }
    std::fflush(stdout);
}

void ReportValue(const std::string& figure, int products, const std::string& side, double value,
                 const std::string& unit) {
    std::printf("VALUE\t%s\t%d\t%s\t%.1f\t%s\n", figure.c_str(), products, side.c_str(), value, unit.c_str());
    std::fflush(stdout);
}
