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
#include <map>

#include "platform/ui/MessageBoxes.h"
#include "data/UDao.h"
#include "data/URestaurarLimpeza.h"
#include "data/UServidorDaLoja.h"
#include "platform/db/MyConnection.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"

namespace {

const char* const kTitulos[] = {"Número", "Data e hora", "Usuário", "Produtos", "Estado"};

// The journal keeps "yyyy-MM-dd HH:mm:ss"; the clerk reads it the Brazilian way.
QString DataEHora(const std::string& momento) {
    const QString texto = QString::fromStdString(momento);
    const QDateTime quando = QDateTime::fromString(texto, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return quando.isValid() ? quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : texto;
}

QTableWidgetItem* Celula(const QString& texto, Qt::Alignment alinhamento = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(texto);
    item->setTextAlignment(alinhamento | Qt::AlignVCenter);
    return item;
}

std::string Pergunta(const TLimpeza& l) {
    return "Deseja realmente restaurar a limpeza " + std::to_string(l.Numero) + ", feita em " +
           DataEHora(l.Momento).toStdString() + " por " + l.Usuario + " (" +
           QLocale().toString(static_cast<qlonglong>(l.Produtos)).toStdString() +
           " produto(s))?\r\nAs mensagens voltam aos produtos que continuam como a limpeza os deixou;"
           " os demais ficam como estão e o motivo é informado.";
}

}  // namespace

TFRestaurar::TFRestaurar(TMyConnection& conexao, QWidget* parent)
    : QDialog(parent), FConexao(conexao), FJornal(TJornalLimpezas::Abrir(TJornalLimpezas::TModo::Usar)) {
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
    const int larguras[] = {60, 140, 140, 80};
    for (int c = 0; c < 4; ++c) grdLimpezas->setColumnWidth(c, larguras[c]);

    btnRestaurar = new QPushButton(QStringLiteral("Restaurar"), this);
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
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

    connect(btnRestaurar, &QPushButton::clicked, this, [this] { HandleEvent([this] { btnRestaurarClick(); }); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdLimpezas, &QTableWidget::itemSelectionChanged, this,
            [this] { btnRestaurar->setEnabled(NumeroEscolhido() != 0); });
}

void TFRestaurar::CarregarLimpezas() {
    const int64_t escolhido = NumeroEscolhido();
    FLimpezas = LimpezasDestaLoja();
    std::sort(FLimpezas.begin(), FLimpezas.end(),
              [](const TLimpeza& a, const TLimpeza& b) { return a.Numero > b.Numero; });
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
    const std::string banco = FConexao.Database + " em " + ServidorDaConexao(FConexao);
    lblLimpezas->setText(QString::fromStdString(
        FLimpezas.empty() ? "Nenhuma limpeza do banco " + banco + " está guardada no diário de limpezas."
                          : "Limpezas do banco " + banco +
                                ", a mais recente primeiro. Escolha uma e clique em"
                                " \"Restaurar\" para devolver as mensagens que ela apagou."));
    if (!FLimpezas.empty()) grdLimpezas->selectRow(linhaEscolhida);
    btnRestaurar->setEnabled(NumeroEscolhido() != 0);
}

std::vector<TLimpeza> TFRestaurar::LimpezasDestaLoja() {
    if (!FJornal) return {};          // no clearing was ever made on this computer
    TDao::GarantirConexao(FConexao);  // the server may have dropped it while the window sat idle
    // A record left "não aplicada" is shown as the database says it went.
    const std::map<int64_t, std::string> reais = ConferirLimpezasPendentes(FConexao, *FJornal);
    const LojaDoBanco identidade = LerLojaDoBanco(FConexao);
    std::vector<TLimpeza> limpezas;
    for (TLimpeza& l : FJornal->Listar()) {
        if (!MesmaLoja(l, FConexao, identidade)) continue;
        if (const auto real = reais.find(l.Numero); real != reais.end()) l.Estado = real->second;
        limpezas.push_back(std::move(l));
    }
    return limpezas;
}

int64_t TFRestaurar::NumeroEscolhido() const {
    const QList<QTableWidgetItem*> escolhidos = grdLimpezas->selectedItems();
    if (escolhidos.isEmpty()) return 0;
    const int linha = escolhidos.first()->row();
    return linha < static_cast<int>(FNumeros.size()) ? FNumeros[static_cast<size_t>(linha)] : 0;
}

void TFRestaurar::btnRestaurarClick() {
    const int64_t numero = NumeroEscolhido();
    const auto limpeza = std::find_if(FLimpezas.begin(), FLimpezas.end(),
                                      [numero](const TLimpeza& l) { return l.Numero == numero; });
    if (limpeza == FLimpezas.end()) return;
    if (!Confirmar(Pergunta(*limpeza), false, "Confirmação...")) return;
    TResultadoRestauracao resultado;
    {
        ScopeGuard cursorPadrao([] { Screen::SetCursor(crDefault); });
        Screen::SetCursor(crHourGlass);
        TDao::GarantirConexao(FConexao);
        resultado = RestaurarLimpeza(FConexao, *FJornal, numero);
    }
    MensagemInformacao(ResumoDaRestauracao(numero, resultado));
    if (!resultado.AvisoDaMarca.empty()) MensagemAviso(resultado.AvisoDaMarca);
    CarregarLimpezas();
    if (AoRestaurar) AoRestaurar();
}
