#pragma once
// The main window: the product list, its row count, its three commands and
// the undo of a clearing.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "platform/db/MyBackgroundJob.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"
#include "platform/db/DataSource.h"

class QLabel;
class QPushButton;
class TDBGrid;

// What the label below the grid says while an export runs long:
// "Exportando: 12.000 de 100.000 linhas", the numbers grouped as the user's
// locale groups them.
QString TextoExportando(int32_t feitos, int32_t total);

class TFPrincipal : public QWidget {
public:
    explicit TFPrincipal(QWidget* parent = nullptr);
    ~TFPrincipal() override;

    TDBGrid* dbgProdutos;
    QPushButton* btnApagarMensagem;
    QPushButton* btnFechar;
    QLabel* lblQtdeRegistros;
    QPushButton* btnExport;
    QPushButton* btnRestaurarLimpeza;  // opens the journal's clearings of this database (also F5)

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CriarControles();
    void CriarColunas();

    // Event handlers, each entered through HandleEvent.
    void FormShow();
    void FormDestroy();
    void FormKeyDown(int key);
    void btnApagarMensagemClick();
    void btnExportClick();
    void btnFecharClick();
    void btnRestaurarLimpezaClick();

    void AbrirConexao();
    // Loads the list afresh, freeing the one shown before: the label says so
    // meanwhile and then counts what the database holds now; the window goes
    // on painting and can be closed, which ends the list on the server.
    void CarregarProdutos();
    void LiberarLista();
    bool ApagarMensagens();  // true once the store committed the clearing
    bool ExportarGrade();    // false when an export started and failed
    // Below the grid while an export runs long: how far it is.
    void MostrarProgressoExportacao(int32_t feitos, int32_t total);

    std::unique_ptr<TMyConnection> FConexao;
    std::unique_ptr<TDataSource> FDataSource;
    std::unique_ptr<TMyQuery> FConsulta;
    TMyBackgroundJob FCarga;  // the list's statement while it runs
    bool FMostrado = false;
    bool FCarregando = false;
    const QEvent* FUltimaTecla = nullptr;
    QPointer<QWidget> FUltimoAlvo;
};
