#pragma once
// The command-line modes: the IT person's commands, run in the terminal.
// They print to standard output and standard error, never open a window or
// a box, and return the process's exit status.

#include <iosfwd>
#include <string>
#include <vector>

// The arguments after the mode's own name.
using ArgumentosModo = std::vector<std::string>;

// --version: the program's version record.
int ModoVersao(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros);

// --verificar: the IT person's check of the settings, the connection, the
// server and the list; 0 only when the program can do its work.
int ModoVerificar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros);

// --restaurar: the journal's clearings, newest first; --restaurar N puts
// clearing N back into the database of the settings files (--de-novo: a
// clearing restored already, again); --restaurar N --mostrar prints its
// products, --planilha writes them to a workbook in the documents folder
// (no viewer is opened) and prints its path. Exit status: 0 done, 1 nothing changed (refused or failed), 2
// wrong arguments, 3 the store restored but the journal not marked.
int ModoRestaurar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros);
