// apagar-mensagem-venda --version, run as a user runs it in a terminal
// where there is no display at all: it prints the version record and ends
// without ever opening a window (without a display Qt could not open one).

#include <QProcess>
#include <QtTest>

namespace {

struct Execucao {
    int codigo = -1;
    QString saida;
    QString erros;
};

Execucao Executar(const QStringList& argumentos) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ambiente.remove(QString::fromLatin1(nome));
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.start(QStringLiteral(AMV_PROGRAMA), argumentos);
    Execucao execucao;
    if (!processo.waitForFinished(30000)) {
        processo.kill();
        return execucao;
    }
    execucao.codigo = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    execucao.saida = QString::fromUtf8(processo.readAllStandardOutput());
    execucao.erros = QString::fromUtf8(processo.readAllStandardError());
    return execucao;
}

}  // namespace

class TestVersao : public QObject {
    Q_OBJECT
private slots:
    void imprimeAsDuasVersoes() {
        const Execucao e = Executar({QStringLiteral("--version")});
        QCOMPARE(e.erros, QString());
        QCOMPARE(e.codigo, 0);
        QCOMPARE(e.saida, QStringLiteral("Apagar Mensagem na Venda\n"
                                         "Versão do arquivo: 2.5.3.0\n"
                                         "Versão do produto: 1.0.0.0\n"));
    }

    void recusaArgumentos() {
        const Execucao e = Executar({QStringLiteral("--version"), QStringLiteral("x")});
        QCOMPARE(e.codigo, 2);
        QCOMPARE(e.saida, QString());
        QVERIFY(!e.erros.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVersao)
#include "tst_versao.moc"
