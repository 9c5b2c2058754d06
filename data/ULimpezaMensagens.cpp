#include "data/ULimpezaMensagens.h"

#include <charconv>
#include <future>
#include <optional>

#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/UServidorDaLoja.h"
#include "platform/db/MyRollbackGuard.h"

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

// The copy kept in the journal; the clearing ends here when it cannot be.
int64_t GuardarCopia(TJornalLimpezas& jornal, const TLimpeza& limpeza, const TMyQuery& copia) {
    try {
        return jornal.Registrar(limpeza, copia);
    } catch (const EJornalLimpezas& erro) {
        SemCopia(erro);
    }
}

// The copy kept and the UPDATE sent. In a transaction the UPDATE stays
// undone until the commit, so the journal writes the copy on a thread of its
// own while the server clears, and the commit waits for both: a copy that
// cannot be kept still rolls the clearing back. Without transactions an
// UPDATE cannot be undone, so the copy is kept first.
int64_t GuardarCopiaEApagar(TMyConnection& conexao, TJornalLimpezas& jornal, const TLimpeza& limpeza,
                            const TEscritaProtegida& escrita, const std::vector<int64_t>& ids,
                            const std::string& comando, const TPassosDaLimpeza& passos) {
    const auto copia = TDao::AbrirConsulta(conexao, ComandoLerParaCopia(ids, escrita.Transacional()));
    const auto apagar = [&] { TDao::ExecutarComando(conexao, comando, {limpeza.LojasLeram}); };
    if (!escrita.Transacional()) {
        const int64_t numero = GuardarCopia(jornal, limpeza, *copia);
        if (passos.DepoisDaCopia) passos.DepoisDaCopia();
        apagar();
        return numero;
    }
    auto guardada = std::async(std::launch::async, [&] { return GuardarCopia(jornal, limpeza, *copia); });
    apagar();  // a failure here waits for the journal's thread as it unwinds
    const int64_t numero = guardada.get();
    if (passos.DepoisDaCopia) passos.DepoisDaCopia();
    return numero;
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

std::string ComandoApagarMensagens(const std::vector<int64_t>& ids) {
    return " UPDATE produto SET msgvenda = NULL   , lojas_leram = ? WHERE produto_id IN(" + IdsEmTexto(ids) + ")";
}

std::string ComandoLerParaCopia(const std::vector<int64_t>& ids, bool paraAtualizar) {
    return "SELECT produto_id, barras, descricao, msgvenda, lojas_leram FROM produto WHERE produto_id IN(" +
           IdsEmTexto(ids) + ")" + (paraAtualizar ? " FOR UPDATE" : "");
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

TEscritaProtegida::TEscritaProtegida(TMyConnection& conexao)
    : conexao_(conexao), transacional_(ProdutoTransacional(conexao)) {
    if (transacional_) conexao_.StartTransaction();
    else TDao::ExecutarComando(conexao_, "LOCK TABLES produto WRITE");
}

TEscritaProtegida::~TEscritaProtegida() {
    if (!aberta_) return;
    if (transacional_) {
        TMyRollbackGuard desfazer(conexao_);
    } else {
        Destravar();
    }
}

void TEscritaProtegida::Confirmar() {
    if (transacional_) conexao_.Commit();
    aberta_ = false;
    if (!transacional_) Destravar();
}

// A connection gone has released its locks with it.
void TEscritaProtegida::Destravar() {
    try {
        if (conexao_.Connected()) TDao::ExecutarComando(conexao_, "UNLOCK TABLES");
    } catch (const std::exception&) {
    }
}

TResultadoLimpeza ApagarMensagensComCopia(TMyConnection& conexao, TJornalLimpezas& jornal,
                                          const std::vector<int64_t>& ids, const std::string& lojasLeram,
                                          const TPassosDaLimpeza& passos) {
    const std::string comando = ComandoApagarMensagens(ids);
    TDao::GarantirConexao(conexao);
    // Both statements carry every id: checked before anything is sent.
    conexao.CheckStatementSize(ComandoLerParaCopia(ids).size() + 1);
    conexao.CheckStatementSize(comando.size() + lojasLeram.size() + 10);
    const TLimpeza limpeza = NovaLimpeza(conexao, LerLojaDoBanco(conexao), lojasLeram);
    TEscritaProtegida escrita(conexao);
    TResultadoLimpeza resultado;
    resultado.Numero = GuardarCopiaEApagar(conexao, jornal, limpeza, escrita, ids, comando, passos);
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
