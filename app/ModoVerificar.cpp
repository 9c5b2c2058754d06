#include <ostream>

#include "app/ModosLinhaDeComando.h"
#include "data/UVerificacao.h"

namespace {

const char* Prefixo(TAchado::TNivel nivel) {
    switch (nivel) {
    case TAchado::TNivel::Aviso: return "AVISO: ";
    case TAchado::TNivel::Erro: return "ERRO: ";
    case TAchado::TNivel::Info: break;
    }
    return "  ";
}

void Imprimir(const std::vector<TAchado>& achados, std::ostream& saida) {
    for (const TAchado& achado : achados) saida << Prefixo(achado.Nivel) << achado.Texto << "\n";
}

}  // namespace

int ModoVerificar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros) {
    if (!argumentos.empty()) {
        erros << "--verificar não recebe argumentos.\n";
        return 2;
    }
    const std::vector<TAchado> achados = TVerificacao::Executar();
    Imprimir(achados, saida);
    const bool pode = TVerificacao::PodeTrabalhar(achados);
    saida << (pode ? "O programa pode trabalhar com estas configurações.\n"
                   : "O programa NÃO pode trabalhar com estas configurações: veja as linhas ERRO acima.\n");
    return pode ? 0 : 1;
}
