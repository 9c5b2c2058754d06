// Memory and the window at start-up, each a process of its own: the main
// window loads the list as at start-up (FormShow: sistema_qel.ini beside the
// executable, CriarConexao("ip"), CarregarProdutos) and paints it. Memory:
// the peak resident memory with the list loaded, then the peak during each
// export of it. Window: how long after the process started the window was
// drawn, and the list shown.
#include <malloc.h>
#include <mysql.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QThread>
#include <fstream>
#include <sstream>

#include "app/UExportarExcel.h"
#include "app/UExportarOffice.h"
#include "app/UPrincipal.h"
#include "bench/Figures.h"
#include "bench/ModalBoxes.h"
#include "bench/Processes.h"
#include "bench/Timing.h"
#include "data/UDao.h"
#include "platform/automation/Automation.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "platform/automation/office/OfficeProvider.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/System.h"
#include "platform/ui/DBGrid.h"

namespace {

// sistema_qel.ini for the window, in a folder that stands for the
// executable's; returns that folder.
std::string PrepareStartUp(const BenchOptions& options, const std::string& name) {
    const DbSettings db = ReadEnvFile(options.EnvFile);
    const std::string dir = options.WorkDir + "/" + name;
    if (!QDir().mkpath(QString::fromStdString(dir))) throw Exception("cannot make " + dir);
    // The store's code for a clearing, from the settings (no connection.conf).
    WriteBenchSettings(dir, db, "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=1\r\n");
    SetExecutableDirOverride(dir);
    CreateBenchUser(db);
    return dir;
}

// Runs the event loop until the grid shows the list, or fails.
void WaitForList(TFPrincipal& window, ModalBoxCloser& boxes) {
    QElapsedTimer waited;
    waited.start();
    while (!window.dbgProdutos->DataSet()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        boxes.ThrowIfShown("The main window");
        if (waited.elapsed() > 600000) throw Exception("the main window did not load the list within 600 s");
        QThread::msleep(1);
    }
}

void KeepPainting(int milliseconds) {
    QElapsedTimer painting;
    painting.start();
    while (painting.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The peak of this process while the export runs, from the memory in use
// before it: what an earlier export freed is handed back to the system
// first, so that it does not stand in this export's peak.
template <class Export>
double ExportPeak(Export exportList, TFPrincipal& window, ModalBoxCloser& boxes, const std::string& what) {
    malloc_trim(0);
    ResetPeakResident();
    exportList(window.dbgProdutos->ColumnDefs(), window.dbgProdutos->DataSet(), TProgressoExportacao());
    boxes.ThrowIfShown(what);
    return PeakResidentMegabytes();
}

// Seconds since this process started (its start time in /proc, in clock
// ticks since boot, against the boot clock).
double SecondsSinceProcessStart() {
    std::ifstream file("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: starttime
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
           std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The last paint of the window's widgets before the list is shown: when the
// window first stood drawn on the screen.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(TFPrincipal& window) : window_(window) { qApp->installEventFilter(this); }
    ~FirstFrame() override { qApp->removeEventFilter(this); }
    double DrawnAt() const { return drawnAt_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &window_ && !window_.dbgProdutos->DataSet())
            drawnAt_ = SecondsSinceProcessStart();
        return false;
    }

private:
    TFPrincipal& window_;
    double drawnAt_ = 0;
};

// The first paint of the count label while it says that the list is loading.
class LoadingShown : public QObject {
public:
    explicit LoadingShown(TFPrincipal& window) : label_(*window.lblQtdeRegistros) { label_.installEventFilter(this); }
    ~LoadingShown() override { label_.removeEventFilter(this); }
    double ShownAt() const { return shownAt_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && shownAt_ == 0 && label_.text().startsWith(QStringLiteral("Carregando")))
            shownAt_ = SecondsSinceProcessStart();
        return false;
    }

private:
    QLabel& label_;
    double shownAt_ = 0;
};

// The list's statements the server is running.
int ListsRunning(TMyConnection& admin) {
    return TDao::AbrirConsulta(admin,
                               "SELECT COUNT(*) FROM information_schema.processlist WHERE"
                               " info LIKE '%msgvendavexo%' AND id <> CONNECTION_ID()")
        ->Fields(0)
        .AsInteger();
}

// Presses Esc on the grid once the list runs on the server, and keeps the
// clock from there. Polled from the window's own event loop, which the
// list's load keeps running.
class EscWhileListing : public QObject {
public:
    EscWhileListing(TFPrincipal& window, TMyConnection& admin) : window_(window), admin_(admin) {
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start(10);
    }
    bool Pressed() const { return pressed_.isValid(); }
    double SecondsSincePress() const { return static_cast<double>(pressed_.nsecsElapsed()) / 1e9; }

private:
    void Poll() {
        if (ListsRunning(admin_) == 0) return;
        poll_.stop();
        pressed_.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window_.dbgProdutos, &press);
        QApplication::sendEvent(window_.dbgProdutos, &release);
    }
    TFPrincipal& window_;
    TMyConnection& admin_;
    QTimer poll_;
    QElapsedTimer pressed_;
};

}  // namespace

