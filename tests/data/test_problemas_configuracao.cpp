// A connection that fails says, in Portuguese, where it was going and why
// (here a port where nothing listens: refused, by the system's own errno,
// not the library's EINPROGRESS), then what is wrong with sistema_qel.ini
// when it is missing, empty, a folder, a named pipe, unreadable or without
// the section, then what to check, and last the library's own text.

#include <QtTest>

#include <sys/stat.h>

#include "tests/support/TestUtil.h"
#include "data/UDao.h"

using namespace testutil;

namespace {

std::string MensagemDaFalha() {
    try {
        TDao::CriarConexao("ip");
    } catch (const EMyError& e) {
        return e.Message;
    }
    return "<connected>";
}

}  // namespace

class TestProblemasConfiguracao : public QObject {
    Q_OBJECT

private slots:
    void problemaNaUltimaLinha_data();
    void problemaNaUltimaLinha();
};

void TestProblemasConfiguracao::problemaNaUltimaLinha_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("problema");
    QTest::newRow("missing") << "ausente"
                             << "não existe";
    QTest::newRow("empty") << "vazio"
                           << "está vazio";
    QTest::newRow("blanks only") << "brancos"
                                 << "está vazio";
    QTest::newRow("a folder") << "pasta"
                              << "é uma pasta, não um arquivo";
    // Root reads any file whatever its mode: a path through a regular file
    // cannot be opened by anyone.
    QTest::newRow("unreadable (under a file)") << "ilegivel"
                                               << "não pôde ser lido (um dos nomes do caminho não é uma pasta)";
    QTest::newRow("a named pipe")
        << "fifo"
        << "não é um arquivo comum (é um pipe, um dispositivo ou um socket) e não foi aberto; "
           "ponha no lugar um arquivo de texto";
    QTest::newRow("no [ip] section") << "sem-secao"
                                     << "não tem a seção [ip]";
    QTest::newRow("sound file") << "bom"
                                << "";
}

void TestProblemasConfiguracao::problemaNaUltimaLinha() {
    QFETCH(QString, caso);
    QFETCH(QString, problema);
    QTemporaryDir pasta;
    QString dir = pasta.path();
    const int porta = RefusedPort();
    const QByteArray local = "local=127.0.0.1:" + QByteArray::number(porta) + "\r\n";
    if (caso == "vazio") WriteFile(pasta.filePath("sistema_qel.ini"), "");
    if (caso == "brancos") WriteFile(pasta.filePath("sistema_qel.ini"), " \r\n\t\r\n");
    if (caso == "pasta") QDir(dir).mkdir("sistema_qel.ini");
    if (caso == "fifo") QCOMPARE(mkfifo(pasta.filePath("sistema_qel.ini").toLocal8Bit().constData(), 0600), 0);
    if (caso == "ilegivel") {
        WriteFile(pasta.filePath("arquivo"), "[ip]\r\n" + local);
        dir = pasta.filePath("arquivo");
    }
    if (caso == "sem-secao") WriteFile(pasta.filePath("sistema_qel.ini"), "[outra]\r\n" + local);
    if (caso == "bom") WriteFile(pasta.filePath("sistema_qel.ini"), "[IP]\r\n" + local);
    SetExecutableDirOverride(dir.toStdString());
    const auto restaurar = qScopeGuard([] { SetExecutableDirOverride(""); });

    const QStringList linhas = QString::fromStdString(MensagemDaFalha()).split('\n');
    const QString caminho = dir + "/sistema_qel.ini";
    QVERIFY2(linhas.size() == (problema.isEmpty() ? 3 : 4), qPrintable(linhas.join('\n')));
    QVERIFY2(linhas.first().startsWith("Não foi possível conectar ao servidor de banco de dados "),
             qPrintable(linhas.first()));
    if (caso == "bom")
        QCOMPARE(linhas.first(), QString("Não foi possível conectar ao servidor de banco de dados 127.0.0.1, porta %1: "
                                         "o servidor recusou a conexão: nenhum servidor de banco de dados escuta nessa "
                                         "porta (está parado, ou a porta está errada).")
                                     .arg(porta));
    if (!problema.isEmpty()) QCOMPARE(linhas[1], "Arquivo de configuração " + caminho + ": " + problema + ".");
    QCOMPARE(linhas[linhas.size() - 2],
             "Confira a seção [ip] de " + caminho + " e rode no terminal \"apagar-mensagem-venda --verificar\".");
    QVERIFY2(linhas.last().startsWith("Motivo: Can't connect to server on ") && linhas.last().endsWith("(111)"),
             qPrintable(linhas.last()));
}

QTEST_GUILESS_MAIN(TestProblemasConfiguracao)
#include "test_problemas_configuracao.moc"
