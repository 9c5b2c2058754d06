#pragma once
// The program's own message boxes: a Yes/No question, an error, an
// information and a warning, each with its fixed caption; each first
// unblocks the keyboard and the mouse.

#include <string>

// Asks a Yes/No question; true exactly when the user chose Yes.
bool Confirmar(const std::string& texto, bool simPadrao, const std::string& titulo);
void MensagemErro(const std::string& texto);
void MensagemInformacao(const std::string& texto);
// Something went right but not wholly: a warning, caption "Aviso...".
void MensagemAviso(const std::string& texto);
