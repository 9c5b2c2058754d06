#include "app/UExportarGrade.h"

#include "app/UExportarExcel.h"
#include "app/UExportarOffice.h"
#include "common/util.h"

void ExportarGrade(TDBGrid& grade) {
    try {
        ExportarParaExcel(grade);
        return;
    } catch (...) {
        // Excel could not start: the Office suite is tried without a word.
    }
    try {
        ExportarParaOffice(grade);
        return;
    } catch (...) {
    }
    if (!Confirmar("Ocorreu um erro na tentativa de abertura do excel! Deseja prosseguir mesmo assim?", true,
                   "Confirmação..."))
        throw EAbort();
}
