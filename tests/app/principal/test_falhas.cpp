/*
 * Drives the main window through unreadable or malformed settings files, a server that accepts no
 * log-in, and a server killed under a large table. Each case captures standard output and error,
 * collects the message boxes, and then checks both for passwords as well as for the expected
 * texts. The capture has to be read before the first check, because reading it is what gives the
 * streams back to the test. The first case shares one database; the last starts its own, since it
 * kills it.
 */
#include <QtTest>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "data/UDao.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/BoxAnswerer.h"

namespace {

// Standard output and standard error go to a file while it lives.
class SaidaCapturada {
public:
    // Both streams are flushed before descriptors 1 and 2 are redirected, or text still buffered
    // from before would land in the file. The duplicates in out_ and err_ keep the old targets
    // open for Restaurar().
    SaidaCapturada() : arquivo_(dir_.filePath("saida")) {
        fflush(stdout);
        fflush(stderr);
        out_ = dup(1);
        err_ = dup(2);
        const int fd = open(arquivo_.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    ~SaidaCapturada() { Restaurar(); }
    // Ends the capture before reading, so the buffered tail is in the file and later failure
    // messages reach the real output. Nothing written after this call is captured.
    QByteArray Texto() {
        Restaurar();
        return testutil::ReadFile(arquivo_);
    }

private:
    void Restaurar() {
        // A negative out_ marks the streams as already restored, so the destructor does nothing
        // after Texto().
        if (out_ < 0) return;
        fflush(stdout);
        fflush(stderr);
        dup2(out_, 1);
        dup2(err_, 2);
        close(out_);
        close(err_);
        out_ = err_ = -1;
    }
    // Declared before arquivo_, whose initialiser asks it for the path.
    QTemporaryDir dir_;
    QString arquivo_;
    int out_ = -1, err_ = -1;
};

}  // namespace

// The window under bad settings files and a failing server: it keeps
// working, says what went wrong, loses nothing and shows no secret.
class TestFalhas : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    std::unique_ptr<ExcelRoteirizado> excel;

    // Every password the program knows, clear or scrambled.
    QList<QByteArray> Segredos(const PrivateMariaDb& banco) const {
        // No entry may be empty: contains() finds an empty text in anything, so SemSegredos()
        // would then fail on every output.
        const QByteArray senha = testutil::Bytes(banco.Password());
        return {senha,
                testutil::Embaralhar(senha, DeploySettings::ChaveSenha, 0x5A),
                DeploySettings::SenhaPadrao,
                DeploySettings::SenhaReserva,
                testutil::Bytes(DesembaralharSenha(DeploySettings::SenhaPadrao, DeploySettings::ChaveSenha)),
                testutil::Bytes(banco.AdminPassword())};
    }
    // QVERIFY2 returns only from this helper, so after a failure the test is marked as failed but
    // its caller runs on.
    void SemSegredos(const PrivateMariaDb& banco, const BoxAnswerer& caixas, const QByteArray& saida) {
        for (const QByteArray& segredo : Segredos(banco)) {
            QVERIFY2(!saida.contains(segredo), "a password reached standard output or error");
            for (const std::string& texto : caixas.Texts())
                QVERIFY2(!QByteArray::fromStdString(texto).contains(segredo), "a password reached a box");
        }
    }

private slots:
    void initTestCase() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
        excel = std::make_unique<ExcelRoteirizado>();
    }

    void arquivosDeConfiguracaoRuins_data() {
        QTest::addColumn<int>("tipo");
        QTest::newRow("pasta") << 0;
        QTest::newRow("sem permissão") << 1;
        QTest::newRow("lixo binário") << 2;
        QTest::newRow("10 MB") << 3;
        QTest::newRow("linhas sem =") << 4;
    }
    void arquivosDeConfiguracaoRuins() {
        QFETCH(int, tipo);
        if (tipo == 1 && geteuid() == 0) QSKIP("root reads every file");
        testutil::ExecutableDirFixture pasta;
        QByteArray lixo;
        // Since 7919 is odd, each run of 256 steps gives every byte value once: 0x00, 0xEF, 0xDE
        // and so on. The 4096 bytes therefore include NUL, line breaks and '='.
        for (int i = 0; i < 4096; ++i) lixo += char((i * 7919) & 0xFF);
        for (const char* nome : {"sistema_qel.ini", "connection.conf"}) {
            const QString caminho = pasta.Path(nome);
            switch (tipo) {
            case 0: QDir().mkpath(caminho); break;
            case 1:
                pasta.Write(nome, IniDaLoja(*db));
                QFile::setPermissions(caminho, {});
                break;
            case 2: pasta.Write(nome, lixo); break;
            case 3: pasta.Write(nome, "[ip]\r\nsenha=" + QByteArray(10 * 1024 * 1024, 'A') + "\r\n"); break;
            case 4: pasta.Write(nome, "[ip]\r\nlocal\r\nsenha\r\n[FilialMatriz]\r\nusa_fislogica\r\n"); break;
            }
        }
        // The defaults: no server named, so the client library's own socket.
        const TConfigConexao c = TDao::LerConfiguracao("ip");
        QCOMPARE(c.Servidor, std::string());
        QCOMPARE(c.Usuario, std::string("root"));
        SaidaCapturada saida;
        BoxAnswerer caixas;
        {
            // The window lives in its own block so that whatever it prints while being destroyed
            // is captured too.
            TFPrincipal janela;
            MostrarECarregar(janela);
            janela.btnExport->click();
        }
        const QByteArray texto = saida.Texto();
        QVERIFY(!caixas.Boxes().empty());
        QCOMPARE(caixas.Texts().back(), std::string("Não existem dados a serem exportados!"));
        SemSegredos(*db, caixas, texto);
    }

