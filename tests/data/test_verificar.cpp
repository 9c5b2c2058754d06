// "apagar-mensagem-venda --verificar" as the IT person runs it: the real
// program, copied into a folder that holds its settings files, against the
// private MariaDB, with good and broken settings. It prints, exits 0 only
// when the program can do its work, and never prints a password.

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TestUtil.h"
#include "data/DeploySettings.h"
#include "tests/support/MySqlFront.h"
#include "tests/support/PrivateMariaDb.h"
#include "tests/support/RunProgram.h"

using namespace testutil;

namespace {

// One run of the program. Status stays -1 until Executar puts the exit code in it, so an unfilled
// value matches neither the 0 nor the 1 the tests ask for.
struct Saida {
    int Status = -1;
    std::string Texto;
};

// Hex digits of the UTF-8 text, two per byte: "12" becomes "3132". connection.conf holds each of
// its values in this form.
QByteArray Hex(const std::string& text) { return Bytes(text).toHex(); }

}  // namespace

// One server and one folder serve every test. init() puts back the settings files and the
// identification row before each data row, but not tables, indexes or grants: a test that alters
// those has to restore them itself.
class TestVerificar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Ends the private server here; the temporary folder lives on until the test object itself is
    // destroyed.
    void cleanupTestCase() { db_.reset(); }
    void init();

    void tudoCerto();
    void configuracoesQuebradas_data();
    void configuracoesQuebradas();
    void avisosNaoImpedemOTrabalho_data();
    void avisosNaoImpedemOTrabalho();
    void arquivoQueOUsuarioNaoLe();
    void servidorEConexaoSegura_data();
    void servidorEConexaoSegura();
    void semIndiceCronometraALista();

private:
    // The password goes in as given, so the caller scrambles it first. The second argument is
    // appended after the last [ip] key and must open with its own section header, or its keys
    // would count as [ip] keys. Port 0 means the port of db_.
    QByteArray Ini(const QByteArray& senha, const QByteArray& filialMatriz = "", int porta = 0) const;
    void EscreverConnectionConf(int porta = 0) const;
    // Runs the program; the settings files are private to their owner
    // unless sistema_qel.ini is to be readable by everyone.
    Saida Executar(const QStringList& prefixo = {}, bool iniLegivelPorTodos = false) const;
    // Works on its own copy and fills in %1 alone. The tests replace %2, %3 and %fp themselves
    // before they call it.
    std::string Linha(QString linha) const { return linha.replace("%1", pasta_->path()).toStdString(); }
    QString Caminho(const char* nome) const { return pasta_->filePath(QString::fromLatin1(nome)); }
    std::string CaminhoStd(const char* nome) const { return Caminho(nome).toStdString(); }

    std::unique_ptr<PrivateMariaDb> db_;
    std::unique_ptr<QTemporaryDir> pasta_;
};

void TestVerificar::initTestCase() {
    db_ = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
    // Beside /tmp, so that another user can reach the program.
    pasta_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/amv-verificar-XXXXXX"));
    // The program looks for its settings beside its executable, so it has to be a copy inside the
    // temporary folder, not the built file where it stands.
    QVERIFY(QFile::copy(QStringLiteral(AMV_PROGRAMA), Caminho("apagar-mensagem-venda")));
    // QTemporaryDir makes a folder only its owner can enter. Others need both read and execute
    // here, or the run as another user would fail at the folder before reaching the settings file.
    QFile(pasta_->path())
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::ExeOther);
}

void TestVerificar::init() {
    // Leaves exactly one row, for branch 12, even after a test that deleted it. sql_mode is set
    // ahead of the insert because a strict mode with NO_ZERO_DATE would refuse the date
    // '0000-00-00'.
    db_->Exec(
        "DELETE FROM identificacao_servidor; SET SESSION sql_mode = '';"
        "INSERT INTO identificacao_servidor VALUES (12, 'x', 'LOJA', '0000-00-00', 'h')");
    // The test before may have left a file, a pipe or a folder under either name. Both removals
    // are tried and the one that doesn't apply simply fails. This must come before the writing:
    // opening a leftover pipe to write would wait for a reader, and a folder can't be opened as a
    // file.
    for (const char* nome : {"sistema_qel.ini", "connection.conf"}) {
        QFile::remove(Caminho(nome));  // a named pipe too
        QDir(pasta_->path()).rmdir(QString::fromLatin1(nome));
    }
    // The sound starting point: a test overwrites or removes only what it wants broken.
    WriteFile(Caminho("sistema_qel.ini"), Ini(Embaralhar(Bytes(db_->Password()), DeploySettings::ChaveSenha, 0x41)));
    EscreverConnectionConf();
}

