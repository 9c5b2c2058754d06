// The main window's commands: exporting the list, clearing the sale messages
// of every listed product, and putting a clearing back.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <optional>

#include "app/UExportarGrade.h"
#include "app/ULimpezaDaLista.h"
#include "app/UPrincipal.h"
#include "app/URestaurar.h"
#include "platform/ui/MessageBoxes.h"
#include "data/UConfigSistemaQEL.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "platform/db/DataSetGuards.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/QueuedInput.h"
#include "platform/ui/Screen.h"

void TFPrincipal::btnExportClick() {
    if (SemDados(dbgProdutos->DataSet())) {
        MensagemInformacao("Não existem dados a serem exportados!");
        return;
    }
    DiscardQueuedInput descartarEntrada;
    ExportarGrade();
}

namespace {
// An export shorter than this shows nothing but the wait cursor; a longer
// one shows how far it is, again at most this often.
constexpr qint64 kProgressoAposMs = 1000;
constexpr qint64 kProgressoACadaMs = 100;
}  // namespace

QString TextoExportando(int32_t feitos, int32_t total) {
    const QLocale local;
    return QStringLiteral("Exportando: %1 de %2 linhas").arg(local.toString(feitos), local.toString(total));
}

// The label says how far the export is once it has run for a second, and is
// back as it was when the export ends, in whatever way.
bool TFPrincipal::ExportarGrade() {
    // The grid stays still while the export walks the list and the window is
    // drawn meanwhile; it follows the list again when the export ends.
    std::optional<TControlsDisabled> gradeParada;
    if (TMyQuery* lista = dbgProdutos->DataSet()) gradeParada.emplace(*lista);
    const QString texto = lblQtdeRegistros->text();
    ScopeGuard devolver([&] {
        lblQtdeRegistros->setText(texto);
        lblQtdeRegistros->adjustSize();
    });
    QElapsedTimer relogio;
    relogio.start();
    qint64 mostrado = -kProgressoACadaMs;
    const auto progresso = [&](int32_t feitos, int32_t total) {
        const qint64 agora = relogio.elapsed();
        if (agora < kProgressoAposMs || (agora - mostrado < kProgressoACadaMs && feitos < total)) return;
        mostrado = agora;
        MostrarProgressoExportacao(feitos, total);
    };
    return ::ExportarGrade(dbgProdutos->ColumnDefs(), dbgProdutos->DataSet(), progresso);
}

void TFPrincipal::MostrarProgressoExportacao(int32_t feitos, int32_t total) {
    lblQtdeRegistros->setText(TextoExportando(feitos, total));
    lblQtdeRegistros->adjustSize();
    // Drawn now, and the window with it where it was covered; the user's
    // keys and clicks stay queued, and are dropped when the export is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {

// Every product was cleared; only the journal's note that it was is missing.
void AvisarLimpezaNaoMarcada(const TResultadoLimpeza& limpeza) {
    MensagemAviso(limpeza.AvisoDaMarca +
                  "\r\nSe precisar desfazer esta limpeza, use \"Restaurar limpeza... (F5)\" e"
                  " escolha a limpeza " +
                  std::to_string(limpeza.Numero) + ".");
}

}  // namespace

bool TFPrincipal::ApagarMensagens() {
    if (!Confirmar("Deseja realmente apagar a mensagem exibida na venda de todos os produtos exibidos na tela?\r\n"
                   "Se sim, os dados da grade serão exportados para uma planilha afim de serem salvos.",
                   false, "Confirmação..."))
        return false;
    DiscardQueuedInput descartarEntrada;  // keys and clicks of the run, dropped after everything else is back
    TMyQuery& lista = *dbgProdutos->DataSet();
    TControlsDisabled congelada(lista);  // unfrozen last, after the walk back to the first record
    ScopeGuard restaurar([&] {
        lista.First();
        btnApagarMensagem->setEnabled(true);
        btnRestaurarLimpeza->setEnabled(true);
        Screen::SetCursor(crDefault);
    });
    btnApagarMensagem->setEnabled(false);
    btnRestaurarLimpeza->setEnabled(false);  // no restore in the middle of a clearing
    Screen::SetCursor(crHourGlass);
    std::optional<TResultadoLimpeza> limpeza;
    try {
        limpeza = ApagarMensagensDaLista(*FConexao, lista, [this] { return ExportarGrade(); });
    } catch (const EFalhaAoApagar& erro) {
        MensagemErro("Houve uma falha ao tentar apagar as mensagens.\r\nMensagem original: " + erro.Message);
        return false;
    }
    if (!limpeza) {
        MensagemInformacao("A exportação falhou: nenhuma mensagem foi apagada.");
        return false;
    }
    if (limpeza->Mantidos.empty()) MensagemInformacao(ResumoDaLimpeza(*limpeza));
    else MensagemAviso(ResumoDaLimpeza(*limpeza));  // some still carry a message: the clerk must see it
    if (!limpeza->AvisoDaMarca.empty()) AvisarLimpezaNaoMarcada(*limpeza);
    return true;
}

void TFPrincipal::btnRestaurarLimpezaClick() {
    if (!FConexao) {
        MensagemInformacao(
            "Sem conexão com o banco de dados não há como restaurar uma limpeza.\r\n"
            "Verifique as configurações de conexão e abra o programa de novo.");
        return;
    }
    TFRestaurar dialogo(*FConexao, this);
    dialogo.AoRestaurar = [this] { CarregarProdutos(); };
    dialogo.exec();
}
