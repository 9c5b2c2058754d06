#pragma once
// The clearing of every listed product once the user said yes: the list
// exported, the store code, the products' ids, the journal and the
// journalled clearing. F3 in the window and "--apagar --sim" in the terminal
// both run it; only the export (the window's, with its viewer and boxes, or
// the terminal's workbook kept in a folder) and what is told afterwards
// differ.

#include <functional>
#include <optional>
#include <string>

#include "data/ULimpezaMensagens.h"
#include "platform/sys/SysUtils.h"

class TMyConnection;
class TMyQuery;

// The clearing itself failed (the journal, the server): Message is the
// cause's own. Nothing was cleared unless NoCommit: the failure came while
// the store committed, so whether it did is unknown (the message says how to
// find out).
class EFalhaAoApagar : public Exception {
public:
    EFalhaAoApagar(const std::string& motivo, bool noCommit) : Exception(motivo), NoCommit(noCommit) {}
    bool NoCommit;
};

// The export (true: a workbook was made, or the user chose to go on without
// one; false: it failed and said so, and nothing is cleared), then the
// store code, then ApagarMensagensComCopia of the list's ids on the
// connection. Empty when the export failed. The store code's error and the
// export's own (EAbort) pass on as they come, nothing cleared; a failure of
// the clearing passes on as EFalhaAoApagar.
std::optional<TResultadoLimpeza> ApagarMensagensDaLista(TMyConnection& conexao, TMyQuery& lista,
                                                        const std::function<bool()>& exportar,
                                                        const TPassosDaLimpeza& passos = {});