// Lines end in CR LF. The host is written as "localhost" with an explicit port, which is why
// tudoCerto expects the server line to name that port and TCP.
QByteArray TestVerificar::Ini(const QByteArray& senha, const QByteArray& filialMatriz, int porta) const {
    return "[ip]\r\nlocal=localhost:" + QByteArray::number(porta ? porta : db_->Port()) +
           "\r\ndatabase=" + Bytes(db_->Database()) + "\r\nusuario=" + Bytes(db_->User()) + "\r\nsenha=" + senha +
           "\r\n" + filialMatriz;
}

void TestVerificar::EscreverConnectionConf(int porta) const {
    // Address and port are encoded together as one value, so a bad port, as in the conf-porta
    // case, is only seen once the hex has been decoded.
    WriteFile(Caminho("connection.conf"),
              "[connection]\r\nDatabaseIP=" + Hex("127.0.0.1:" + std::to_string(porta ? porta : db_->Port())) +
                  "\r\nDatabasename=" + Hex(db_->Database()) + "\r\nUsuario=" + Hex(db_->User()) +
                  "\r\nSenha=" + Hex(db_->Password()) + "\r\n");
}

// Runs the program once and gives its exit code and text. It returns a value, so QVERIFY, which
// leaves with a bare return, can't be used in it; qFatal ends the whole test program instead.
Saida TestVerificar::Executar(const QStringList& prefixo, bool iniLegivelPorTodos) const {
    const QFileDevice::Permissions privado = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Modes are set at each run because the tests rewrite the files just before. When a case has
    // removed the file the call fails and the result is ignored.
    QFile(Caminho("connection.conf")).setPermissions(privado);
    QFile(Caminho("sistema_qel.ini")).setPermissions(iniLegivelPorTodos ? privado | QFileDevice::ReadOther : privado);
    ProgramOptions opcoes;
    // Both streams come back as one text, so a line is found whichever stream it went to.
    opcoes.MergedOutput = true;
    // With no prefix, first() is the program and the rest is just --verificar. With the setpriv
    // prefix, first() is setpriv and the program's path becomes one of its arguments.
    const QStringList argumentos = prefixo + QStringList{Caminho("apagar-mensagem-venda"), "--verificar"};
    const ProgramRun r = RunProgram(argumentos.first(), argumentos.mid(1), opcoes);
    // A program that opened one of the named pipes for reading would wait for a writer that isn't
    // there; that would show up here as a timeout.
    if (r.TimedOut) qFatal("--verificar did not end");
    Saida saida{r.ExitCode, r.Out.toStdString()};
    // Checked here and not in one test, so every case, good or broken, also proves that the
    // server's password stays out of the output.
    if (saida.Texto.find(db_->Password()) != std::string::npos) qFatal("--verificar printed the password");
    return saida;
}

void TestVerificar::tudoCerto() {
    const Saida saida = Executar();
    QVERIFY2(saida.Status == 0, saida.Texto.c_str());
    // Each piece is looked for anywhere in the text, so order isn't checked. Pieces that end in a
    // line break fix the line to its end; the version and index lines stay open because what
    // follows may vary.
    const std::string esperado[] = {
        "  " + CaminhoStd("sistema_qel.ini") + ": lido\n",
        "  " + CaminhoStd("connection.conf") + ": lido\n",
        "  servidor: localhost, porta " + std::to_string(db_->Port()) + " (TCP)\n",
        "  banco: " + db_->Database() + "\n",
        "  usuário: " + db_->User() + "\n",
        "  senha: a da chave \"senha\" (não é mostrada)\n",
        "  conectado; versão do servidor: 10.",
        "  número da filial: 12 (tabela identificacao_servidor, pela conexão de " + CaminhoStd("connection.conf") +
            ")\n",
        "  código da loja em lojas_leram: \"C\"\n",
        "  vexo_pbm_prod tem índice em produto_id",
        "  a lista mostraria 15 linha(s) de 14 produto(s) com mensagem\n",
    };
    for (const std::string& linha : esperado) QVERIFY2(saida.Texto.find(linha) != std::string::npos, linha.c_str());
    // With private files, the index in place and transactional tables, a warning of any kind is a
    // failure.
    QVERIFY2(saida.Texto.find("AVISO") == std::string::npos, saida.Texto.c_str());
}

