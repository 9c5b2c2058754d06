/*
 * Prepares a folder for workbooks, creates and flushes files there, and shows them through the
 * desktop's viewer. Nothing is kept between calls: each function takes or returns plain paths, and
 * the caller carries them from one to the next. Both folder functions first make the folder and
 * then test it, so a folder that was already there passes the same tests as a new one. To show a
 * file, OpenWithDesktop makes a pipe, SpawnOpener hands its write end to a background shell, and
 * ReadStatus waits on the other end for the exit status. Failures reach the caller as EOleError,
 * with the system's reason added by FailOn where there is one.
 */
#include "platform/automation/excel/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include <optional>

#include "platform/automation/Variant.h"
#include "platform/automation/excel/DesktopEntry.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/System.h"

// Passed on to posix_spawn, so the shell and the viewer see this program's environment, display
// variables included.
extern char** environ;

namespace {

// A variable set to an empty string counts as not set.
bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string DefaultViewer() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(kXlsxMimeType)});
    // Also false when xdg-mime could not be started, so a missing tool looks the same as no
    // registered viewer: an empty answer. After a timeout the process is killed and waited for
    // briefly, so that query is not destroyed while it still runs.
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    return query.readAllStandardOutput().trimmed().toStdString();
}

// Falls back to the home folder only when Qt names nothing or names a ~/Documents that is not
// there. Another documents folder that is missing is still returned, and WorkbookFolder makes it.
QString DocumentsFolder() {
    const QString home = QDir::homePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt answers ~/Documents when the user's folders name none.
    if (documents.isEmpty() || (documents == home + QStringLiteral("/Documents") && !QFileInfo::exists(documents)))
        return home;
    return documents;
}

[[noreturn]] void FailOn(const std::string& what, const std::string& path, int error) {
    throw EOleError(what + " " + path + ": " + SystemErrorText(error) + ".");
}

