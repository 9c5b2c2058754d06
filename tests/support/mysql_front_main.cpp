// amv-mysql-front: the MySQL front as a program of its own, for the demo and
// the benchmark. It prints the port it listens on (127.0.0.1) and runs until
// it receives SIGTERM, SIGINT or SIGHUP or its parent process ends.
//
//   amv-mysql-front DESTINATION-PORT [--versao 8.0.36] [--metodo caching_sha2_password]

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/support/MySqlFront.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "Uso: amv-mysql-front PORTA-DO-MARIADB [--versao VERSAO] [--metodo METODO]\n"
                 "Informe a porta TCP do MariaDB em 127.0.0.1 que a frente deve atender.\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    char* end = nullptr;
    const long target = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || target <= 0 || target > 65535) return Usage();
    MySqlGreeting greeting;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        if (option == "--versao") greeting.Version = argv[i + 1];
        else if (option == "--metodo") greeting.Method = argv[i + 1];
        else return Usage();
    }
    const pid_t parent = getppid();
    sigset_t ends;
    sigemptyset(&ends);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGINT);
    sigaddset(&ends, SIGHUP);
    // Blocked before any thread starts, so only sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &ends, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) return 0;
    try {
        MySqlFront front(static_cast<int>(target), greeting);
        std::printf("%d\n", front.Port());
        std::fflush(stdout);
        int received = 0;
        sigwait(&ends, &received);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "amv-mysql-front: não foi possível abrir a frente (%s). Verifique a porta.\n",
                     error.what());
        return 1;
    }
    return 0;
}
