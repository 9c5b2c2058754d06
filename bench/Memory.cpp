// Memory: the main window shown offscreen loads the list as at start-up
// (FormShow: sistema_qel.ini beside the executable, CriarConexao("ip"),
// CarregarProdutos) and paints it; then the process's peak resident memory.
#include <mysql.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <fstream>

#include "app/UPrincipal.h"
#include "bench/Figures.h"
#include "bench/ModalBoxes.h"
#include "bench/Timing.h"
#include "data/UDao.h"
#include "platform/sys/System.h"

namespace {

const char* const BenchUser = "amv_bench";

// VmHWM of /proc/self/status, in megabytes (2^20 bytes).
double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    throw Exception("/proc/self/status has no VmHWM");
}

void WriteSettings(const std::string& dir, const DbSettings& db) {
    std::ofstream ini(dir + "/sistema_qel.ini", std::ios::binary);
    ini << "[ip]\r\nlocal=" << db.Server() << "\r\ndatabase=" << db.Database << "\r\nusuario=" << BenchUser << "\r\n";
    if (!ini.flush()) throw Exception("cannot write " + dir + "/sistema_qel.ini");
}

// The settings file has no "senha": the program logs in with the
// deployment's default password, which this user is given.
void CreateBenchUser(const DbSettings& db) {
    const std::string password = TDao::LerConfiguracao("ip").Senha;
    const auto admin = AdminConnection(db);
    std::string quoted(password.size() * 2 + 1, '\0');
    quoted.resize(mysql_real_escape_string(admin->Handle(), quoted.data(), password.data(), password.size()));
    const std::string user = std::string("'") + BenchUser + "'@'" + db.Host + "'";
    TDao::ExecutarComando(*admin, "CREATE OR REPLACE USER " + user + " IDENTIFIED BY '" + quoted + "'");
    TDao::ExecutarComando(*admin, "GRANT SELECT, UPDATE ON " + db.Database + ".* TO " + user);
}

// Runs the event loop until the count label shows the list, or fails.
void WaitForList(TFPrincipal& window, ModalBoxCloser& boxes) {
    const QString empty = window.lblQtdeRegistros->text();
    QElapsedTimer waited;
    waited.start();
    while (window.lblQtdeRegistros->text() == empty) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        boxes.ThrowIfShown("The main window");
        if (waited.elapsed() > 300000) throw Exception("the main window did not load the list within 300 s");
        QThread::msleep(1);
    }
    QElapsedTimer painting;
    painting.start();
    while (painting.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int RunMemory(const BenchOptions& options) {
    const DbSettings db = ReadEnvFile(options.EnvFile);
    const std::string dir = options.WorkDir + "/memory";
    if (!QDir().mkpath(QString::fromStdString(dir))) throw Exception("cannot make " + dir);
    WriteSettings(dir, db);
    SetExecutableDirOverride(dir);
    CreateBenchUser(db);

    ModalBoxCloser boxes;
    TFPrincipal window;
    window.show();
    WaitForList(window, boxes);
    std::fprintf(stderr, "memory N=%d: %s\n", options.Products, window.lblQtdeRegistros->text().toUtf8().constData());
    ReportValue("memory", options.Products, "program", PeakResidentMegabytes(), "MB");
    return 0;
}
