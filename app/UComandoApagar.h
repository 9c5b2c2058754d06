#pragma once
// The clearing's statements: every listed product's id, and the one UPDATE
// that empties their sale messages and stamps them with the store code, run
// only once the journal holds what it clears.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/UJornalLimpezas.h"
#include "platform/db/MyDac.h"

// The store committed the clearing but the journal could not mark its record
// applied: every product was cleared, and the copy is kept as clearing Numero
// (its record still reads "não aplicada"). Motivo is the journal's error.
class ELimpezaNaoMarcada : public EJornalLimpezas {
public:
    ELimpezaNaoMarcada(int64_t numero, const std::string& motivo);
    int64_t Numero;
    std::string Motivo;
};

// The produto_id of every record, in list order, joined by "," (walks the list).
std::string ListaDeIds(TMyQuery& lista);

// The prepared statement for the ids; the store code is its one "?" mark.
// Raises Exception, naming the id, when one is not a plain integer: the ids
// go into the statement's text.
std::string ComandoApagarMensagens(const std::string& ids);

// The columns the journal keeps of the ids' products, their rows locked
// until the transaction ends.
std::string ComandoLerParaCopia(const std::string& ids);

// The user's journal, opened for a clearing. Raises EJornalLimpezas saying
// that nothing was cleared, and why, when it cannot be opened.
std::unique_ptr<TJornalLimpezas> AbrirJornalDaLimpeza();

// Starts the clearing's transaction on the store's connection.
void IniciarTransacaoDaLimpeza(TMyConnection& conexao);

// Clears the ids' messages keeping a copy first, in one transaction on the
// connection: the products read FOR UPDATE, their record written and
// committed to the journal, the UPDATE, the commit, the record marked
// applied. Any failure before the commit rolls the transaction back (the
// record stays "não aplicada") and passes on; nothing is cleared (a journal
// that cannot write the record says so). A record that cannot be marked after
// the commit raises ELimpezaNaoMarcada. Returns the record's number.
int64_t ApagarMensagensComCopia(TMyConnection& conexao, TJornalLimpezas& jornal, const std::string& ids,
                                const std::string& lojasLeram);

// Run after the UPDATE and before the commit, when set: for the tests that
// break the connection at that very step.
inline std::function<void()> AntesDeConfirmarLimpeza;
