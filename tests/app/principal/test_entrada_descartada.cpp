// Keys and clicks that the user gives a window busy with the server (here
// the log-in, waiting on a server frozen for a moment) are not acted on when
// the server answers: an Esc or a click on "Fechar (Esc)" pressed during the
// wait does not close the window afterwards, not even while the list then
// loads with the window answering again.

#include <QInputDevice>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QtTest>
#include <csignal>
#include <thread>

#include "tests/support/JanelaDeTeste.h"

class TestEntradaDescartada : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;

private slots:
    void initTestCase() { db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"}); }

    void entradaDuranteAEspera_data() {
        QTest::addColumn<QString>("entrada");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("click on Fechar (Esc)") << "clique";
    }

    void entradaDuranteAEspera() {
        QFETCH(QString, entrada);
        JanelaDeTeste t(IniDaLoja(*db));
        TFPrincipal* janela = t.janela.get();
        // The events below are made on another thread: their devices are
        // made here first, so that they belong to the application's thread.
        QPointingDevice::primaryPointingDevice();
        QInputDevice::primaryKeyboard();
        const pid_t servidor = db->Pid();
        ::kill(servidor, SIGSTOP);  // the log-in waits for the greeting
        const auto degelar = qScopeGuard([servidor] { ::kill(servidor, SIGCONT); });
        std::thread outraSessao([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the window waits on the log-in
            if (entrada == "esc") {
                QCoreApplication::postEvent(janela->dbgProdutos,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            } else {
                const QPointF centro = QRectF(janela->btnFechar->rect()).center();
                for (const QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(
                        janela->btnFechar,
                        new QMouseEvent(tipo, centro, janela->btnFechar->mapToGlobal(centro), Qt::LeftButton,
                                        tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                        Qt::NoModifier));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            ::kill(servidor, SIGCONT);
        });
        t.Mostrar();
        outraSessao.join();
        for (int passo = 0; passo < 5; ++passo) QCoreApplication::processEvents();

        QVERIFY(janela->isVisible());
        QVERIFY(t.Lista() && t.Lista()->RecordCount() > 0);
        // Input given after the wait still acts.
        QTest::keyClick(janela->dbgProdutos, Qt::Key_Escape);
        QVERIFY(!janela->isVisible());
    }
};

QTEST_MAIN(TestEntradaDescartada)
#include "test_entrada_descartada.moc"
