#pragma once
// Puts a clearing of the journal back into the store's database, product by
// product only where that cannot bring back a stale text or touch another
// product; and tells, for a record left "não aplicada", what really
// happened in the store.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sys/SysUtils.h"

class TJornalLimpezas;
class TMyConnection;
struct TProdutoLimpo;

struct TLimpeza;

// A restore refused before anything was sent: nothing changed. JaRestaurada
// when the clearing was restored already and may be restored again on
// request.
class ERestauracaoRecusada : public Exception {
public:
    enum class TMotivo { Outro, JaRestaurada };
    explicit ERestauracaoRecusada(const std::string& mensagem, TMotivo motivo = TMotivo::Outro)
        : Exception(mensagem), Motivo(motivo) {}
    TMotivo Motivo;
};

// A restore that stopped part-way where produto keeps no transactions: some
// products are back, the record is marked "restaurada em parte", and a
// restore run again completes it. The message says how many are back.
class ERestauracaoEmParte : public Exception {
public:
    using Exception::Exception;
};

// Where every product of the clearing went; the counts add up to its
// products.
struct TResultadoRestauracao {
    int64_t Restaurados = 0;         // as the clearing found them (put back, or already so)
    int64_t ComMensagemNova = 0;     // kept: a message again, or another read-marker
    int64_t OutroProduto = 0;        // kept: bar code or description no longer those of the copy
    int64_t Ausentes = 0;            // no longer in the database
    int64_t PorLimpezaMaisNova = 0;  // kept: a later clearing holds what they had since
    int64_t LimpezaMaisNova = 0;     // the newest of those later clearings: restore it first
    // Set when the store committed but the journal could not be marked
    // restored: the products are back all the same.
    std::string AvisoDaMarca;
    int64_t Total() const { return Restaurados + ComMensagemNova + OutroProduto + Ausentes + PorLimpezaMaisNova; }
};

// Restores clearing numero on the connection, in one transaction with the
// products' rows locked (LOCK TABLES produto WRITE where produto keeps no
// transactions; where the account may not lock it either, every batch
// writes only the rows still as they were read, TEscritaProtegida). The
// later clearings are read once the rows are held. A product is put back
// only when the server is the one the
// clearing ran on (as the server names itself, not as the settings spell
// it), its bar code and description are those of the copy, no later
// clearing of the store changed it, and it still holds what the clearing
// left (no message, the read-marker it stamped). Then the clearing is
// marked restored. A product that holds its copy already counts as
// restored. Raises ERestauracaoRecusada when there is no such
// clearing, it ran on another server, it was never applied, or it was
// restored already and novamente is false; ERestauracaoEmParte when it
// stopped part-way without transactions; EMyError and EJornalLimpezas pass
// on (nothing changed unless the message says otherwise).
TResultadoRestauracao RestaurarLimpeza(TMyConnection& conexao, TJornalLimpezas& jornal, int64_t numero,
                                       bool novamente = false);

// The UPDATE statements that put the rows back as their copies hold them,
// each handed to cada in turn: batches of at most 250 products, fewer where
// the server's max_allowed_packet is reached first. With resumos (every
// row's digest as read, UEscritaConferida.h) each statement writes only the
// rows that still have it. Runs on MySQL as on MariaDB. (The benchmark's
// client sends the same statements.)
void ComandosDaRestauracao(TMyConnection& conexao, const std::vector<const TProdutoLimpo*>& linhas,
                           const std::function<void(const std::string&)>& cada,
                           const std::unordered_map<int64_t, std::string>* resumos = nullptr);

// What a restore did, in one line: "Limpeza N: X produto(s) restaurado(s);
// ... mantido(s) por ...; total T." (the warning of the mark not included).
std::string ResumoDaRestauracao(int64_t numero, const TResultadoRestauracao& resultado);

// A record whose state the store must tell: "não aplicada", or "restauração
// não confirmada".
bool PendenteDeConferir(const TLimpeza& limpeza);

// Every record of this store pending a check, checked against the database
// and marked as it really is. "não aplicada": "aplicada" when products hold
// what it left, "nunca aplicada" when every product still holds its copy.
// "restauração não confirmada": "restaurada" when nothing is left to put
// back, "aplicada" when something is. A journal read only is checked and
// left as it is. Returns the records whose state was found, with that
// state.
std::map<int64_t, std::string> ConferirLimpezasPendentes(TMyConnection& conexao, TJornalLimpezas& jornal);
