/*
 * Puts the copied products into a data set of their own, so that the Excel writer that walks a
 * list can write them as well.
 */
#include "app/UPlanilhaDaLimpeza.h"

#include "app/UColunasExportadas.h"
#include "app/PlanilhaExcel.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "platform/db/MyQuery.h"

void AbrirCopiaDaLimpeza(TMyQuery& dados, const std::vector<TProdutoLimpo>& produtos) {
    std::vector<TRowValues> linhas;
    linhas.reserve(produtos.size());
    // The values follow the order of the fields declared below; the id is handed over as text
    // although its field is a number.
    for (const TProdutoLimpo& p : produtos)
        linhas.push_back({std::to_string(p.ProdutoId), p.Barras, p.Descricao, p.MsgVenda});
    dados.OpenRows({{"produto_id", ftLargeint}, {"barras", ftString}, {"descricao", ftString}, {"msgvenda", ftMemo}},
                   std::move(linhas));
}

std::string GravarPlanilhaDaLimpeza(int64_t numero, const std::vector<TProdutoLimpo>& produtos) {
    TMyQuery dados;
    AbrirCopiaDaLimpeza(dados, produtos);
    const Variant excel = CreateExcelApplicationKeepingFiles("Limpeza " + std::to_string(numero));
    ExportarParaExcelEm(excel, ColunasDaListaDeProdutos(), dados);
    // Asked of the workbook itself, since the name differs from the one requested when that was
    // taken.
    return excel.Call("ActiveWorkbook").Call("FullName").AsString();
}
