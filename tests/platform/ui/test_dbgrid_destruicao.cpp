#include <QtTest>

#include "platform/db/MyConnection.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/PrivateMariaDb.h"

// A grid, its data source and their data set freed in any order: whatever
// goes first, the others let go of it and never touch it again (the
// sanitizer run tells a touch of freed memory).
class TestDBGridDestruicao : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    TMyConnection conexao;

private slots:
    void initTestCase() {
        db = std::make_unique<PrivateMariaDb>();
        Conectar(conexao, *db);
    }

    void qualquerOrdem_data() {
        QTest::addColumn<QByteArray>("ordem");  // c: the data set, f: the data source, g: the grid
        for (const char* ordem : {"cfg", "cgf", "fcg", "fgc", "gcf", "gfc"}) QTest::newRow(ordem) << QByteArray(ordem);
    }
    void qualquerOrdem() {
        QFETCH(QByteArray, ordem);
        auto consulta = std::make_unique<TMyQuery>();
        consulta->Connection = &conexao;
        consulta->SQL = "SELECT seq AS id FROM seq_1_to_3";
        consulta->Open();
        auto fonte = std::make_unique<TDataSource>();
        fonte->SetDataSet(consulta.get());
        auto grade = std::make_unique<TDBGrid>();
        grade->AddColumn("id", "Id", 30);
        grade->SetDataSource(fonte.get());
        grade->show();
        consulta->SetRecNo(2);  // leaves the grid a pending follow of the record
        QCOMPARE(grade->model()->rowCount(), 3);

        for (char quem : ordem) {
            if (quem == 'c') consulta.reset();
            if (quem == 'f') fonte.reset();
            if (quem == 'g') grade.reset();
            QCoreApplication::processEvents();
            if (fonte) QCOMPARE(fonte->DataSet(), consulta.get());
            if (!grade) continue;
            QCOMPARE(grade->DataSource(), fonte.get());
            QCOMPARE(grade->DataSet(), consulta && fonte ? consulta.get() : nullptr);
            QCOMPARE(grade->model()->rowCount(), consulta && fonte ? 3 : 0);
            grade->repaint();
        }
    }
};

QTEST_MAIN(TestDBGridDestruicao)
#include "test_dbgrid_destruicao.moc"
