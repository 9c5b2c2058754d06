/*
 * Turns the command line into a BenchOptions: the mode comes first, then pairs of name and value,
 * each checked as it is read. Bad input raises Exception with the usage text in its message.
 * Required options are checked after the loop, so the pairs may come in whatever order.
 */
#include "bench/Options.h"

#include <sstream>

#include "platform/sys/SysUtils.h"

namespace {

const char* const Usage =
    "usage: amv-bench run --env FILE --work DIR --products N [--runs R] [--figures a,b,...] [--label TEXT]\n"
    "                     [--client-runs R]\n"
    "       amv-bench memory --env FILE --work DIR --products N\n"
    "       amv-bench whole-run --env FILE --work DIR --products N\n"
    "       amv-bench window --env FILE --work DIR --products N\n"
    "       amv-bench closing --env FILE --work DIR --products N\n"
    "figures: listing, excel, office, clearing, terminal (the terminal's clearing alone; clearing runs it too)";

// A name given twice counts once: "excel,listing,excel" gives two entries. An empty name between
// two commas is refused as unknown, but an empty list gives an empty set.
std::set<std::string> SplitFigures(const std::string& list) {
    std::set<std::string> figures;
    std::stringstream stream(list);
    for (std::string name; std::getline(stream, name, ',');) {
        if (name != "listing" && name != "excel" && name != "office" && name != "clearing" && name != "terminal")
            throw Exception("unknown figure \"" + name + "\"\n" + Usage);
        figures.insert(name);
    }
    return figures;
}

// std::stoi throws on text without a number and on overflow; both end in the same Exception as
// zero or a negative value.
int PositiveNumber(const std::string& text) {
    try {
        const int value = std::stoi(text);
        if (value > 0) return value;
    } catch (const std::exception&) {
    }
    throw Exception("not a positive number: \"" + text + "\"\n" + Usage);
}

}  // namespace

BenchOptions ParseOptions(int argc, char** argv) {
    if (argc < 2) throw Exception(Usage);
    BenchOptions options;
    options.Mode = argv[1];
    if (options.Mode != "run" && options.Mode != "memory" && options.Mode != "window" && options.Mode != "closing" &&
        options.Mode != "whole-run")
        throw Exception(Usage);
    // Steps over a name and its value together: in "run --runs 5" the name is at 2 and the value
    // at 3.
    for (int i = 2; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc) throw Exception("missing the value of " + name + "\n" + Usage);
        const std::string value = argv[i + 1];
        // A repeated option keeps its last value. Zero is accepted for --client-runs alone, where
        // it means no client runs.
        if (name == "--env") options.EnvFile = value;
        else if (name == "--work") options.WorkDir = value;
        else if (name == "--products") options.Products = PositiveNumber(value);
        else if (name == "--runs") options.Runs = PositiveNumber(value);
        else if (name == "--client-runs") options.ClientRuns = value == "0" ? 0 : PositiveNumber(value);
        else if (name == "--figures") options.Figures = SplitFigures(value);
        else if (name == "--label") options.Label = value;
        else throw Exception("unknown option " + name + "\n" + Usage);
    }
    // PositiveNumber never returns 0, so zero products means that --products was not given.
    if (options.EnvFile.empty() || options.WorkDir.empty() || options.Products == 0) throw Exception(Usage);
    return options;
}
