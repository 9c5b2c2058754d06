/*
 * Redirects HOME, the XDG folders and TMPDIR into one temporary tree and plants a shell script
 * there as the handler of .xlsx files. These are environment variables of the whole process, so
 * the object must exist before the code under test reads them, and programs started later inherit
 * them. The script reports back through opened.txt, which OpenedPaths polls.
 */
#include "tests/support/DesktopSandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {
const char kXlsx[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Ends the process through qFatal when the file cannot be opened or takes fewer bytes than given,
// so callers check nothing.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}
}  // namespace

DesktopSandbox::DesktopSandbox() {
    for (const char* d : {"home", "data/applications", "config", "system-data", "system-config", "tmp"})
        QDir().mkpath(Dir(d));
    qputenv("HOME", Dir("home").toUtf8());
    qputenv("XDG_DATA_HOME", Dir("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", Dir("config").toUtf8());
    qputenv("XDG_DATA_DIRS", Dir("system-data").toUtf8());  // none of the machine's own programs
    qputenv("XDG_CONFIG_DIRS", Dir("system-config").toUtf8());
    qputenv("TMPDIR", Dir("tmp").toUtf8());
    // These describe the machine's real session, browser and display, which the xdg tools consult
    // when they choose how to open a file.
    for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                          "MATE_DESKTOP_SESSION_ID", "BROWSER", "WAYLAND_DISPLAY"})
        qunsetenv(v);
    qputenv("DISPLAY", ":97");
}

void DesktopSandbox::Reset() {
    qputenv("DISPLAY", ":97");
    qunsetenv("WAYLAND_DISPLAY");
    for (const char* f : {"config/mimeapps.list", "config/user-dirs.dirs", "opened.txt"}) QFile::remove(Dir(f));
    // viewer.sh lies outside both folders, so it stays on disk, but no entry names it any more.
    for (const char* d : {"data/applications", "home"}) {
        QDir(Dir(d)).removeRecursively();
        QDir().mkpath(Dir(d));
    }
}

void DesktopSandbox::RegisterXlsxViewer(const QByteArray& then) {
    const QString script = Dir("viewer.sh");
    // Quoting $1 and printing it with %s keeps spaces and backslashes in the path, and >> keeps
    // the earlier paths.
    Write(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Dir("opened.txt").toUtf8() + "'\n" + then + "\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RegisterXlsxEntry("amv-test-viewer.desktop", "[Desktop Entry]\nType=Application\nName=Test viewer\nExec=" +
                                                     script.toUtf8() + " %f\nMimeType=" + kXlsx + ";\n");
}

void DesktopSandbox::RegisterXlsxEntry(const QString& file, const QByteArray& content) {
    const QString path = Dir("data/applications/" + file);
    QDir().mkpath(QFileInfo(path).path());
    Write(path, content);
    // xdg-mime answers from mimeapps.list only entries whose program it
    // finds; from the desktop's cache it answers any, as a stale one does.
    const QString id = QString(file).replace('/', '-');
    QProcess::execute("xdg-mime", {"default", id, kXlsx});
    // The whole cache is rewritten, so it names just the entry registered last.
    Write(Dir("data/applications/mimeinfo.cache"), "[MIME Cache]\n" + QByteArray(kXlsx) + "=" + id.toUtf8() + ";\n");
}

void DesktopSandbox::SetDocumentsFolder(const QString& path) {
    Write(Dir("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"" + path.toUtf8() + "\"\n");
}

QStringList DesktopSandbox::XlsxFiles() const {
    QStringList files;
    for (QDirIterator it(home_.path(), {"*.xlsx"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    // The iterator promises no order; sorting makes the list comparable.
    files.sort();
    return files;
}

// The viewer is a process of its own and may write after the opener has returned, hence a look
// every 50 ms for up to 10 s. With expected 0 the first look ends the wait, and after the deadline
// the shorter list is returned without an error.
QStringList DesktopSandbox::OpenedPaths(int expected) const {
    QDeadlineTimer deadline(10000);
    QStringList paths;
    do {
        QFile f(Dir("opened.txt"));
        paths = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                            : QStringList();
        if (paths.size() >= expected) break;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return paths;
}
