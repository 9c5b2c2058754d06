#include "app/UExportarGrade.h"

#include "app/UExportarExcel.h"
#include "app/UExportarOffice.h"
#include "common/util.h"

bool ExportarGrade(TDBGrid& grade) {
    try {
        return ExportarParaExcel(grade);
    } catch (...) {
        // Excel could not start: the Office suite is tried without a word.
    }
    try {
        return ExportarParaOffice(grade);
    } catch (...) {
    }
    if (!Confirmar("Ocorreu um erro na tentativa de abertura do excel! Deseja prosseguir mesmo assim?", true,
                   "Confirmação..."))
        throw EAbort();
    return true;
}
