/*
 * Gives each of the program's boxes its style and hands it to MessageBox, which returns once the
 * user has answered.
 */
#include "platform/ui/MessageBoxes.h"

#include "platform/sys/System.h"
#include "platform/ui/Dialogs.h"

bool Confirmar(const std::string& texto, bool simPadrao, const std::string& titulo) {
    BlockInput(false);
    // With simPadrao the style is 36 and Enter means Yes; without it, 292, and Enter means No.
    const int estilo = MB_YESNO | MB_ICONQUESTION | (simPadrao ? 0 : MB_DEFBUTTON2);
    return MessageBox(texto, titulo, estilo) == IDYES;
}

void MensagemErro(const std::string& texto) {
    BlockInput(false);
    MessageBox(texto, "Erro...", MB_OK | MB_ICONERROR);
}

void MensagemInformacao(const std::string& texto) {
    BlockInput(false);
    MessageBox(texto, "Informação...", MB_OK | MB_ICONINFORMATION);
}

void MensagemAviso(const std::string& texto) {
    BlockInput(false);
    MessageBox(texto, "Aviso...", MB_OK | MB_ICONWARNING);
}
