/*
 * Runs a MariaDB server in a temporary folder through scripts/mariadb and opens SQL connections to
 * it. The start command prints the path of an env file, whose values stay in env_ until the next
 * Start; the port and process id come from there, even after the server has gone. Stop and Kill
 * then occupy the port with a socket, which Start releases before it runs the script. SilentServer
 * stands apart: it only listens, so a client's connect succeeds while nothing here answers it.
 */
#include "tests/support/PrivateMariaDb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/sys/SysUtils.h"

namespace {
constexpr int ScriptTimeoutMs = 120'000;

// The value of one line of the env file: KEY=plain or KEY='quoted', where a
// quote inside is written '\''.
std::string ShellUnquote(const std::string& text) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Quotes switch the state and are dropped; a backslash escapes only outside them. So
        // 'it'\''s' gives it's: the second quote ends the quoting, \' adds a plain quote, and the
        // next one resumes it.
        if (text[i] == '\'') quoted = !quoted;
        else if (text[i] == '\\' && !quoted && i + 1 < text.size()) out += text[++i];
        else out += text[i];
    }
    return out;
}

std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw Exception("cannot read " + path);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        // Split at the first =, so a value may hold more of them. Lines without one are skipped,
        // and the last of repeated keys wins.
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = ShellUnquote(line.substr(eq + 1));
    }
    return values;
}

// The template cache goes to the build folder, so that a test that gives
// itself another HOME still finds it.
QProcessEnvironment ScriptEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("AMV_MARIADB_CACHE") && env.contains("AMV_BUILD_DIR"))
        env.insert("AMV_MARIADB_CACHE", env.value("AMV_BUILD_DIR") + "/mariadb-cache");
    return env;
}

// Runs scripts/mariadb with the arguments; returns what it printed.
std::string RunScript(const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(ScriptEnvironment());
    // A read from standard input meets the end of file at once instead of waiting on the test's
    // terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(PrivateMariaDb::SourceDir() + "/scripts/mariadb"), args);
    const bool finished = process.waitForFinished(ScriptTimeoutMs);
    // Also taken when the script could not be started, since waitForFinished is false then too.
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Exception("scripts/mariadb " + args.join(' ').toStdString() + " failed: " +
                        process.readAllStandardError().toStdString() + process.errorString().toStdString());
    return process.readAllStandardOutput().trimmed().toStdString();
}

// The state letter follows the command name, which is in parentheses and may contain some itself,
// so the last ") " counts: "42 (a) b) S 1" gives S. An unreadable file counts as X, dead, because
// a thread can end between the listing and this read.
char ThreadState(const QString& statPath) {
    std::ifstream stat(statPath.toStdString());
    std::string content;
    if (!stat || !std::getline(stat, content)) return 'X';
    const auto paren = content.rfind(") ");
    return paren != std::string::npos && paren + 2 < content.size() ? content[paren + 2] : 'X';
}

// True while any thread of the process still runs: a killed server's main
// thread turns zombie before the others end, and until they do the server
// still holds its port.
bool ProcessAlive(pid_t pid) {
    const QString tasks = QString("/proc/%1/task").arg(pid);
    // A process that is gone has no task folder; the list is then empty and the answer false.
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const char state = ThreadState(tasks + "/" + task + "/stat");
        if (state != 'Z' && state != 'X') return true;
    }
    return false;
}
}  // namespace

PrivateMariaDb::PrivateMariaDb(const std::vector<std::string>& fixtures, WithTls tls)
    : dir_(std::make_unique<QTemporaryDir>()), tls_(tls == WithTls::Yes) {
    if (!dir_->isValid()) throw Exception("cannot create a temporary folder for the server");
    Start({});
    // Loaded in the order given, so a schema must come before the rows that need it.
    for (const std::string& fixture : fixtures) Load(fixture);
}

PrivateMariaDb::~PrivateMariaDb() {
    // An exception must not leave a destructor, so a failed stop is dropped and the port is still
    // released.
    try {
        if (Running()) Stop();
    } catch (...) {
    }
    ReleasePort();
}

void PrivateMariaDb::Start(const std::vector<std::string>& extraArgs) {
    QStringList args{"start", dir_->path(), "--watch", QString::number(getpid())};
    if (tls_) args << "--tls";
    for (const std::string& arg : extraArgs) args << QString::fromStdString(arg);
    // The test's own hold on the port would otherwise keep the new server from binding it.
    ReleasePort();
    env_ = ReadEnvFile(RunScript(args));
    // Set only once the env file is read, because Running goes on to ask for the process id in it.
    running_ = true;
}

std::string PrivateMariaDb::SourceDir() {
    const QByteArray dir = qgetenv("AMV_SOURCE_DIR");
    if (dir.isEmpty()) throw Exception("AMV_SOURCE_DIR is not set: run the test through ctest");
    return dir.toStdString();
}

