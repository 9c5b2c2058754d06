#include "data/ULimpezaMensagens.h"

#include <charconv>
#include <future>
#include <optional>

#include "data/UCopiaEmParalelo.h"
#include "data/UDao.h"
#include "data/UEscritaConferida.h"
#include "data/UJornalLimpezas.h"
#include "data/UServidorDaLoja.h"
#include "platform/db/MyRollbackGuard.h"
#include "platform/db/MyRowReader.h"

namespace {

// The journal could not keep the copy: the clearing stops before its UPDATE.
[[noreturn]] void SemCopia(const EJornalLimpezas& erro) {
    throw EJornalLimpezas(
        "Nenhuma mensagem foi apagada: a cópia do que seria apagado não pôde ser guardada.\r\n"
        "Motivo: " +
        erro.Message);
}

int64_t LerId(const std::string& texto) {
    int64_t id = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), id);
    if (erro != std::errc() || fim != texto.data() + texto.size() || texto.empty() || texto[0] == '+')
        throw Exception("O produto_id \"" + texto + "\" não é um número inteiro; nada foi alterado.");
    return id;
}

// What the journal does for the copy; the clearing ends here when it
// cannot.
template <class F>
auto NoJornal(F&& f) {
    try {
        return f();
    } catch (const EJornalLimpezas& erro) {
        SemCopia(erro);
    }
}

// The copy read from the server a row at a time into the journal's record
// as the rows come (the journal writes on a thread of its own meanwhile):
// it is never held whole in memory. The journal's transaction is taken
// first, so that a journal in use stops the clearing before the store is
// read. With conferidas, each row's id, description and digest (the read's
// sixth column) are kept for the guarded clearing too.
std::unique_ptr<TJornalLimpezas::TRegistro> Copiar(TMyConnection& conexao, TJornalLimpezas& jornal,
                                                   const TLimpeza& limpeza, const std::string& leitura,
                                                   std::vector<TLinhaConferida>* conferidas) {
    auto registro = NoJornal([&] { return jornal.Iniciar(limpeza); });
    TMyRowReader linhas(conexao, leitura);
    const auto ler = [&](TProdutoLimpo& p) {
        if (!linhas.Next()) return false;
        p = {LerId(linhas.Value(0).value_or("")), linhas.Value(1), linhas.Value(2), linhas.Value(3), linhas.Value(4)};
        if (conferidas) conferidas->push_back({p.ProdutoId, p.Descricao.value_or(""), linhas.Value(5).value_or("")});
        return true;
    };
    NoJornal([&] { CopiarEmParalelo(ler, [&](const TProdutoLimpo& p) { registro->Adicionar(p); }); });
    return registro;
}

// The copy kept and the UPDATE sent. In a transaction the UPDATE stays
// undone until the commit, so the journal commits the copy on a thread of
// its own while the server clears, and the commit waits for both: a copy
// that cannot be kept still rolls the clearing back. Without transactions
// an UPDATE cannot be undone, so the copy is committed first.
void GuardarCopiaEApagar(TMyConnection& conexao, TJornalLimpezas& jornal, const TLimpeza& limpeza,
                         const TEscritaProtegida& escrita, const std::string& leitura, const std::string& comando,
                         const TPassosDaLimpeza& passos, TResultadoLimpeza& resultado) {
    std::vector<TLinhaConferida> conferidas;
    const auto registro = Copiar(conexao, jornal, limpeza, leitura, escrita.Conferida() ? &conferidas : nullptr);
    if (passos.DepoisDaLeitura) passos.DepoisDaLeitura();
    const auto confirmar = [&] { return NoJornal([&] { return registro->Confirmar(); }); };
    const auto apagar = [&] { TDao::ExecutarComando(conexao, comando, {limpeza.LojasLeram}); };
    if (!escrita.Transacional()) {
        resultado.Numero = confirmar();
        if (passos.DepoisDaCopia) passos.DepoisDaCopia();
        if (escrita.Conferida()) resultado.Mantidos = ApagarConferindo(conexao, conferidas, limpeza.LojasLeram);
        else apagar();
        return;
    }
    auto guardada = std::async(std::launch::async, confirmar);
    apagar();  // a failure here waits for the journal's thread as it unwinds
    resultado.Numero = guardada.get();
    if (passos.DepoisDaCopia) passos.DepoisDaCopia();
}

// The retention rule, applied once the clearing is done: a journal that
// cannot be pruned now is pruned at a later clearing, so a failure here
// changes nothing of the clearing's outcome.
void PodarJornal(TJornalLimpezas& jornal) {
    if (jornal.SomenteLeitura()) return;
    try {
        jornal.Podar(TJornalLimpezas::kDiasDeRetencao);
    } catch (const EJornalLimpezas&) {
    }
}

}  // namespace

std::vector<int64_t> IdsDaLista(TMyQuery& lista) {
    std::vector<int64_t> ids;
    ids.reserve(static_cast<size_t>(lista.RecordCount()));
    TField& campo = lista.FieldByName("produto_id");
    for (lista.First(); !lista.Eof(); lista.Next()) ids.push_back(LerId(campo.AsString()));
    return ids;
}

std::string IdsEmTexto(const std::vector<int64_t>& ids) {
    std::string texto;
    texto.reserve(ids.size() * 8);
    for (const int64_t id : ids) texto += std::to_string(id) + ",";
    if (!texto.empty()) texto.pop_back();
    return texto;
}

