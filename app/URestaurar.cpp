/*
 * Fills a table with the clearings the restore service lists and puts the chosen one back after
 * the user confirms. CarregarLimpezas rebuilds the table together with FLimpezas and FNumeros, so
 * a row index means the same clearing in all three, and the command works from that clearing's
 * number. The controls are created before the first load because loading writes to them. A restore
 * goes from the question through the service to the result messages, then reloads the list and
 * calls AoRestaurar so that the owner can refresh its own data.
 */
#include "app/URestaurar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/MessageBoxes.h"
#include "data/UDao.h"
#include "data/URestaurarLimpeza.h"
#include "data/UServidorDaLoja.h"
#include "platform/db/MyConnection.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"

namespace {

// In the order of columns 0 to 4 as CarregarLimpezas fills them; the table is created with the
// same five columns.
const char* const kTitulos[] = {"Número", "Data e hora", "Usuário", "Produtos", "Estado"};

// The journal keeps "yyyy-MM-dd HH:mm:ss"; the clerk reads it the Brazilian way.
QString DataEHora(const std::string& momento) {
    const QString texto = QString::fromStdString(momento);
    // "2024-03-05 14:07:09" comes out as "05/03/2024 14:07:09". A text that does not parse is
    // shown as it was stored, so a row is not left without its moment.
    const QDateTime quando = QDateTime::fromString(texto, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return quando.isValid() ? quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : texto;
}

QTableWidgetItem* Celula(const QString& texto, Qt::Alignment alinhamento = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(texto);
    // The vertical flag is added here because setTextAlignment replaces the whole alignment. The
    // item has no owner until the caller hands it to setItem, which makes the table delete it.
    item->setTextAlignment(alinhamento | Qt::AlignVCenter);
    return item;
}

// "a limpeza N, feita em ... por ... (P produto(s))"
std::string ALimpeza(const TLimpeza& l) {
    // Starts in lower case to fit in the middle of Pergunta's sentence; PerguntaDeNovo, which
    // begins with it, raises the first letter.
    return "a limpeza " + std::to_string(l.Numero) + ", feita em " + DataEHora(l.Momento).toStdString() + " por " +
           l.Usuario + " (" + QLocale().toString(static_cast<qlonglong>(l.Produtos)).toStdString() + " produto(s))";
}

std::string Pergunta(const TLimpeza& l) {
    return "Deseja realmente restaurar " + ALimpeza(l) +
           "?\r\nAs mensagens voltam aos produtos que continuam como a limpeza os deixou;"
           " os demais ficam como estão e o motivo é informado.";
}

std::string PerguntaDeNovo(const TLimpeza& l) {
    std::string texto = ALimpeza(l);
    // Overwrites a single byte, which works because ALimpeza begins with a plain ASCII "a"; an
    // accented first letter would take two bytes in UTF-8.
    texto[0] = 'A';
    return texto +
           " já foi restaurada.\r\nDeseja restaurar de novo? As mensagens voltam só aos produtos que"
           " ainda estiverem como a limpeza os deixou; os demais ficam como estão e o motivo é informado.";
}

}  // namespace

TFRestaurar::TFRestaurar(TMyConnection& conexao, QWidget* parent) : QDialog(parent), FServico(&conexao) {
    setWindowTitle(QStringLiteral("Restaurar limpeza"));
    CriarControles();
    CarregarLimpezas();
}

TFRestaurar::~TFRestaurar() = default;

void TFRestaurar::CriarControles() {
    lblLimpezas = new QLabel(this);
    lblLimpezas->setWordWrap(true);
    grdLimpezas = new QTableWidget(0, 5, this);
    QStringList titulos;
    for (const char* t : kTitulos) titulos << QString::fromUtf8(t);
    grdLimpezas->setHorizontalHeaderLabels(titulos);
    grdLimpezas->verticalHeader()->hide();
    grdLimpezas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLimpezas->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLimpezas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLimpezas->horizontalHeader()->setStretchLastSection(true);
    // Four widths for five columns: the last one, the state, stretches over what is left.
    const int larguras[] = {60, 140, 140, 80};
    for (int c = 0; c < 4; ++c) grdLimpezas->setColumnWidth(c, larguras[c]);

    btnRestaurar = new QPushButton(QStringLiteral("Restaurar"), this);
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    // With autoDefault off on both buttons, Enter in the dialog presses neither of them, so a
    // restore is not begun by a stray key.
    btnRestaurar->setAutoDefault(false);
    btnFechar->setAutoDefault(false);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnRestaurar);
    botoes->addWidget(btnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblLimpezas);
    layout->addWidget(grdLimpezas);
    layout->addLayout(botoes);
    resize(620, 320);

