#include "platform/sys/System.h"

#include <arpa/inet.h>
#include <limits.h>
#include <netdb.h>
#include <unistd.h>

#include <memory>

#include "platform/sys/SysUtils.h"

namespace {
std::string& Override() {
    static std::string dir;
    return dir;
}
}  // namespace

std::string ExecutableDir() { return Override().empty() ? ProgramDir() : Override(); }

std::string ProgramDir() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

void SetExecutableDirOverride(const std::string& dir) {
    Override() = dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

std::string LocalIPv4Address() {
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        throw Exception("Não foi possível obter o nome desta máquina");
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host, nullptr, &hints, &found);
    if (rc != 0 || !found)
        throw Exception(std::string("Não foi possível resolver o endereço de ") + host + ": " + gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, freeaddrinfo);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    return text;
}
