/*
 * Runs the grid against a private database server, started once and shared by the tests through
 * one connection. Each test opens a query, attaches a data source to it and the grid to the data
 * source. A record change reaches the grid through the event loop, so events are processed before
 * the current row is read; a row picked in the grid moves the data set at once. The tooltip tests
 * show the grid in a window and send it the help event themselves.
 */
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include "platform/db/DataSetGuards.h"
#include "platform/db/MyConnection.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/PrivateMariaDb.h"

// The data-aware grid over a real query: its columns, and how it and the
// data set's current record follow each other.
class TestDBGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    // Declared after db and so destroyed before it: the connection goes while the server object
    // still exists.
    TMyConnection conexao;

    // seq_1_to_5 comes from MariaDB's sequence engine, so no table has to be created; the rows run
    // from 1, P1 to 5, P5. The caller owns the open query, which keeps a pointer to conexao.
    std::unique_ptr<TMyQuery> Abrir() {
        auto q = std::make_unique<TMyQuery>();
        q->Connection = &conexao;
        q->SQL = "SELECT seq AS id, CONCAT('P', seq) AS nome FROM seq_1_to_5";
        q->Open();
        return q;
    }
    // Rows count from 0 and RecNo from 1, so record 3 is row 2.
    static int LinhaAtual(TDBGrid& g) {
        QCoreApplication::processEvents();
        return g.currentIndex().row();
    }

private slots:
    void initTestCase() {
        db = std::make_unique<PrivateMariaDb>();
        Conectar(conexao, *db);
    }

    void colunasLigadasPorNome() {
        auto q = Abrir();
        TDataSource fonte;
        fonte.SetDataSet(q.get());
        TDBGrid g;
        // Upper case on purpose: the column must still bind to the field nome. A name without a
        // field leaves Field() null and the cells empty, and is no error.
        g.AddColumn("NOME", "Nome", 90);
        g.AddColumn("inexistente", "Sem campo", 40);
        g.AddColumn("id", "Id", 30);
        QCOMPARE(g.Columns(0).Field(), nullptr);  // no data source yet
        g.SetDataSource(&fonte);
        QCOMPARE(g.Columns(0).Field(), q->FindField("nome"));
        QCOMPARE(g.Columns(1).Field(), nullptr);
        QCOMPARE(g.model()->rowCount(), 5);
        QCOMPARE(g.model()->index(1, 0).data().toString(), QString("P2"));
        QCOMPARE(g.model()->index(1, 1).data(), QVariant());
        QCOMPARE(g.model()->headerData(2, Qt::Horizontal).toString(), QString("Id"));

        g.Columns(1).Visible = false;
        g.Columns(2).Width = 55;
        // Called once after the edits to the column settings; the view's own hidden flag and width
        // are checked only after it.
        g.ColumnsChanged();
        QVERIFY(g.isColumnHidden(1));
        QCOMPARE(g.columnWidth(2), 55);

        q.reset();  // the data set goes first, as the window frees it
        // The data source and the grid are still alive here, so both must have dropped their
        // pointers to the freed data set and its fields.
        QCOMPARE(g.model()->rowCount(), 0);
        QCOMPARE(g.Columns(0).Field(), nullptr);
    }

    void gradeEConsultaSeguemUmaAOutra() {
        auto q = Abrir();
        TDataSource fonte;
        fonte.SetDataSet(q.get());
        TDBGrid g;
        g.AddColumn("id", "Id", 30);
        g.SetDataSource(&fonte);
        QCOMPARE(LinhaAtual(g), 0);

        q->SetRecNo(3);
        QCOMPARE(LinhaAtual(g), 2);

        {
            // The guard lives as long as this block. The walk over all five records leaves the
            // grid on row 2, and only after the closing brace does it move to row 0, where First()
            // left the data set.
            TControlsDisabled congelada(*q);
            for (q->First(); !q->Eof(); q->Next()) {
            }
            QCOMPARE(LinhaAtual(g), 2);  // frozen: it does not follow
            q->First();
        }
        QCOMPARE(LinhaAtual(g), 0);  // unfrozen: where the data set is

        g.setCurrentIndex(g.model()->index(4, 0));  // the user picks a row
        // Read without processing events, so the data set must have moved within setCurrentIndex.
        QCOMPARE(q->RecNo(), 5);
    }

    // The text a tooltip over the cell shows, as plain text; empty when none shows.
    static QString DicaSobre(TDBGrid& g, int linha, int coluna) {
        QToolTip::hideText();
        const QPoint ponto = g.visualRect(g.model()->index(linha, coluna)).center();
        // Sent by hand, so there is no hover delay to wait for. The view finds the cell from the
        // local point and places the tip by the global one.
        QHelpEvent dica(QEvent::ToolTip, ponto, g.viewport()->mapToGlobal(ponto));
        QApplication::sendEvent(g.viewport(), &dica);
        if (!QToolTip::isVisible()) return {};
        // The tip may be rich text; passing it through a document gives the text a reader sees,
        // with markup characters unescaped.
        QTextDocument texto;
        texto.setHtml(QToolTip::text());
        return texto.toPlainText().replace(QChar::LineSeparator, '\n');
    }

    void textoCortadoInteiroNaDica_data() {
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QString>("dica");
        // Row 1 a message of 342 characters with markup characters, row 2 a
        // short one, row 3 a short one on two lines; column 2 never hints.
        const QString longa = QString("<Promoção> & ") + QString("válida até o fim do mês ").repeated(14).left(329);
        // The expected text mirrors the RPAD in the query: 14 repeats of 24 characters make 336,
        // cut to 329, and the prefix adds 13, which gives 342.
        QTest::newRow("cortada") << 0 << 1 << longa;
        QTest::newRow("cabe inteira") << 1 << 1 << QString();
        QTest::newRow("duas linhas") << 2 << 1 << QString("curta\nsegunda linha");
        QTest::newRow("coluna sem dica") << 0 << 2 << QString();
    }
    void textoCortadoInteiroNaDica() {
        QFETCH(int, linha);
        QFETCH(int, coluna);
        QFETCH(QString, dica);
        TMyQuery q;
        q.Connection = &conexao;
        q.SQL =
            "SELECT 1 AS id, CONCAT('<Promoção> & ', RPAD('', 329, 'válida até o fim do mês ')) AS msg,"
            " REPEAT('outra ', 40) AS outra UNION ALL SELECT 2, 'curta', 'x'"
            " UNION ALL SELECT 3, 'curta\nsegunda linha', 'x'";
        q.Open();
        // Checks the sample itself: a count of 342 characters shows that the accents came through
        // the connection as single characters and that nothing was cut.
        QCOMPARE(QString::fromStdString(q.FieldByName("msg").AsString()).size(), 342);
        TDataSource fonte;
        fonte.SetDataSet(&q);
        TDBGrid g;
        g.AddColumn("id", "Id", 30);
        // Only this column asks for hints. The text of outra has 240 characters and does not fit
        // its 170 pixels either, so its missing tip is due to the option and not to the text.
        g.AddColumn("msg", "Mensagem", 179).HintWhenCut = true;
        g.AddColumn("outra", "Outra", 170);
        g.SetDataSource(&fonte);
        g.resize(420, 150);
        g.show();
        // Cell positions are asked for next, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QCOMPARE(DicaSobre(g, linha, coluna), dica);
        QToolTip::hideText();
    }
};

QTEST_MAIN(TestDBGrid)
#include "test_dbgrid.moc"
