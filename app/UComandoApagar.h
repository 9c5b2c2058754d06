#pragma once
// The clearing's statement: every listed product's id, and the one UPDATE
// that empties their sale messages and stamps them with the store code.

#include <string>

#include "platform/db/MyDac.h"

// The produto_id of every record, in list order, joined by "," (walks the list).
std::string ListaDeIds(TMyQuery& lista);

// The prepared statement for the ids; the store code is its one "?" mark.
// Raises Exception, naming the id, when one is not a plain integer: the ids
// go into the statement's text.
std::string ComandoApagarMensagens(const std::string& ids);
