#include <cstdio>
#include <map>
#include <ostream>

#include "app/ModosLinhaDeComando.h"
#include "app/UPlanilhaDaLimpeza.h"
#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/URestaurarLimpeza.h"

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

// Records left "não aplicada" checked against the store, when it answers:
// the listing shows what really happened, and the journal, opened for
// writing only then, keeps it. A store out of reach leaves them as they are,
// and the listing says so.
std::map<int64_t, std::string> Conferir(TJornalLimpezas& jornal, const std::vector<TLimpeza>& limpezas,
                                        std::ostream& saida) {
    bool pendente = false;
    for (const TLimpeza& l : limpezas) pendente = pendente || l.Estado == kLimpezaNaoAplicada;
    if (!pendente) return {};
    std::map<int64_t, std::string> reais;
    try {
        const auto conexao = TDao::CriarConexao("ip");
        reais = ConferirLimpezasPendentes(*conexao, jornal);
    } catch (const std::exception& erro) {
        saida << "Não foi possível conferir no banco as limpezas \"não aplicada\" (" << erro.what() << ").\n";
        return {};
    }
    try {
        const auto gravar = TJornalLimpezas::Abrir(TJornalLimpezas::TModo::Usar, jornal.Caminho());
        if (gravar && !gravar->SomenteLeitura())
            for (const auto& [numero, estado] : reais) gravar->MarcarEstado(numero, estado);
    } catch (const EJornalLimpezas& erro) {
        saida << "Os estados conferidos não puderam ser gravados no diário (" << erro.what() << ").\n";
    }
    return reais;
}

void Listar(std::ostream& saida) {
    const std::string caminho = TJornalLimpezas::CaminhoPadrao();
    saida << "Diário de limpezas: " << caminho << "\n";
    const auto jornal = TJornalLimpezas::Abrir(TJornalLimpezas::TModo::Ler, caminho);
    std::vector<TLimpeza> limpezas = jornal ? jornal->Listar() : std::vector<TLimpeza>{};
    if (limpezas.empty()) {
        saida << "Nenhuma limpeza registrada.\n";
        return;
    }
    const std::map<int64_t, std::string> reais = Conferir(*jornal, limpezas, saida);
    saida << "Número  Data e hora          Usuário     Banco                          Loja  Produtos  Estado\n";
    for (const TLimpeza& l : limpezas) {
        char numero[32], produtos[32];
        std::snprintf(numero, sizeof numero, "%6lld  ", static_cast<long long>(l.Numero));
        std::snprintf(produtos, sizeof produtos, "%8lld", static_cast<long long>(l.Produtos));
        const auto real = reais.find(l.Numero);
        saida << numero << l.Momento << "  " << Preencher(l.Usuario, 11) << " "
              << Preencher(l.Banco + "@" + l.Servidor, 30) << " " << l.LojasLeram << "     " << produtos << "  "
              << (real == reais.end() ? l.Estado : real->second) << "\n";
    }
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

int Restaurar(TJornalLimpezas& jornal, const TPedido& pedido, std::ostream& saida, std::ostream& erros) {
    const auto conexao = TDao::CriarConexao("ip");
    const TResultadoRestauracao r = RestaurarLimpeza(*conexao, jornal, pedido.Numero, pedido.DeNovo);
    saida << ResumoDaRestauracao(pedido.Numero, r) << "\n";
    if (r.AvisoDaMarca.empty()) return kFeito;
    erros << "Aviso: " << r.AvisoDaMarca << "\n";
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
            Listar(saida);
            return kFeito;
        }
        const std::string caminho = TJornalLimpezas::CaminhoPadrao();
        const bool somenteLer = pedido.Mostrar || pedido.Planilha;
        const auto jornal = TJornalLimpezas::Abrir(
            somenteLer ? TJornalLimpezas::TModo::Ler : TJornalLimpezas::TModo::Usar, caminho);
        if (!jornal) {
            erros << "Não há diário de limpezas em " << caminho << ": nenhuma limpeza foi feita neste computador"
                  << " por este programa. Nada foi alterado.\n";
            return kNadaMudou;
        }
        if (somenteLer) return Mostrar(*jornal, pedido, saida, erros);
        if (const std::string aviso = ImportarJornalDoUsuario(*jornal); !aviso.empty())
            erros << "Aviso: " << aviso << "\n";
        return Restaurar(*jornal, pedido, saida, erros);
    } catch (const std::exception& erro) {
        erros << erro.what() << "\n";
        return kNadaMudou;
    }
}
