#pragma once
// Puts a clearing of the journal back into the store's database: the sale
// message and read-marker of every product that has no message again.

#include <cstdint>
#include <string>

class TJornalLimpezas;
class TMyConnection;
struct TLimpeza;

struct TResultadoRestauracao {
    int64_t Restaurados = 0;  // put back as the clearing found them
    int64_t Mantidos = 0;     // left alone: they have a message again
    int64_t Ausentes = 0;     // no longer in the database
};

// In one transaction on the connection, with the products' rows locked:
// every product of clearing numero whose msgvenda is now NULL or empty gets
// msgvenda and lojas_leram back as the journal has them; then the clearing
// is marked restored. Raises Exception (nothing changed) when the clearing
// does not exist, was made on another server or database, or anything
// fails; EMyError and EJornalLimpezas pass on.
TResultadoRestauracao RestaurarLimpeza(TMyConnection& conexao, TJornalLimpezas& jornal, int64_t numero);

// Whether the clearing was made on the server and database of the connection.
bool LimpezaDesteBanco(const TMyConnection& conexao, const TLimpeza& limpeza);

// What a restore did, in one sentence: "Limpeza N: X produto(s) restaurado(s), ...".
std::string ResumoDaRestauracao(int64_t numero, const TResultadoRestauracao& resultado);
