#pragma once
// What a terminal mode tells on standard error while a step is slow: a step
// that has run for a second says so ("Carregando a lista de produtos..."),
// an export then says how far it is, and the step's line ends with how long
// it took. A step done within the second, and every step when standard
// error is not a terminal (a pipe, a file, a playbook), prints nothing.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

// Whether the process's standard error is a terminal.
bool ErrosNoTerminal();

class TEtapaNoTerminal {
public:
    // erros nullptr: the step is silent.
    TEtapaNoTerminal(std::ostream* erros, std::string nome,
                     std::chrono::milliseconds apos = std::chrono::milliseconds(1000));
    ~TEtapaNoTerminal();
    TEtapaNoTerminal(const TEtapaNoTerminal&) = delete;
    TEtapaNoTerminal& operator=(const TEtapaNoTerminal&) = delete;

    // Rows done of the total, told once the step is shown, at most ten
    // times a second and always at the end.
    void Progresso(int32_t feitos, int32_t total);

private:
    void Vigiar();
    void Mostrar();
    std::ostream* erros_;
    std::string nome_;
    std::chrono::steady_clock::time_point inicio_;
    std::chrono::milliseconds apos_;
    std::chrono::steady_clock::time_point ultimo_{};
    std::mutex mutex_;
    std::condition_variable fim_;
    bool terminou_ = false;
    bool mostrada_ = false;
    std::thread vigia_;
};
