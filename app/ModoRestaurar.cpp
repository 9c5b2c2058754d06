#include <cstdio>
#include <ostream>

#include "app/ModosLinhaDeComando.h"
#include "app/UPlanilhaDaLimpeza.h"
#include "data/UServicoDeRestauracao.h"

namespace {

constexpr int kFeito = 0, kNadaMudou = 1, kUso = 2, kSemMarca = 3;

struct TPedido {
    int64_t Numero = 0;
    bool DeNovo = false;
    bool Mostrar = false;
    bool Planilha = false;
};

std::string Preencher(std::string texto, size_t largura) {
    if (texto.size() < largura) texto.resize(largura, ' ');
    return texto;
}

void Avisar(const std::vector<std::string>& avisos, std::ostream& erros) {
    for (const std::string& aviso : avisos) erros << "Aviso: " << aviso << "\n";
}

void Listar(std::ostream& saida, std::ostream& erros) {
    const TListaDeLimpezas lista = TServicoDeRestauracao().Listar();
    saida << "Diário de limpezas: " << lista.Caminho << "\n";
    saida.flush();
    Avisar(lista.Avisos, erros);
    if (lista.Limpezas.empty()) {
        saida << (lista.DeOutrosBancos == 0 ? std::string("Nenhuma limpeza registrada.")
                                            : "Nenhuma limpeza do banco " + lista.Banco + " registrada.")
              << "\n";
    } else {
        saida << "Número  Data e hora          Usuário     Banco                          Loja  Produtos  Estado\n";
        for (const TLimpeza& l : lista.Limpezas) {
            char numero[32], produtos[32];
            std::snprintf(numero, sizeof numero, "%6lld  ", static_cast<long long>(l.Numero));
            std::snprintf(produtos, sizeof produtos, "%8lld", static_cast<long long>(l.Produtos));
            saida << numero << l.Momento << "  " << Preencher(l.Usuario, 11) << " "
                  << Preencher(l.Banco + "@" + l.Servidor, 30) << " " << l.LojasLeram << "     " << produtos << "  "
                  << l.Estado << "\n";
        }
    }
    if (lista.DeOutrosBancos > 0)
        saida << lista.DeOutrosBancos << " limpeza(s) de outros bancos também guardada(s) neste diário; "
              << "liste-as com as configurações do banco em que foram feitas.\n";
}

std::string Texto(const std::optional<std::string>& valor) { return valor ? *valor : "NULL"; }

void ImprimirProdutos(const std::vector<TProdutoLimpo>& produtos, std::ostream& saida) {
    saida << "produto_id\tbarras\tdescricao\tmsgvenda\n";
    for (const TProdutoLimpo& p : produtos)
        saida << p.ProdutoId << "\t" << Texto(p.Barras) << "\t" << Texto(p.Descricao) << "\t" << Texto(p.MsgVenda)
              << "\n";
}

// The copy of clearing N, printed (--mostrar) and/or written to a workbook
// (--planilha); the journal only read.
int Mostrar(TJornalLimpezas& jornal, const TPedido& pedido, std::ostream& saida, std::ostream& erros) {
    const int64_t numero = pedido.Numero;
    const std::optional<TLimpeza> limpeza = jornal.Limpeza(numero);
    if (!limpeza) {
        erros << "Não há limpeza número " << numero << " em " << jornal.Caminho() << ".\n";
        return kNadaMudou;
    }
    saida << "Limpeza " << numero << " (" << limpeza->Momento << ", " << limpeza->Usuario << ", " << limpeza->Banco
          << "@" << limpeza->Servidor << ", " << limpeza->Estado << "): " << limpeza->Produtos << " produto(s)\n";
    const std::vector<TProdutoLimpo> produtos = jornal.Produtos(numero);
    if (pedido.Mostrar) ImprimirProdutos(produtos, saida);
    if (!pedido.Planilha) return kFeito;
    if (produtos.empty()) {
        erros << "A limpeza " << numero << " não guardou nenhum produto: nenhuma planilha foi gravada.\n";
        return kNadaMudou;
    }
    saida.flush();
    std::string arquivo;
    try {
        arquivo = GravarPlanilhaDaLimpeza(numero, produtos);
    } catch (const std::exception& erro) {
        erros << "A planilha da limpeza " << numero << " não foi gravada: " << erro.what()
              << "\nConfira a pasta de documentos do usuário e o espaço em disco, e tente de novo.\n";
        return kNadaMudou;
    }
    saida << "Planilha gravada: " << arquivo << "\n";
    return kFeito;
}

int Restaurar(const TPedido& pedido, std::ostream& saida, std::ostream& erros) {
    const TRestauracao r = TServicoDeRestauracao().Restaurar(pedido.Numero, pedido.DeNovo);
    Avisar(r.Avisos, erros);
    saida << r.Resumo << "\n";
    if (r.Resultado.AvisoDaMarca.empty()) return kFeito;
    Avisar({r.Resultado.AvisoDaMarca}, erros);
    return kSemMarca;
}

bool LerNumero(const std::string& texto, int64_t& numero) {
    if (texto.empty() || texto.find_first_not_of("0123456789") != std::string::npos || texto.size() > 18) return false;
    numero = std::stoll(texto);
    return numero > 0;
}

bool* OpcaoDoPedido(const std::string& nome, TPedido& pedido) {
    if (nome == "--de-novo") return &pedido.DeNovo;
    if (nome == "--mostrar") return &pedido.Mostrar;
    if (nome == "--planilha") return &pedido.Planilha;
    return nullptr;
}

// [N [--de-novo | --mostrar | --planilha | --mostrar --planilha]], in any order, each once.
bool LerPedido(const ArgumentosModo& argumentos, TPedido& pedido) {
    if (argumentos.empty()) return true;
    if (argumentos.size() > 3 || !LerNumero(argumentos[0], pedido.Numero)) return false;
    for (size_t i = 1; i < argumentos.size(); ++i) {
        bool* opcao = OpcaoDoPedido(argumentos[i], pedido);
        if (!opcao || *opcao) return false;
        *opcao = true;
    }
    return !pedido.DeNovo || argumentos.size() == 2;
}

}  // namespace

int ModoRestaurar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros) {
    TPedido pedido;
    if (!LerPedido(argumentos, pedido)) {
        erros << "Uso: apagar-mensagem-venda --restaurar [número da limpeza [--de-novo | --mostrar | --planilha]]\n"
                 "(--mostrar e --planilha podem vir juntas.)\n";
        return kUso;
    }
    try {
        if (pedido.Numero == 0) {
            Listar(saida, erros);
            return kFeito;
        }
        if (pedido.Mostrar || pedido.Planilha)
            return Mostrar(*TServicoDeRestauracao::AbrirParaLer(), pedido, saida, erros);
        return Restaurar(pedido, saida, erros);
    } catch (const std::exception& erro) {
        erros << erro.what() << "\n";
        return kNadaMudou;
    }
}
