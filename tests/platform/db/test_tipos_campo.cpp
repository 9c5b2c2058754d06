#include <QtTest>

#include "platform/db/FieldType.h"

// Which field types the exports write and format as text, decimal or date-time.
class TestTiposCampo : public QObject {
    Q_OBJECT
private slots:
    void classifica_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tipo_esperado");  // "texto", "decimal", "data" or ""
        for (int t : {1, 16, 23, 24}) QTest::addRow("texto %d", t) << t << "texto";
        for (int t : {6, 7, 8, 37}) QTest::addRow("decimal %d", t) << t << "decimal";
        for (int t : {9, 10, 11, 36}) QTest::addRow("data %d", t) << t << "data";
        // Integers, the formatted memo, the neighbours of each set and out of range.
        for (int t : {0, 2, 3, 4, 5, 12, 14, 15, 18, 22, 25, 35, 38, 200}) QTest::addRow("nenhum %d", t) << t << "";
    }
    void classifica() {
        QFETCH(int, tipo);
        QFETCH(QString, tipo_esperado);
        const auto t = static_cast<TFieldType>(tipo);
        QCOMPARE(CampoTexto(t), tipo_esperado == "texto");
        QCOMPARE(CampoDecimal(t), tipo_esperado == "decimal");
        QCOMPARE(CampoDataHora(t), tipo_esperado == "data");
    }
};

QTEST_APPLESS_MAIN(TestTiposCampo)
#include "test_tipos_campo.moc"
