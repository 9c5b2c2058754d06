/*
 * Exports first, then reads the store code, and only then gathers the ids, opens the journal and
 * clears, so that a failure in the first two stops before any of the clearing begins. From the ids
 * on, a standard exception leaves as EFalhaAoApagar.
 */
#include "app/ULimpezaDaLista.h"

#include "data/UConfigSistemaQEL.h"
#include "data/UJornalLimpezas.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"

std::optional<TResultadoLimpeza> ApagarMensagensDaLista(TMyConnection& conexao, TMyQuery& lista,
                                                        const std::function<bool()>& exportar,
                                                        const TPassosDaLimpeza& passos) {
    if (!exportar()) return std::nullopt;
    const std::string lojasLeram = TConfigSistemaQEL::LojasLeram();
    bool noCommit = false;
    TPassosDaLimpeza meus = passos;
    // The caller's hook runs first: if it throws, noCommit is still false and the failure counts
    // as one before the commit.
    meus.AntesDeConfirmar = [&] {
        if (passos.AntesDeConfirmar) passos.AntesDeConfirmar();
        noCommit = true;
    };
    try {
        const std::vector<int64_t> ids = IdsDaLista(lista);
        const auto jornal = AbrirJornalDaLimpeza();
        TResultadoLimpeza limpeza = ApagarMensagensComCopia(conexao, *jornal, ids, lojasLeram, meus);
        return limpeza;
    } catch (const std::exception& erro) {
        throw EFalhaAoApagar(erro.what(), noCommit);
    }
}
