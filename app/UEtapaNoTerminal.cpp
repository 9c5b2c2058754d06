/*
 * A watcher thread prints the step's name once the delay has passed; progress calls then redraw
 * that same terminal line, and the destructor rewrites it with the time taken. The mutex guards
 * the two flags and the stream while the watcher lives. Without a stream no thread starts and
 * nothing is printed.
 */
#include "app/UEtapaNoTerminal.h"

#include <unistd.h>

#include <QLocale>
#include <cstdio>
#include <ostream>

namespace {
std::string Agrupado(int32_t n) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n).toStdString(); }

// One decimal with a comma: 2.34 seconds gives "2,3".
std::string Segundos(std::chrono::steady_clock::duration d) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.1f", std::chrono::duration<double>(d).count());
    std::string s = texto;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}
}  // namespace

bool ErrosNoTerminal() { return ::isatty(STDERR_FILENO) == 1; }

TEtapaNoTerminal::TEtapaNoTerminal(std::ostream* erros, std::string nome, std::chrono::milliseconds apos)
    : erros_(erros), nome_(std::move(nome)), inicio_(std::chrono::steady_clock::now()), apos_(apos) {
    if (erros_) vigia_ = std::thread([this] { Vigiar(); });
}

TEtapaNoTerminal::~TEtapaNoTerminal() {
    if (!erros_) return;
    {
        // Set under the lock, so that the watcher cannot miss the wake-up between testing the flag
        // and going to sleep.
        const std::lock_guard<std::mutex> trava(mutex_);
        terminou_ = true;
    }
    fim_.notify_one();
    // Once joined, no watcher is left to write mostrada_ or the stream, so both are used below
    // without the lock.
    vigia_.join();
    if (mostrada_)
        *erros_ << "\r\x1b[K" << nome_ << ": " << Segundos(std::chrono::steady_clock::now() - inicio_) << " s\n"
                << std::flush;
}

// The step's name, once it has run for the time given.
void TEtapaNoTerminal::Vigiar() {
    std::unique_lock<std::mutex> trava(mutex_);
    // The wait releases the mutex, so progress calls are not held up meanwhile.
    if (fim_.wait_until(trava, inicio_ + apos_, [this] { return terminou_; })) return;
    Mostrar();
}

void TEtapaNoTerminal::Mostrar() {
    mostrada_ = true;
    *erros_ << nome_ << "..." << std::flush;
}

void TEtapaNoTerminal::Progresso(int32_t feitos, int32_t total) {
    if (!erros_) return;
    const std::lock_guard<std::mutex> trava(mutex_);
    const auto agora = std::chrono::steady_clock::now();
    // A call 40 ms after the last drawn one is dropped, unless feitos has reached total.
    if (!mostrada_ || (agora - ultimo_ < std::chrono::milliseconds(100) && feitos < total)) return;
    ultimo_ = agora;
    *erros_ << "\r\x1b[K" << nome_ << ": " << Agrupado(feitos) << " de " << Agrupado(total) << " linhas" << std::flush;
}