// Starts a shell that runs `xdg-open path` in the background and ends at
// once, so that nothing of this program waits for the viewer. When
// xdg-open ends, its exit status is written as text to statusFd. The viewer
// gets a session of its own and none of this program's descriptors: a pipe
// reading this program's output (a terminal's, a test runner's) never waits
// for it.
pid_t SpawnOpener(const std::string& path, int statusFd) {
    // Asking for 10 or above also keeps the copy clear of descriptors 0 to 3, which the file
    // actions below overwrite in the child.
    const int statusCopy = ::fcntl(statusFd, F_DUPFD_CLOEXEC, 10);  // not 3 itself: dup2 onto itself keeps CLOEXEC
    if (statusCopy < 0) FailOn("Não foi possível iniciar o xdg-open para mostrar", path, errno);
    ScopeGuard closeCopy([&] { ::close(statusCopy); });
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    ScopeGuard release([&] {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    });
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The file actions run in the order they were added: the status pipe must become descriptor 3
    // before everything from 4 up, the copy included, is closed.
    posix_spawn_file_actions_adddup2(&actions, statusCopy, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    DefaultBrokenPipesInChild(attributes, POSIX_SPAWN_SETSID);
    // The path arrives as $1 and is never parsed as shell text, so spaces and quotes in it do no
    // harm. "3>&-" closes the pipe for xdg-open and the viewer it starts; otherwise a running
    // viewer would hold the pipe open, and ReadStatus would not see its end. The final "&" lets
    // the outer shell exit at once, while the subshell stays to write the status.
    const char* script = "(xdg-open \"$1\" 3>&-; echo $? >&3) &";
    const char* argv[] = {"sh", "-c", script, "sh", path.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not read here.
    if (const int error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ))
        FailOn("Não foi possível iniciar o xdg-open para mostrar", path, error);
    return pid;
}

// The status written to fd before the deadline (milliseconds); nullopt when
// none came by then. The window keeps painting meanwhile.
std::optional<int> ReadStatus(int fd, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    std::string text;
    while (!deadline.hasExpired()) {
        pollfd ready{fd, POLLIN, 0};
        // Waits of at most 50 ms let the window repaint between polls. User input is left out of
        // processEvents below, so no click or key can start another action during the wait.
        if (::poll(&ready, 1, 50) > 0) {
            char buffer[32];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // End of file is what normally ends the loop: a status that has arrived is kept in
            // text, and reading goes on until the writers have closed the pipe.
            if (got <= 0) break;  // the shell has ended
            text.append(buffer, static_cast<size_t>(got));
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (text.empty()) return {};
    // The shell's echo adds a line break, where atoi stops: "3\n" gives 3.
    return std::atoi(text.c_str());
}

}  // namespace

void RequireSpreadsheetViewer() {
    // The checks run from the general to the particular, each needing the answer of the one
    // before, so the message names the first thing that is absent.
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

namespace {

// The folder itself, not a link to one, and the user's own: a link there
// would send the workbooks wherever it points (a dangling one creates its
// target).
void RequireOwnFolder(const std::string& folder) {
    // lstat describes the link itself, where stat would describe its target and the link test
    // below could never be true.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) FailOn("Não foi possível criar a pasta das planilhas", folder, errno);
    if (S_ISLNK(info.st_mode))
        throw EOleError("A pasta das planilhas " + folder +
                        " é um link simbólico, e links não são seguidos ali. Troque o link por uma pasta de verdade.");
    if (!S_ISDIR(info.st_mode))
        throw EOleError("A pasta das planilhas " + folder +
                        " existe mas não é uma pasta. Mova ou apague o arquivo com esse nome.");
    if (info.st_uid != ::geteuid())
        throw EOleError("A pasta das planilhas " + folder +
                        " pertence a outro usuário. Apague-a ou passe-a para o seu usuário.");
    // O_NOFOLLOW and O_DIRECTORY repeat the link and type tests at the moment of opening, and the
    // open also shows that the folder can be read. The descriptor serves no other purpose.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) FailOn("Não foi possível abrir a pasta das planilhas", folder, errno);
    ::close(fd);
}

}  // namespace

std::string WorkbookFolder() {
    const QString documents = DocumentsFolder();
    const std::string folder = QDir(documents).filePath(QStringLiteral("Apagar Mensagem na Venda")).toStdString();
    if (!QDir().mkpath(documents)) {
        ::mkdir(documents.toLocal8Bit().constData(), 0777);  // for the reason: Qt keeps none
        // mkdir answers EEXIST when something other than a folder has the name, and "file exists"
        // would puzzle the user, so it is reported as "not a directory".
        FailOn("Não foi possível criar a pasta das planilhas", folder, errno == EEXIST ? ENOTDIR : errno);
    }
    // EEXIST is the normal case after the first run. It also covers a file or a link of that name,
    // which RequireOwnFolder then turns down.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        FailOn("Não foi possível criar a pasta das planilhas", folder, errno);
    RequireOwnFolder(folder);
    // Creating files in a folder takes both permissions: write to add the name, execute to reach
    // it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        FailOn("Não é possível gravar na pasta das planilhas", folder, errno);
    return folder;
}

std::string ChosenWorkbookFolder(const std::string& folder) {
    // A relative name is resolved against the current folder once, here, so the returned path
    // keeps its meaning if that folder changes later.
    const std::string absolute = QDir(QString::fromStdString(folder)).absolutePath().toStdString();
    if (!QDir().mkpath(QString::fromStdString(absolute))) {
        ::mkdir(absolute.c_str(), 0777);  // for the reason: Qt keeps none
        FailOn("Não foi possível criar a pasta das planilhas", absolute, errno == EEXIST ? ENOTDIR : errno);
    }
    // isDir follows links, so a link to a folder is accepted here.
    if (!QFileInfo(QString::fromStdString(absolute)).isDir())
        throw EOleError("A pasta das planilhas " + absolute + " não é uma pasta.");
    if (::access(absolute.c_str(), W_OK | X_OK) != 0)
        FailOn("Não é possível gravar na pasta das planilhas", absolute, errno);
    return absolute;
}

std::string CreateNewFile(const std::string& dir, const std::string& stem, const std::string& extension) {
    for (int n = 1; n <= 1000; ++n) {
        // With stem "Vendas" and extension "xlsx", the tries are "Vendas.xlsx", "Vendas (2).xlsx"
        // and so on up to "Vendas (1000).xlsx".
        const std::string path = dir + "/" + stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + "." + extension;
        // O_EXCL makes the test for a free name and the creation one step, so two programs running
        // at once cannot get the same file. The empty file stays behind to hold the name for the
        // caller.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another try; a full disk or a refused permission would fail
        // for the next number too.
        if (errno != EEXIST) FailOn("Não foi possível criar a planilha", path, errno);
    }
    throw EOleError("Não há nome livre para a planilha " + stem + " na pasta " + dir +
                    ": apague ou mova as planilhas antigas dessa pasta.");
}

void SyncFile(const std::string& path) {
    const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    // The file goes first, then its folder: flushing the file alone does not ensure that its name
    // in the folder has reached the disk.
    for (const std::string& name : {path, folder}) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) FailOn("Não foi possível abrir", name, errno);
        ScopeGuard close([fd] { ::close(fd); });
        if (::fsync(fd) != 0) FailOn("Não foi possível gravar no disco", name, errno);
    }
}

void OpenWithDesktop(const std::string& path) {
    int status[2];
    // O_CLOEXEC keeps both ends out of programs started elsewhere in this process, which could
    // otherwise hold the pipe open.
    if (::pipe2(status, O_CLOEXEC) != 0) FailOn("Não foi possível iniciar o xdg-open para mostrar", path, errno);
    ScopeGuard closeRead([&] { ::close(status[0]); });
    {
        // This process must close its own write end before ReadStatus runs. With it open, the pipe
        // would never report its end, and every call would last the full wait.
        ScopeGuard closeWrite([&] { ::close(status[1]); });
        const pid_t shell = SpawnOpener(path, status[1]);
        ::waitpid(shell, nullptr, 0);  // it ends at once; xdg-open runs on in the background
    }
    const std::optional<int> exit = ReadStatus(status[0], kViewerStartSeconds * 1000);
    // No status at all counts as success, since a viewer that is still running has written none.
    if (exit && *exit != 0)
        throw EOleError("O programa de planilhas da área de trabalho não conseguiu mostrar " + path +
                        " (o xdg-open terminou com o código " + std::to_string(*exit) +
                        "). A planilha está gravada nesse arquivo: abra-a pelo gerenciador de arquivos, ou "
                        "escolha o programa padrão para planilhas .xlsx.");
}