namespace {
// The statements of the ids joined once (IdsEmTexto).
std::string ApagarMensagensDe(const std::string& ids) {
    return " UPDATE produto SET msgvenda = NULL   , lojas_leram = ? WHERE produto_id IN(" + ids + ")";
}
constexpr char kParaAtualizar[] = " FOR UPDATE";
// With comResumo, each row's digest as the sixth column (kResumoDaLinha),
// for writes that go without a lock.
std::string LerParaCopiaDe(const std::string& ids, bool comResumo = false) {
    return std::string("SELECT produto_id, barras, descricao, msgvenda, lojas_leram") +
           (comResumo ? std::string(", ") + kResumoDaLinha : "") + " FROM produto WHERE produto_id IN(" + ids + ")";
}
}  // namespace

std::string ComandoApagarMensagens(const std::vector<int64_t>& ids) { return ApagarMensagensDe(IdsEmTexto(ids)); }

std::string ComandoLerParaCopia(const std::vector<int64_t>& ids, bool paraAtualizar, bool comResumo) {
    return LerParaCopiaDe(IdsEmTexto(ids), comResumo) + (paraAtualizar ? kParaAtualizar : "");
}

std::string ResumoDaLimpeza(const TResultadoLimpeza& resultado) {
    if (resultado.Mantidos.empty()) return "Todas as mensagens foram apagadas com sucesso.";
    constexpr size_t kNomeados = 20;
    std::string texto = "As mensagens foram apagadas, menos as de " + std::to_string(resultado.Mantidos.size()) +
                        " produto(s) que outra conexão mudou enquanto a limpeza corria (depois da cópia, antes"
                        " do UPDATE): esses ficaram como estão no banco, sem nada apagado, e a cópia do que foi"
                        " lido está guardada na limpeza número " +
                        std::to_string(resultado.Numero) + ".\r\nProduto(s) mantido(s):";
    for (size_t i = 0; i < resultado.Mantidos.size() && i < kNomeados; ++i)
        texto += "\r\n" + std::to_string(resultado.Mantidos[i].ProdutoId) + " " + resultado.Mantidos[i].Descricao;
    if (resultado.Mantidos.size() > kNomeados)
        texto += "\r\n... e mais " + std::to_string(resultado.Mantidos.size() - kNomeados) + " produto(s).";
    return texto + "\r\nEles continuam na lista: para apagar as mensagens deles também, repita a limpeza.";
}

std::unique_ptr<TJornalLimpezas> AbrirJornalDaLimpeza() {
    try {
        auto jornal = std::make_unique<TJornalLimpezas>();
        // Not brought now, the user's old clearings are brought at a later
        // clearing or restore; this one is kept either way.
        ImportarJornalDoUsuario(*jornal);
        return jornal;
    } catch (const EJornalLimpezas& erro) {
        SemCopia(erro);
    }
}

// The way is found by trying the lock rather than by reading the grants:
// roles, wildcard database names and global privileges all count, and only
// the server weighs them all.
TEscritaProtegida::TEscritaProtegida(TMyConnection& conexao)
    : conexao_(conexao),
      modo_(ProdutoTransacional(conexao)      ? TModo::Transacao
            : TravarProduto(conexao, "WRITE") ? TModo::Trava
                                              : TModo::Conferida) {
    if (modo_ == TModo::Transacao) conexao_.StartTransaction();
}

TEscritaProtegida::~TEscritaProtegida() {
    if (!aberta_) return;
    if (Transacional()) {
        TMyRollbackGuard desfazer(conexao_);
    } else {
        Destravar();
    }
}

void TEscritaProtegida::Confirmar() {
    if (Transacional()) conexao_.Commit();
    aberta_ = false;
    if (!Transacional()) Destravar();
}

// A connection gone has released its locks with it.
void TEscritaProtegida::Destravar() {
    if (modo_ != TModo::Trava) return;
    try {
        if (conexao_.Connected()) TDao::ExecutarComando(conexao_, "UNLOCK TABLES");
    } catch (const std::exception&) {
    }
}

TResultadoLimpeza ApagarMensagensComCopia(TMyConnection& conexao, TJornalLimpezas& jornal,
                                          const std::vector<int64_t>& ids, const std::string& lojasLeram,
                                          const TPassosDaLimpeza& passos) {
    // Both statements carry every id, joined once: checked before anything
    // is sent, the read at the longest it may be (with the digest).
    const std::string lista = IdsEmTexto(ids);
    const std::string comando = ApagarMensagensDe(lista);
    TDao::GarantirConexao(conexao);
    conexao.CheckStatementSize(LerParaCopiaDe({}, true).size() + lista.size() + sizeof kParaAtualizar);
    conexao.CheckStatementSize(comando.size() + lojasLeram.size() + 10);
    const TLimpeza limpeza = NovaLimpeza(conexao, LerLojaDoBanco(conexao), lojasLeram);
    TEscritaProtegida escrita(conexao);
    const std::string leitura = LerParaCopiaDe(lista, escrita.Conferida()) +
                                (escrita.Transacional() ? kParaAtualizar : "");
    TResultadoLimpeza resultado;
    GuardarCopiaEApagar(conexao, jornal, limpeza, escrita, leitura, comando, passos, resultado);
    if (passos.AntesDeConfirmar) passos.AntesDeConfirmar();
    escrita.Confirmar();
    try {
        jornal.MarcarEstado(resultado.Numero, kLimpezaAplicada);
    } catch (const EJornalLimpezas& erro) {
        resultado.AvisoDaMarca = "As mensagens foram apagadas e a cópia está guardada como a limpeza número " +
                                 std::to_string(resultado.Numero) +
                                 ", mas ela não pôde ser marcada como aplicada"
                                 " (isso será conferido na próxima listagem ou restauração). " +
                                 erro.Message;
    }
    PodarJornal(jornal);
    return resultado;
}
