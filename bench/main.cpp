// amv-bench: see bench/README.md and scripts/bench.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/UPrincipal.h"
#include "app/Version.h"
#include "bench/Figures.h"
#include "platform/automation/Automation.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

namespace {

// Runs the chosen figures one after the other on one connection and one window. Locals are
// destroyed in reverse order, so the window goes before the connection; keep the declarations in
// this order.
int RunFigures(const BenchOptions& options) {
    const DbSettings db = ReadEnvFile(options.EnvFile);
    const auto connection = StoreConnection(db);
    TFPrincipal window;
    const BenchContext bench{options, db, *connection, *window.dbgProdutos};
    if (options.Figures.count("listing")) RunListing(bench);
    if (options.Figures.count("excel")) RunExcelExport(bench);
    if (options.Figures.count("office")) RunOfficeExport(bench);
    if (options.Figures.count("clearing")) RunClearing(bench);
    // "clearing" brings the terminal figure with it; "terminal" alone runs it without RunClearing.
    if (options.Figures.count("clearing") || options.Figures.count("terminal")) RunTerminalClearing(bench);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Parsed before QApplication exists, so a bad command line is reported without starting
        // Qt, and Qt has not yet taken its own options out of argv.
        const BenchOptions options = ParseOptions(argc, argv);
        // Offscreen unless a display is given (the window figure runs on one).
        if (!getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Qt picks its platform here, so QT_QPA_PLATFORM has to be set before.
        QApplication application(argc, argv);
        InstallQtTranslations();
        SetApplicationTitle(AMV_APPLICATION_TITLE);
        RegisterStandardAutomationProviders();
        if (options.Mode == "memory") return RunMemory(options);
        if (options.Mode == "window") return RunWindow(options);
        if (options.Mode == "whole-run") return RunWholeRun(options);
        if (options.Mode == "closing") return RunClosing(options);
        // Reached by every Mode not named above, "run" among them.
        return RunFigures(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "amv-bench: %s\n", error.what());
        return 1;
    }
}
