// apagar-mensagem-venda-senha [--seed N]
//
// Reads the clear password from the first line of standard input (never
// from the arguments, which other users can see) and prints its scrambled
// form for key "senha" of sistema_qel.ini. When standard input is a
// terminal, what is typed is not echoed. Exit status: 0 printed, 1 the
// password cannot be stored, 2 wrong arguments.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "data/DeploySettings.h"
#include "data/SenhaEmbaralhada.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

namespace {

const char Uso[] =
    "Uso: apagar-mensagem-venda-senha [--seed N]\n"
    "Lê a senha da primeira linha da entrada padrão (sem mostrá-la) e imprime\n"
    "a senha embaralhada para a chave \"senha\" da seção [ip] do sistema_qel.ini.\n"
    "A senha vai byte a byte como foi lida; um CR no fim da linha é descartado.\n"
    "  --seed N   a semente, de 0 a 255 (sem ela, uma semente ao acaso)\n";

struct Opcoes {
    std::optional<uint8_t> semente;
    bool ajuda = false;
};

std::optional<uint8_t> LerSemente(const std::string& texto) {
    unsigned valor = 0;
    const char* fim = texto.data() + texto.size();
    const auto [ptr, erro] = std::from_chars(texto.data(), fim, valor);
    if (texto.empty() || erro != std::errc() || ptr != fim || valor > 255) return std::nullopt;
    return static_cast<uint8_t>(valor);
}

// Raises Exception on anything but --seed N and --help. The message names
// no argument: a password typed there by mistake is not repeated.
Opcoes LerOpcoes(int argc, char* argv[]) {
    Opcoes opcoes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            opcoes.ajuda = true;
        } else if (arg == "--seed" && i + 1 < argc) {
            opcoes.semente = LerSemente(argv[++i]);
            if (!opcoes.semente) throw Exception("--seed pede um número de 0 a 255");
        } else {
            throw Exception("argumento não reconhecido (a senha é lida da entrada padrão, nunca dos argumentos)");
        }
    }
    return opcoes;
}

uint8_t SementeAoAcaso() {
    std::random_device fonte;
    return static_cast<uint8_t>(std::uniform_int_distribution<unsigned>(0, 255)(fonte));
}

// The terminal's settings from before the echo was turned off, put back on
// every way out, a signal that ends the program included.
termios TerminalOriginal;

void RestaurarTerminalESair(int sinal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &TerminalOriginal);
    signal(sinal, SIG_DFL);
    raise(sinal);
}

std::string LerLinha() {
    std::string linha;
    std::getline(std::cin, linha);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    return linha;
}

// The prompt comes once the echo is off: what is typed after it never shows.
std::string LerSenhaDoTerminal() {
    tcgetattr(STDIN_FILENO, &TerminalOriginal);
    termios semEco = TerminalOriginal;
    semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    semEco.c_lflag |= ECHONL;
    for (const int sinal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sinal, RestaurarTerminalESair);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    ScopeGuard restaurar([] { tcsetattr(STDIN_FILENO, TCSANOW, &TerminalOriginal); });
    std::cerr << "Senha: " << std::flush;
    return LerLinha();
}

std::string LerSenha() { return isatty(STDIN_FILENO) ? LerSenhaDoTerminal() : LerLinha(); }

int Executar(const Opcoes& opcoes) {
    if (opcoes.ajuda) {
        std::cout << Uso;
        return 0;
    }
    const std::string senha = LerSenha();
    const uint8_t semente = opcoes.semente ? *opcoes.semente : SementeAoAcaso();
    std::cout << EmbaralharParaGravar(senha, DeploySettings::ChaveSenha, semente) << '\n';
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    Opcoes opcoes;
    try {
        opcoes = LerOpcoes(argc, argv);
    } catch (const Exception& e) {
        std::cerr << "apagar-mensagem-venda-senha: " << e.Message << '\n' << Uso;
        return 2;
    }
    try {
        return Executar(opcoes);
    } catch (const Exception& e) {
        std::cerr << "apagar-mensagem-venda-senha: " << e.Message << '\n';
        return 1;
    }
}
