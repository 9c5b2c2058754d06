// Listing: the window's list opened and every cell read once through the
// grid's model, against the mariadb client running the same query with its
// output thrown away.
#include <QAbstractItemModel>

#include "app/UPrincipal.h"
#include "data/UListaProdutos.h"
#include "bench/Figures.h"
#include "bench/Processes.h"
#include "bench/Timing.h"
#include "platform/ui/DBGrid.h"

namespace {

// What the grid asks when it paints: the display text of each cell.
size_t ReadEveryCell(const QAbstractItemModel& model) {
    size_t characters = 0;
    const int rows = model.rowCount(), columns = model.columnCount();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            characters += static_cast<size_t>(model.data(model.index(row, column), Qt::DisplayRole).toString().size());
    return characters;
}

double ProgramListing(const BenchContext& bench, size_t& characters) {
    const Stopwatch watch;
    {
        LoadedList list(bench.Connection, bench.Grid);
        characters = ReadEveryCell(*bench.Grid.model());
    }
    return watch.Seconds();
}

std::vector<std::string> ClientRunning(const BenchContext& bench, const std::string& sql) {
    std::vector<std::string> command = ClientCommand(bench.Db);
    command.push_back("--execute=" + sql);
    return command;
}

// The program's rounds, then the client's runs on their own, without a
// warm-up, or none: for a client that takes minutes a run (the plain
// statement on a large store without the index).
std::vector<std::vector<double>> ClientApart(const BenchContext& bench, const std::vector<Side>& sides) {
    std::vector<std::vector<double>> samples = Alternate(bench.Options.Runs, {sides[0]});
    samples.emplace_back();
    for (int i = 0; i < bench.Options.ClientRuns; ++i) samples.back().push_back(sides[1].Run());
    return samples;
}

}  // namespace

void RunListing(const BenchContext& bench) {
    const std::vector<std::string> client = ClientRunning(bench, SQL_LISTA_PRODUTOS);
    size_t characters = 0;
    const std::vector<Side> sides = {
        {"program", [&] { return ProgramListing(bench, characters); }},
        {"mariadb client", [&] { return TimeProcess(client); }},
    };
    Report(bench.Figure("listing"), bench.Options.Products, sides,
           bench.Options.ClientRuns >= 0 ? ClientApart(bench, sides) : Alternate(bench.Options.Runs, sides));
    if (characters == 0) throw Exception("the list read no text");

    // The client's own start and log-in, which the program's side does not
    // pay (its connection is open): what the small lists are made of.
    if (!bench.Options.Label.empty()) return;
    const std::vector<std::string> empty = ClientRunning(bench, "SELECT 1");
    std::vector<double> starts;
    for (int i = 0; i < bench.Options.Runs; ++i) starts.push_back(TimeProcess(empty));
    ReportValue(bench.Figure("client start and log-in"), bench.Options.Products, "mariadb client",
                Median(starts) * 1000, "ms");
}
