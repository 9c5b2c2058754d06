/*
 * Drives modal message boxes without a user. MessageBox blocks until its box closes, so each test
 * first creates a BoxAnswerer, which answers the boxes and records their text, caption, style and
 * default button for the checks afterwards. Where the live widget matters, a zero-delay timer is
 * queued as well and fires inside the box's event loop. HandleEvent and ShowMessage end in the
 * same boxes and take their caption from the title set in initTestCase. The last test compares the
 * program's cursor value with Qt's override cursor.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"
#include "tests/support/BoxAnswerer.h"

// The message boxes, the default error report, the handler wrapper and the
// screen cursor.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetApplicationTitle("Apagar Mensagem na Venda"); }

    void estilos_data() {
        QTest::addColumn<int>("estilo");
        QTest::addColumn<int>("botoes");  // QMessageBox::StandardButtons
        QTest::addColumn<int>("padrao");
        QTest::addColumn<int>("icone");
        QTest::addColumn<int>("retornoDoPadrao");
        QTest::newRow("36") << 36 << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes)
                            << int(QMessageBox::Question) << 6;
        // 292 is 36 + 256: the same buttons and icon, but the default moves from Yes to No, and
        // the result of Enter from 6 to 7.
        QTest::newRow("292") << 292 << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No)
                             << int(QMessageBox::Question) << 7;
        QTest::newRow("16") << 16 << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(QMessageBox::Critical) << 1;
        QTest::newRow("64") << 64 << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(QMessageBox::Information) << 1;
        QTest::newRow("0") << 0 << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(QMessageBox::NoIcon) << 1;
    }
    void estilos() {
        QFETCH(int, estilo);
        QFETCH(int, botoes);
        QFETCH(int, padrao);
        QFETCH(int, icone);
        QFETCH(int, retornoDoPadrao);
        // The icon starts at -1 because NoIcon is 0: otherwise the row for style 0 would pass that
        // check without a box having been seen.
        int vistoBotoes = 0, vistoIcone = -1;
        QString texto;
        // Copies plain values out while the box is open, as the widget may be gone once MessageBox
        // returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            vistoBotoes = int(box->standardButtons());
            vistoIcone = int(box->icon());
            texto = box->text();
        });
        BoxAnswerer caixas;  // Enter: the default button
        const int r = MessageBox("linha 1\r\nlinha 2", "Título", estilo);
        QCOMPARE(r, retornoDoPadrao);
        QCOMPARE(vistoBotoes, botoes);
        QCOMPARE(vistoIcone, icone);
        QCOMPARE(texto, QString("linha 1\nlinha 2"));  // CR LF starts a new line
        QCOMPARE(caixas.Boxes().size(), size_t(1));
        QCOMPARE(int(caixas.Boxes()[0].DefaultButton), padrao);
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Título"));
        QCOMPARE(caixas.Boxes()[0].Style, estilo);
    }

    void escolhaDoUsuario() {
        // The answers are used in order and each goes against its box's default: No where 36
        // offers Yes, Yes where 292 offers No. Code that just returned the default would fail both
        // checks.
        BoxAnswerer caixas({QMessageBox::No, QMessageBox::Yes});
        QCOMPARE(MessageBox("?", "c", 36), 7);
        QCOMPARE(MessageBox("?", "c", 292), 6);
    }

    // Portuguese whatever the locale: here an English one.
    void botoesEmPortugues() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(InstallQtTranslations());
        QStringList textos;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                for (QAbstractButton* b : box->buttons()) textos << b->text().remove('&');
        });
        BoxAnswerer caixas;
        MessageBox("?", "c", 36);
        // Put back before the comparison, because a failing QCOMPARE leaves the method at once and
        // the English default would stay for the later tests.
        QLocale::setDefault(QLocale::c());
        // The order of the buttons depends on the platform's style, so the texts are sorted before
        // they are compared.
        textos.sort();
        QCOMPARE(textos, QStringList({"Não", "Sim"}));
    }

    void relatorioDeErroEAbortSilencioso() {
        BoxAnswerer caixas;
        HandleEvent([] { throw EAbort(); });
        HandleEvent([] { throw Exception("falhou\r\nde vez"); });
        HandleEvent([] { throw std::runtime_error("outra"); });
        // Three handlers throw but two boxes appear: EAbort ends silently, while a plain
        // std::exception is reported like the program's own. The recorded text keeps its CR LF.
        QCOMPARE(caixas.Texts(), (std::vector<std::string>{"falhou\r\nde vez", "outra"}));
        QCOMPARE(caixas.Boxes()[0].Style, 16);
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Apagar Mensagem na Venda"));
        ShowMessage("simples");
        // The two error reports and this message; the EAbort added none.
        QCOMPARE(caixas.Boxes().size(), size_t(3));
        QCOMPARE(caixas.Boxes().back().Style, 0);
        QCOMPARE(caixas.Boxes().back().Caption, std::string("Apagar Mensagem na Venda"));
    }

    // Qt keeps override cursors on a stack. If each SetCursor pushed one, the two hourglass calls
    // would need two resets and the last check would still find a cursor.
    void cursorEUmEstadoNaoUmaPilha() {
        Screen::SetCursor(crHourGlass);
        Screen::SetCursor(crHourGlass);
        QCOMPARE(Screen::Cursor(), int(crHourGlass));
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        Screen::SetCursor(crDefault);
        QCOMPARE(Screen::Cursor(), int(crDefault));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
