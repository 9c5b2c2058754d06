/*
 * Starts Excel and makes the workbook outside the try, so that a failure there reaches the caller
 * as an exception, while a later one is shown in a box and returned as false.
 */
#include "app/UExportarExcel.h"

#include "app/PlanilhaExcel.h"
#include "platform/automation/Automation.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/Screen.h"

bool ExportarParaExcel(const TColunas& colunas, TMyQuery* dados, const TProgressoExportacao& progresso) {
    // Made before Excel starts, so that the cursor is reset on every way out, a throw included.
    ScopeGuard cursorPadrao([] { Screen::SetCursor(crDefault); });
    const Variant excel = CreateOleObject("Excel.Application");
    const Variant planilha = NovaPlanilha(excel);

    try {
        Screen::SetCursor(crHourGlass);
        if (SemDados(dados)) {
            MensagemInformacao("Não há dados para serem exportados.");
            return true;
        }
        PreencherEMostrar(excel, planilha, colunas, *dados, progresso);
        return true;
    } catch (const std::exception& erro) {
        // The export may have stopped midway through the list.
        if (dados) dados->First();
        MensagemErro(std::string("Ocorreu uma falha durande a geração do arquivo.\r\nErro: ") + erro.what());
        return false;
    }
}