// Each row pairs a breakage, applied by name in configuracoesQuebradas, with text the run must
// print. In that text %1 is the folder, %2 the server's port and %3 the complaint about a server
// address.
void TestVerificar::configuracoesQuebradas_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("linha");
    QTest::newRow("no sistema_qel.ini") << "ausente"
                                        << "ERRO: %1/sistema_qel.ini: não existe";
    QTest::newRow("sistema_qel.ini a folder") << "pasta"
                                              << "ERRO: %1/sistema_qel.ini: é uma pasta, não um arquivo";
    QTest::newRow("sistema_qel.ini empty") << "vazio"
                                           << "ERRO: %1/sistema_qel.ini: está vazio";
    QTest::newRow("no [ip]") << "sem-ip"
                             << "ERRO: %1/sistema_qel.ini: não tem a seção [ip]";
    QTest::newRow("wrong password")
        << "senha-errada"
        << "ERRO: Não foi possível conectar ao servidor de banco de dados localhost, porta %2: o "
           "servidor recusou o usuário e a senha";
    // The text looked for is a warning, yet the run must still end with status 1, like every row
    // here: the fallback password doesn't open the private server.
    QTest::newRow("password does not unscramble")
        << "senha-invalida"
        << "AVISO: senha: a chave \"senha\" não pôde ser desembaralhada; usada a senha reserva";
    QTest::newRow("no identification row") << "sem-identificacao"
                                           << "ERRO: o número da filial e o código da loja";
    QTest::newRow("no connection.conf") << "sem-conf"
                                        << "ERRO: %1/connection.conf: não existe";
    // 80 is a well-formed number, so reading the key succeeds and the failure comes later, when no
    // store code is found for that branch.
    QTest::newRow("branch without a store code")
        << "filial-80"
        << "ERRO: o número da filial e o código da loja não puderam ser obtidos (chave CodLogica";
    // Named once, by the error itself.
    QTest::newRow("CodLogica not a number")
        << "codlogica-abc"
        << "ERRO: o número da filial e o código da loja não puderam ser obtidos: A chave "
           "\"CodLogica\" da seção [FilialMatriz] de %1/sistema_qel.ini não é um número inteiro.\n"
           "      Motivo: \"abc\" não é um número inteiro\n";
    const char* const local = "ERRO: %1/sistema_qel.ini, chave \"local\" da seção [ip]: ";
    // Bad addresses: port not a number, above 65535, zero, one colon too many, a bracket left
    // open, and digits followed by a letter. The address itself travels in the case name after
    // "local:".
    for (const char* servidor : {"dbserver:abc", "dbserver:99999", "dbserver:0", "db1:81:2", "[::1", "db1:81x"})
        QTest::newRow(servidor) << QString("local:") + servidor << local + QString("%3");
    QTest::newRow("connection.conf with a bad port")
        << "conf-porta"
        << "ERRO: %1/connection.conf, chave \"DatabaseIP\" da seção [connection]: A porta do servidor "
           "\"127.0.0.1:abc\" não é um número de 1 a 65535. Corrija o valor no arquivo.";
    const char* const fifo = ": não é um arquivo comum (é um pipe, um dispositivo ou um socket) e não foi aberto";
    QTest::newRow("sistema_qel.ini a named pipe") << "fifo-ini"
                                                  << "ERRO: %1/sistema_qel.ini" + QString(fifo);
    QTest::newRow("connection.conf a named pipe") << "fifo-conf"
                                                  << "ERRO: %1/connection.conf" + QString(fifo);
    QTest::newRow("connection.conf a folder") << "pasta-conf"
                                              << "ERRO: %1/connection.conf: é uma pasta, não um arquivo";
}

