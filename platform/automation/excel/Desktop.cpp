#include "platform/automation/excel/Desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/automation/Variant.h"

namespace {

bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string DefaultViewer() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(kXlsxMimeType)});
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    return query.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace

void RequireSpreadsheetViewer() {
    if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY"))
        throw EOleError("No display to show the spreadsheet on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    if (DefaultViewer().empty())
        throw EOleError(std::string("No program is registered to show spreadsheets (") + kXlsxMimeType + ")");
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
        if (errno != EEXIST) throw EOleError("Cannot create " + path + ": " + std::strerror(errno));
    }
    throw EOleError("Cannot find a free file name for " + stem + " in " + dir);
}

void OpenWithDesktop(const std::string& path) {
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path)}))
        throw EOleError("Cannot start xdg-open to show " + path);
}
