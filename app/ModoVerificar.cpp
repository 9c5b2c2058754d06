/*
 * Runs the checks of TVerificacao and turns the findings into lines or one JSON object, with
 * status 0 when work is possible and 1 when not. Lines are printed from the callback while the
 * checks run; the JSON waits for the complete result.
 */
#include <ostream>

#include "app/ModosLinhaDeComando.h"
#include "app/USaidaJson.h"
#include "data/UVerificacao.h"

namespace {

const char* Prefixo(TAchado::TNivel nivel) {
    switch (nivel) {
    case TAchado::TNivel::Aviso: return "AVISO: ";
    case TAchado::TNivel::Erro: return "ERRO: ";
    // Info leaves the switch for the plain indent below.
    case TAchado::TNivel::Info: break;
    }
    return "  ";
}

// A finding of several lines (a server's message with its reason) goes on
// indented lines of its own.
void Imprimir(const TAchado& achado, std::ostream& saida) {
    saida << Prefixo(achado.Nivel);
    for (const char c : achado.Texto) {
        // Carriage returns are dropped, so "a\r\nb" prints "a" and then "b" on an indented line.
        if (c == '\r') continue;
        saida << c;
        if (c == '\n') saida << "      ";
    }
    saida << "\n";
    saida.flush();
}

}  // namespace

int ModoVerificar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros) {
    // True only when --json is the sole argument.
    const bool json = argumentos == ArgumentosModo{"--json"};
    if (!argumentos.empty() && !json) {
        erros << "--verificar não recebe argumentos (veio \"" << argumentos.front() << "\"); só --json.\n";
        return 2;
    }
    const std::vector<TAchado> achados = TVerificacao::Executar([&](const TAchado& achado) {
        if (!json) Imprimir(achado, saida);
    });
    const bool pode = TVerificacao::PodeTrabalhar(achados);
    const char* conclusao = pode ? "O programa pode trabalhar com estas configurações."
                                 : "O programa NÃO pode trabalhar com estas configurações: veja as linhas ERRO acima.";
    const int status = pode ? 0 : 1;
    if (json) ImprimirJson(JsonDaVerificacao(achados, pode, conclusao, status), saida);
    else saida << conclusao << "\n";
    return status;
}