void TestVerificar::configuracoesQuebradas() {
    QFETCH(QString, caso);
    QFETCH(QString, linha);
    const QString ini = Caminho("sistema_qel.ini");
    // The file written by init() must go first in both cases, since mkdir can't create a folder
    // where a file of that name stands.
    if (caso == "ausente" || caso == "pasta") QFile::remove(ini);
    if (caso == "pasta") QDir(pasta_->path()).mkdir("sistema_qel.ini");
    if (caso == "vazio") WriteFile(ini, "");
    if (caso == "sem-ip") WriteFile(ini, "[FilialMatriz]\r\nusa_fislogica=0\r\n");
    // Scrambled with the right key, so it unscrambles well and it is the server that refuses it.
    // "zz" in the next case already fails at the unscrambling.
    if (caso == "senha-errada") WriteFile(ini, Ini(Embaralhar("outra", DeploySettings::ChaveSenha, 0x41)));
    if (caso == "senha-invalida") WriteFile(ini, Ini("zz"));
    if (caso == "sem-identificacao") db_->Exec("DELETE FROM identificacao_servidor");
    if (caso == "sem-conf") QFile::remove(Caminho("connection.conf"));
    // mid(6) drops the "local:" prefix. The file has neither user nor password, so the address has
    // to be reported without them.
    if (caso.startsWith("local:"))
        WriteFile(ini, "[ip]\r\nlocal=" + caso.mid(6).toUtf8() + "\r\ndatabase=" + Bytes(db_->Database()) + "\r\n");
    if (caso == "fifo-ini" || caso == "fifo-conf") {
        const QString arquivo = Caminho(caso == "fifo-ini" ? "sistema_qel.ini" : "connection.conf");
        QFile::remove(arquivo);
        // mkfifo fails if the name exists, hence the removal above. The result is compared with 0
        // so that the case can't go on without its pipe.
        QCOMPARE(mkfifo(arquivo.toLocal8Bit().constData(), 0600), 0);
    }
    if (caso == "conf-porta")
        WriteFile(Caminho("connection.conf"), "[connection]\r\nDatabaseIP=" + Hex("127.0.0.1:abc") + "\r\n");
    if (caso == "pasta-conf") {
        QFile::remove(Caminho("connection.conf"));
        QDir(pasta_->path()).mkdir("connection.conf");
    }
    // usa_fislogica=1 makes the branch number come from CodLogica instead of the identification
    // table, so the bad value is really read.
    if (caso == "codlogica-abc")
        WriteFile(ini, Ini(Embaralhar(Bytes(db_->Password()), DeploySettings::ChaveSenha, 0x41),
                           "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=abc\r\n"));
    if (caso == "filial-80")
        WriteFile(ini, Ini(Embaralhar(Bytes(db_->Password()), DeploySettings::ChaveSenha, 0x41),
                           "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=80\r\n"));
    const Saida saida = Executar();
    QVERIFY2(saida.Status == 1, saida.Texto.c_str());
    linha.replace("%2", QString::number(db_->Port()));
    // Picks the complaint by the address's form. "db1:81:2" has two colons and "[::1" opens with a
    // bracket, so both are refused as names; "dbserver:99999" has one colon, so its port is
    // blamed.
    if (caso.startsWith("local:"))
        linha.replace("%3", caso.mid(6).startsWith("[") || caso.mid(6).count(':') > 1
                                ? "O servidor \"" + caso.mid(6) + "\" não é um nome"
                                : "A porta do servidor \"" + caso.mid(6) + "\"");
    const std::string esperada = Linha(linha);
    QVERIFY2(saida.Texto.find(esperada) != std::string::npos, saida.Texto.c_str());
    // "terminate" is how the C++ runtime announces an uncaught exception. A bad setting must end
    // in a reported error and the closing verdict, not in a crash.
    QVERIFY2(saida.Texto.find("terminate") == std::string::npos, saida.Texto.c_str());
    QVERIFY2(saida.Texto.find("NÃO pode trabalhar") != std::string::npos, saida.Texto.c_str());
}

