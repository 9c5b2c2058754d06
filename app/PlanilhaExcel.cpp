#include "app/PlanilhaExcel.h"

#include <QLocale>

#include "app/ULinhasDaLista.h"
#include "platform/db/FieldType.h"

namespace {

// The date separator of the user's short date format ("/" for pt_BR).
char SeparadorDeData() {
    for (const QChar c : QLocale().dateFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace() && c.unicode() < 0x80) return static_cast<char>(c.unicode());
    return '/';
}

// The currency amount rounded to 2 decimals, halves to the even neighbour:
// exact on the fixed-point value (× 10000), then scaled.
double ArredondarMoeda(Currency valor) {
    int64_t centavos = valor.Value / 100;
    const int64_t resto = valor.Value % 100;  // same sign as the amount
    const int64_t passo = resto < 0 ? -1 : 1;
    const int64_t metade = resto * passo;
    if (metade > 50 || (metade == 50 && centavos % 2 != 0)) centavos += passo;
    return static_cast<double>(centavos) * 0.01;
}

Variant ValorDaCelula(const TField& campo, char separador) {
    const TFieldType tipo = campo.DataType();
    if (CampoDecimal(tipo)) return ArredondarMoeda(campo.AsCurrency());
    if (CampoDataHora(tipo)) {
        if (campo.IsNull()) return std::string();
        return FormatDateTime("MM/dd/yyyy", campo.AsDateTime(), separador);
    }
    return campo.DisplayText();
}

std::string Endereco(const Variant& planilha, int32_t linha, int32_t coluna) {
    return planilha.Get("Cells", {linha, coluna}).Call("AddressLocal").AsString();
}

// The data cells of each column (sheet rows 2 to N + 1), by the kind of its field.
void FormatarColunas(const Variant& planilha, const std::vector<TColunaExportada>& colunas, int32_t n) {
    for (size_t j = 0; j < colunas.size(); ++j) {
        const int32_t coluna = static_cast<int32_t>(j) + 1;
        std::string intervalo = Endereco(planilha, 2, coluna);  // the first cell's address is asked first
        intervalo += ":" + Endereco(planilha, n + 1, coluna);
        const TFieldType tipo = colunas[j].Campo->DataType();
        if (CampoDecimal(tipo)) planilha.Get("Range", {intervalo}).Put("NumberFormat", "#,##0.00");
        else if (CampoDataHora(tipo)) planilha.Get("Range", {intervalo}).Put("HorizontalAlignment", int32_t{-4152});
        else if (CampoTexto(tipo)) planilha.Get("Range", {intervalo}).Put("NumberFormat", "@");
    }
}

// The sheet filled: the formats, then every value in one put, then the
// widths. The value array's rows are made while the sheet takes them, so
// that the list is walked once, in that put, and no more than a row of it
// is held beside the list: the workbook writes each row as it comes. The
// list's scroll handlers are detached from before the walk until this
// returns, in whatever way.
void PreencherPlanilha(const Variant& planilha, TMyQuery& dados, const std::vector<TColunaExportada>& colunas,
                       const TProgressoExportacao& progresso) {
    const int32_t n = dados.RecordCount();
    const int32_t c = static_cast<int32_t>(colunas.size());
    const TLinhasDaLista linhas(dados, colunas, progresso, [separador = SeparadorDeData()](const TField* campo) {
        return ValorDaCelula(*campo, separador);
    });
    Variant valores = VarArray::FromRows({0, n}, {0, c - 1}, linhas.Fonte());
    FormatarColunas(planilha, colunas, n);
    const std::string intervalo = "A1:" + Endereco(planilha, n + 1, c);
    planilha.Get("Range", {intervalo}).Put("value", std::move(valores));
    planilha.Call("Columns").Call("Autofit");
}

}  // namespace

Variant NovaPlanilha(const Variant& excel) {
    const Variant pastas = excel.Call("Workbooks");
    pastas.Call("Add");
    return excel.Call("ActiveSheet");
}

void PreencherEMostrar(const Variant& excel, const Variant& planilha, const TColunas& colunas, TMyQuery& dados,
                       const TProgressoExportacao& progresso) {
    PreencherPlanilha(planilha, dados, ColunasExportadas(colunas, dados, true), progresso);
    dados.First();
    excel.Put("Visible", true);
}

void ExportarParaExcelEm(const Variant& excel, const TColunas& colunas, TMyQuery& dados,
                         const TProgressoExportacao& progresso) {
    PreencherEMostrar(excel, NovaPlanilha(excel), colunas, dados, progresso);
}
