/*
 * Launches soffice with posix_spawnp, polls for its end without blocking, and stops it by
 * signalling its process group. The pid is the only state passed between these steps: StartOffice
 * returns it, and OfficeExitStatus and StopOffice take it. Once either has reaped the child, the
 * pid must not be used again, since the system may give it to another process.
 */
#include "platform/automation/office/OfficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/System.h"

extern char** environ;

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        // A variable set to an empty string counts as no display.
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

std::vector<std::string> OfficeArguments(const std::string& pipeName) {
    std::vector<std::string> args = {"soffice",     "--norestore",   "--nologo",
                                     "--nodefault", "--nolockcheck", "--accept=pipe,name=" + pipeName + ";urp;"};
    if (!HasDisplay()) args.insert(args.end(), {"--headless", "--invisible"});
    return args;
}

// The posix_spawn family returns its error number instead of setting errno, so rc itself goes to
// strerror.
void Check(int rc, const char* what) {
    if (rc != 0) throw Exception(std::string("Cannot start LibreOffice (") + what + "): " + std::strerror(rc));
}

}  // namespace

pid_t StartOffice(const std::string& pipeName) {
    std::vector<std::string> args = OfficeArguments(pipeName);
    std::vector<char*> argv;
    // argv only borrows the strings' buffers: args must stay alive and unchanged until the spawn.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    Check(posix_spawn_file_actions_init(&actions), "file actions");
    ScopeGuard actionsGuard([&] { posix_spawn_file_actions_destroy(&actions); });
    Check(posix_spawnattr_init(&attributes), "attributes");
    ScopeGuard attributesGuard([&] { posix_spawnattr_destroy(&attributes); });

    sigset_t noSignals;
    sigemptyset(&noSignals);
    // The office outlives the program: it keeps none of the program's
    // descriptors, or a pipe reading the program's output would never end.
    Check(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0), "stdin");
    Check(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0), "stdout");
    // File actions run in the order added, so stderr copies a stdout that is already /dev/null.
    Check(posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO), "stderr");
    Check(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1), "descriptors");
    // With SETSID the child leads its own process group, numbered as its pid, which StopOffice's
    // kill(-pid) relies on.
    Check(DefaultBrokenPipesInChild(attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK), "flags");
    Check(posix_spawnattr_setsigmask(&attributes, &noSignals), "signals");

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "soffice", &actions, &attributes, argv.data(), environ);
    if (rc == ENOENT) throw Exception("Cannot start LibreOffice: soffice not found on PATH");
    Check(rc, "soffice");
    return pid;
}

std::optional<int> OfficeExitStatus(pid_t pid) {
    int status = 0;
    const pid_t rc = waitpid(pid, &status, WNOHANG);
    if (rc == 0) return std::nullopt;
    if (rc < 0) return 0;  // already reaped elsewhere: gone, nothing to report
    // For example, an office ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

void StopOffice(pid_t pid) {
    kill(-pid, SIGTERM);
    // Up to 50 waits of 100 ms: about 5 s to end in order before SIGKILL.
    for (int i = 0; i < 50; ++i) {
        if (OfficeExitStatus(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
