#pragma once
// The small helpers every part of the program shares: the three message
// boxes, the chooser between two values, the field kinds and the store code.

#include <string>

#include "common/CodigoLojasLeram.h"
#include "common/TiposCampo.h"
#include "platform/automation/Variant.h"

// Asks a Yes/No question; true exactly when the user chose Yes.
bool Confirmar(const std::string& texto, bool simPadrao, const std::string& titulo);
void MensagemErro(const std::string& texto);
void MensagemInformacao(const std::string& texto);
// Something went right but not wholly: a warning, caption "Aviso...".
void MensagemAviso(const std::string& texto);

// A copy of the first value when the flag is true, else of the second.
Variant EscolherValor(bool flag, const Variant& primeiro, const Variant& segundo);