    void servidorMudoNaPartida() {
        SilentServer mudo;
        testutil::ExecutableDirFixture pasta;
        pasta.Write("sistema_qel.ini", "[ip]\r\nlocal=127.0.0.1:" + QByteArray::number(mudo.Port()) +
                                           "\r\ndatabase=loja\r\nusuario=loja\r\nsenha=" +
                                           testutil::Embaralhar("segredo", DeploySettings::ChaveSenha, 1) + "\r\n");
        // Declared outside the block below, because the same window is used again after the failed
        // log-in.
        TFPrincipal janela;
        {
            SaidaCapturada saida;
            BoxAnswerer caixas;
            MostrarECarregar(janela);  // ends once the connect timeout has passed
            const QByteArray texto = saida.Texto();
            QCOMPARE(caixas.Boxes().size(), size_t(1));
            QCOMPARE(caixas.Boxes()[0].Style, 16);
            QVERIFY(!QByteArray::fromStdString(caixas.Texts()[0]).contains("segredo"));
            QVERIFY(!texto.contains("segredo"));
        }
        // Still usable: the commands answer, Esc closes.
        BoxAnswerer depois;
        janela.btnExport->click();
        QCOMPARE(depois.Texts(), std::vector<std::string>{"Não existem dados a serem exportados!"});
        QTest::keyClick(janela.dbgProdutos, Qt::Key_Escape);
        QVERIFY(!janela.isVisible());
    }

    void servidorMortoDuranteAtualizacaoGrande() {
        constexpr int kProdutos = 300000;
        PrivateMariaDb proprio({"schema"});
        // The table starts without sample rows and is filled from MariaDB's sequence table; row 7
        // gets barras 0000000000007 and the message 'Mensagem de venda 7'. The list must then hold
        // exactly kProdutos rows.
        proprio.Exec(
            "INSERT INTO produto (produto_id, barras, descricao, msgvenda, apagado) SELECT seq,"
            " LPAD(seq, 13, '0'), CONCAT('Produto ', seq), CONCAT('Mensagem de venda ', seq), 'N'"
            " FROM seq_1_to_" +
            std::to_string(kProdutos));
        JanelaDeTeste t(IniDaLoja(proprio, "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=1\r\n"));
        t.Mostrar();
        QCOMPARE(t.Lista()->RecordCount(), kProdutos);

        // Kills the server as soon as it runs the clearing.
        std::atomic<bool> morto{false}, fim{false};
        std::thread carrasco([&] {
            SqlConnection c = SqlConnect(proprio.AdminEndpoint());
            while (!fim && !morto) {
                const SqlRows r = SqlQuery(c.get(),
                                           "SELECT COUNT(*) FROM information_schema.processlist"
                                           " WHERE info LIKE '%UPDATE produto SET msgvenda%'");
                if (!r.empty() && r[0][0].value_or("0") != "0") {
                    kill(proprio.Pid(), SIGKILL);
                    morto = true;
                }
            }
        });
        SaidaCapturada saida;
        BoxAnswerer caixas({QMessageBox::Yes});
        t.janela->btnApagarMensagem->click();
        // Lets the thread leave its loop even if it never killed the server. The join has to come
        // before any QVERIFY, because a failed check returns from the test, and destroying a
        // thread that is still joinable terminates the program.
        fim = true;
        carrasco.join();
        const QByteArray texto = saida.Texto();
        QVERIFY(morto);
        proprio.Kill();  // waits until it is gone
        proprio.Restart();
        const std::string apagadas =
            proprio.Query("SELECT COUNT(*) FROM produto WHERE msgvenda IS NULL")[0][0].value_or("?");
        // Counted after the restart, so this is what the server kept: either no message cleared or
        // all 300000. A count in between would mean that a clearing was left half done.
        QVERIFY2(apagadas == "0" || apagadas == std::to_string(kProdutos), apagadas.c_str());
        const std::string prefixo = "Houve uma falha ao tentar apagar as mensagens.\r\nMensagem original: ";
        // The failure text is required only when nothing was cleared; with all rows cleared the
        // change did go through, and the last box is left unchecked.
        if (apagadas == "0") QVERIFY(caixas.Texts().back().starts_with(prefixo));
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
        SemSegredos(proprio, caixas, texto);
    }
};

QTEST_MAIN(TestFalhas)
#include "test_falhas.moc"
