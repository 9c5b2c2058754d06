// What the IT person reads in the terminal when something is wrong: the
// real program, copied into a folder that holds its settings, against the
// private MariaDB (with TLS offered). One row per case: the settings or
// the server made wrong, the command, the exit status and the line that
// says what happened and what to do. --verificar never advises to run
// --verificar, and the line a row names as told once is printed once.

#include <QtTest>

#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tests/support/TestUtil.h"
#include "data/DeploySettings.h"
#include "tests/support/PrivateMariaDb.h"

using namespace testutil;

namespace {

// Runs the real program as a child process and checks its exit status and the text it prints, one
// table row at a time. A row names a case, and casos prepares the ini file, the server or a
// stand-alone listener for it, runs the program through Executar, and searches the output for the
// expected text. The server and the folder are created once and shared by the rows, so each row
// first removes leftover files and undoes its server changes on the way out. A status of -1 means
// that the program did not exit normally.
struct Saida {
    int Status = -1;
    std::string Texto;
};

// A port where another program answers: a line of its own protocol, then
// it hangs up.
class OutroPrograma {
public:
    // Port 0 lets the system choose a free port, which getsockname then reads back. The thread
    // starts last, once the socket is listening and porta_ is set, so a client can connect as soon
    // as the constructor returns.
    OutroPrograma() : fd_(BoundLoopbackSocket(0, false)) {
        sockaddr_in endereco{};
        socklen_t tamanho = sizeof endereco;
        if (fd_ < 0 || listen(fd_, 8) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
            qFatal("no socket for the other program");
        porta_ = ntohs(endereco.sin_port);
        servidor_ = std::thread([this] {
            // Serves one client after another until accept fails, which is how the destructor ends
            // the thread. The 21 bytes are the 19 visible characters plus CR and LF. MSG_NOSIGNAL
            // keeps a client that has already left from killing the test with SIGPIPE.
            for (int cliente; (cliente = accept(fd_, nullptr, nullptr)) >= 0; close(cliente))
                (void)!send(cliente, "SSH-2.0-OpenSSH_9.2\r\n", 21, MSG_NOSIGNAL);
        });
    }
    // The order matters: shutdown wakes the blocked accept, join waits for the thread to leave the
    // loop, and only then is the descriptor closed. Closing first could hand its number to another
    // file while the thread still uses it.
    ~OutroPrograma() {
        shutdown(fd_, SHUT_RDWR);
        servidor_.join();
        close(fd_);
    }
    int Porta() const { return porta_; }

private:
    int fd_;
    int porta_ = 0;
    std::thread servidor_;
};

}  // namespace

class TestMensagensTerminal : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db_;
    std::unique_ptr<QTemporaryDir> pasta_;

    QString Caminho(const char* nome) const { return pasta_->filePath(QString::fromLatin1(nome)); }

    // Builds a settings file whose password is scrambled with DeploySettings::ChaveSenha, not
    // written in plain text. The branch number comes from CodLogica in the file itself. The extra
    // text goes last because it opens a section of its own; placed earlier, it would take over the
    // keys that follow it.
    QByteArray Ini(const QByteArray& local, const QByteArray& banco, const QByteArray& extra = {}) const {
        return "[ip]\r\nlocal=" + local + "\r\ndatabase=" + banco + "\r\nusuario=" + Bytes(db_->User()) +
               "\r\nsenha=" + Embaralhar(Bytes(db_->Password()), DeploySettings::ChaveSenha, 0x41) +
               "\r\n[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n" + extra;
    }
    QByteArray Local() const { return "127.0.0.1:" + QByteArray::number(db_->Port()); }

