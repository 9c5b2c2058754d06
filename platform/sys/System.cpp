/*
 * Wraps Linux calls in plain functions: program paths, process settings, errno texts, name lookup
 * and TCP connection with a timeout. The address lists and both TCP functions start from one
 * lookup, whose result list frees itself. TcpConnect walks that list: ConnectOnce opens a
 * non-blocking socket for an entry, AwaitConnect waits for the outcome, and the first socket that
 * connects goes to the caller, blocking again. TcpConnectError makes the same walk and closes the
 * socket. The directory override is the one variable kept between calls.
 */
#include "platform/sys/System.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <limits.h>
#include <netdb.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <memory>

#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

namespace {
// A static inside the function is built at first use, so the override is valid even when asked for
// while other globals are still being set up.
std::string& Override() {
    static std::string dir;
    return dir;
}
}  // namespace

std::string ExecutableDir() { return Override().empty() ? ProgramDir() : Override(); }

std::string ProgramDir() {
    char path[PATH_MAX];
    // readlink writes no ending zero, so the string is built from the length it returns.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string exe(path, static_cast<size_t>(n));
    // Keeps the last slash: "/opt/app/prog" gives "/opt/app/".
    return exe.substr(0, exe.rfind('/') + 1);
}

void SetExecutableDirOverride(const std::string& dir) {
    // "/tmp/x" is stored as "/tmp/x/", so callers can append a file name directly. Empty is tested
    // first because back() needs a character, and it stays empty because ExecutableDir reads that
    // as no override.
    Override() = dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

void DisableCoreDumps() {
    const rlimit none{0, 0};
    // Soft and hard limit are both zero, so the process cannot raise the limit again without
    // privileges. The limit concerns core files only; keeping debuggers out takes the dumpable
    // flag below.
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // An ignored signal stays ignored across exec, so a child program inherits this unless it is
    // started with attributes prepared by DefaultBrokenPipesInChild.
    sigaction(SIGPIPE, &ignore, nullptr);
}

int DefaultBrokenPipesInChild(posix_spawnattr_t& attributes, short flags) {
    sigset_t pipes;
    sigemptyset(&pipes);
    sigaddset(&pipes, SIGPIPE);
    if (const int error = posix_spawnattr_setsigdefault(&attributes, &pipes)) return error;
    // Setting flags replaces the whole set, so the caller's flags are merged here instead of being
    // set separately. Without POSIX_SPAWN_SETSIGDEF the signal set stored above would have no
    // effect.
    return posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF));
}

std::string SystemErrorText(int error) {
    switch (error) {
    case ENOSPC: return "o disco está cheio";
    case EDQUOT: return "a cota de disco do usuário acabou";
    case EFBIG: return "o arquivo passou do tamanho que o sistema permite";
    case EACCES: return "permissão negada";
    case EPERM: return "operação não permitida";
    case EROFS: return "o disco é somente leitura";
    case ENOENT: return "não existe";
    case ENOTDIR: return "um dos nomes do caminho não é uma pasta";
    case EISDIR: return "é uma pasta";
    case EEXIST: return "já existe";
    case ELOOP: return "é um link simbólico, e links não são seguidos";
    case ENAMETOOLONG: return "o nome é longo demais";
    case EIO: return "erro de entrada e saída do disco";
    case ENOMEM: return "falta memória";
    case EMFILE:
    case ENFILE: return "arquivos abertos demais";
    case ECONNREFUSED: return "a conexão foi recusada";
    case ETIMEDOUT: return "o tempo de espera acabou";
    case EHOSTUNREACH: return "a máquina não é alcançável pela rede";
    case ENETUNREACH: return "a rede não é alcançável";
    }
    // The name is null for a number the C library does not know; the number itself then takes its
    // place. EPIPE gives "erro do sistema EPIPE" followed by the library's own description in
    // parentheses.
    const char* name = strerrorname_np(error);
    return std::string("erro do sistema ") + (name ? name : std::to_string(error)) + " (" + std::strerror(error) + ")";
}

namespace {

using AddrInfoList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// Asking for stream sockets keeps an address from coming back once per socket type. A failed
// lookup gives an empty list, which callers' loops simply skip. A null service leaves the port
// unset, enough for callers that read only the addresses.
AddrInfoList Resolve(const std::string& host, const char* service) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service, &hints, &found) != 0) found = nullptr;
    return AddrInfoList(found, freeaddrinfo);
}

std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = address->sa_family == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    return inet_ntop(address->sa_family, raw, text, sizeof text) ? text : "";
}

// Waits at most timeoutMs for the non-blocking connect of fd: 0 or the errno.
int AwaitConnect(int fd, const addrinfo& address, int timeoutMs) {
    // A non-blocking connect may finish at once; EINPROGRESS is the one error that means the
    // attempt is still running.
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    pollfd ready{fd, POLLOUT, 0};
    // The socket turns writable when the attempt ends, whether it succeeded or failed, so SO_ERROR
    // must still be read to tell which. A negative timeoutMs would wait without limit.
    const int polled = poll(&ready, 1, timeoutMs);
    if (polled == 0) return ETIMEDOUT;
    if (polled < 0) return errno;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

// One address: the connected socket, blocking again, or -1 and the errno.
int ConnectOnce(const addrinfo& address, int timeoutMs, int* error) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    // Closes the socket on the failure return below. The errno is already stored in *error by
    // then, so close() cannot overwrite it.
    ScopeGuard closeSocket([fd] { close(fd); });
    *error = AwaitConnect(fd, address, timeoutMs);
    if (*error != 0) return -1;
    // Clears only the non-blocking flag and keeps the others. After Dismiss the descriptor belongs
    // to the caller.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    closeSocket.Dismiss();
    return fd;
}

}  // namespace

std::vector<std::string> HostAddresses(const std::string& host) {
    std::vector<std::string> addresses;
    const AddrInfoList found = Resolve(host, nullptr);
    for (const addrinfo* a = found.get(); a; a = a->ai_next) {
        const std::string text = AddressText(a->ai_addr);
        // The linear search keeps the resolver's order, which a sorted set would lose.
        if (!text.empty() && std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.push_back(text);
    }
    return addresses;
}

std::vector<std::string> LocalHostNameAddresses() {
    char host[HOST_NAME_MAX + 1] = {};
    // One byte is held back because a name that is cut short may come without its ending zero.
    if (gethostname(host, sizeof host - 1) != 0) return {};
    return HostAddresses(host);
}

// The error is set before the lookup, so it stands when the list is empty; each attempt then
// overwrites it, with 0 on success. The timeout is per address and does not cover the lookup:
// three silent addresses at 2000 ms can take six seconds.
int TcpConnect(const std::string& host, int port, int timeoutMs, int* error) {
    *error = EADDRNOTAVAIL;
    const AddrInfoList found = Resolve(host, std::to_string(port).c_str());
    for (const addrinfo* a = found.get(); a; a = a->ai_next) {
        const int fd = ConnectOnce(*a, timeoutMs, error);
        if (fd >= 0) return fd;
    }
    return -1;
}

int TcpConnectError(const std::string& host, int port, int timeoutMs) {
    int error = 0;
    const int fd = TcpConnect(host, port, timeoutMs, &error);
    if (fd < 0) return error;
    close(fd);
    return 0;
}
