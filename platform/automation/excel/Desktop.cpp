#include "platform/automation/excel/Desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/automation/Variant.h"
#include "platform/automation/excel/DesktopEntry.h"
#include "platform/sys/ScopeGuard.h"

namespace {

bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string DefaultViewer() {
    QProcess query;
    query.start("xdg-mime", {"query", "default", kXlsxMimeType});
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    return query.readAllStandardOutput().trimmed().toStdString();
}

QString DocumentsFolder() {
    const QString home = QDir::homePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt answers ~/Documents when the user's folders name none.
    if (documents.isEmpty() || (documents == home + "/Documents" && !QFileInfo::exists(documents))) return home;
    return documents;
}

[[noreturn]] void FailOn(const std::string& what, const std::string& path, int error) {
    throw EOleError(what + " " + path + ": " + std::strerror(error));
}

}  // namespace

void RequireSpreadsheetViewer() {
    if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY"))
        throw EOleError("No display to show the spreadsheet on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    const std::string viewer = DefaultViewer();
    if (viewer.empty())
        throw EOleError(std::string("No program is registered to show spreadsheets (") + kXlsxMimeType + ")");
    const std::optional<DesktopEntry> entry = FindDesktopEntry(viewer);
    if (!entry) throw EOleError("The program registered to show spreadsheets, " + viewer + ", is not installed");
    if (const std::string missing = MissingProgram(*entry); !missing.empty())
        throw EOleError("The program registered to show spreadsheets cannot start: " + missing + " (" + entry->Path +
                        ") is not there");
}

std::string WorkbookFolder() {
    const std::string folder = QDir(DocumentsFolder()).filePath("Apagar Mensagem na Venda").toStdString();
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        ::mkdir(folder.c_str(), 0777);  // for the reason: Qt keeps none
        FailOn("Cannot make the folder", folder, errno == EEXIST ? ENOTDIR : errno);
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) FailOn("Cannot write into the folder", folder, errno);
    return folder;
}

std::string CreateNewFile(const std::string& dir, const std::string& stem, const std::string& extension) {
    for (int n = 1; n <= 1000; ++n) {
        const std::string path =
            dir + "/" + stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + "." + extension;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) FailOn("Cannot create", path, errno);
    }
    throw EOleError("Cannot find a free file name for " + stem + " in " + dir);
}

void SyncFile(const std::string& path) {
    const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    for (const std::string& name : {path, folder}) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) FailOn("Cannot open", name, errno);
        ScopeGuard close([fd] { ::close(fd); });
        if (::fsync(fd) != 0) FailOn("Cannot write to the disk", name, errno);
    }
}

void OpenWithDesktop(const std::string& path) {
    // On the heap: a viewer still running when the wait ends keeps its
    // QProcess, which is deleted when the viewer ends.
    auto* viewer = new QProcess;
    viewer->setProcessChannelMode(QProcess::ForwardedChannels);
    viewer->start("xdg-open", {QString::fromStdString(path)});
    ScopeGuard release([viewer] { delete viewer; });
    if (!viewer->waitForStarted(10000)) throw EOleError("Cannot start xdg-open to show " + path);
    const QDeadlineTimer deadline(kViewerStartSeconds * 1000);
    while (!viewer->waitForFinished(50) && viewer->state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // the window keeps painting
    if (viewer->state() != QProcess::NotRunning) {
        release.Dismiss();
        QObject::connect(viewer, &QProcess::finished, viewer, &QObject::deleteLater);
        return;
    }
    if (viewer->exitStatus() != QProcess::NormalExit)
        throw EOleError("The program registered to show spreadsheets could not show " + path + " (xdg-open was killed)");
    if (viewer->exitCode() != 0)
        throw EOleError("The program registered to show spreadsheets could not show " + path +
                        " (xdg-open ended with status " + std::to_string(viewer->exitCode()) + ")");
}
