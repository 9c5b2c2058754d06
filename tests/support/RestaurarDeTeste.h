#pragma once
// --restaurar run in the test's process, and the sample store's listed
// products, for the tests of the clearing's journal and its restore.

#include <sstream>
#include <string>
#include <vector>

#include "app/ModosLinhaDeComando.h"

// The sample's listed products in list order (30 twice: two rows in
// vexo_pbm_prod).
inline const std::vector<int64_t> kListados = {10, 20, 30, 30, 75, 70, 80, 90, 110, 130, 140, 150, 170, 180, 190};

struct Saida {
    int status = -1;
    std::string texto, erros;
};

inline Saida Restaurar(const ArgumentosModo& argumentos) {
    std::ostringstream saida, erros;
    Saida s;
    s.status = ModoRestaurar(argumentos, saida, erros);
    s.texto = saida.str();
    s.erros = erros.str();
    return s;
}

inline bool Contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}
