// The main window's two commands: exporting the list, and clearing the sale
// messages of every listed product.

#include <QPushButton>
#include <algorithm>

#include "app/UExportarGrade.h"
#include "app/UPrincipal.h"
#include "common/util.h"
#include "data/UConfigSistemaQEL.h"
#include "data/UDao.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Screen.h"

namespace {

// The produto_id of every record, in list order, joined by ",".
std::string ListaDeIds(TMyQuery& lista) {
    std::string ids;
    TField& campo = lista.FieldByName("produto_id");
    for (lista.First(); !lista.Eof(); lista.Next()) ids += campo.AsString() + ",";
    if (!ids.empty()) ids.pop_back();
    return ids;
}

// The ids go into the statement's text, so each must be a plain integer.
void ValidarIds(const std::string& ids) {
    size_t inicio = 0;
    while (inicio <= ids.size()) {
        const size_t fim = std::min(ids.find(',', inicio), ids.size());
        const std::string id = ids.substr(inicio, fim - inicio);
        const size_t sinal = !id.empty() && id[0] == '-' ? 1 : 0;
        if (id.size() == sinal || id.find_first_not_of("0123456789", sinal) != std::string::npos)
            throw Exception("O produto_id \"" + id + "\" não é um número inteiro; nada foi alterado.");
        inicio = fim + 1;
    }
}

}  // namespace

void TFPrincipal::btnExportClick() {
    TMyQuery* lista = dbgProdutos->DataSet();
    if (!lista || !lista->Active() || lista->RecordCount() <= 0) {
        MensagemInformacao("Não existem dados a serem exportados!");
        return;
    }
    ExportarGrade();
}

void TFPrincipal::ExportarGrade() { ::ExportarGrade(*dbgProdutos); }

void TFPrincipal::ApagarMensagens() {
    if (!Confirmar("Deseja realmente apagar a mensagem exibida na venda de todos os produtos exibidos na tela?\r\n"
                   "Se sim, os dados da grade serão exportados para uma planilha afim de serem salvos.",
                   false, "Confirmação..."))
        return;
    TMyQuery& lista = *dbgProdutos->DataSet();
    bool congelada = false;
    ScopeGuard restaurar([&] {
        lista.First();
        if (congelada) lista.EnableControls();
        btnApagarMensagem->setEnabled(true);
        Screen::SetCursor(crDefault);
    });
    btnApagarMensagem->setEnabled(false);
    Screen::SetCursor(crHourGlass);
    lista.DisableControls();
    congelada = true;
    const std::string ids = ListaDeIds(lista);
    ExportarGrade();
    const std::string lojasLeram = TConfigSistemaQEL::LojasLeram();
    try {
        ValidarIds(ids);
        TDao::ExecutarComando(*FConexao,
                              " UPDATE produto SET msgvenda = NULL   , lojas_leram = ? WHERE produto_id IN(" + ids + ")",
                              {lojasLeram});
        MensagemInformacao("Todas as mensagens foram apagadas com sucesso.");
    } catch (const std::exception& erro) {
        MensagemErro(std::string("Houve uma falha ao tentar apagar as mensagens.\r\nMensagem original: ") + erro.what());
    }
}
