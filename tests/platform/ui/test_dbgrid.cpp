#include <QtTest>

#include "platform/db/DataSetGuards.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/PrivateMariaDb.h"

// The data-aware grid over a real query: its columns, and how it and the
// data set's current record follow each other.
class TestDBGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    TMyConnection conexao;

    std::unique_ptr<TMyQuery> Abrir() {
        auto q = std::make_unique<TMyQuery>();
        q->Connection = &conexao;
        q->SQL = "SELECT seq AS id, CONCAT('P', seq) AS nome FROM seq_1_to_5";
        q->Open();
        return q;
    }
    static int LinhaAtual(TDBGrid& g) {
        QCoreApplication::processEvents();
        return g.currentIndex().row();
    }

private slots:
    void initTestCase() {
        db = std::make_unique<PrivateMariaDb>();
        conexao.Server = db->Host();
        conexao.Port = db->Port();
        conexao.Database = db->Database();
        conexao.Username = db->User();
        conexao.Password = db->Password();
        conexao.SetConnected(true);
    }

    void colunasLigadasPorNome() {
        auto q = Abrir();
        TDataSource fonte;
        fonte.SetDataSet(q.get());
        TDBGrid g;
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
        g.ColumnsChanged();
        QVERIFY(g.isColumnHidden(1));
        QCOMPARE(g.columnWidth(2), 55);

        q.reset();  // the data set goes first, as the window frees it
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
            TControlsDisabled congelada(*q);
            for (q->First(); !q->Eof(); q->Next()) {
            }
            QCOMPARE(LinhaAtual(g), 2);  // frozen: it does not follow
            q->First();
        }
        QCOMPARE(LinhaAtual(g), 0);  // unfrozen: where the data set is

        g.setCurrentIndex(g.model()->index(4, 0));  // the user picks a row
        QCOMPARE(q->RecNo(), 5);
    }
};

QTEST_MAIN(TestDBGrid)
#include "test_dbgrid.moc"
