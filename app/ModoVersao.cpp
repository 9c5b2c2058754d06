/*
 * Prints the title and the file and product versions compiled into the program, and refuses any
 * argument with status 2.
 */
#include <ostream>

#include "app/ModosLinhaDeComando.h"
#include "app/Version.h"

int ModoVersao(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros) {
    if (!argumentos.empty()) {
        erros << "--version não recebe argumentos.\n";
        return 2;
    }
    saida << AMV_APPLICATION_TITLE << "\n"
          << "Versão do arquivo: " << AMV_FILE_VERSION << "\n"
          << "Versão do produto: " << AMV_PRODUCT_VERSION << "\n";
    return 0;
}