// Same pairing as in configuracoesQuebradas_data, but these states must leave the exit status at
// 0.
void TestVerificar::avisosNaoImpedemOTrabalho_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("linha");
    QTest::newRow("readable by everyone")
        << "legivel"
        << "AVISO: %1/sistema_qel.ini guarda uma senha e qualquer usuário desta máquina pode lê-lo";
    QTest::newRow("no index on vexo_pbm_prod") << "sem-indice"
                                               << "AVISO: vexo_pbm_prod não tem índice em produto_id";
    QTest::newRow("MyISAM tables, LOCK TABLES granted")
        << "myisam"
        << "AVISO: tabela(s) sem transações: produto (MyISAM), vexo_pbm_prod (MyISAM). A conta tem o privilégio LOCK"
           " TABLES: a limpeza e a restauração travam produto com LOCK TABLES";
    QTest::newRow("MyISAM tables, no LOCK TABLES")
        << "myisam-sem-lock"
        << "AVISO: tabela(s) sem transações: produto (MyISAM). A conta não tem o privilégio LOCK TABLES (o servidor"
           " recusou LOCK TABLES produto): a limpeza e a restauração não travam produto;";
    // The line break at the end matters: the warning must stop there, with no remark about LOCK
    // TABLES, because produto itself still has transactions.
    QTest::newRow("only vexo_pbm_prod on MyISAM")
        << "vexo-myisam"
        << "AVISO: tabela(s) sem transações: vexo_pbm_prod (MyISAM). A limpeza não grava nela(s); produto guarda"
           " transações\n";
    // The same absent file is an error in the sem-conf case. Here the settings give the branch, so
    // it is only mentioned.
    QTest::newRow("branch from the settings, connection.conf not needed")
        << "filial-ini"
        << "  %1/connection.conf: não existe (não é usado com estas configurações)";
}

void TestVerificar::avisosNaoImpedemOTrabalho() {
    QFETCH(QString, caso);
    QFETCH(QString, linha);
    if (caso == "sem-indice") db_->Exec("DROP INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod");
    if (caso == "myisam") db_->Exec("ALTER TABLE produto ENGINE = MyISAM; ALTER TABLE vexo_pbm_prod ENGINE = MyISAM");
    // The account exists once for each host it may log in from, and the privilege is taken from
    // both; otherwise the outcome would depend on which one the connection matched.
    if (caso == "myisam-sem-lock")
        db_->Exec("ALTER TABLE produto ENGINE = MyISAM; REVOKE LOCK TABLES ON loja.* FROM '" + db_->User() +
                  "'@'localhost', '" + db_->User() + "'@'127.0.0.1'");
    if (caso == "vexo-myisam") db_->Exec("ALTER TABLE vexo_pbm_prod ENGINE = MyISAM");
    // A failed QVERIFY2 returns from the test at once, so the restoring sits in a scope guard.
    // Without it the next rows would run on altered tables, which init() doesn't repair.
    const auto indice = qScopeGuard([&] {
        if (caso == "sem-indice") db_->Exec("CREATE INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod (produto_id)");
        // Covers all three MyISAM cases. Both tables are set back even when only one was changed;
        // the other just keeps its engine.
        if (caso.contains("myisam"))
            db_->Exec("ALTER TABLE produto ENGINE = InnoDB; ALTER TABLE vexo_pbm_prod ENGINE = InnoDB");
        if (caso == "myisam-sem-lock")
            db_->Exec("GRANT LOCK TABLES ON loja.* TO '" + db_->User() + "'@'localhost', '" + db_->User() +
                      "'@'127.0.0.1'");
    });
    if (caso == "filial-ini") {
        QFile::remove(Caminho("connection.conf"));
        // Branch 12 is the number init() also puts in the identification table, so the store code
        // is found as in tudoCerto, only by another route.
        WriteFile(Caminho("sistema_qel.ini"), Ini(Embaralhar(Bytes(db_->Password()), DeploySettings::ChaveSenha, 0x41),
                                                  "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n"));
    }
    const Saida saida = Executar({}, caso == "legivel");
    QVERIFY2(saida.Status == 0, saida.Texto.c_str());
    const std::string esperada = Linha(linha);
    QVERIFY2(saida.Texto.find(esperada) != std::string::npos, saida.Texto.c_str());
}

