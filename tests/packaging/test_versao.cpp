// apagar-mensagem-venda's command line, run as a user runs it in a terminal
// where there is no display at all: --version prints the version record,
// --help the usage, an unknown option the usage on standard error, and no
// option says that the window needs the desktop; none ever tries to open a
// window (without a display Qt would abort).

#include <QtTest>

#include "tests/support/RunProgram.h"

namespace {

struct Execucao {
    int codigo = -1;
    QString saida;
    QString erros;
};

Execucao Executar(const QStringList& argumentos) {
    ProgramOptions opcoes;
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        opcoes.Environment.remove(QString::fromLatin1(nome));
    opcoes.TimeoutMs = 30000;
    const ProgramRun r = RunProgram(QStringLiteral(AMV_PROGRAMA), argumentos, opcoes);
    if (r.TimedOut) return {};
    return {r.ExitCode, QString::fromUtf8(r.Out), QString::fromUtf8(r.Err)};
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

    void ajuda_data() {
        QTest::addColumn<QString>("opcao");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
        QTest::newRow("--ajuda") << "--ajuda";
    }
    void ajuda() {
        QFETCH(QString, opcao);
        const Execucao e = Executar({opcao});
        QCOMPARE(e.erros, QString());
        QCOMPARE(e.codigo, 0);
        for (const char* parte : {"Uso: apagar-mensagem-venda", "--verificar", "--restaurar", "--version",
                                  "sistema_qel.ini", "connection.conf"})
            QVERIFY2(e.saida.contains(QString::fromUtf8(parte)), parte);
    }

    // Qt's own options included: the program takes none of them.
    void opcaoDesconhecida_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("--verifica") << QStringList{"--verifica"};
        QTest::newRow("-platform xcb") << QStringList{"-platform", "xcb"};
        QTest::newRow("a file name") << QStringList{"planilha.xlsx"};
    }
    void opcaoDesconhecida() {
        QFETCH(QStringList, argumentos);
        const Execucao e = Executar(argumentos);
        QCOMPARE(e.codigo, 2);
        QCOMPARE(e.saida, QString());
        QVERIFY2(e.erros.startsWith("Opção desconhecida: " + argumentos.first() + "\n") &&
                     e.erros.contains("Uso: apagar-mensagem-venda"),
                 qPrintable(e.erros));
    }

    void semTelaNemModo() {
        const Execucao e = Executar({});
        QCOMPARE(e.codigo, 1);
        QCOMPARE(e.saida, QString());
        QVERIFY2(e.erros.contains("precisa da área de trabalho gráfica") && e.erros.contains("--verificar") &&
                     e.erros.contains("--restaurar") && !e.erros.contains("qt.qpa") &&
                     !e.erros.contains("Reinstalling"),
                 qPrintable(e.erros));
    }
};

QTEST_GUILESS_MAIN(TestVersao)
#include "test_versao.moc"
