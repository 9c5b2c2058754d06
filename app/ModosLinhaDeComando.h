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
// server, the journal and the list; 0 only when the program can do its
// work. --json: one JSON object instead of the lines (USaidaJson.h).
int ModoVerificar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros);

// --restaurar: the journal's clearings, newest first; --restaurar N puts
// clearing N back into the database of the settings files (--de-novo: a
// clearing restored already, again); --restaurar N --mostrar prints its
// products, --planilha writes them to a workbook in the documents folder
// (no viewer is opened) and prints its path. Exit status: 0 done, 1 nothing changed (refused or failed), 2
// wrong arguments, 3 the store restored but the journal not marked. --json
// among them: one JSON object on standard output instead (USaidaJson.h).
int ModoRestaurar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros);

// --apagar: the clearing of the window's F3, from the terminal. Alone it
// changes nothing: it checks as --verificar does, loads the list and tells
// the store, the products and rows it would clear, the store code and the
// command that clears. --sim clears: the list into a new workbook (in the
// folder of --pasta DIR, or the documents' folder), the copy in the
// journal, the UPDATE. --json: one JSON object instead. Exit status: 0 done
// (or could be done), 1 nothing cleared (a check failed, or the clearing
// did), 2 wrong arguments, 3 cleared but the journal not marked applied.
int ModoApagar(const ArgumentosModo& argumentos, std::ostream& saida, std::ostream& erros);
