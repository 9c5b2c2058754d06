/*
 * Calls the three message helpers and lets a BoxAnswerer close their boxes, then compares what it
 * recorded with the expected caption, style and text. For the question, simPadrao decides the
 * style and the default button, while the button pressed decides the result.
 */
#include <QtTest>

#include "platform/ui/MessageBoxes.h"
#include "tests/support/BoxAnswerer.h"

// The program's three message boxes: captions, styles and answers.
class TestMensagens : public QObject {
    Q_OBJECT
private slots:
    void confirmar_data() {
        QTest::addColumn<bool>("simPadrao");
        QTest::addColumn<int>("resposta");  // 0: Enter
        QTest::addColumn<int>("estilo");
        QTest::addColumn<bool>("resultado");
        QTest::newRow("padrão Não, Enter") << false << 0 << 292 << false;
        QTest::newRow("padrão Sim, Enter") << true << 0 << 36 << true;
        // This row and the next answer against the default, so a result taken from simPadrao
        // instead of the button would fail.
        QTest::newRow("padrão Não, Sim") << false << int(QMessageBox::Yes) << 292 << true;
        QTest::newRow("padrão Sim, Não") << true << int(QMessageBox::No) << 36 << false;
    }
    void confirmar() {
        QFETCH(bool, simPadrao);
        QFETCH(int, resposta);
        QFETCH(int, estilo);
        QFETCH(bool, resultado);
        // 0 is NoButton and so cannot be mistaken for an answer; it becomes an empty list, which
        // leaves the answerer to press the default button.
        BoxAnswerer caixas(resposta ? std::vector<QMessageBox::StandardButton>{QMessageBox::StandardButton(resposta)}
                                    : std::vector<QMessageBox::StandardButton>{});
        QCOMPARE(Confirmar("Pergunta?", simPadrao, "Confirmação..."), resultado);
        QCOMPARE(caixas.Boxes().size(), size_t(1));
        QCOMPARE(caixas.Boxes()[0].Style, estilo);
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Confirmação..."));
        QCOMPARE(caixas.Boxes()[0].Text, std::string("Pergunta?"));
    }
    void erroEInformacao() {
        BoxAnswerer caixas;
        MensagemErro("deu errado");
        MensagemInformacao("tudo certo");
        // One answerer sees both boxes and records them in call order, so index 0 is the error and
        // index 1 the information.
        QCOMPARE(caixas.Texts(), (std::vector<std::string>{"deu errado", "tudo certo"}));
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Erro..."));
        QCOMPARE(caixas.Boxes()[0].Style, 16);
        QCOMPARE(caixas.Boxes()[1].Caption, std::string("Informação..."));
        QCOMPARE(caixas.Boxes()[1].Style, 64);
    }
};

QTEST_MAIN(TestMensagens)
#include "test_mensagens.moc"