std::string PrivateMariaDb::FixturePath(const std::string& fixtureName) {
    // "schema" and "schema.sql" name the same file; the size test keeps a bare ".sql" from passing
    // for a suffix.
    const bool hasSuffix = fixtureName.size() > 4 && fixtureName.ends_with(".sql");
    return SourceDir() + "/tests/fixtures/" + fixtureName + (hasSuffix ? "" : ".sql");
}

void PrivateMariaDb::Load(const std::string& fixtureName) { LoadFile(FixturePath(fixtureName)); }

void PrivateMariaDb::LoadFile(const std::string& path) {
    if (!QFile::exists(QString::fromStdString(path))) throw Exception("no such SQL file: " + path);
    RunScript({"load", dir_->path(), QString::fromStdString(path)});
}

std::string PrivateMariaDb::Value(const std::string& key) const {
    const auto it = env_.find(key);
    if (it == env_.end()) throw Exception("the server's env file has no " + key);
    return it->second;
}

int PrivateMariaDb::Port() const { return std::stoi(Value("AMV_DB_PORT")); }

pid_t PrivateMariaDb::Pid() const { return static_cast<pid_t>(std::stol(Value("AMV_DB_PID"))); }

std::string PrivateMariaDb::Dir() const { return dir_->path().toStdString(); }

SqlEndpoint PrivateMariaDb::UserEndpoint() const {
    return SqlEndpoint{Host(), Port(), "", User(), Password(), Database()};
}

SqlEndpoint PrivateMariaDb::AdminEndpoint() const {
    return SqlEndpoint{Host(), Port(), "", AdminUser(), AdminPassword(), Database()};
}

// The connection is a temporary of the return statement, so session variables, temporary tables
// and open transactions do not carry over to the next call.
uint64_t PrivateMariaDb::Exec(const std::string& sql) const {
    SqlEndpoint admin = AdminEndpoint();
    admin.Socket = Socket();
    return SqlExec(SqlConnect(admin).get(), sql);
}

SqlRows PrivateMariaDb::Query(const std::string& sql) const {
    SqlEndpoint admin = AdminEndpoint();
    admin.Socket = Socket();
    return SqlQuery(SqlConnect(admin).get(), sql);
}

void PrivateMariaDb::Stop() {
    RunScript({"stop", dir_->path()});
    running_ = false;
    // Only after the script has stopped the server can its port be bound here.
    HoldPort();
}

void PrivateMariaDb::Kill() {
    const pid_t pid = Pid();
    if (ProcessAlive(pid)) ::kill(pid, SIGKILL);
    // SIGKILL takes effect some time after kill returns, so this waits up to 10 s for the last
    // thread, and with it the port, to go.
    for (int i = 0; i < 1000 && ProcessAlive(pid); ++i) QThread::msleep(10);
    if (ProcessAlive(pid)) throw Exception("server " + std::to_string(pid) + " survives SIGKILL");
    running_ = false;
    HoldPort();
}

// Port 0 lets the kernel choose. The caller owns the returned descriptor; on failure the result is
// -1 with errno telling why.
int BoundLoopbackSocket(int port, bool reuseAddress) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    if (reuseAddress) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    const int error = errno;
    ::close(fd);
    // close may change errno, so the error of bind is put back for the caller's message.
    errno = error;
    return -1;
}

// A socket bound to the port but not listening: a connect there is refused,
// as at a server that is down, and another test's server cannot take the
// port over meanwhile. Without SO_REUSEADDR the hold is exclusive; when the
// dead server's connections still linger in TIME_WAIT only a reusing bind
// gets through, which still keeps out every client socket.
void PrivateMariaDb::HoldPort() {
    ReleasePort();
    portHold_ = BoundLoopbackSocket(Port(), false);
    // When this bind fails too, portHold_ stays negative and the port is simply not held; no error
    // is raised.
    if (portHold_ < 0) portHold_ = BoundLoopbackSocket(Port(), true);
}

void PrivateMariaDb::ReleasePort() {
    if (portHold_ >= 0) ::close(portHold_);
    // -1 stands for no hold, so a second release closes nothing.
    portHold_ = -1;
}

void PrivateMariaDb::Restart() {
    // Passing the old port on lets clients set up before the restart reach the new server. It is
    // also known after Stop or Kill, as env_ keeps its values.
    const std::string port = std::to_string(Port());
    if (Running()) Stop();
    Start({"--keep-data", "--port", port});
}

// The flag is tested first because Pid throws while env_ is empty. The second test notices a
// server that ended by itself.
bool PrivateMariaDb::Running() const { return running_ && ProcessAlive(Pid()); }

SilentServer::SilentServer() {
    fd_ = BoundLoopbackSocket(0, false);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::listen(fd_, 64) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The text is taken before close, which may overwrite errno.
        const std::string error = std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        throw Exception("silent server: " + error);
    }
    port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() { ::close(fd_); }