int RunMemory(const BenchOptions& options) {
    const std::string dir = PrepareStartUp(options, "memory");
    ModalBoxCloser boxes;
    TFPrincipal window;
    window.show();
    WaitForList(window, boxes);
    KeepPainting(500);
    std::fprintf(stderr, "memory N=%d: %s\n", options.Products, window.lblQtdeRegistros->text().toUtf8().constData());
    const double list = PeakResidentMegabytes();
    ReportValue("memory", options.Products, "program", list, "MB");

    // The Office export first: it runs when Excel cannot, right after the list.
    pid_t office = 0;
    ScopeGuard end([&] {
        ShutdownOfficeProvider();
        EndOffice(office);
    });
    const double peak = ExportPeak(ExportarParaOffice, window, boxes, "ExportarParaOffice");
    office = OfficeProcessId();
    ReportValue("memory, Office export", options.Products, "program", peak, "MB");
    // The office's own peak: soffice.bin, which the launcher may have started.
    double officePeak = PeakResidentMegabytes(std::to_string(office));
    for (const pid_t child : ChildProcesses(office))
        officePeak = std::max(officePeak, PeakResidentMegabytes(std::to_string(child)));
    ReportValue("memory, Office export", options.Products, "LibreOffice", officePeak, "MB");
    const std::string workbook = dir + "/memory.xlsx";
    ScopedAutomationProvider excel("Excel.Application",
                                   [workbook] { return CreateExcelApplicationSavingTo(workbook); });
    ReportValue("memory, Excel export", options.Products, "program",
                ExportPeak(ExportarParaExcel, window, boxes, "ExportarParaExcel"), "MB");

    return 0;
}

int RunWholeRun(const BenchOptions& options) {
    const std::string dir = PrepareStartUp(options, "whole-run");
    const auto admin = AdminConnection(ReadEnvFile(options.EnvFile));
    SavedMessages messages(*admin);
    const std::string workbook = dir + "/whole-run.xlsx";
    ScopedAutomationProvider excel("Excel.Application",
                                   [workbook] { return CreateExcelApplicationSavingTo(workbook); });
    ModalBoxCloser boxes(true);
    TFPrincipal window;
    window.show();
    WaitForList(window, boxes);
    KeepPainting(500);
    const double list = PeakResidentMegabytes();
    const std::string listed = window.lblQtdeRegistros->text().toStdString();
    // The export, the clearing with its journal, and the list loaded again.
    window.btnApagarMensagem->click();
    WaitForList(window, boxes);
    const double whole = PeakResidentMegabytes();
    const std::vector<std::string> shown = boxes.Take();
    if (shown.size() != 2 || shown[1] != "Todas as mensagens foram apagadas com sucesso.") {
        std::string texts;
        for (const std::string& t : shown) texts += "\n  " + t;
        throw Exception("the clearing did not end as it should; the boxes said:" + texts);
    }
    std::fprintf(stderr, "whole run N=%d: %s, then %s; %.1f MB with the list, %.1f MB at the end\n", options.Products,
                 listed.c_str(), window.lblQtdeRegistros->text().toUtf8().constData(), list, whole);
    ReportValue("whole window run", options.Products, "list loaded", list, "MB");
    ReportValue("whole window run", options.Products, "program", whole, "MB");
    return 0;
}

int RunWindow(const BenchOptions& options) {
    PrepareStartUp(options, "window");
    ModalBoxCloser boxes;
    TFPrincipal window;
    const FirstFrame frame(window);
    window.show();
    WaitForList(window, boxes);
    const double listed = SecondsSinceProcessStart();
    std::fprintf(stderr, "window N=%d: drawn %.3f s, %s at %.3f s\n", options.Products, frame.DrawnAt(),
                 window.lblQtdeRegistros->text().toUtf8().constData(), listed);
    if (frame.DrawnAt() <= 0) throw Exception("the window was not drawn before the list");
    ReportValue("window drawn", options.Products, "program", frame.DrawnAt() * 1000, "ms");
    ReportValue("window with the list", options.Products, "program", listed * 1000, "ms");
    return 0;
}

int RunClosing(const BenchOptions& options) {
    PrepareStartUp(options, "closing");
    const auto admin = AdminConnection(ReadEnvFile(options.EnvFile));
    TDao::ExecutarComando(*admin, "SET GLOBAL optimizer_switch = 'join_cache_hashed=off'");
    ScopeGuard hashed([&] { TDao::ExecutarComando(*admin, "SET GLOBAL optimizer_switch = 'join_cache_hashed=on'"); });
    ModalBoxCloser boxes;
    TFPrincipal window;
    const LoadingShown loading(window);
    const EscWhileListing esc(window, *admin);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!esc.Pressed() || window.isVisible()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        boxes.ThrowIfShown("The main window");
        if (window.dbgProdutos->DataSet()) throw Exception("the list ended before Esc was pressed");
        if (waited.elapsed() > 120000) throw Exception("the window was not gone within 120 s");
    }
    const double gone = esc.SecondsSincePress();
    if (ListsRunning(*admin) != 0) throw Exception("the list still runs on the server after the window went");
    std::fprintf(stderr, "closing N=%d: loading shown %.3f s, gone %.3f s after Esc\n", options.Products,
                 loading.ShownAt(), gone);
    if (loading.ShownAt() <= 0) throw Exception("the loading label was never drawn");
    ReportValue("loading label shown", options.Products, "program", loading.ShownAt() * 1000, "ms");
    ReportValue("window gone after Esc", options.Products, "program", gone * 1000, "ms");
    return 0;
}