// The store's "chmod 640" file, and the program run by a user outside its
// group. Root reads any file, so the program runs as nobody.
void TestVerificar::arquivoQueOUsuarioNaoLe() {
    // Only root may switch to another user this way, so elsewhere the test is skipped, not failed.
    if (geteuid() != 0 || !QFile::exists("/usr/bin/setpriv")) QSKIP("needs root and setpriv to run as another user");
    // Clearing the groups matters: with root's supplementary groups kept, group permissions could
    // still apply. Executar gives the file to its owner alone, so this user can't read it.
    const Saida saida = Executar({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    QVERIFY2(saida.Status == 1, saida.Texto.c_str());
    // Said once: no connection is tried with a file that could not be read.
    const std::string linha = CaminhoStd("sistema_qel.ini") + ": não pôde ser lido (permissão negada)";
    const size_t primeira = saida.Texto.find(linha);
    // "ERRO: " is six characters and must stand right before the path. The position is tested
    // first, so the comparison isn't made when the line wasn't found.
    QVERIFY2(primeira != std::string::npos && saida.Texto.compare(primeira - 6, 6, "ERRO: ") == 0, saida.Texto.c_str());
    // The second search starts just past the first match, so any hit is a repetition.
    QVERIFY2(saida.Texto.find(linha, primeira + linha.size()) == std::string::npos, saida.Texto.c_str());
}

// Needs no display. The tests defined below still run, because moc works from the slots declared
// in the class, wherever their bodies stand.
QTEST_GUILESS_MAIN(TestVerificar)
#include "test_verificar.moc"

// The server as its greeting names it, the method the log-in used, TLS, and
// the certificate's fingerprint with the line that pins it: through the
// MySQL front (MySQL 8's greeting, switched to the account's native
// method) and against a MariaDB with TLS, pinned or not.
void TestVerificar::servidorEConexaoSegura_data() {
    // Each row gives a case, the exit status and several pieces of output. Text that varies, such
    // as what stands between "ligado (" and "), certificado", is left out by splitting a line into
    // two pieces. %fp is the TLS server's fingerprint.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("linhas");
    QTest::newRow("MySQL 8 through the front")
        << "frente" << 0
        << QStringList{"  servidor: MySQL 8.0.36 (a saudação pede o método caching_sha2_password)\n",
                       "  método de autenticação usado: mysql_native_password\n",
                       "  TLS: desligado (o servidor não oferece TLS)\n"};
    QTest::newRow("TLS offered, nothing pinned")
        << "tls" << 0
        << QStringList{
               "  TLS: desligado (o servidor oferece TLS, mas nada em [conexao_segura] confere o certificado dele)\n",
               "  certificado do servidor: impressão digital SHA-1 %fp (SHA-256 ",
               "acrescente na seção [conexao_segura] de %1/sistema_qel.ini a linha: impressao_digital=%fp\n"};
    QTest::newRow("fingerprint pinned") << "fixado" << 0
                                        << QStringList{
                                               "  TLS: ligado (",
                                               "), certificado conferido pela impressão digital fixada\n",
                                               "  a impressão digital fixada confere com o certificado do servidor\n"};
    QTest::newRow("CA file, relative to the executable's folder")
        << "ca" << 0
        << QStringList{"  TLS: ligado (", "), certificado verificado pela autoridade certificadora %1/ca.pem\n"};
    QTest::newRow("another certificate pinned")
        << "outro" << 1
        << QStringList{"ERRO: Não foi possível conectar ao servidor de banco de dados localhost, porta ",
                       "Motivo: O servidor (MariaDB 10.", ") não pôde ser confirmado por TLS",
                       "ERRO: a impressão digital fixada (00", "troque a linha por impressao_digital=%fp\n"};
}

void TestVerificar::servidorEConexaoSegura() {
    QFETCH(QString, caso);
    QFETCH(int, status);
    QFETCH(QStringList, linhas);
    // Static, so the second server starts at the first row and is shared by the later ones instead
    // of being started for each.
    static PrivateMariaDb tls({"schema", "sample"}, PrivateMariaDb::WithTls::Yes);
    const MySqlFront front(db_->Port());
    // The database the run really reaches: through the front it is db_, otherwise the TLS server.
    // init() prepares only db_, so the identification row is written here for whichever is used.
    const PrivateMariaDb& alvo = caso == "frente" ? *db_ : tls;
    alvo.Exec(
        "DELETE FROM identificacao_servidor; INSERT INTO identificacao_servidor VALUES (12, 'x', 'LOJA', NULL, 'h')");
    const QByteArray fp = QByteArray::fromStdString(tls.TlsFingerprint());
    QByteArray segura;
    if (caso == "fixado") segura = "[conexao_segura]\r\nimpressao_digital=" + fp + "\r\n";
    // Only the first two characters change, so the value keeps the form of a fingerprint and what
    // gets refused is the mismatch, not a malformed setting.
    if (caso == "outro") segura = "[conexao_segura]\r\nimpressao_digital=00" + fp.mid(2) + "\r\n";
    // init() doesn't touch this file, and QFile::copy refuses to overwrite, so a copy left by an
    // earlier row has to go first.
    QFile::remove(Caminho("ca.pem"));
    if (caso == "ca") {
        QVERIFY(QFile::copy(QString::fromStdString(tls.TlsCaFile()), Caminho("ca.pem")));
        segura = "[conexao_segura]\r\nca=ca.pem\r\n";
    }
    const int porta = caso == "frente" ? front.Port() : tls.Port();
    // The section goes in through Ini's second argument. Account, password and database name come
    // from db_ even for the TLS server, so both servers must accept the same ones.
    WriteFile(Caminho("sistema_qel.ini"),
              Ini(Embaralhar(Bytes(db_->Password()), DeploySettings::ChaveSenha, 0x41), segura, porta));
    EscreverConnectionConf(porta);
    const Saida saida = Executar();
    QVERIFY2(saida.Status == status, saida.Texto.c_str());
    // A copy of each piece, since replace() changes the string in place. %fp is filled in first,
    // then %1 by Linha.
    for (QString linha : linhas) {
        const std::string esperada = Linha(linha.replace("%fp", QString::fromLatin1(fp)));
        QVERIFY2(saida.Texto.find(esperada) != std::string::npos, (esperada + "\n---\n" + saida.Texto).c_str());
    }
}

// Without the index the list is run and timed, and the statement that
// creates the index stands on a line of its own, ready to be copied; the
// count is still given.
void TestVerificar::semIndiceCronometraALista() {
    db_->Exec("DROP INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod");
    // Puts the index back even when a check below returns early; the other tests count on it.
    const auto indice = qScopeGuard(
        [&] { db_->Exec("CREATE INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod (produto_id)"); });
    const Saida saida = Executar();
    QVERIFY2(saida.Status == 0, saida.Texto.c_str());
    // The time has a decimal comma and two places, such as "0,03 s". A dot doesn't match a line
    // break here, so the whole warning must stand on one line.
    const QRegularExpression tempo(
        "\\nAVISO: vexo_pbm_prod não tem índice em produto_id: a lista levou [0-9]+,[0-9]{2} s"
        " neste servidor, .*crie o índice no banco da loja:\\n");
    QVERIFY2(tempo.match(QString::fromStdString(saida.Texto)).hasMatch(), saida.Texto.c_str());
    // The line breaks on both sides prove that nothing else shares the line. The statement is the
    // same one the guard above runs.
    const std::string criar = "\n      CREATE INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod (produto_id);\n";
    QVERIFY2(saida.Texto.find(criar) != std::string::npos, saida.Texto.c_str());
    // The same figures as in tudoCerto: the index changes how long the list takes, not what it
    // holds.
    QVERIFY2(saida.Texto.find("  a lista mostraria 15 linha(s) de 14 produto(s) com mensagem\n") != std::string::npos,
             saida.Texto.c_str());
}
