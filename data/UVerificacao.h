#pragma once
// The checks of the IT person's "--verificar": which settings files the
// program reads and how, the connection it will make, the server, the
// branch number and store code, the index the list needs and how many rows
// the list would show. Each check adds findings; nothing is printed here and
// no password is ever put in a finding.

#include <functional>
#include <string>
#include <vector>

struct TAchado {
    enum class TNivel { Info, Aviso, Erro };
    TNivel Nivel = TNivel::Info;
    std::string Texto;
};

class TVerificacao {
public:
    // Runs every check in order; a check that needs the connection is
    // skipped (and says so) when it could not be made. A check that fails
    // in a way of its own is an error finding, and the next check runs.
    // Each finding is also handed to aoAchar as soon as it is made, so that
    // what was found is printed even should the process end early.
    // Without contarLista the list is not counted (a caller that loads the
    // list itself next, and meets its errors there).
    static std::vector<TAchado> Executar(const std::function<void(const TAchado&)>& aoAchar = {},
                                         bool contarLista = true);

    // True when no finding is an error: the program can do its work.
    static bool PodeTrabalhar(const std::vector<TAchado>& achados);
};