    // The prefix, when given, becomes the command and the program its argument; otherwise the
    // program is started directly. Both output channels are merged, so the search and the
    // once-only check cover standard output and standard error together. The 90 seconds leave room
    // for the 15-second connection wait; a program that cannot start also ends in qFatal.
    Saida Executar(const QStringList& argumentos, const QStringList& prefixo = {}) const {
        QProcess programa;
        programa.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList linha = prefixo + QStringList{Caminho("apagar-mensagem-venda")} + argumentos;
        programa.start(linha.first(), linha.mid(1));
        if (!programa.waitForFinished(90'000)) qFatal("the program did not end");
        return {programa.exitStatus() == QProcess::NormalExit ? programa.exitCode() : -1,
                programa.readAll().toStdString()};
    }

private slots:
    void initTestCase() {
        db_ = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"},
                                               PrivateMariaDb::WithTls::Yes);
        // Beside /tmp, so that another user can reach the program.
        pasta_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/amv-mensagens-XXXXXX"));
        QVERIFY(QFile::copy(QStringLiteral(AMV_PROGRAMA), Caminho("apagar-mensagem-venda")));
        // QTemporaryDir gives access to the owner alone. Other users get reading and entering,
        // without writing, or the case that runs as nobody could not start the program.
        QFile(pasta_->path())
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    void cleanupTestCase() { db_.reset(); }

    // The expected text carries marks that casos fills in: %1 is the folder, %2 the server's port,
    // %fp the TLS fingerprint and %g the group's name. umaVez asks that the text appear exactly
    // once.
    void casos_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<bool>("umaVez");
        const QStringList verificar{"--verificar"};
        // The leading line break ties the text to the start of a line, and the second line must
        // follow at once, which proves the notice came before the answer.
        QTest::newRow("waits for the server, and says so first")
            << "certo" << verificar << 0
            << "\n  conectando a 127.0.0.1, porta %2 (espera até 15 s pela resposta do servidor)...\n"
               "  conectado; versão do servidor: "
            << true;
        QTest::newRow("times the list without the index, and says so first")
            << "sem-indice" << verificar << 0
            << "\n  vexo_pbm_prod não tem índice em produto_id: executando a lista como a janela a executa, para "
               "medir quanto ela leva (numa loja grande, pode levar muitos minutos)...\nAVISO: vexo_pbm_prod não tem"
            << true;
        // Not checked for repetition here; the next row sets up the same case again and asks that
        // only the fingerprint's line be printed once.
        QTest::newRow("an account that requires TLS")
            << "tls-exigido" << verificar << 1
            << ": o servidor recusou o usuário e a senha (usuário inexistente, senha errada, ou o usuário não pode "
               "entrar a partir desta máquina).\n      O servidor oferece TLS e a conexão foi feita sem TLS: se a "
               "conta exige TLS (REQUIRE SSL), confira a impressão digital com o administrador do servidor e "
               "acrescente na seção [conexao_segura] de %1/sistema_qel.ini a linha:\n      impressao_digital=%fp\n"
            << false;
        QTest::newRow("the fingerprint's line, once")
            << "tls-exigido" << verificar << 1 << "impressao_digital=%fp" << true;
        QTest::newRow("an unknown database")
            << "banco" << verificar << 1
            << ": o banco de dados \"nao_existe\" (chave \"database\") não existe nesse servidor, ou o usuário não "
               "tem acesso a ele.\n"
            << true;
        QTest::newRow("a bad port, once")
            << "porta" << verificar << 1 << "A porta do servidor \"127.0.0.1:abc\" não é um número de 1 a 65535"
            << true;
        QTest::newRow("a NUL inside local, once")
            << "nulo" << verificar << 1
            << "A chave \"local\" da seção [ip] de %1/sistema_qel.ini tem no valor um caractere nulo (o byte 0, que os "
               "editores não mostram): o valor não foi usado."
            << true;
        QTest::newRow("no settings file, the example beside it")
            << "exemplo" << verificar << 1
            << "ERRO: %1/sistema_qel.ini: não existe (copie o exemplo %1/sistema_qel.ini.example para esse nome e "
               "preencha-o; veja man apagar-mensagem-venda)\n"
            << true;
        QTest::newRow("the ca file missing")
            << "ca" << verificar << 1
            << "ERRO: O arquivo %1/nao-ha.pem, da chave \"ca\" da seção [conexao_segura] de %1/sistema_qel.ini, não "
               "existe: a conexão não foi tentada e nada foi enviado ao servidor."
            << true;
        // Unlike a missing ca file, which stops the run with status 1, a missing public key is
        // only a warning: the status stays 0.
        QTest::newRow("chave_publica, a file missing")
            << "chave-ausente" << verificar << 0
            << "AVISO: O arquivo %1/nao-ha.pem, da chave \"chave_publica\" da seção [conexao_segura] de "
               "%1/sistema_qel.ini, não existe. Ponha nesse caminho a chave pública RSA do servidor"
            << true;
        QTest::newRow("chave_publica, a certificate")
            << "chave-certificado" << verificar << 0
            << "AVISO: O arquivo %1/certificado.pem, da chave \"chave_publica\" da seção [conexao_segura] de "
               "%1/sistema_qel.ini, é um certificado, e não a chave pública RSA do servidor"
            << true;
        QTest::newRow("another program on the port")
            << "outro-programa" << verificar << 1
            << ": a porta respondeu, mas não como um servidor de banco de dados MySQL ou MariaDB (outro programa "
               "escuta nessa porta: confira a porta).\n"
            << true;
        QTest::newRow("a user outside the file's group")
            << "grupo" << verificar << 1
            << "ERRO: %1/sistema_qel.ini: não pôde ser lido (permissão negada). O usuário nobody não está no grupo "
               "%g, que pode usar esse arquivo. O responsável pela informática acrescenta o usuário com \"sudo "
               "adduser nobody %g\"; vale depois que o usuário sair da sessão e entrar de novo.\n"
            << true;
        // Errors in the arguments exit with 2, apart from the 1 of a failed check.
        QTest::newRow("--restaurar abc") << "certo" << QStringList{"--restaurar", "abc"} << 2
                                         << "\"abc\" não é o número de uma limpeza (um número inteiro maior que zero, "
                                            "como os que \"apagar-mensagem-venda --restaurar\" lista).\nUso: "
                                         << true;
        QTest::newRow("--restaurar 1 --mostra") << "certo" << QStringList{"--restaurar", "1", "--mostra"} << 2
                                                << "\"--mostra\" não é uma opção de --restaurar N.\nUso: " << true;
        QTest::newRow("--restaurar 1 --mostrar --mostrar")
            << "certo" << QStringList{"--restaurar", "1", "--mostrar", "--mostrar"} << 2
            << "\"--mostrar\" veio mais de uma vez.\n"
            << true;
        QTest::newRow("--verificar x") << "certo" << QStringList{"--verificar", "x"} << 2
                                       << "--verificar não recebe argumentos (veio \"x\"); só --json.\n"
                                       << true;
    }

    void casos() {
        QFETCH(QString, caso);
        QFETCH(QStringList, argumentos);
        QFETCH(int, status);
        QFETCH(QString, linha);
        QFETCH(bool, umaVez);
        // The folder is shared by the rows. A settings file left behind would defeat the case that
        // needs none, and QFile::copy refuses to overwrite an existing certificado.pem.
        for (const char* nome : {"sistema_qel.ini", "sistema_qel.ini.example", "certificado.pem"})
            QFile::remove(Caminho(nome));
        QByteArray ini = Ini(Local(), Bytes(db_->Database()));
        QStringList prefixo;
        QString grupo;
        std::unique_ptr<OutroPrograma> outro;
        if (caso == "sem-indice") db_->Exec("DROP INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod");
        if (caso == "tls-exigido") db_->Exec("ALTER USER '" + db_->User() + "'@'127.0.0.1' REQUIRE SSL");
        // A failed QVERIFY or a QSKIP returns from the middle of the function; the guard still
        // restores the index and the account then, so the next row finds the server as it was.
        const auto desfazer = qScopeGuard([&] {
            if (caso == "sem-indice") db_->Exec("CREATE INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod (produto_id)");
            if (caso == "tls-exigido") db_->Exec("ALTER USER '" + db_->User() + "'@'127.0.0.1' REQUIRE NONE");
        });
        if (caso == "banco") ini = Ini(Local(), "nao_existe");
        if (caso == "porta") ini = Ini("127.0.0.1:abc", Bytes(db_->Database()));
        // The explicit length 2 keeps the NUL and the x after it; without a length the text would
        // end at the NUL and nothing would be added.
        if (caso == "nulo") ini = Ini(Local() + QByteArray("\0x", 2), Bytes(db_->Database()));
        // The name is relative, and the row expects it to be reported inside the folder that holds
        // the ini file.
        if (caso == "ca") ini = Ini(Local(), Bytes(db_->Database()), "[conexao_segura]\r\nca=nao-ha.pem\r\n");
        if (caso == "chave-ausente")
            ini = Ini(Local(), Bytes(db_->Database()), "[conexao_segura]\r\nchave_publica=nao-ha.pem\r\n");
        if (caso == "chave-certificado") {
            // A real certificate is used, so the file exists and only its kind is wrong.
            QVERIFY(QFile::copy(QString::fromStdString(db_->TlsCaFile()), Caminho("certificado.pem")));
            ini = Ini(Local(), Bytes(db_->Database()), "[conexao_segura]\r\nchave_publica=certificado.pem\r\n");
        }
        if (caso == "outro-programa") {
            // Held in a variable of the whole function, so the listener is still answering while
            // the program runs.
            outro = std::make_unique<OutroPrograma>();
            ini = Ini("127.0.0.1:" + QByteArray::number(outro->Porta()), Bytes(db_->Database()));
        }
        // The case "exemplo" writes only the example, leaving sistema_qel.ini absent; the
        // permission call below then finds no file and merely returns false.
        if (caso != "exemplo") WriteFile(Caminho("sistema_qel.ini"), ini);
        else WriteFile(Caminho("sistema_qel.ini.example"), ini);
        QFile(Caminho("sistema_qel.ini")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (caso == "grupo") {
            // Root reads any file: the program runs as nobody, outside the
            // group the store's file is given to.
            const group* usuarios = getgrnam("users");
            if (geteuid() != 0 || !QFile::exists("/usr/bin/setpriv") || !usuarios)
                QSKIP("needs root, setpriv and group users to run as another user");
            grupo = QString::fromLatin1(usuarios->gr_name);
            // The file goes to root and the group users. With the group's read permission added
            // next, membership alone decides whether the program can read it.
            QCOMPARE(chown(Caminho("sistema_qel.ini").toLocal8Bit().constData(), 0, usuarios->gr_gid), 0);
            QFile(Caminho("sistema_qel.ini"))
                .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
            // Clearing the supplementary groups matters: changing only the user and group ids
            // would leave the groups of the calling process, one of which might open the file.
            prefixo = QStringList{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        const Saida saida = Executar(argumentos, prefixo);
        QVERIFY2(saida.Status == status, saida.Texto.c_str());
        const std::string esperada = QString(linha)
                                         .replace("%1", pasta_->path())
                                         .replace("%2", QString::number(db_->Port()))
                                         .replace("%fp", QString::fromStdString(db_->TlsFingerprint()))
                                         .replace("%g", grupo)
                                         .toStdString();
        const size_t onde = saida.Texto.find(esperada);
        QVERIFY2(onde != std::string::npos, (esperada + "\n---\n" + saida.Texto).c_str());
        // The second search starts just after the first match, so finding anything there means the
        // text was repeated.
        if (umaVez)
            QVERIFY2(saida.Texto.find(esperada, onde + esperada.size()) == std::string::npos, saida.Texto.c_str());
        // Checked for every row, whatever its expected text: the output must not send the reader
        // to the terminal already in use.
        QVERIFY2(saida.Texto.find("rode no terminal") == std::string::npos, saida.Texto.c_str());
        // The failure text is fixed instead of being the output, so the password does not reach
        // the test log.
        QVERIFY2(saida.Texto.find(db_->Password()) == std::string::npos, "the password was printed");
    }
};

QTEST_GUILESS_MAIN(TestMensagensTerminal)
#include "test_mensagens_terminal.moc"
