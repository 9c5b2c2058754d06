#include "app/UPrincipal.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/Version.h"
#include "common/util.h"
#include "data/UAjustesSessao.h"
#include "data/UDao.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/QueuedInput.h"
#include "platform/ui/Screen.h"

const char* const SQL_LISTA_PRODUTOS =
    " SELECT prod.produto_id      , prod.barras      , prod.descricao      , prod.msgvenda as msgvenda "
    "      , coalesce(vexopbmprod.mensagem, \"\") as msgvendavexo  FROM produto prod   LEFT JOIN vexo_pbm_prod"
    " vexopbmprod     ON (prod.produto_id = vexopbmprod.produto_id) WHERE prod.apagado = \"N\" and       "
    " prod.msgvenda <> \"\"  ORDER BY prod.descricao, prod.msgvenda";

namespace {

// Level 8 lets MariaDB join through a hash of vexo_pbm_prod when the table
// has no index on produto_id (seconds instead of minutes at 100,000
// products) and keeps the index lookup where there is one. The hash join
// fills its buffer with products: with the server's 256 KB it scans
// vexo_pbm_prod once for every few hundred of them, with 32 MB a few times
// (1.6 s against 0.87 s at 100,000 products, 18 s against 4.1 s at 450,000).
// The rows are the same; rows equal in description and message, which the
// statement does not order, may come in another order among themselves, as
// they already do between a store with the index and one without.
const std::vector<TAjusteSessao> AJUSTES_LISTA_PRODUTOS = {
    {"join_cache_level", "8"},
    {"join_buffer_space_limit", "33554432"},
    {"join_buffer_size", "33554432"},
};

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

}  // namespace

std::unique_ptr<TMyQuery> AbrirListaProdutos(TMyConnection& conexao) {
    const TAjustesSessao ajustes(conexao, AJUSTES_LISTA_PRODUTOS);
    return TDao::AbrirConsulta(conexao, SQL_LISTA_PRODUTOS);
}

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

    btnApagarMensagem = Botao(this, "Apagar mensagens (F3)", {664, 375, 151, 26});
    btnFechar = Botao(this, "Fechar (Esc)", {819, 375, 86, 26});
    btnExport = Botao(this, "Exportar para Excel", {509, 376, 151, 25});
    setTabOrder(dbgProdutos, btnApagarMensagem);
    setTabOrder(btnApagarMensagem, btnFechar);
    setTabOrder(btnFechar, btnExport);

    connect(btnApagarMensagem, &QPushButton::clicked, this, [this] { HandleEvent([this] { btnApagarMensagemClick(); }); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { HandleEvent([this] { btnFecharClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { HandleEvent([this] { btnExportClick(); }); });
}

void TFPrincipal::CriarColunas() {
    dbgProdutos->AddColumn("produto_id", "Produto ID", 78);
    dbgProdutos->AddColumn("barras", "Código de Barras", 104);
    dbgProdutos->AddColumn("descricao", "Descrição do Produto", 341);
    // What F3 clears can be read whole where the column cuts it short.
    dbgProdutos->AddColumn("msgvenda", "Msg. Venda Qel", 179).HintWhenCut = true;
    dbgProdutos->AddColumn("msgvendavexo", "Msg. Venda Vexo", 170).HintWhenCut = true;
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
    const bool propagada = event == FUltimaTecla && FUltimoAlvo && alvo != FUltimoAlvo && alvo->isAncestorOf(FUltimoAlvo);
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
    // The cursor and the drawn window go out to the display before the
    // connection and the list hold the thread.
    QGuiApplication::sync();
    AbrirConexao();
    CarregarProdutos();
}

void TFPrincipal::AbrirConexao() {
    // Until the list is loaded there is nothing to clear.
    btnApagarMensagem->setEnabled(false);
    FConexao = TDao::CriarConexao("ip");
}

void TFPrincipal::CarregarProdutos() {
    FDataSource = std::make_unique<TDataSource>();
    dbgProdutos->SetDataSource(FDataSource.get());
    FConsulta = AbrirListaProdutos(*FConexao);
    FDataSource->SetDataSet(FConsulta.get());
    const int total = FConsulta->RecordCount();
    lblQtdeRegistros->setText(QStringLiteral("Quantidade de registros: ") + QLocale().toString(total));
    lblQtdeRegistros->adjustSize();
    btnApagarMensagem->setEnabled(total > 0);
}

void TFPrincipal::FormKeyDown(int key) {
    if (key == Qt::Key_Escape) {
        btnFechar->click();
    } else if (key == Qt::Key_F3) {
        if (btnApagarMensagem->isEnabled()) btnApagarMensagem->click();
    }
}

void TFPrincipal::btnFecharClick() { close(); }

void TFPrincipal::btnApagarMensagemClick() {
    if (!FConexao || !FConsulta) return;  // the list never loaded
    ApagarMensagens();
}

void TFPrincipal::FormDestroy() {
    qApp->removeEventFilter(this);
    FConsulta.reset();
    dbgProdutos->SetDataSource(nullptr);
    FDataSource.reset();
    FConexao.reset();
}
