// The main window's two commands: exporting the list, and clearing the sale
// messages of every listed product.

#include <QPushButton>

#include "app/UComandoApagar.h"
#include "app/UExportarGrade.h"
#include "app/UPrincipal.h"
#include "common/util.h"
#include "data/UConfigSistemaQEL.h"
#include "data/UJornalLimpezas.h"
#include "platform/db/DataSetGuards.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/QueuedInput.h"
#include "platform/ui/Screen.h"

void TFPrincipal::btnExportClick() {
    TMyQuery* lista = dbgProdutos->DataSet();
    if (!lista || !lista->Active() || lista->RecordCount() <= 0) {
        MensagemInformacao("Não existem dados a serem exportados!");
        return;
    }
    DiscardQueuedInput descartarEntrada;
    ExportarGrade();
}

bool TFPrincipal::ExportarGrade() { return ::ExportarGrade(*dbgProdutos); }

void TFPrincipal::ApagarMensagens() {
    if (!Confirmar("Deseja realmente apagar a mensagem exibida na venda de todos os produtos exibidos na tela?\r\n"
                   "Se sim, os dados da grade serão exportados para uma planilha afim de serem salvos.",
                   false, "Confirmação..."))
        return;
    DiscardQueuedInput descartarEntrada;  // keys and clicks of the run, dropped after everything else is back
    TMyQuery& lista = *dbgProdutos->DataSet();
    TControlsDisabled congelada(lista);  // unfrozen last, after the walk back to the first record
    ScopeGuard restaurar([&] {
        lista.First();
        btnApagarMensagem->setEnabled(true);
        Screen::SetCursor(crDefault);
    });
    btnApagarMensagem->setEnabled(false);
    Screen::SetCursor(crHourGlass);
    const std::string ids = ListaDeIds(lista);
    if (!ExportarGrade()) {
        MensagemInformacao("A exportação falhou: nenhuma mensagem foi apagada.");
        return;
    }
    const std::string lojasLeram = TConfigSistemaQEL::LojasLeram();
    try {
        const auto jornal = AbrirJornalDaLimpeza();
        ApagarMensagensComCopia(*FConexao, *jornal, ids, lojasLeram);
        MensagemInformacao("Todas as mensagens foram apagadas com sucesso.");
    } catch (const std::exception& erro) {
        MensagemErro(std::string("Houve uma falha ao tentar apagar as mensagens.\r\nMensagem original: ") + erro.what());
    }
}
