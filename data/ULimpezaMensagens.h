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
// their rows until the transaction ends. comResumo adds a sixth column, the
// row's digest (kResumoDaLinha of UEscritaConferida.h), for writes that
// take no lock.
std::string ComandoLerParaCopia(const std::vector<int64_t>& ids, bool paraAtualizar = true, bool comResumo = false);

// The journal of the computer, opened for a clearing. Raises
// EJornalLimpezas saying that nothing was cleared, and why, when it cannot
// be opened.
std::unique_ptr<TJornalLimpezas> AbrirJornalDaLimpeza();

// A clearing committed to the store: its journal number, and, when the
// record could not be marked applied afterwards, why (the messages are
// cleared all the same and the copy is kept as that number).
// A product the clearing left as it found it: another connection changed
// its message or read-marker between the copy and the UPDATE.
struct TProdutoMantido {
    int64_t ProdutoId = 0;
    std::string Descricao;  // as the copy holds it
};

struct TResultadoLimpeza {
    int64_t Numero = 0;
    std::string AvisoDaMarca;
    // Only where produto is written without a lock (TEscritaProtegida's
    // Conferida): the products left as another connection changed them.
    std::vector<TProdutoMantido> Mantidos;
};

// What the clerk is told of a clearing committed: "Todas as mensagens foram
// apagadas com sucesso." when no product was left; otherwise how many were
// left and which (the first 20 by id and description), and that the list
// the window loads again still shows them.
std::string ResumoDaLimpeza(const TResultadoLimpeza& resultado);

// Steps at which a test may act, when set.
struct TPassosDaLimpeza {
    // The products read (and, with transactions, their rows locked), before
    // the copy is kept.
    std::function<void()> DepoisDaLeitura;
    // The copy kept: before the UPDATE where produto has no transactions,
    // after it where it has (the two then run side by side).
    std::function<void()> DepoisDaCopia;
    std::function<void()> AntesDeConfirmar;  // after the UPDATE, before the commit
};

// Clears the ids' messages keeping a copy first, on the connection: on
// tables with transactions, the products read FOR UPDATE in one transaction;
// on produto without them (MyISAM), under LOCK TABLES produto WRITE, so that
// nothing the copy does not hold is cleared; where the account may not lock
// it, in batches that clear only what the copy holds (ApagarConferindo),
// the products left named in the result. The record is written and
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

// Keeps produto's rows still from the copy to the commit, in one of three
// ways chosen by asking the server: a transaction (the copy read FOR
// UPDATE) where produto keeps transactions; LOCK TABLES produto WRITE where
// it does not (START TRANSACTION would release that lock, so there is none
// then); and, where the account may not take that lock (TravarProduto
// false), no lock at all: every UPDATE then checks each row's digest
// (UEscritaConferida.h). Left without Confirmar, the transaction is rolled
// back; the lock is always released.
class TEscritaProtegida {
public:
    enum class TModo { Transacao, Trava, Conferida };

    explicit TEscritaProtegida(TMyConnection& conexao);
    ~TEscritaProtegida();
    TEscritaProtegida(const TEscritaProtegida&) = delete;
    TEscritaProtegida& operator=(const TEscritaProtegida&) = delete;

    TModo Modo() const { return modo_; }
    bool Transacional() const { return modo_ == TModo::Transacao; }
    bool Conferida() const { return modo_ == TModo::Conferida; }
    // Commits (with a transaction) and releases the lock.
    void Confirmar();

private:
    void Destravar();
    TMyConnection& conexao_;
    TModo modo_;
    bool aberta_ = true;
};
