// A data set opened on rows it holds itself (a copy read back from
// elsewhere): its fields read, convert and move as those of a server's
// result, NULL apart from an empty text, and nothing of the caller's rows
// is kept by reference.
#include <QtTest>

#include "platform/db/DbErrors.h"
#include "platform/db/MyQuery.h"

namespace {

const std::vector<TFieldDesc> kCampos = {{"produto_id", ftLargeint}, {"barras", ftString}, {"msgvenda", ftMemo}};

std::vector<TRowValues> Linhas() {
    return {
        {"9007199254740993", "0001234", "Promoção: leve 3 \xe2\x82\xac"},
        {"2", std::string(), std::nullopt},
        {"3", std::string("a\0b", 3), std::string(40000, 'x')},
    };
}

}  // namespace

class TestLinhasGuardadas : public QObject {
    Q_OBJECT

private slots:
    void camposEValores() {
        TMyQuery q;
        std::vector<TRowValues> linhas = Linhas();
        q.OpenRows(kCampos, std::move(linhas));
        QVERIFY(q.Active());
        QCOMPARE(q.FieldCount(), 3);
        QCOMPARE(q.RecordCount(), 3);
        QCOMPARE(q.FieldByName("PRODUTO_ID").Index(), 0);
        QCOMPARE(int(q.Fields(0).DataType()), int(ftLargeint));
        QCOMPARE(int(q.FieldByName("msgvenda").DataType()), int(ftMemo));
        QVERIFY(!q.FindField("descricao"));

        QCOMPARE(q.RecNo(), 1);
        QCOMPARE(q.Fields(0).AsLargeInt(), int64_t{9007199254740993});
        QCOMPARE(q.Fields(1).AsString(), std::string("0001234"));
        QCOMPARE(q.Fields(2).AsString(), std::string("Promoção: leve 3 \xe2\x82\xac"));

        q.Next();  // an empty text is not NULL; a NULL is
        QVERIFY(!q.Fields(1).IsNull());
        QCOMPARE(q.CellValue(2, 1), std::optional<std::string>(std::string()));
        QVERIFY(q.Fields(2).IsNull());
        QCOMPARE(q.CellValue(2, 2), std::optional<std::string>());
        QCOMPARE(q.Fields(2).DisplayText(), std::string());

        q.Next();  // bytes as given, an inner NUL and a long text included
        QCOMPARE(q.CellText(3, 1), std::string("a\0b", 3));
        QCOMPARE(q.Fields(2).AsString().size(), size_t{40000});
        QVERIFY(!q.Eof());
        q.Next();
        QVERIFY(q.Eof());
        QCOMPARE(q.RecNo(), 3);
        QVERIFY_THROWS_EXCEPTION(EConvertError, q.Fields(1).AsInteger());
    }

    // What the exports and grids listen to: the opening, each move, the closing.
    void avisosEMovimento() {
        QList<TDataEvent> avisos;  // outlives q, which tells it of its end
        TMyQuery q;
        q.AddDataLink([&](TDataEvent e) { avisos << e; });
        int rolagens = 0;
        q.AfterScroll = [&](TMyQuery&) { ++rolagens; };
        q.OpenRows(kCampos, Linhas());
        q.Next();
        q.First();
        q.Close();
        QCOMPARE(avisos, QList<TDataEvent>({TDataEvent::DataSetChanged, TDataEvent::RecordChanged,
                                            TDataEvent::RecordChanged, TDataEvent::DataSetChanged}));
        QCOMPARE(rolagens, 2);
        QVERIFY(!q.Active());
        QCOMPARE(q.FieldCount(), 0);
        QCOMPARE(q.RecordCount(), 0);

        q.OpenRows({{"n", ftInteger}}, {});  // opened again, on no rows
        QVERIFY(q.Active());
        QCOMPARE(q.RecordCount(), 0);
        QCOMPARE(q.RecNo(), 0);
        QVERIFY(q.Eof());
    }

    // A date the calendar has not reads as NULL, as from a server.
    void dataInexistente() {
        TMyQuery q;
        q.OpenRows({{"dia", ftDate}}, {{"0000-00-00"}, {"2024-03-07"}});
        QVERIFY(q.CellIsNull(1, 0));
        QCOMPARE(q.CellText(2, 0), std::string("2024-03-07"));
    }

    void recusas_data() {
        QTest::addColumn<bool>("aberto");
        QTest::addColumn<int>("largura");
        QTest::newRow("row narrower than the fields") << false << 2;
        QTest::newRow("row wider than the fields") << false << 4;
        QTest::newRow("already open") << true << 3;
    }
    void recusas() {
        QFETCH(bool, aberto);
        QFETCH(int, largura);
        TMyQuery q;
        if (aberto) q.OpenRows(kCampos, Linhas());
        std::vector<TRowValues> linhas = Linhas();
        linhas.back().resize(static_cast<size_t>(largura), std::string("z"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.OpenRows(kCampos, std::move(linhas)));
        QCOMPARE(q.Active(), aberto);
        QCOMPARE(q.FieldCount(), aberto ? 3 : 0);
        QCOMPARE(q.RecordCount(), aberto ? 3 : 0);
    }
};

QTEST_GUILESS_MAIN(TestLinhasGuardadas)
#include "test_linhas_guardadas.moc"
