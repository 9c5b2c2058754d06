// The message boxes on a real X server (a private Xvfb): the title the
// window manager is given (_NET_WM_NAME, read back with xprop) is exactly
// the caption, and the buttons are Portuguese whatever the locale.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "platform/ui/Dialogs.h"

namespace {

// What a box showed to the X server.
struct BoxOnScreen {
    QString NetWmName;  // the raw line xprop prints
    QStringList Buttons;
};

// Waits for the modal box, reads its title from the X server and presses
// its default button.
class X11BoxReader : public QObject {
public:
    X11BoxReader() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &X11BoxReader::Poll);
        timer_.start();
    }
    const BoxOnScreen& Seen() const { return seen_; }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(box->winId()),
                                              QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")});
        xprop.waitForFinished(5000);
        const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        if (!line.contains(QLatin1Char('"')) && ++tries_ < 50) return;  // not on the server yet
        seen_.NetWmName = line;
        for (QAbstractButton* b : box->buttons()) seen_.Buttons << b->text().remove(QLatin1Char('&'));
        seen_.Buttons.sort();
        timer_.stop();
        box->defaultButton()->click();
    }

    QTimer timer_;
    BoxOnScreen seen_;
    int tries_ = 0;
};

QString Expected(const QString& caption) { return QStringLiteral("_NET_WM_NAME = \"%1\"").arg(caption); }

}  // namespace

class TestDialogsX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        // As the program starts: its name, its title, Qt's translations.
        QCoreApplication::setApplicationName(QStringLiteral("apagar-mensagem-venda"));
        SetApplicationTitle("Apagar Mensagem na Venda");
        QVERIFY(InstallQtTranslations());
    }

    void captionIsTheTitle_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("Confirmação...") << "Confirmação..." << 292 << QStringList({"Não", "Sim"});
        QTest::newRow("Erro...") << "Erro..." << 16 << QStringList({"OK"});
        QTest::newRow("Informação...") << "Informação..." << 64 << QStringList({"OK"});
        QTest::newRow("the application title") << "Apagar Mensagem na Venda" << 16 << QStringList({"OK"});
    }
    void captionIsTheTitle() {
        QFETCH(QString, caption);
        QFETCH(int, style);
        QFETCH(QStringList, buttons);
        X11BoxReader reader;
        MessageBox("Texto", caption.toStdString(), style);
        QCOMPARE(reader.Seen().NetWmName, Expected(caption));
        QCOMPARE(reader.Seen().Buttons, buttons);
    }

    void errorReportCarriesTheTitleOnly() {
        X11BoxReader reader;
        HandleEvent([] { throw Exception("falhou"); });
        QCOMPARE(reader.Seen().NetWmName, Expected("Apagar Mensagem na Venda"));
    }
};

// A display of the test's own: Xvfb picks a free number and prints it.
int main(int argc, char* argv[]) {
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    if (!xvfb.waitForStarted(10000) || !xvfb.waitForReadyRead(10000)) qFatal("Xvfb did not start");
    const QByteArray display = ":" + xvfb.readAllStandardOutput().trimmed();
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    int status;
    {
        QApplication app(argc, argv);
        TestDialogsX11 test;
        status = QTest::qExec(&test, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return status;
}

#include "test_dialogs_x11.moc"
