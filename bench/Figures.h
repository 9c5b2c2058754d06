#pragma once
// The figures of the benchmark, each measured on the program's own code
// against a side that does the same job with nothing around it.

#include <memory>
#include <string>

#include "bench/BenchDb.h"
#include "bench/Options.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"
#include "platform/db/DataSource.h"

class TDBGrid;

struct BenchContext {
    const BenchOptions& Options;
    const DbSettings& Db;
    TMyConnection& Connection;  // the store user's, as the window's FConexao
    TDBGrid& Grid;              // the main window's dbgProdutos, window not shown

    std::string Figure(const std::string& name) const {
        return Options.Label.empty() ? name : name + " (" + Options.Label + ")";
    }
    std::string WorkFile(const std::string& name) const { return Options.WorkDir + "/" + name; }
};

// The window's list as CarregarProdutos leaves it: the list query opened by
// AbrirListaProdutos, the data set of a data source attached to the grid.
// Taken down as FormDestroy does: grid detached, query, then data source.
class LoadedList {
public:
    LoadedList(TMyConnection& connection, TDBGrid& grid);
    ~LoadedList();
    LoadedList(const LoadedList&) = delete;
    LoadedList& operator=(const LoadedList&) = delete;

    TMyQuery& Query() { return *query_; }

private:
    TDBGrid& grid_;
    TDataSource source_;
    std::unique_ptr<TMyQuery> query_;
};

// The titles and the display text of every cell of the grid, for the
// helpers: cells end in 0x1F, rows in 0x1E (neither occurs in the store's texts).
void WriteGridCells(TDBGrid& grid, const std::string& path);

void RunListing(const BenchContext& bench);
void RunExcelExport(const BenchContext& bench);
void RunOfficeExport(const BenchContext& bench);
void RunClearing(const BenchContext& bench);
// "apagar-mensagem-venda --apagar --sim", a process of its own, against the
// window's F3 after the question; and that process's peak memory.
void RunTerminalClearing(const BenchContext& bench);

// Peak resident memory of the main window with the list loaded, then during
// each export of it; a process of its own. Returns the exit status.
int RunMemory(const BenchOptions& options);
// The peak resident memory of the whole run of the window: the list
// loaded, then the clearing through its button (Yes to its question, the
// list exported to an Excel workbook, the journal's copy, the UPDATE) and
// the list loaded again; against the peak with the list alone, in the same
// process. The messages are put back afterwards. Returns the exit status.
int RunWholeRun(const BenchOptions& options);
// When the main window stood drawn, and when it showed the list, counted
// from the process's start; a process of its own.
int RunWindow(const BenchOptions& options);
// The same start-up on a plan without a hashed join (as MySQL 5.x plans the
// list without the index): how long after the process started the label
// said the list is loading, and how long after Esc, pressed while the list
// runs on the server, the window was gone and the list ended there.
int RunClosing(const BenchOptions& options);
