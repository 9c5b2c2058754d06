// --apagar: the clearing of F3, from the terminal. Without --sim it only
// tells what it would do; with --sim it does what F3 and "Sim" do, through
// the same clearing (ApagarMensagensDaLista), the workbook kept in a folder
// instead of shown.
#include <ostream>
#include <set>

#include "app/ModosLinhaDeComando.h"
#include "app/UColunasExportadas.h"
#include "app/UEtapaNoTerminal.h"
#include "app/PlanilhaExcel.h"
#include "app/ULimpezaDaLista.h"
#include "app/USaidaJson.h"
#include "data/UConfigSistemaQEL.h"
#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/UListaProdutos.h"
#include "data/UServidorDaLoja.h"
#include "data/UVerificacao.h"
#include "platform/automation/excel/ExcelApplication.h"

namespace {

// kFeito is also the status of a run that only tells and of an empty list. kNaoApagou covers a
// failed check, a failed export and a failed clearing, while kSemMarca means the messages are gone
// but the journal's mark brought a warning.
constexpr int kFeito = 0, kNaoApagou = 1, kUso = 2, kSemMarca = 3;

// The defaults are the request of a bare --apagar, which changes nothing.
struct TPedido {
    bool Sim = false;
    bool Json = false;
    std::string Pasta;  // empty: the folder workbooks are kept in
};

// [--sim] [--pasta DIR] [--json], in any order, each once.
bool LerPedido(const ArgumentosModo& argumentos, TPedido& pedido) {
    // --pasta has its "seen" flag here and not in TPedido, because what the request keeps of it is
    // the folder.
    bool pasta = false;
    for (size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        // Each option is turned into the address of its flag, so one test refuses both an unknown
        // word (null) and a repeated one (flag already true).
        bool* opcao = a == "--sim" ? &pedido.Sim : a == "--json" ? &pedido.Json : a == "--pasta" ? &pasta : nullptr;
        if (!opcao || *opcao) return false;
        *opcao = true;
        if (opcao != &pasta) continue;
        // The index moves on to the folder here, so that the loop does not read it as an option:
        // in {"--pasta", "/tmp/x", "--json"} this takes argument 1 and the loop goes on at 2. An
        // empty folder is refused, since an empty Pasta stands for no choice made.
        if (++i == argumentos.size() || argumentos[i].empty()) return false;
        pedido.Pasta = argumentos[i];
    }
    return true;
}

// The command repeats the folder asked for, so the clearing puts its workbook where this request
// would: with Pasta "/tmp/x" it ends in --sim --pasta '/tmp/x'. --json is not carried over.
std::string ComandoParaApagar(const TPedido& pedido) {
    return "apagar-mensagem-venda --apagar --sim" + (pedido.Pasta.empty() ? "" : " --pasta '" + pedido.Pasta + "'");
}

// What is told, in the terminal's sentences or in the JSON object: each
// step adds to both, and the end prints one of them.
class TRelato {
public:
    // The request and both streams are kept by reference and must outlive this object.
    TRelato(const TPedido& pedido, std::ostream& saida, std::ostream& erros)
        : pedido_(pedido), saida_(saida), erros_(erros) {}

