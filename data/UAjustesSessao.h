#pragma once
// Session variables raised on a connection for the statements that follow,
// and put back when the adjustment ends. A server without the variable
// (MySQL has no join_cache_level) or one that refuses the value leaves the
// session as it was: nothing is reported, the statements run as they would
// without it.

#include <string>
#include <vector>

#include "platform/db/MyConnection.h"

// A session variable and the least value it should have; a session whose
// value is already higher keeps it.
struct TAjusteSessao {
    std::string Variavel;
    std::string Valor;  // an SQL number
};

class TAjustesSessao {
public:
    // Each adjustment on its own: one refused leaves the others.
    TAjustesSessao(TMyConnection& conexao, const std::vector<TAjusteSessao>& ajustes);
    // Every variable raised gets back the value the session had.
    ~TAjustesSessao();
    TAjustesSessao(const TAjustesSessao&) = delete;
    TAjustesSessao& operator=(const TAjustesSessao&) = delete;

    // The variables raised, in order.
    const std::vector<std::string>& Ajustadas() const { return ajustadas_; }

private:
    TMyConnection& conexao_;
    std::vector<std::string> ajustadas_;
};
