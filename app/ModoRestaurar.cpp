#include <cstdio>
#include <ostream>

#include "app/ModosLinhaDeComando.h"
#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/URestaurarLimpeza.h"

namespace {

void Listar(TJornalLimpezas& jornal, std::ostream& saida) {
    const std::vector<TLimpeza> limpezas = jornal.Listar();
    saida << "Diário de limpezas: " << jornal.Caminho() << "\n";
    if (limpezas.empty()) {
        saida << "Nenhuma limpeza registrada.\n";
        return;
    }
    saida << "Número  Data e hora          Banco                          Loja  Produtos  Estado\n";
    for (const TLimpeza& l : limpezas) {
        char linha[64];
        std::snprintf(linha, sizeof linha, "%6lld  ", static_cast<long long>(l.Numero));
        std::string banco = l.Banco + "@" + l.Servidor;
        if (banco.size() < 30) banco.resize(30, ' ');
        char produtos[32];
        std::snprintf(produtos, sizeof produtos, "%8lld", static_cast<long long>(l.Produtos));
        saida << linha << l.Momento << "  " << banco << " " << l.LojasLeram << "     " << produtos << "  " << l.Estado
              << "\n";
    }
}

int Restaurar(TJornalLimpezas& jornal, int64_t numero, std::ostream& saida) {
    const auto conexao = TDao::CriarConexao("ip");
    const TResultadoRestauracao r = RestaurarLimpeza(*conexao, jornal, numero);
    saida << ResumoDaRestauracao(numero, r) << "\n";
    return 0;
}

bool LerNumero(const std::string& texto, int64_t& numero) {
    if (texto.empty() || texto.find_first_not_of("0123456789") != std::string::npos || texto.size() > 18) return false;
    numero = std::stoll(texto);
    return numero > 0;
}

}  // namespace

int ModoRestaurar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros) {
    int64_t numero = 0;
    if (argumentos.size() > 1 || (argumentos.size() == 1 && !LerNumero(argumentos[0], numero))) {
        erros << "Uso: apagar-mensagem-venda --restaurar [número da limpeza]\n";
        return 2;
    }
    try {
        TJornalLimpezas jornal;
        if (numero == 0) {
            Listar(jornal, saida);
            return 0;
        }
        return Restaurar(jornal, numero, saida);
    } catch (const std::exception& erro) {
        erros << erro.what() << "\n";
        return 1;
    }
}