    // Goes through HandleEvent because btnRestaurarClick lets exceptions out, among them the
    // refusals it rethrows.
    connect(btnRestaurar, &QPushButton::clicked, this, [this] { HandleEvent([this] { btnRestaurarClick(); }); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdLimpezas, &QTableWidget::itemSelectionChanged, this,
            [this] { btnRestaurar->setEnabled(NumeroEscolhido() != 0); });
}

void TFRestaurar::CarregarLimpezas() {
    // Read before the list is replaced, since the same clearing may land on another row. With 11
    // chosen in the list 12, 11, a new clearing 13 moves it from row 1 to row 2 and the selection
    // follows; if it is gone, row 0 is chosen.
    const int64_t escolhido = NumeroEscolhido();
    TListaDeLimpezas lista = FServico.Listar();
    FLimpezas = std::move(lista.Limpezas);
    // Emptied before the rows go, so a selection change signalled while the table is rebuilt finds
    // no old number.
    FNumeros.clear();
    grdLimpezas->setRowCount(0);
    grdLimpezas->setRowCount(static_cast<int>(FLimpezas.size()));
    int linhaEscolhida = 0;
    for (int r = 0; r < grdLimpezas->rowCount(); ++r) {
        const TLimpeza& l = FLimpezas[static_cast<size_t>(r)];
        FNumeros.push_back(l.Numero);
        if (l.Numero == escolhido) linhaEscolhida = r;
        grdLimpezas->setItem(r, 0, Celula(QString::number(l.Numero), Qt::AlignRight));
        grdLimpezas->setItem(r, 1, Celula(DataEHora(l.Momento)));
        grdLimpezas->setItem(r, 2, Celula(QString::fromStdString(l.Usuario)));
        grdLimpezas->setItem(r, 3, Celula(QLocale().toString(static_cast<qlonglong>(l.Produtos)), Qt::AlignRight));
        grdLimpezas->setItem(r, 4, Celula(QString::fromStdString(l.Estado)));
    }
    // Three openings: no clearing at all, the clearings of the named database when DaLoja is set,
    // or else those of the journal in general. The service's notices follow, each on its own line.
    std::string texto = FLimpezas.empty()
                            ? "Nenhuma limpeza do banco " + lista.Banco + " está guardada no diário de limpezas."
                            : (lista.DaLoja ? "Limpezas do banco " + lista.Banco
                                            : std::string("Limpezas guardadas no diário")) +
                                  ", a mais recente primeiro. Escolha uma e clique em"
                                  " \"Restaurar\" para devolver as mensagens que ela apagou.";
    for (const std::string& aviso : lista.Avisos) texto += "\n" + aviso;
    lblLimpezas->setText(QString::fromStdString(texto));
    if (!FLimpezas.empty()) grdLimpezas->selectRow(linhaEscolhida);
    // Set here as well, because an empty list selects nothing and may signal no change of
    // selection.
    btnRestaurar->setEnabled(NumeroEscolhido() != 0);
}

int64_t TFRestaurar::NumeroEscolhido() const {
    // Whole rows are selected, one at a time, so the first selected cell gives the row. The bound
    // check below covers the moments when the table and FNumeros differ in length.
    const QList<QTableWidgetItem*> escolhidos = grdLimpezas->selectedItems();
    if (escolhidos.isEmpty()) return 0;
    const int linha = escolhidos.first()->row();
    return linha < static_cast<int>(FNumeros.size()) ? FNumeros[static_cast<size_t>(linha)] : 0;
}

TRestauracao TFRestaurar::Restaurar(int64_t numero, bool deNovo) {
    // Resets the cursor also when the service throws, so the second question in btnRestaurarClick
    // does not appear under the hourglass.
    ScopeGuard cursorPadrao([] { Screen::SetCursor(crDefault); });
    Screen::SetCursor(crHourGlass);
    return FServico.Restaurar(numero, deNovo);
}

// A clearing restored already, as listed or meanwhile from elsewhere, is
// restored again only on its own question.
void TFRestaurar::btnRestaurarClick() {
    const int64_t numero = NumeroEscolhido();
    const auto limpeza = std::find_if(FLimpezas.begin(), FLimpezas.end(),
                                      [numero](const TLimpeza& l) { return l.Numero == numero; });
    if (limpeza == FLimpezas.end()) return;
    // The state as last listed picks the question and the flag; it may be out of date by the time
    // the service runs.
    const bool deNovo = limpeza->Estado == kLimpezaRestaurada;
    if (!Confirmar(deNovo ? PerguntaDeNovo(*limpeza) : Pergunta(*limpeza), false, "Confirmação...")) return;
    TRestauracao restauracao;
    try {
        restauracao = Restaurar(numero, deNovo);
    } catch (const ERestauracaoRecusada& recusa) {
        // Only one refusal is handled here: listed as not restored, but restored in the meantime.
        // If the user had already agreed to restore again, or the reason is another, the exception
        // goes on to the caller.
        if (deNovo || recusa.Motivo != ERestauracaoRecusada::TMotivo::JaRestaurada) throw;
        // A copy, because CarregarLimpezas replaces FLimpezas and leaves the iterator limpeza
        // invalid.
        const TLimpeza restaurada = *limpeza;
        CarregarLimpezas();
        if (!Confirmar(PerguntaDeNovo(restaurada), false, "Confirmação...")) return;
        restauracao = Restaurar(numero, true);
    }
    MensagemInformacao(restauracao.Resumo);
    for (const std::string& aviso : restauracao.Avisos) MensagemAviso(aviso);
    if (!restauracao.Resultado.AvisoDaMarca.empty()) MensagemAviso(restauracao.Resultado.AvisoDaMarca);
    CarregarLimpezas();
    // An empty std::function throws when called, so the owner may leave AoRestaurar unset.
    if (AoRestaurar) AoRestaurar();
}