    // A key given twice keeps its last value, as QJsonObject::insert replaces.
    void Valor(const char* chave, const QJsonValue& valor) { json_.insert(QString::fromUtf8(chave), valor); }
    // A line for people; in JSON the sentences are "mensagem", one after another.
    void Linha(const std::string& texto) {
        if (!pedido_.Json) saida_ << texto << "\n";
        // The line break goes between sentences, so the JSON text neither starts nor ends with
        // one.
        mensagem_ += (mensagem_.empty() ? "" : "\n") + texto;
    }
    // An error: standard error for people, "erro" in JSON.
    void Erro(const std::string& texto) {
        if (!pedido_.Json) erros_ << texto << "\n";
        erro_ += (erro_.empty() ? "" : "\n") + texto;
    }
    // Ends a run and hands the status back, so that callers can return it directly. In JSON
    // nothing reaches the output before this call, so each path out of the mode has to pass here,
    // and once, for the output to be one object.
    int Fim(int status) {
        if (pedido_.Json) ImprimirJson(JsonDoResultado("apagar", status, json_, mensagem_, erro_), saida_);
        return status;
    }

private:
    const TPedido& pedido_;
    std::ostream& saida_;
    std::ostream& erros_;
    QJsonObject json_;
    std::string mensagem_, erro_;
};

// The store as its server names itself, beside the settings' spelling.
void RelatarLoja(TRelato& relato, TMyConnection& conexao) {
    const LojaDoBanco identidade = LerLojaDoBanco(conexao);
    relato.Valor("loja", QJsonObject{{QStringLiteral("servidor"), JsonTexto(ServidorDaConexao(conexao))},
                                     {QStringLiteral("banco"), JsonTexto(conexao.Database)},
                                     {QStringLiteral("identidade"), JsonTexto(identidade.Chave)},
                                     {QStringLiteral("cnpj"), JsonTexto(identidade.Cnpj)}});
    relato.Linha("Loja: servidor " + ServidorDaConexao(conexao) + ", banco " + conexao.Database +
                 " (o servidor se identifica como " + identidade.Chave + "), CNPJ " +
                 (identidade.Cnpj.empty() ? "não informado em identificacao_servidor" : identidade.Cnpj) + ".");
}

// The same checks as --verificar; an error there would stop the clearing
// part way, so nothing starts. The list is not counted: it is loaded next.
bool Conferir(TRelato& relato, std::ostream* progresso) {
    const TEtapaNoTerminal etapa(progresso, "Conferindo as configurações e o servidor");
    // No listener is given: the findings are told together below, once it is known whether the
    // work can go on.
    const std::vector<TAchado> achados = TVerificacao::Executar({}, false);
    relato.Valor("achados", JsonDosAchados(achados));
    // When the work can go on, warnings appear only in the JSON "achados"; the sentences below are
    // for errors.
    if (TVerificacao::PodeTrabalhar(achados)) return true;
    for (const TAchado& a : achados)
        if (a.Nivel == TAchado::TNivel::Erro) relato.Erro("ERRO: " + a.Texto);
    relato.Erro(
        "Nenhuma mensagem foi apagada: a limpeza não pode ser feita com estas configurações (veja as linhas ERRO"
        " acima, as mesmas de \"apagar-mensagem-venda --verificar\").");
    return false;
}

struct TContagem {
    int64_t Linhas = 0, Produtos = 0;
};

TContagem Contar(TMyQuery& lista) {
    // A product may stand on several rows of the list, and the set counts it once: ids 5, 5, 7
    // give 3 rows and 2 products.
    std::set<int64_t> produtos;
    const std::vector<int64_t> ids = IdsDaLista(lista);
    produtos.insert(ids.begin(), ids.end());
    // The list is left at its first record for whoever walks it next.
    lista.First();
    return {static_cast<int64_t>(ids.size()), static_cast<int64_t>(produtos.size())};
}

// The list's products into a new workbook in the folder asked for; its
// path, or the export's error (nothing is cleared then).
bool Exportar(TMyQuery& lista, const TPedido& pedido, std::ostream* progresso, std::string& planilha,
              std::string& erro) {
    // An exception becomes false plus its text, because this runs inside the callback of
    // ApagarMensagensDaLista, where false is the answer that stops the clearing.
    try {
        TEtapaNoTerminal etapa(progresso, "Exportando a lista para a planilha");
        const Variant excel = CreateExcelApplicationKeepingFilesIn(pedido.Pasta);
        ExportarParaExcelEm(excel, ColunasDaListaDeProdutos(), lista,
                            [&etapa](int32_t feitos, int32_t total) { etapa.Progresso(feitos, total); });
        // The export works in a workbook it adds and makes active, so the path is asked of the
        // active one, after the rows are in.
        planilha = excel.Call("ActiveWorkbook").Call("FullName").AsString();
        return true;
    } catch (const std::exception& e) {
        erro = e.what();
        return false;
    }
}

int Apagar(TRelato& relato, TMyConnection& conexao, TMyQuery& lista, const TPedido& pedido, std::ostream* progresso) {
    std::string planilha, erroDaExportacao;
    // Stays empty when the callback refused, that is, when the export failed; a failure of the
    // clearing itself arrives as EFalhaAoApagar.
    std::optional<TResultadoLimpeza> limpeza;
    try {
        // Optional because this stage starts only inside the callback, after the export's own
        // stage has ended. Declared within the try, it ends before any result or error is told
        // below.
        std::optional<TEtapaNoTerminal> etapa;
        limpeza = ApagarMensagensDaLista(conexao, lista, [&] {
            const bool exportou = Exportar(lista, pedido, progresso, planilha, erroDaExportacao);
            if (exportou) etapa.emplace(progresso, "Guardando a cópia no diário e apagando as mensagens");
            return exportou;
        });
    } catch (const EFalhaAoApagar& erro) {
        relato.Erro("Houve uma falha ao tentar apagar as mensagens.\nMensagem original: " + erro.Message);
        // The sentence that nothing was cleared is told only when NoCommit is not set.
        if (!erro.NoCommit) relato.Erro("Nenhuma mensagem foi apagada.");
        return relato.Fim(kNaoApagou);
    }
    if (!limpeza) {
        relato.Erro("A planilha não pôde ser gravada: " + erroDaExportacao);
        relato.Erro("A exportação falhou: nenhuma mensagem foi apagada.");
        return relato.Fim(kNaoApagou);
    }
    // The state is derived from the mark's warning: no warning gives kLimpezaAplicada, any text
    // gives kLimpezaNaoAplicada.
    relato.Valor("limpeza", QJsonObject{{QStringLiteral("numero"), static_cast<qint64>(limpeza->Numero)},
                                        {QStringLiteral("estado"), limpeza->AvisoDaMarca.empty()
                                                                       ? QString::fromUtf8(kLimpezaAplicada)
                                                                       : QString::fromUtf8(kLimpezaNaoAplicada)}});
    relato.Valor("planilha", JsonTexto(planilha));
    relato.Linha("Planilha gravada: " + planilha);
    relato.Linha("Todas as mensagens foram apagadas com sucesso.");
    // The number is told even when the mark failed, since it is what --restaurar needs to undo the
    // clearing.
    relato.Linha("Limpeza " + std::to_string(limpeza->Numero) +
                 " guardada no diário; para desfazê-la: apagar-mensagem-venda --restaurar " +
                 std::to_string(limpeza->Numero));
    // A warning here does not take back the success told above: the messages are cleared, and only
    // the exit status and the added warning differ.
    if (limpeza->AvisoDaMarca.empty()) return relato.Fim(kFeito);
    relato.Valor("aviso", JsonTexto(limpeza->AvisoDaMarca));
    relato.Erro("Aviso: " + limpeza->AvisoDaMarca);
    return relato.Fim(kSemMarca);
}

int Executar(TRelato& relato, const TPedido& pedido, std::ostream* progresso) {
    // Told first, so that the JSON has it even when the check below ends the run.
    relato.Valor("simulacao", !pedido.Sim);
    if (!Conferir(relato, progresso)) return relato.Fim(kNaoApagou);
    // The connection is declared before the list opened on it, so the list is destroyed first.
    std::unique_ptr<TMyConnection> conexao;
    std::unique_ptr<TMyQuery> lista;
    {
        // The block ends this stage before RelatarLoja prints its lines.
        const TEtapaNoTerminal etapa(progresso, "Carregando a lista de produtos");
        conexao = TDao::CriarConexao("ip");
        lista = AbrirListaProdutos(*conexao);
    }
    RelatarLoja(relato, *conexao);
    const std::string lojasLeram = TConfigSistemaQEL::LojasLeram();
    const TContagem contagem = Contar(*lista);
    relato.Valor("lojas_leram", JsonTexto(lojasLeram));
    relato.Valor("linhas", static_cast<qint64>(contagem.Linhas));
    relato.Valor("produtos", static_cast<qint64>(contagem.Produtos));
    // An empty list ends here with or without --sim, as done: no workbook is made and no clearing
    // is registered.
    if (contagem.Linhas == 0) {
        relato.Linha("Não há mensagens a apagar: nenhum produto com mensagem na venda está listado.");
        relato.Linha("Nada foi alterado.");
        return relato.Fim(kFeito);
    }
    const std::string quantos = std::to_string(contagem.Produtos) + " produto(s) (" + std::to_string(contagem.Linhas) +
                                " linha(s) da lista)";
    // This branch returns before Apagar, the one step that exports and clears, so a request
    // without --sim cannot reach it.
    if (!pedido.Sim) {
        relato.Valor("comando", JsonTexto(ComandoParaApagar(pedido)));
        relato.Linha("Seriam apagadas as mensagens na venda de " + quantos + ", com o código da loja \"" + lojasLeram +
                     "\" em lojas_leram, depois de exportadas para uma planilha.");
        relato.Linha("Para apagar: " + ComandoParaApagar(pedido));
        relato.Linha("Nada foi alterado.");
        return relato.Fim(kFeito);
    }
    relato.Linha("Apagando as mensagens na venda de " + quantos + ", com o código da loja \"" + lojasLeram +
                 "\" em lojas_leram.");
    return Apagar(relato, *conexao, *lista, pedido, progresso);
}

}  // namespace

int ModoApagar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros) {
    TPedido pedido;
    // Wrong arguments are answered in plain text even with --json, because the request was not
    // fully read.
    if (!LerPedido(argumentos, pedido)) {
        erros << "Uso: apagar-mensagem-venda --apagar [--sim] [--pasta PASTA] [--json]\n";
        return kUso;
    }
    // Declared after pedido, to which it keeps a reference.
    TRelato relato(pedido, saida, erros);
    std::ostream* progresso = ErrosNoTerminal() ? &erros : nullptr;
    try {
        return Executar(relato, pedido, progresso);
    } catch (const std::exception& erro) {
        // Ending through the report keeps the JSON whole on an exception too: the values gathered
        // so far are printed together with the error.
        relato.Erro(erro.what());
        relato.Erro("Nenhuma mensagem foi apagada.");
        return relato.Fim(kNaoApagou);
    }
}
