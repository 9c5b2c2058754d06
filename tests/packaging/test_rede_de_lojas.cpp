// The example playbook of a chain of stores, run by ansible-playbook as the
// IT guide runs it, against two stores on this machine: two private
// MariaDB servers, two program folders (the real program, each with its own
// sistema_qel.ini), an inventory with the local connection. The first store
// is cleared; the second, whose settings name a port that is no number,
// stops at its check; the table gathered on the controlling machine says so.
#include <QStandardPaths>
#include <QtTest>

#include "data/DeploySettings.h"
#include "tests/support/TestUtil.h"
#include "tests/support/PrivateMariaDb.h"

namespace {

QByteArray Ini(const PrivateMariaDb& db, const QByteArray& porta) {
    const QByteArray senha = testutil::Embaralhar(testutil::Bytes(db.Password()), DeploySettings::ChaveSenha, 0x5A);
    return "[ip]\r\nlocal=127.0.0.1:" + porta + "\r\ndatabase=" + testutil::Bytes(db.Database()) +
           "\r\nusuario=" + testutil::Bytes(db.User()) + "\r\nsenha=" + senha +
           "\r\n[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n";
}

// Each product becomes one line such as "10|NULL|C". NULL is spelled out so that it differs from
// an empty text, and the fixed order lets two snapshots be compared line by line. produto_id is
// dereferenced unchecked, so it must not be NULL.
QStringList Mensagens(const PrivateMariaDb& db) {
    QStringList linhas;
    for (const SqlRow& r : db.Query("SELECT produto_id, msgvenda, lojas_leram FROM produto ORDER BY 1"))
        linhas << QString::fromStdString(*r[0] + "|" + r[1].value_or("NULL") + "|" + r[2].value_or("NULL"));
    return linhas;
}

}  // namespace

