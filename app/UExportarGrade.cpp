/*
 * Tries two exporters in turn: only an exception leads on to the next step, while a returned true
 * or false is final.
 */
#include "app/UExportarGrade.h"

#include "app/UExportarExcel.h"
#include "app/UExportarOffice.h"
#include "platform/ui/MessageBoxes.h"

bool ExportarGrade(const TColunas& colunas, TMyQuery* dados, const TProgressoExportacao& progresso) {
    try {
        return ExportarParaExcel(colunas, dados, progresso);
    } catch (...) {
        // Excel could not start: the Office suite is tried without a word.
    }
    try {
        // The EAbort raised after the suite's own message is swallowed too, so the question below
        // still follows it.
        return ExportarParaOffice(colunas, dados, progresso);
    } catch (...) {
    }
    if (!Confirmar("Ocorreu um erro na tentativa de abertura do excel! Deseja prosseguir mesmo assim?", true,
                   "Confirmação..."))
        throw EAbort();
    return true;
}
