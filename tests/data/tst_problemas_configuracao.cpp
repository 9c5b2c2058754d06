// A connection that fails while sistema_qel.ini is missing, empty, a
// folder, unreadable or without the section says so on one more line, with
// the file's full path; a sound file leaves the message as it was.

#include <QtTest>

#include "DataTestUtil.h"
#include "data/UDao.h"

using namespace datatest;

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
    QTest::newRow("missing") << "ausente" << "não existe";
    QTest::newRow("empty") << "vazio" << "está vazio";
    QTest::newRow("blanks only") << "brancos" << "está vazio";
    QTest::newRow("a folder") << "pasta" << "é uma pasta, não um arquivo";
    // Root reads any file whatever its mode: a path through a regular file
    // cannot be opened by anyone.
    QTest::newRow("unreadable (under a file)") << "ilegivel" << "não pôde ser lido (Not a directory)";
    QTest::newRow("no [ip] section") << "sem-secao" << "não tem a seção [ip]";
    QTest::newRow("sound file") << "bom" << "";
}

void TestProblemasConfiguracao::problemaNaUltimaLinha() {
    QFETCH(QString, caso);
    QFETCH(QString, problema);
    QTemporaryDir pasta;
    QString dir = pasta.path();
    const QByteArray local = "local=127.0.0.1:" + QByteArray::number(RefusedPort()) + "\r\n";
    if (caso == "vazio") WriteFile(pasta.filePath("sistema_qel.ini"), "");
    if (caso == "brancos") WriteFile(pasta.filePath("sistema_qel.ini"), " \r\n\t\r\n");
    if (caso == "pasta") QDir(dir).mkdir("sistema_qel.ini");
    if (caso == "ilegivel") {
        WriteFile(pasta.filePath("arquivo"), "[ip]\r\n" + local);
        dir = pasta.filePath("arquivo");
    }
    if (caso == "sem-secao") WriteFile(pasta.filePath("sistema_qel.ini"), "[outra]\r\n" + local);
    if (caso == "bom") WriteFile(pasta.filePath("sistema_qel.ini"), "[IP]\r\n" + local);
    SetExecutableDirOverride(dir.toStdString());
    const auto restaurar = qScopeGuard([] { SetExecutableDirOverride(""); });

    const std::string mensagem = MensagemDaFalha();
    const std::string caminho = dir.toStdString() + "/sistema_qel.ini";
    const size_t linha = mensagem.find('\n');
    if (problema.isEmpty()) {
        QVERIFY2(linha == std::string::npos, mensagem.c_str());
        return;
    }
    QVERIFY2(linha != std::string::npos, mensagem.c_str());
    QCOMPARE(mensagem.substr(linha + 1), "Arquivo de configuração " + caminho + ": " + problema.toStdString() + ".");
}

QTEST_GUILESS_MAIN(TestProblemasConfiguracao)
#include "tst_problemas_configuracao.moc"
