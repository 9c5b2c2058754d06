// The two exports of the window's list: ExportarParaExcel writing the .xlsx
// (no viewer), against libxlsxwriter alone and openpyxl; ExportarParaOffice
// into a headless LibreOffice, against a minimal python3-uno script on the
// same running office.
#include <cstdio>
#include <fstream>

#include "app/UExportarExcel.h"
#include "app/UExportarOffice.h"
#include "bench/Figures.h"
#include "bench/ModalBoxes.h"
#include "bench/Processes.h"
#include "bench/Timing.h"
#include "platform/automation/Automation.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "platform/automation/office/OfficeProvider.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/DBGrid.h"

namespace {

const std::string Python = "/usr/bin/python3";  // Debian's, with openpyxl and uno

// Up to this many products the workbooks and documents of both sides are
// read back and compared once the rounds are over (larger ones take long).
constexpr int LargestCompared = 10000;

// Raises Exception when the workbooks differ in their cells, number formats
// or column widths.
void CompareWorkbooks(const std::vector<std::string>& files) {
    std::vector<std::string> command{Python, AMV_BENCH_SOURCE_DIR "/same_workbooks.py"};
    command.insert(command.end(), files.begin(), files.end());
    TimeProcess(command);
}

// The export as the window runs it: the grid's column description and its data set.
template <class Export>
double TimeExport(Export exportList, TDBGrid& grid, ModalBoxCloser& boxes, const std::string& what) {
    const Stopwatch watch;
    exportList(grid.ColumnDefs(), grid.DataSet(), TProgressoExportacao());
    const double seconds = watch.Seconds();
    boxes.ThrowIfShown(what);
    return seconds;
}

// The pipe the office listens on, from the command line the provider gave it.
std::string OfficePipe(pid_t office) {
    std::ifstream file("/proc/" + std::to_string(office) + "/cmdline", std::ios::binary);
    const std::string prefix = "--accept=pipe,name=";
    for (std::string arg; std::getline(file, arg, '\0');)
        if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size(), arg.find(';') - prefix.size());
    throw Exception("soffice " + std::to_string(office) + " listens on no pipe");
}

}  // namespace

void RunExcelExport(const BenchContext& bench) {
    LoadedList list(bench.Connection, bench.Grid);
    const std::string cells = bench.WorkFile("cells.txt");
    WriteGridCells(bench.Grid, cells);
    const std::string programFile = bench.WorkFile("program.xlsx");
    const std::string minimalFile = bench.WorkFile("minimal.xlsx");
    const std::string openpyxlFile = bench.WorkFile("openpyxl.xlsx");
    ScopedAutomationProvider excel("Excel.Application",
                                   [programFile] { return CreateExcelApplicationSavingTo(programFile); });
    Helper minimal({AMV_BENCH_MINIMAL_XLSX, cells});
    Helper openpyxl({Python, AMV_BENCH_SOURCE_DIR "/openpyxl_writer.py", cells});
    ModalBoxCloser boxes;
    const std::vector<Side> sides = {
        {"program", [&] { return TimeExport(ExportarParaExcel, bench.Grid, boxes, "ExportarParaExcel"); }},
        {"libxlsxwriter (C)", [&] { return minimal.TimedRequest("run " + minimalFile); }},
        {"openpyxl", [&] { return openpyxl.TimedRequest("run " + openpyxlFile); }},
    };
    Report(bench.Figure("Excel export"), bench.Options.Products, sides, Alternate(bench.Options.Runs, sides));
    if (bench.Options.Products <= LargestCompared) CompareWorkbooks({programFile, minimalFile, openpyxlFile});
}

void RunOfficeExport(const BenchContext& bench) {
    LoadedList list(bench.Connection, bench.Grid);
    const std::string cells = bench.WorkFile("cells.txt");
    WriteGridCells(bench.Grid, cells);
    ModalBoxCloser boxes;
    // The program's first run starts the office through the provider; the
    // script then connects to that same office.
    std::unique_ptr<Helper> script;
    pid_t office = 0;
    ScopeGuard end([&] {
        script.reset();
        ShutdownOfficeProvider();
        EndOffice(office);
    });
    const auto startScript = [&] {
        if (script) return;
        office = OfficeProcessId();
        if (office <= 0) throw Exception("the provider started no office");
        script = std::make_unique<Helper>(
            std::vector<std::string>{Python, AMV_BENCH_SOURCE_DIR "/uno_minimal.py", OfficePipe(office), cells});
    };
    const std::vector<Side> sides = {
        {"program", [&] { return TimeExport(ExportarParaOffice, bench.Grid, boxes, "ExportarParaOffice"); }},
        {"python3-uno", [&] { return script->TimedRequest("run"); }},
    };
    // Every document is closed after each run of either side, outside the timing.
    const auto closeDocuments = [&] {
        startScript();
        script->Request("close");
    };
    Report(bench.Figure("Office export"), bench.Options.Products, sides,
           Alternate(bench.Options.Runs, sides, closeDocuments));
    if (bench.Options.Products > LargestCompared) return;
    sides[0].Run();
    sides[1].Run();
    const std::string prefix = bench.WorkFile("office");
    if (script->Request("save " + prefix) != "2") throw Exception("the office does not hold the two documents");
    CompareWorkbooks({prefix + "-0.xlsx", prefix + "-1.xlsx"});
    script->Request("close");
}
