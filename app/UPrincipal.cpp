#include "app/UPrincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/UColunasExportadas.h"
#include "app/Version.h"
#include "platform/ui/MessageBoxes.h"
#include "data/UDao.h"
#include "data/UListaProdutos.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/QueuedInput.h"
#include "platform/ui/Screen.h"

namespace {

QFont Arial12() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    return font;
}

QPushButton* Botao(QWidget* parent, const char* caption, QRect geometry) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setGeometry(geometry);
    return button;
}

// The label says that the list is loading, drawn at once, until dismissed
// with the count in place; otherwise it gets its text back.
class TAvisoDeCarga {
public:
    explicit TAvisoDeCarga(QLabel& rotulo) : rotulo_(rotulo), antes_(rotulo.text()) {
        Mostrar(QStringLiteral("Carregando a lista de produtos..."));
        rotulo_.repaint();
    }
    ~TAvisoDeCarga() {
        if (ativo_) Mostrar(antes_);
    }
    TAvisoDeCarga(const TAvisoDeCarga&) = delete;
    TAvisoDeCarga& operator=(const TAvisoDeCarga&) = delete;
    void Dismiss() { ativo_ = false; }

private:
    void Mostrar(const QString& texto) {
        rotulo_.setText(texto);
        rotulo_.adjustSize();
    }
    QLabel& rotulo_;
    QString antes_;
    bool ativo_ = true;
};

}  // namespace

TFPrincipal::TFPrincipal(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral(AMV_APPLICATION_TITLE));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(910, 406);
    setFont(Arial12());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    CriarControles();
    qApp->installEventFilter(this);
}

TFPrincipal::~TFPrincipal() { FormDestroy(); }

