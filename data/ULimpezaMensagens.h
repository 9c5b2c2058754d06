#pragma once
// The clearing's journalled writes: the products' copy read under a lock,
// its record committed to the journal, the one UPDATE that empties their
// sale messages and stamps them with the store code, the commit, and the
// record marked applied.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"

class TJornalLimpezas;

// The produto_id of every record, in list order (walks the list). Raises
// Exception, naming the value, when one is not an integer.
std::vector<int64_t> IdsDaLista(TMyQuery& lista);

// The ids joined by ",", as the statements carry them.
std::string IdsEmTexto(const std::vector<int64_t>& ids);

// The prepared statement for the ids; the store code is its one "?" mark.
std::string ComandoApagarMensagens(const std::vector<int64_t>& ids);

// The columns the journal keeps of the ids' products; FOR UPDATE keeps
// their rows until the transaction ends.
std::string ComandoLerParaCopia(const std::vector<int64_t>& ids, bool paraAtualizar = true);

// The journal of the computer, opened for a clearing. Raises
// EJornalLimpezas saying that nothing was cleared, and why, when it cannot
// be opened.
std::unique_ptr<TJornalLimpezas> AbrirJornalDaLimpeza();

// A clearing committed to the store: its journal number, and, when the
// record could not be marked applied afterwards, why (the messages are
// cleared all the same and the copy is kept as that number).
struct TResultadoLimpeza {
    int64_t Numero = 0;
    std::string AvisoDaMarca;
};

// Steps at which a test may act, when set.
struct TPassosDaLimpeza {
    // The copy kept: before the UPDATE where produto has no transactions,
    // after it where it has (the two then run side by side).
    std::function<void()> DepoisDaCopia;
    std::function<void()> AntesDeConfirmar;  // after the UPDATE, before the commit
};

// Clears the ids' messages keeping a copy first, on the connection: on
// tables with transactions, the products read FOR UPDATE in one transaction;
// on produto without them (MyISAM), under LOCK TABLES produto WRITE, so that
// nothing the copy does not hold is cleared. The record is written and
// committed to the journal (in a transaction, while the server runs the
// UPDATE; without one, before it), then the commit, the record marked
// applied. Any failure before the commit rolls back (the record stays "não
// aplicada", checked at the next listing or restore) and passes on; nothing
// is cleared (a journal that cannot write the record says so). Every
// statement is checked against the server's max_allowed_packet before it is
// sent.
TResultadoLimpeza ApagarMensagensComCopia(TMyConnection& conexao, TJornalLimpezas& jornal,
                                          const std::vector<int64_t>& ids, const std::string& lojasLeram,
                                          const TPassosDaLimpeza& passos = {});

// Keeps produto's rows still from the copy to the commit: a transaction
// (the copy read FOR UPDATE) where produto keeps transactions, LOCK TABLES
// produto WRITE where it does not (START TRANSACTION would release that
// lock, so there is none then). Left without Confirmar, the transaction is
// rolled back; the lock is always released.
class TEscritaProtegida {
public:
    explicit TEscritaProtegida(TMyConnection& conexao);
    ~TEscritaProtegida();
    TEscritaProtegida(const TEscritaProtegida&) = delete;
    TEscritaProtegida& operator=(const TEscritaProtegida&) = delete;

    bool Transacional() const { return transacional_; }
    // Commits (with a transaction) and releases the lock.
    void Confirmar();

private:
    void Destravar();
    TMyConnection& conexao_;
    bool transacional_;
    bool aberta_ = true;
};
