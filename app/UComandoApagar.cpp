/*
 * Clears the sale messages of the products in an id list, after a copy of them is in the journal.
 * ApagarMensagensComCopia does it in one transaction: it locks and reads the rows, registers the
 * copy, runs the UPDATE and commits, and only then marks the clearing as applied. A failure before
 * the commit is rolled back by the guard; one while marking is raised as ELimpezaNaoMarcada,
 * because the store has already changed.
 */
#include "app/UComandoApagar.h"

#include <algorithm>

#include "data/UDao.h"
#include "data/UJornalLimpezas.h"

namespace {

// The ids are joined into the SQL text, not bound, so each must be a whole number with at most a
// leading minus.
void ValidarIds(const std::string& ids) {
    size_t inicio = 0;
    // The <= lets an empty list or a trailing comma yield an empty id, which is refused: "5,"
    // fails on its second piece.
    while (inicio <= ids.size()) {
        const size_t fim = std::min(ids.find(',', inicio), ids.size());
        const std::string id = ids.substr(inicio, fim - inicio);
        const size_t sinal = !id.empty() && id[0] == '-' ? 1 : 0;
        if (id.size() == sinal || id.find_first_not_of("0123456789", sinal) != std::string::npos)
            throw Exception("O produto_id \"" + id + "\" não é um número inteiro; nada foi alterado.");
        inicio = fim + 1;
    }
}

// The journal could not keep the copy: the clearing stops before its UPDATE.
[[noreturn]] void SemCopia(const EJornalLimpezas& erro) {
    throw EJornalLimpezas("Nenhuma mensagem foi apagada: a cópia do que seria apagado não pôde ser guardada.\r\n"
                          "Motivo: " + erro.Message);
}

}  // namespace

ELimpezaNaoMarcada::ELimpezaNaoMarcada(int64_t numero, const std::string& motivo)
    : EJornalLimpezas("As mensagens foram apagadas e a cópia está guardada como limpeza " + std::to_string(numero) +
                      ", mas o diário de limpezas não a marcou como aplicada.\r\nMotivo: " + motivo),
      Numero(numero),
      Motivo(motivo) {}

std::string ListaDeIds(TMyQuery& lista) {
    std::string ids;
    TField& campo = lista.FieldByName("produto_id");
    for (lista.First(); !lista.Eof(); lista.Next()) ids += campo.AsString() + ",";
    if (!ids.empty()) ids.pop_back();
    return ids;
}

std::string ComandoApagarMensagens(const std::string& ids) {
    ValidarIds(ids);
    return " UPDATE produto SET msgvenda = NULL   , lojas_leram = ? WHERE produto_id IN(" + ids + ")";
}

// FOR UPDATE holds the rows until the transaction ends, so the copy matches what the UPDATE
// clears.
std::string ComandoLerParaCopia(const std::string& ids) {
    ValidarIds(ids);
    return "SELECT produto_id, barras, descricao, msgvenda, lojas_leram FROM produto WHERE produto_id IN(" + ids +
           ") FOR UPDATE";
}

std::unique_ptr<TJornalLimpezas> AbrirJornalDaLimpeza() {
    try {
        return std::make_unique<TJornalLimpezas>();
    } catch (const EJornalLimpezas& erro) {
        SemCopia(erro);
    }
}

// A connection the server dropped while the window sat idle is opened again
// first: the transaction then starts on a live one.
void IniciarTransacaoDaLimpeza(TMyConnection& conexao) {
    TDao::GarantirConexao(conexao);
    conexao.StartTransaction();
}

int64_t ApagarMensagensComCopia(TMyConnection& conexao, TJornalLimpezas& jornal, const std::string& ids,
                                const std::string& lojasLeram) {
    // Built first, so a bad id is refused before any transaction starts.
    const std::string comando = ComandoApagarMensagens(ids);
    IniciarTransacaoDaLimpeza(conexao);
    TMyRollbackGuard desfazer(conexao);
    int64_t numero = 0;
    {
        const auto copia = TDao::AbrirConsulta(conexao, ComandoLerParaCopia(ids));
        try {
            numero = jornal.Registrar(NovaLimpeza(conexao, lojasLeram), *copia);
        } catch (const EJornalLimpezas& erro) {
            SemCopia(erro);
        }
    }
    TDao::ExecutarComando(conexao, comando, {lojasLeram});
    if (AntesDeConfirmarLimpeza) AntesDeConfirmarLimpeza();
    conexao.Commit();
    // Past the commit there is nothing to roll back, so the guard is released before the marking,
    // which may throw.
    desfazer.Dismiss();
    try {
        jornal.MarcarEstado(numero, kLimpezaAplicada);
    } catch (const EJornalLimpezas& erro) {
        throw ELimpezaNaoMarcada(numero, erro.Message);
    }
    return numero;
}
