/*
 * Starts other programs, times them or talks to them, and reads process data from /proc.
 * TimeProcess runs one command per call, while a Helper stays alive behind two pipes and answers
 * one line per request, so each request has to be answered before the next is sent. Both start
 * their process through Spawn and collect it through WaitFor, which also turns death by a signal
 * into a non-zero status. EndOffice instead waits for a limited time and then kills.
 */
#include "bench/Processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/Timing.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

extern char** environ;

namespace {

// The pointers lead into the strings of args, so args must outlive the result and stay unchanged.
// The closing null is how exec finds the end of the list.
std::vector<char*> ArgvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// The posix_spawn functions return the error number instead of setting errno, so rc itself goes to
// strerror.
void Check(int rc, const std::string& what) {
    if (rc != 0) throw Exception("cannot start " + what + ": " + std::strerror(rc));
}

// A signal handled here can interrupt waitpid, hence the retry on EINTR. A child ended by a signal
// gives 128 plus its number, as in a shell: SIGKILL (9) gives 137.
int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Takes args by value because posix_spawnp wants writable char pointers. A command without a slash
// is looked up in PATH.
pid_t Spawn(std::vector<std::string> args, posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv = ArgvOf(args);
    pid_t pid = 0;
    Check(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), args[0]);
    return pid;
}

}  // namespace

double TimeProcess(const std::vector<std::string>& argv, const std::string& inputPath, double* peakMegabytes) {
    posix_spawn_file_actions_t actions;
    Check(posix_spawn_file_actions_init(&actions), argv[0]);
    // Destroys the actions on every way out, including a Check that raises.
    ScopeGuard release([&] { posix_spawn_file_actions_destroy(&actions); });
    const std::string input = inputPath.empty() ? "/dev/null" : inputPath;
    Check(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0), argv[0]);
    Check(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0), argv[0]);
    const Stopwatch watch;
    const pid_t pid = Spawn(argv, actions);
    // The child's own VmHWM, read while it runs: its maxrss at the end
    // would also count this process's memory, which it shared until exec.
    while (peakMegabytes) {
        // WNOWAIT leaves an ended child uncollected, so that WaitFor can still read its status.
        // si_pid stays 0 while the child runs, which is why the structure starts zeroed in each
        // turn.
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0) break;
        *peakMegabytes = std::max(*peakMegabytes, PeakResidentMegabytes(std::to_string(pid)));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int status = WaitFor(pid);
    const double seconds = watch.Seconds();
    if (status != 0) throw Exception(argv[0] + " ended with status " + std::to_string(status));
    return seconds;
}

Helper::Helper(const std::vector<std::string>& argv) : name_(argv.at(0)) {
    int toHelper[2], fromHelper[2];
    // O_CLOEXEC closes the original pipe ends in the helper at exec; the copies dup2 makes on its
    // standard input and output stay open. Otherwise the helper would hold a write end of its own
    // input and never see it end.
    if (pipe2(toHelper, O_CLOEXEC) != 0 || pipe2(fromHelper, O_CLOEXEC) != 0)
        throw Exception("cannot make the pipes of " + name_);
    posix_spawn_file_actions_t actions;
    Check(posix_spawn_file_actions_init(&actions), name_);
    ScopeGuard release([&] { posix_spawn_file_actions_destroy(&actions); });
    Check(posix_spawn_file_actions_adddup2(&actions, toHelper[0], STDIN_FILENO), name_);
    Check(posix_spawn_file_actions_adddup2(&actions, fromHelper[1], STDOUT_FILENO), name_);
    pid_ = Spawn(argv, actions);
    // The helper's ends are closed here too: with a write end of the reply pipe still open in this
    // process, reading from a dead helper would block instead of reaching end of file.
    close(toHelper[0]);
    close(fromHelper[1]);
    requests_ = fdopen(toHelper[1], "w");
    replies_ = fdopen(fromHelper[0], "r");
}

// The request pipe is closed before the wait, so a helper sees both "quit" and the end of its
// input. WaitFor has no time limit: a helper that does not end holds up the destructor.
Helper::~Helper() {
    if (requests_) {
        std::fputs("quit\n", requests_);
        std::fclose(requests_);
    }
    if (replies_) std::fclose(replies_);
    if (pid_ > 0) WaitFor(pid_);
}

std::string Helper::Request(const std::string& line) {
    // The stream is buffered, so without the flush the line would stay here while both sides wait
    // for each other.
    if (std::fprintf(requests_, "%s\n", line.c_str()) < 0 || std::fflush(requests_) != 0)
        throw Exception(name_ + " does not take requests any more");
    std::string reply;
    for (int c; (c = std::fgetc(replies_)) != EOF && c != '\n';) reply.push_back(static_cast<char>(c));
    // "ok 0.25" gives "0.25", and a bare "ok" gives the empty string.
    if (reply.rfind("ok", 0) == 0) return reply.size() > 3 ? reply.substr(3) : std::string();
    if (reply.empty()) throw Exception(name_ + " ended without answering \"" + line + "\"");
    throw Exception(name_ + ": " + reply);
}

double Helper::TimedRequest(const std::string& line) {
    const std::string reply = Request(line);
    try {
        return std::stod(reply);
    } catch (const std::exception&) {
        throw Exception(name_ + " answered \"" + reply + "\", not seconds");
    }
}

void EndOffice(pid_t office) {
    if (office <= 0) return;
    // The negative id signals the whole process group, so office must be the leader of its group.
    kill(-office, SIGTERM);
    // Up to 100 waits of 100 ms, about 10 seconds, before SIGKILL. Any non-zero result ends the
    // wait: the process was collected, or there is no such child to wait for.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(office, nullptr, WNOHANG) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-office, SIGKILL);
    waitpid(office, nullptr, 0);
}

double PeakResidentMegabytes(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    // The line counts in kB: "VmHWM: 204800 kB" gives 200. stod skips the blanks before the number
    // and stops at the unit.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    if (pid == "self") throw Exception("/proc/self/status has no VmHWM");
    return 0;
}

void ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The text is only written out at the flush, so a refusal by the kernel shows here.
    if (!clear.flush()) throw Exception("cannot reset the peak resident memory (/proc/self/clear_refs)");
}

std::vector<pid_t> ChildProcesses(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The command name stands in parentheses and may itself hold blanks or ")", so the fields
        // are counted from the last one: "42 (a b) S 7" gives state S and parent 7. A process that
        // ended since the listing leaves no text and is skipped.
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream fields(stat.substr(end + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == pid) children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}