class TestRedeDeLojas : public QObject {
    Q_OBJECT

private slots:
    void umaLojaLimpaAOutraParaNaConferencia() {
        const QString ansible = QStandardPaths::findExecutable("ansible-playbook");
        if (ansible.isEmpty()) QSKIP("ansible-playbook is not installed (scripts/install-deps installs ansible-core)");
        QTemporaryDir raiz;
        QVERIFY(raiz.isValid());
        const auto caminho = [&](const QString& relativo) { return raiz.filePath(relativo); };
        // Both servers start from the same schema and sample, so the stores differ only in their
        // settings.
        PrivateMariaDb boa({"schema", "sample"});
        PrivateMariaDb quebrada({"schema", "sample"});
        // Taken before the playbook runs; the second store must still match it afterwards.
        const QStringList antes = Mensagens(quebrada);
        for (const char* pasta : {"loja1", "loja2", "home/Documents", "data", "config", "ansible"})
            QVERIFY(QDir(raiz.path()).mkpath(pasta));
        // Each store gets its own copy because the settings file has to lie beside the program.
        // QFile::copy keeps the permissions, so the copy stays executable.
        for (const char* loja : {"loja1", "loja2"})
            QVERIFY(QFile::copy(QStringLiteral(AMV_PROGRAMA), caminho(loja) + "/apagar-mensagem-venda"));
        testutil::WriteFile(caminho("loja1/sistema_qel.ini"), Ini(boa, QByteArray::number(boa.Port())));
        testutil::WriteFile(caminho("loja2/sistema_qel.ini"), Ini(quebrada, "abc"));
        testutil::WriteFile(caminho("lojas.ini"),
                            "[lojas]\nloja1 amv_programa=" + caminho("loja1/apagar-mensagem-venda").toUtf8() +
                                "\nloja2 amv_programa=" + caminho("loja2/apagar-mensagem-venda").toUtf8() +
                                "\n\n[lojas:vars]\nansible_connection=local\n"
                                "ansible_python_interpreter=/usr/bin/python3\n");

        // Home, data, configuration and Ansible's temporary folders all move under the temporary
        // folder, so the run neither reads nor changes those of the user running the test.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("HOME", caminho("home"));
        ambiente.insert("XDG_DATA_HOME", caminho("data"));
        ambiente.insert("XDG_CONFIG_HOME", caminho("config"));
        ambiente.insert("ANSIBLE_LOCAL_TEMP", caminho("ansible/local"));
        ambiente.insert("ANSIBLE_REMOTE_TEMP", caminho("ansible/remote"));
        // Colour codes would split the text that the checks on the output look for.
        ambiente.insert("ANSIBLE_NOCOLOR", "1");
        ambiente.insert("ANSIBLE_FORCE_COLOR", "0");
        ambiente.remove("DISPLAY");
        ambiente.remove("WAYLAND_DISPLAY");
        QProcess playbook;
        playbook.setProcessEnvironment(ambiente);
        playbook.setWorkingDirectory(raiz.path());
        playbook.start(
            ansible, {"-i", caminho("lojas.ini"),
                      PrivateMariaDb::SourceDir().c_str() + QStringLiteral("/packaging/doc/exemplos/rede-de-lojas.yml"),
                      "-e", "amv_tabela=" + caminho("tabela.tsv")});
        // Four minutes replace QProcess's default of 30 seconds, since the run covers two stores.
        // The result is also false if the playbook never started.
        QVERIFY(playbook.waitForFinished(240'000));
        const QString saida = QString::fromUtf8(playbook.readAllStandardOutput() + playbook.readAllStandardError());
        QVERIFY2(playbook.exitCode() == 2, qPrintable(saida));  // a host failed

        // GROUP_CONCAT yields NULL when no row matches; value_or turns that into an empty text,
        // which fails the comparison instead of throwing. The list holds 14 products, the count
        // the table must show for loja1.
        QCOMPARE(boa.Query("SELECT GROUP_CONCAT(produto_id ORDER BY produto_id) FROM produto"
                           " WHERE msgvenda IS NULL AND lojas_leram = 'C'")[0][0]
                     .value_or(""),
                 std::string("10,20,30,70,75,80,90,110,130,140,150,170,180,190"));
        QCOMPARE(Mensagens(quebrada), antes);

        QFile tabela(caminho("tabela.tsv"));
        QVERIFY(tabela.open(QIODevice::ReadOnly));
        // Skipping empty parts drops the one after the final line feed, leaving the heading and
        // one line per store.
        const QStringList linhas = QString::fromUtf8(tabela.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(linhas.size(), 3);
        QCOMPARE(linhas[0], QString("loja\tprodutos\tlimpeza\tplanilha\tfalha"));
        // Empty cells are kept here: a line ending in a tab still splits into five, the last being
        // the empty "falha".
        const QStringList loja1 = linhas[1].split('\t');
        QCOMPARE(loja1.size(), 5);
        QCOMPARE(loja1.mid(0, 3), (QStringList{"loja1", "14", "1"}));
        // Only the start of the sheet's name is fixed here, so the path is read from the table and
        // then looked up on disk.
        QVERIFY2(loja1[3].startsWith(caminho("home/Documents/Apagar Mensagem na Venda/Planilha ")),
                 qPrintable(loja1[3]));
        QVERIFY(QFile::exists(loja1[3]));
        QCOMPARE(loja1[4], QString());
        const QStringList loja2 = linhas[2].split('\t');
        // A store stopped at its check reports 0 products and leaves both the cleaning and the
        // sheet empty.
        QCOMPARE(loja2.mid(0, 4), (QStringList{"loja2", "0", "", ""}));
        QVERIFY2(loja2[4].startsWith("não apagou: ") && loja2[4].contains("A porta do servidor \"127.0.0.1:abc\""),
                 qPrintable(loja2[4]));
        // The same table in the run's output, for the one who ran it.
        QVERIFY2(saida.contains("loja1 | 14 | 1 | " + loja1[3] + " | "), qPrintable(saida));
        QVERIFY(saida.contains("loja2 | 0 |  |  | não apagou: "));
    }
};

QTEST_GUILESS_MAIN(TestRedeDeLojas)
#include "test_rede_de_lojas.moc"
