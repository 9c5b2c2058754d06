#include "app/UExportarOffice.h"
#include "app/UColunasExportadas.h"
#include "app/ULinhasDaLista.h"

#include <cmath>
#include <utility>

#include "platform/ui/MessageBoxes.h"
#include "platform/automation/Variant.h"
#include "platform/db/FieldType.h"
#include "platform/automation/Automation.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"

namespace {

// A field's value as a variant of its own type: Null, boolean, 32-bit
// integer (an integer beyond 32 bits as its text), double, date or text.
Variant ValorVariant(const TField& campo) {
    if (campo.IsNull()) return Variant::Null();
    switch (campo.DataType()) {
    case ftBoolean: return campo.AsBoolean();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:  // INT UNSIGNED may not fit either
    case ftLargeint: {
        const int64_t v = campo.AsLargeInt();
        return v >= INT32_MIN && v <= INT32_MAX ? Variant(static_cast<int32_t>(v)) : Variant(campo.AsString());
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return campo.AsFloat();
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return campo.AsDateTime();
    default: return campo.AsString();
    }
}

Variant ValorDaCelula(const TField* campo) {
    if (!campo) return Variant();  // a column without a field: its cells stay empty
    const TFieldType tipo = campo->DataType();
    if (CampoDecimal(tipo)) return std::nearbyint(campo->AsFloat() / 0.01) * 0.01;
    if (CampoDataHora(tipo)) {
        if (campo->IsNull()) return std::string();
        return static_cast<int32_t>(std::trunc(campo->AsDateTime().Value));
    }
    if (tipo == ftLargeint) return campo->AsString();
    return campo->IsNull() ? Variant(std::string()) : ValorVariant(*campo);
}

// The number-format key of a column's kind; 0 when it gets no format.
int32_t ChaveDoFormato(const TField* campo) {
    if (!campo) return 0;
    const TFieldType tipo = campo->DataType();
    if (CampoDataHora(tipo)) return 36;
    if (CampoDecimal(tipo)) return 4;
    if (CampoTexto(tipo)) return 100;
    return 0;
}

// The data array, made as the sheet takes it: element 0 the titles, element
// r the record numbered r, each a row array of one value per column.
Variant DadosDaPlanilha(const TLinhasDaLista& linhas, int32_t primeiro, int32_t n, int32_t c) {
    return VarArray::FromRows({primeiro, n}, [fonte = linhas.Fonte(), c](int32_t r, std::vector<Variant>& elemento) {
        VarArray linha({{0, c - 1}});
        fonte(r, linha.Elements());
        elemento[0] = std::move(linha);
    });
}

// An array of one property value, as the dispatch commands take it.
Variant UmaPropriedade(const Variant& gerenciador, const std::string& nome, const Variant& valor) {
    Variant argumentos = VarArrayCreate({{0, 0}});
    argumentos.AsArray()(0) = CriarPropriedade(gerenciador, nome, valor);
    return argumentos;
}

void IrParaCelula(const Variant& gerenciador, const Variant& documento, const std::string& intervalo) {
    ExecutarDispatch(gerenciador, documento, ".uno:GoToCell", UmaPropriedade(gerenciador, "ToPoint", intervalo));
}

// Each formatted column, title cell included (sheet rows 1 to N + 1).
void FormatarColunas(const Variant& gerenciador, const Variant& documento, const std::vector<TColunaExportada>& colunas,
                     int32_t n) {
    for (size_t j = 0; j < colunas.size(); ++j) {
        const int32_t coluna = static_cast<int32_t>(j);
        const std::string intervalo = MontarIntervalo(coluna, 1, coluna, n + 1);
        const int32_t chave = ChaveDoFormato(colunas[j].Campo);
        if (chave == 0) continue;
        IrParaCelula(gerenciador, documento, intervalo);
        ExecutarDispatch(gerenciador, documento, ".uno:NumberFormatValue",
                         UmaPropriedade(gerenciador, "NumberFormatValue", chave));
    }
}

Variant PropriedadesDeCarga(const Variant& gerenciador) {
    Variant propriedades = VarArrayCreate({{0, 2}});
    VarArray& lista = propriedades.AsArray();
    lista(0) = CriarPropriedade(gerenciador, "Hidden", true);
    lista(1) = CriarPropriedade(gerenciador, "Overwrite", true);
    lista(2) = CriarPropriedade(gerenciador, "OptimalWidth", true);
    return propriedades;
}

struct TDocumentoOffice {
    Variant Gerenciador;
    Variant Documento;
    Variant Planilha;
};

// A new hidden Calc document and its first sheet; any failure says that the
// suite could not be opened and aborts.
TDocumentoOffice AbrirDocumento() {
    try {
        TDocumentoOffice office;
        office.Gerenciador = CreateOleObject("com.sun.star.ServiceManager");
        const Variant desktop = office.Gerenciador.Call("createInstance", {"com.sun.star.frame.Desktop"});
        Variant propriedades = PropriedadesDeCarga(office.Gerenciador);
        office.Documento = desktop.Call("LoadComponentFromURL",
                                        {"private:factory/scalc", "_blank", int32_t{0}, std::move(propriedades)});
        const Variant planilhas = office.Documento.Call("Sheets");
        office.Planilha = planilhas.Call("getByIndex", {int32_t{0}});
        return office;
    } catch (...) {
        ShowMessage("Não foi possivel abrir o office!");
        throw EAbort();
    }
}

// The one call that hands the sheet every value: columns 0 to C - 1, rows 0 to N.
void EscreverDados(const Variant& planilha, int32_t c, int32_t n, Variant dadosPlanilha) {
    // Always n: the flag is fixed. The chooser is kept as the export's steps are written.
    const int32_t ultimaLinha = EscolherValor(true, n, n - 1).AsInteger();
    const Variant faixa = planilha.Call("getCellRangeByPosition", {int32_t{0}, int32_t{0}, c - 1, ultimaLinha});
    std::vector<Variant> argumentos;
    argumentos.push_back(std::move(dadosPlanilha));  // an initializer list would copy the array
    faixa.Call("setDataArray", std::move(argumentos));
}

// The hidden document filled and formatted. The data array's rows are made
// while setDataArray takes them, so that the list is walked once, in that
// call, and only the blocks of rows on their way to the office are held
// beside it; progresso hears of each record meanwhile, and once more before
// the widths, the suite's last long step, so that the window can be drawn.
// The list's scroll handlers are detached from before the walk until this
// returns, in whatever way.
void PreencherDocumento(const TDocumentoOffice& office, TMyQuery& dados, const std::vector<TColunaExportada>& colunas,
                        const TProgressoExportacao& progresso) {
    const int32_t n = dados.RecordCount();
    const int32_t c = static_cast<int32_t>(colunas.size());
    // Always 0 (the titles' row), as ultimaLinha is always n: a fixed flag, kept likewise.
    const int32_t primeiro = EscolherValor(true, int32_t{0}, int32_t{1}).AsInteger();
    const TLinhasDaLista linhas(dados, colunas, progresso, ValorDaCelula);
    Variant dadosPlanilha = DadosDaPlanilha(linhas, primeiro, n, c);
    FormatarColunas(office.Gerenciador, office.Documento, colunas, n);
    IrParaCelula(office.Gerenciador, office.Documento, "$A$1");
    EscreverDados(office.Planilha, c, n, std::move(dadosPlanilha));
    if (progresso) progresso(n, n);
    office.Documento.Call("GetCurrentController").Call("GetActiveSheet").Call("GetColumns").Put("OptimalWidth", true);
}

}  // namespace

std::string LetraDaColuna(int32_t coluna) {
    if (coluna < 0 || coluna > 103) return "DA";
    if (coluna < 26) return std::string(1, static_cast<char>('A' + coluna));
    return {static_cast<char>('A' + coluna / 26 - 1), static_cast<char>('A' + coluna % 26)};
}

std::string MontarIntervalo(int32_t coluna1, int32_t linha1, int32_t coluna2, int32_t linha2) {
    return "$" + LetraDaColuna(coluna1) + "$" + std::to_string(linha1) + ":$" + LetraDaColuna(coluna2) + "$" +
           std::to_string(linha2);
}

Variant CriarPropriedade(const Variant& gerenciador, const std::string& nome, const Variant& valor) {
    Variant propriedade = gerenciador.Call("Bridge_GetStruct", {"com.sun.star.beans.PropertyValue"});
    propriedade.Put("Name", nome);
    propriedade.Put("Value", valor);
    return propriedade;
}

void ExecutarDispatch(const Variant& gerenciador, const Variant& documento, const std::string& comando,
                      const Variant& argumentos) {
    const Variant quadro = documento.Call("getCurrentController").Call("getFrame");
    const Variant despachante = gerenciador.Call("createInstance", {"com.sun.star.frame.DispatchHelper"});
    despachante.Call("executeDispatch", {quadro, comando, "", int32_t{0}, argumentos});
}

bool ExportarParaOffice(const TColunas& colunas, TMyQuery* dados, const TProgressoExportacao& progresso) {
    const TDocumentoOffice office = AbrirDocumento();

    try {
        {
            ScopeGuard cursorPadrao([] { Screen::SetCursor(crDefault); });
            Screen::SetCursor(crHourGlass);
            if (SemDados(dados)) {
                MensagemInformacao("Não há dados para sem exportados");
                return true;
            }
            PreencherDocumento(office, *dados, ColunasExportadas(colunas, *dados, false), progresso);
            dados->First();
        }
        office.Documento.Call("getCurrentController")
            .Call("getFrame")
            .Call("getContainerWindow")
            .Call("setVisible", {true});
        return true;
    } catch (const std::exception& erro) {
        if (dados) dados->First();
        ShowMessage(std::string("Ocorreu um problema durande a geração do arquivo.\rErro: ") + erro.what());
        return false;
    }
}
