/*
 * Lists the journal's clearings, shows or exports the copy of one, or puts it back in the
 * database, as the arguments ask. Executar reads the request first and then takes one path: no
 * number lists, --mostrar or --planilha open the journal for reading, and a number without them
 * restores. Each path writes sentences to the two streams and values to a shared JSON object.
 * ModoRestaurar decides which of the two is seen: with --json the same path runs over string
 * buffers, whose text ends up inside the object.
 */
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "app/ModosLinhaDeComando.h"
#include "app/UPlanilhaDaLimpeza.h"
#include "app/USaidaJson.h"
#include "data/UServicoDeRestauracao.h"

namespace {

// kNadaMudou is also the status when a clearing is not found or its workbook is not written.
// kEmParte is kept for ERestauracaoEmParte.
constexpr int kFeito = 0, kNadaMudou = 1, kUso = 2, kSemMarca = 3, kEmParte = 4;

struct TPedido {
    // Zero means that no number was given; LerNumero refuses a zero that is typed.
    int64_t Numero = 0;
    bool DeNovo = false;
    bool Mostrar = false;
    bool Planilha = false;
};

// Longer text is left whole, not cut, so a long name pushes the rest of its row to the right.
std::string Preencher(std::string texto, size_t largura) {
    if (texto.size() < largura) texto.resize(largura, ' ');
    return texto;
}

void Avisar(const std::vector<std::string>& avisos, std::ostream& erros) {
    for (const std::string& aviso : avisos) erros << "Aviso: " << aviso << "\n";
}

void Listar(std::ostream& saida, std::ostream& erros, QJsonObject& json) {
    const TListaDeLimpezas lista = TServicoDeRestauracao().Listar();
    saida << "Diário de limpezas: " << lista.Caminho << "\n";
    // Flushed so that the journal's path comes before the warnings when both streams go to the
    // same terminal.
    saida.flush();
    Avisar(lista.Avisos, erros);
    json.insert(QStringLiteral("diario"), JsonTexto(lista.Caminho));
    QJsonArray limpezas;
    // The array is inserted even when empty, so a reader of the JSON finds the key every time the
    // list was read.
    for (const TLimpeza& l : lista.Limpezas) limpezas.append(JsonDaLimpeza(l));
    json.insert(QStringLiteral("limpezas"), limpezas);
    if (lista.Limpezas.empty()) {
        // "None registered" is said only when the journal holds nothing of other databases either;
        // otherwise the sentence names the database that has none.
        saida << (lista.DeOutrosBancos == 0 ? std::string("Nenhuma limpeza registrada.")
                                            : "Nenhuma limpeza do banco " + lista.Banco + " registrada.")
              << "\n";
    } else {
        saida << "Número  Data e hora          Usuário     Banco                          Loja  Produtos  Estado\n";
        for (const TLimpeza& l : lista.Limpezas) {
            // 32 bytes are enough for any 64-bit number, at most 20 characters, with the padding
            // and the final zero. Number 42 becomes four spaces, "42" and two spaces.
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

// A database null is shown as NULL, so it can be told from an empty text.
std::string Texto(const std::optional<std::string>& valor) { return valor ? *valor : "NULL"; }

void ImprimirProdutos(const std::vector<TProdutoLimpo>& produtos, std::ostream& saida) {
    saida << "produto_id\tbarras\tdescricao\tmsgvenda\n";
    for (const TProdutoLimpo& p : produtos)
        saida << p.ProdutoId << "\t" << Texto(p.Barras) << "\t" << Texto(p.Descricao) << "\t" << Texto(p.MsgVenda)
              << "\n";
}

// The copy of clearing N, printed (--mostrar) and/or written to a workbook
// (--planilha); the journal only read.
int Mostrar(TJornalLimpezas& jornal, const TPedido& pedido, std::ostream& saida, std::ostream& erros,
            QJsonObject& json) {
    const int64_t numero = pedido.Numero;
    const std::optional<TLimpeza> limpeza = jornal.Limpeza(numero);
    if (!limpeza) {
        erros << "Não há limpeza número " << numero << " em " << jornal.Caminho() << ".\n";
        return kNadaMudou;
    }
    saida << "Limpeza " << numero << " (" << limpeza->Momento << ", " << limpeza->Usuario << ", " << limpeza->Banco
          << "@" << limpeza->Servidor << ", " << limpeza->Estado << "): " << limpeza->Produtos << " produto(s)\n";
    const std::vector<TProdutoLimpo> produtos = jornal.Produtos(numero);
    json.insert(QStringLiteral("limpeza"), JsonDaLimpeza(*limpeza));
    if (pedido.Mostrar) {
        ImprimirProdutos(produtos, saida);
        QJsonArray lista;
        for (const TProdutoLimpo& p : produtos) lista.append(JsonDoProduto(p));
        json.insert(QStringLiteral("produtos"), lista);
    }
    if (!pedido.Planilha) return kFeito;
    // The status is 1 here even if --mostrar has just printed the empty copy, because the workbook
    // asked for does not exist.
    if (produtos.empty()) {
        erros << "A limpeza " << numero << " não guardou nenhum produto: nenhuma planilha foi gravada.\n";
        return kNadaMudou;
    }
    saida.flush();
    std::string arquivo;
    // Caught here and not in Executar, so that the message names the clearing and what to check.
    // Products already printed or put in the JSON stay there.
    try {
        arquivo = GravarPlanilhaDaLimpeza(numero, produtos);
    } catch (const std::exception& erro) {
        erros << "A planilha da limpeza " << numero << " não foi gravada: " << erro.what()
              << "\nConfira a pasta de documentos do usuário e o espaço em disco, e tente de novo.\n";
        return kNadaMudou;
    }
    saida << "Planilha gravada: " << arquivo << "\n";
    json.insert(QStringLiteral("planilha"), JsonTexto(arquivo));
    return kFeito;
}

int Restaurar(const TPedido& pedido, std::ostream& saida, std::ostream& erros, QJsonObject& json) {
    // A refusal or failure comes as an exception, turned into a status by Executar; past this line
    // the products were restored.
    const TRestauracao r = TServicoDeRestauracao().Restaurar(pedido.Numero, pedido.DeNovo);
    Avisar(r.Avisos, erros);
    saida << r.Resumo << "\n";
    json.insert(QStringLiteral("restauracao"), JsonDaRestauracao(r.Resultado));
    json.insert(QStringLiteral("resumo"), JsonTexto(r.Resumo));
    // The warning concerns only the journal's mark, so the restoration is still reported in full
    // and just the status changes.
    if (r.Resultado.AvisoDaMarca.empty()) return kFeito;
    json.insert(QStringLiteral("aviso"), JsonTexto(r.Resultado.AvisoDaMarca));
    Avisar({r.Resultado.AvisoDaMarca}, erros);
    return kSemMarca;
}

bool LerNumero(const std::string& texto, int64_t& numero) {
    // At most 18 digits are taken: the largest, 10^18 - 1, fits in int64_t, so stoll cannot
    // overflow. Signs and spaces are refused too, while "007" is read as 7.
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

// [N [--de-novo | --mostrar | --planilha | --mostrar --planilha]], in any
// order, each once. Empty when the request is right; otherwise the wrong
// argument, named.
std::string ProblemaDoPedido(const ArgumentosModo& argumentos, TPedido& pedido) {
    if (argumentos.empty()) return {};
    // The number has to come first; the options after it are free in their order.
    if (!LerNumero(argumentos[0], pedido.Numero))
        return "\"" + argumentos[0] +
               "\" não é o número de uma limpeza (um número inteiro maior que zero, como os que"
               " \"apagar-mensagem-venda --restaurar\" lista).";
    for (size_t i = 1; i < argumentos.size(); ++i) {
        bool* opcao = OpcaoDoPedido(argumentos[i], pedido);
        if (!opcao) return "\"" + argumentos[i] + "\" não é uma opção de --restaurar N.";
        if (*opcao) return "\"" + argumentos[i] + "\" veio mais de uma vez.";
        *opcao = true;
    }
    // Repeated options were refused above, so more than two arguments mean that another option
    // came along: {"12", "--de-novo", "--mostrar"} has three.
    if (pedido.DeNovo && argumentos.size() > 2) return "--de-novo não pode vir com --mostrar nem com --planilha.";
    return {};
}

int Executar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros, QJsonObject& json) {
    TPedido pedido;
    if (const std::string problema = ProblemaDoPedido(argumentos, pedido); !problema.empty()) {
        erros << problema << "\n"
              << "Uso: apagar-mensagem-venda --restaurar [número da limpeza [--de-novo | --mostrar | --planilha]]\n"
                 "(--mostrar e --planilha podem vir juntas.)\n";
        return kUso;
    }
    try {
        if (pedido.Numero == 0) {
            Listar(saida, erros, json);
            return kFeito;
        }
        // Put in before the work starts, so that a failure's JSON still says which clearing was
        // meant.
        json.insert(QStringLiteral("numero"), static_cast<qint64>(pedido.Numero));
        if (pedido.Mostrar || pedido.Planilha) {
            const auto jornal = TServicoDeRestauracao::AbrirParaLer();
            if (!jornal->Aviso().empty()) Avisar({jornal->Aviso()}, erros);
            return Mostrar(*jornal, pedido, saida, erros, json);
        }
        return Restaurar(pedido, saida, erros, json);
    } catch (const ERestauracaoEmParte& erro) {
        // This handler comes before the general one so that a partial restoration keeps its own
        // status and is not told as nothing changed.
        erros << erro.what() << "\n";
        return kEmParte;
    } catch (const std::exception& erro) {
        erros << erro.what() << "\n";
        return kNadaMudou;
    }
}

}  // namespace

int ModoRestaurar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros) {
    QJsonObject json;
    ArgumentosModo resto = argumentos;
    const auto opcaoJson = std::find(resto.begin(), resto.end(), "--json");
    if (opcaoJson == resto.end()) return Executar(argumentos, saida, erros, json);
    // Only the first --json is removed, wherever it stands, so {"--json", "5"} reads as {"5"}. A
    // second one stays and is refused as a wrong argument.
    resto.erase(opcaoJson);
    // Both streams are buffered so that standard output carries the JSON object and nothing else,
    // for wrong arguments as well.
    std::ostringstream texto, erro;
    const int status = Executar(resto, texto, erro, json);
    ImprimirJson(JsonDoResultado("restaurar", status, json, texto.str(), erro.str()), saida);
    return status;
}