void TFPrincipal::CriarControles() {
    lblQtdeRegistros = new QLabel(QStringLiteral("Quantidade de registros: 0"), this);
    lblQtdeRegistros->move(5, 381);
    lblQtdeRegistros->adjustSize();

    dbgProdutos = new TDBGrid(this);
    dbgProdutos->setGeometry(5, 5, 900, 366);
    dbgProdutos->setFont(Arial12());
    dbgProdutos->horizontalHeader()->setFont(Arial12());
    dbgProdutos->SetTitleColors(QColor(0, 64, 128), Qt::white);
    CriarColunas();

    // The three buttons of old, in their order, moved left by the width of
    // the undo (and a gap), which stands to their right at the window's edge.
    btnApagarMensagem = Botao(this, "Apagar mensagens (F3)", {509, 375, 151, 26});
    btnFechar = Botao(this, "Fechar (Esc)", {664, 375, 86, 26});
    btnExport = Botao(this, "Exportar para Excel", {354, 376, 151, 25});
    btnRestaurarLimpeza = Botao(this, "Restaurar limpeza... (F5)", {754, 376, 151, 25});
    btnRestaurarLimpeza->setToolTip(QStringLiteral("Desfaz uma limpeza de mensagens deste banco (F5)"));
    setTabOrder(dbgProdutos, btnApagarMensagem);
    setTabOrder(btnApagarMensagem, btnFechar);
    setTabOrder(btnFechar, btnExport);
    setTabOrder(btnExport, btnRestaurarLimpeza);

    connect(btnApagarMensagem, &QPushButton::clicked, this,
            [this] { HandleEvent([this] { btnApagarMensagemClick(); }); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { HandleEvent([this] { btnFecharClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { HandleEvent([this] { btnExportClick(); }); });
    connect(btnRestaurarLimpeza, &QPushButton::clicked, this,
            [this] { HandleEvent([this] { btnRestaurarLimpezaClick(); }); });
}

void TFPrincipal::CriarColunas() {
    for (const TColumnDef& coluna : ColunasDaListaDeProdutos()) {
        TColumn& mostrada = dbgProdutos->AddColumn(coluna);
        // What F3 clears can be read whole where the column cuts it short.
        mostrada.HintWhenCut = coluna.FieldName == "msgvenda" || coluna.FieldName == "msgvendavexo";
    }
}

void TFPrincipal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FMostrado) return;
    FMostrado = true;
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void TFPrincipal::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (FCarregando || !isVisible()) return;
    FCarregando = true;
    // Once the window is on the screen and drawn (its controls are drawn
    // with it, before this paint reaches the screen), as a form's OnShow runs.
    QTimer::singleShot(0, this, [this] { HandleEvent([this] { FormShow(); }); });
}

bool TFPrincipal::eventFilter(QObject* watched, QEvent* event) {
    // Key preview: the window sees every key of its own controls first and
    // lets it go on to them. A key a control leaves unused travels on to its
    // parents, through this filter again: only its first receiver counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* alvo = static_cast<QWidget*>(watched);
    if (alvo->window() != this) return false;
    const bool propagada = event == FUltimaTecla && FUltimoAlvo && alvo != FUltimoAlvo &&
                           alvo->isAncestorOf(FUltimoAlvo);
    if (propagada) return false;
    FUltimaTecla = event;
    FUltimoAlvo = alvo;
    const int key = static_cast<QKeyEvent*>(event)->key();
    HandleEvent([this, key] { FormKeyDown(key); });
    return false;
}

void TFPrincipal::FormShow() {
    DiscardQueuedInput descartarEntrada;
    ScopeGuard cursorPadrao([] { Screen::SetCursor(crDefault); });
    Screen::SetCursor(crHourGlass);
    TAvisoDeCarga carregando(*lblQtdeRegistros);
    // The cursor and the drawn window go out to the display before the
    // connection holds the thread.
    QGuiApplication::sync();
    AbrirConexao();
    CarregarProdutos();
    carregando.Dismiss();
}

void TFPrincipal::AbrirConexao() {
    // Until the list is loaded there is nothing to clear.
    btnApagarMensagem->setEnabled(false);
    FConexao = TDao::CriarConexao("ip");
}

void TFPrincipal::CarregarProdutos() {
    // A list that fails to load again leaves nothing stale behind to clear,
    // and neither an export nor a restore starts while the list loads: there
    // is no list yet to export, and the restore would need the connection.
    btnApagarMensagem->setEnabled(false);
    btnExport->setEnabled(false);
    btnRestaurarLimpeza->setEnabled(false);
    ScopeGuard habilitarDeNovo([this] {
        btnExport->setEnabled(true);
        btnRestaurarLimpeza->setEnabled(true);
    });
    LiberarLista();
    lblQtdeRegistros->setText(QStringLiteral("Quantidade de registros: 0"));
    FDataSource = std::make_unique<TDataSource>();
    dbgProdutos->SetDataSource(FDataSource.get());
    TAvisoDeCarga carregando(*lblQtdeRegistros);
    std::unique_ptr<TMyQuery> lista;
    // The window answers again while the list runs: keys and clicks given
    // while it could not (the log-in, a clearing) are not acted on now.
    DiscardQueuedInput::Now();
    FCarga.Run(*FConexao, [&] { lista = AbrirListaProdutos(*FConexao); });
    carregando.Dismiss();
    FConsulta = std::move(lista);
    FDataSource->SetDataSet(FConsulta.get());
    const int total = FConsulta->RecordCount();
    lblQtdeRegistros->setText(QStringLiteral("Quantidade de registros: ") + QLocale().toString(total));
    lblQtdeRegistros->adjustSize();
    btnApagarMensagem->setEnabled(total > 0);
}

void TFPrincipal::closeEvent(QCloseEvent* event) {
    // The window goes at once; the list still running on the server is
    // ended there before the program goes on to exit.
    FCarga.Cancel();
    QWidget::closeEvent(event);
}

void TFPrincipal::FormKeyDown(int key) {
    if (key == Qt::Key_Escape) {
        btnFechar->click();
    } else if (key == Qt::Key_F3) {
        if (btnApagarMensagem->isEnabled()) {
            btnApagarMensagem->click();
        } else if (ConteudoDaLista(dbgProdutos->DataSet()) == TConteudoDaLista::Vazia) {
            MensagemInformacao("Não há mensagens a apagar: nenhum produto com mensagem na venda está listado.");
        }
    } else if (key == Qt::Key_F5) {
        btnRestaurarLimpeza->click();
    }
}

void TFPrincipal::btnFecharClick() { close(); }

void TFPrincipal::btnApagarMensagemClick() {
    if (!FConexao || !dbgProdutos->DataSet()) return;  // the list never loaded
    // Once cleared, the rows on screen no longer hold the store's messages.
    if (ApagarMensagens()) CarregarProdutos();
}

void TFPrincipal::LiberarLista() {
    FConsulta.reset();
    dbgProdutos->SetDataSource(nullptr);
    FDataSource.reset();
}

void TFPrincipal::FormDestroy() {
    qApp->removeEventFilter(this);
    LiberarLista();
    FConexao.reset();
}
