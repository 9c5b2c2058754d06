#include <QtTest>

#include "platform/ui/Dialogs.h"
#include "tests/support/BoxAnswerer.h"

// The answerer itself: it answers in order, and it cannot press a button
// the box does not have.
class TestBoxAnswerer : public QObject {
    Q_OBJECT
private slots:
    void respostasEmOrdemDepoisOPadrao() {
        BoxAnswerer caixas({QMessageBox::No, QMessageBox::Yes});
        QCOMPARE(MessageBox("um", "c", 36), 7);     // No
        QCOMPARE(MessageBox("dois", "c", 292), 6);  // Yes, though No is the default
        QCOMPARE(MessageBox("três", "c", 292), 7);  // the answers ran out: Enter
        QCOMPARE(caixas.Boxes().size(), size_t(3));
        QCOMPARE(caixas.Boxes()[0].Pressed, QMessageBox::No);
        QCOMPARE(caixas.Boxes()[1].Pressed, QMessageBox::Yes);
        QCOMPARE(caixas.Boxes()[2].Pressed, QMessageBox::No);
    }

    // Fails on purpose; the test test_box_answerer_resposta_fora runs it and
    // reads that it failed with the answer and the box's buttons named, and
    // that the box was closed all the same.
    void respostaForaDaCaixa() {
        if (!qEnvironmentVariableIsSet("AMV_PROBE_RESPOSTA_FORA"))
            QSKIP("fails on purpose: run alone by test_box_answerer_resposta_fora");
        BoxAnswerer caixas({QMessageBox::No});
        const int r = MessageBox("Tudo certo", "Aviso", 0);  // OK only
        qInfo("MessageBox returned %d", r);
    }
};

QTEST_MAIN(TestBoxAnswerer)
#include "test_box_answerer.moc"
