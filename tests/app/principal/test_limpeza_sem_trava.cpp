// The clearing and the restore where the store cannot be held still by the
// usual means, over a private MariaDB (and through the MySQL front): a
// MyISAM store whose account has only SELECT and UPDATE, a message changed
// by another connection between the copy and the UPDATE, a restore started
// while a clearing holds the same products, and a MyISAM restore stopped
// part-way and run again.
#include <QtTest>

#include <thread>

#include "app/ModosLinhaDeComando.h"
#include "data/UDao.h"
#include "data/UEscritaConferida.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "data/URestaurarLimpeza.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/RestaurarDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/MySqlFront.h"

namespace {

// Waits until another connection's statement waits on produto's rows or
// table (the restore blocked behind the clearing).
bool EsperarBloqueado(const PrivateMariaDb& db) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 20'000) {
        const SqlRows esperando = db.Query(
            "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND COMMAND = 'Query'"
            " AND (INFO LIKE 'LOCK TABLES produto%' OR INFO LIKE 'SELECT produto_id%FOR UPDATE')");
        if (esperando[0][0] != "0") return true;
        QTest::qWait(20);
    }
    return false;
}
}  // namespace

class TestLimpezaSemTrava : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    std::unique_ptr<MySqlFront> frente;  // greets as MySQL 8.0 does
    std::unique_ptr<QTemporaryDir> dados;
    std::unique_ptr<testutil::ExecutableDirFixture> pasta;

    QStringList Todos() const { return TodosOsProdutos(*db); }
    std::optional<std::string> Mensagem(int64_t id) const {
        return db->Query("SELECT msgvenda FROM produto WHERE produto_id = " + std::to_string(id))[0][0];
    }
    // The settings of the window: the account caixa (only SELECT and UPDATE)
    // or the store's own (every privilege on the database), straight to the
    // server or through the MySQL front.
    QByteArray IniDaConta(bool contaSimples, bool mysql = false) const {
        QByteArray ini = IniDaLoja(*db);
        if (contaSimples) ini.replace("usuario=" + QByteArray::fromStdString(db->User()), "usuario=caixa");
        if (mysql)
            ini.replace("127.0.0.1:" + QByteArray::number(db->Port()),
                        "127.0.0.1:" + QByteArray::number(frente->Port()));
        return ini;
    }
    void Configurar(bool contaSimples, bool mysql = false) {
        pasta->Write("sistema_qel.ini", IniDaConta(contaSimples, mysql));
    }
    TResultadoLimpeza Apagar(const std::vector<int64_t>& ids = kListados, const TPassosDaLimpeza& passos = {}) {
        const auto conexao = TDao::CriarConexao("ip");
        TJornalLimpezas jornal;
        return ApagarMensagensComCopia(*conexao, jornal, ids, "*", passos);
    }

private slots:
    void initTestCase() {
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema"});
        frente = std::make_unique<MySqlFront>(db->Port(), MySqlGreeting{"8.0.36", "mysql_native_password"});
        db->Exec("CREATE USER 'caixa'@'127.0.0.1' IDENTIFIED BY '" + db->Password() +
                 "'; GRANT SELECT, UPDATE ON loja.* TO 'caixa'@'127.0.0.1'");
    }
    void init() {
        db->Exec(
            "SET GLOBAL max_allowed_packet = 16777216; ALTER TABLE produto ENGINE = MyISAM;"
            " DELETE FROM vexo_pbm_prod; DELETE FROM produto; DELETE FROM identificacao_servidor");
        db->Load("sample");
        db->Exec(
            "UPDATE produto SET lojas_leram = '' WHERE produto_id = 20; UPDATE produto SET msgvenda = ''"
            " WHERE produto_id = 190");
        dados = DadosProprios();
        pasta.reset();  // the old one clears the override as it goes
        pasta = std::make_unique<testutil::ExecutableDirFixture>();
        Configurar(true);
    }

    // Without LOCK TABLES the clearing empties every listed message, keeps
    // the whole copy, and the restore brings back every byte.
    void limpaERestauraSemLockTables_data() {
        QTest::addColumn<bool>("mysql");
        QTest::newRow("MariaDB") << false;
        QTest::newRow("MySQL 8") << true;
    }
    void limpaERestauraSemLockTables() {
        QFETCH(bool, mysql);
        Configurar(true, mysql);
        const QStringList antes = Todos();
        const SqlRows copiados = db->Query(
            "SELECT produto_id, barras, descricao, msgvenda, lojas_leram FROM produto WHERE produto_id IN"
            " (10, 20, 30, 70, 75, 80, 90, 110, 130, 140, 150, 170, 180, 190) ORDER BY produto_id");
        const TResultadoLimpeza r = Apagar();
        QCOMPARE(r.Numero, int64_t(1));
        QCOMPARE(ResumoDaLimpeza(r), std::string("Todas as mensagens foram apagadas com sucesso."));
        QCOMPARE(db->Query("SELECT COUNT(*) FROM produto WHERE produto_id IN (10, 20, 30, 70, 75, 80, 90, 110, 130,"
                           " 140, 150, 170, 180, 190) AND msgvenda IS NULL AND lojas_leram = '*'")[0][0],
                 std::optional<std::string>("14"));
        const std::vector<TProdutoLimpo> copia = TJornalLimpezas().Produtos(1);
        QCOMPARE(copia.size(), copiados.size());
        for (size_t i = 0; i < copia.size(); ++i) {
            QCOMPARE(std::to_string(copia[i].ProdutoId), *copiados[i][0]);
            QCOMPARE(copia[i].MsgVenda, copiados[i][3]);
            QCOMPARE(copia[i].LojasLeram, copiados[i][4]);
        }
        const Saida s = Restaurar({"1"});
        QVERIFY2(s.status == 0, s.erros.c_str());
        QCOMPARE(QString::fromStdString(s.texto), QString("Limpeza 1: 14 produto(s) restaurado(s); total 14.\n"));
        QCOMPARE(Todos(), antes);
    }

    // Changed by another connection after the copy: a new message, another
    // read-marker, and changes a case- and space-blind comparison would miss
    // (latin1_swedish_ci). None is cleared, each is named, and the copy of
    // what was read is kept; the restore leaves them as they are.
    void mensagemMudadaEntreACopiaEOUpdate() {
        const char* const mudancas =
            "UPDATE produto SET msgvenda = 'Mudou no meio' WHERE produto_id = 10;"
            " UPDATE produto SET lojas_leram = 'Z' WHERE produto_id = 30;"
            " UPDATE produto SET msgvenda = UPPER(msgvenda) WHERE produto_id = 70;"
            " UPDATE produto SET msgvenda = CONCAT(msgvenda, ' ') WHERE produto_id = 90";
        TPassosDaLimpeza passos;
        passos.DepoisDaCopia = [&] { db->Exec(mudancas); };
        const TResultadoLimpeza r = Apagar(kListados, passos);
        std::vector<int64_t> mantidos;
        for (const TProdutoMantido& m : r.Mantidos) mantidos.push_back(m.ProdutoId);
        std::sort(mantidos.begin(), mantidos.end());
        QCOMPARE(mantidos, (std::vector<int64_t>{10, 30, 70, 90}));
        const std::string resumo = ResumoDaLimpeza(r);
        QVERIFY2(Contem(resumo, "menos as de 4 produto(s)") && Contem(resumo, "limpeza número 1") &&
                     Contem(resumo, "\r\n10 ACETILCISTEÍNA 600MG ENVELOPE C/16"),
                 resumo.c_str());
        QCOMPARE(Mensagem(10), std::optional<std::string>("Mudou no meio"));
        QCOMPARE(Mensagem(70), std::optional<std::string>("MEDICAMENTO GENÉRICO: INFORMAR O CLIENTE."));
        QCOMPARE(db->Query("SELECT COUNT(*) FROM produto WHERE msgvenda IS NULL AND lojas_leram = '*'")[0][0],
                 std::optional<std::string>("10"));
        QCOMPARE(TJornalLimpezas().Produtos(1)[0].MsgVenda, std::optional<std::string>("Oferecer o xarope infantil."));
        const QStringList mudados = Todos();

        const Saida s = Restaurar({"1"});
        QCOMPARE(s.status, 0);
        QVERIFY2(Contem(s.texto, "10 produto(s) restaurado(s); 4 mantido(s) por terem mensagem nova"), s.texto.c_str());
        QCOMPARE(Mensagem(10), std::optional<std::string>("Mudou no meio"));
        QCOMPARE(Mensagem(20), std::optional<std::string>("Promoção: leve 3, pague 2."));
        QCOMPARE(Todos()[0], mudados[0]);
    }

    // F3 in the window with that account: the usual question and success
    // box, and the listed messages cleared.
    void limpaNaJanela() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        ExcelRoteirizado excel;
        JanelaDeTeste t(IniDaConta(true) + "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=1\r\n");
        t.Mostrar();
        BoxAnswerer caixas({QMessageBox::Yes});
        t.janela->btnApagarMensagem->click();
        QCOMPARE(caixas.Boxes().size(), size_t(2));
        QCOMPARE(caixas.Boxes()[1].Text, std::string("Todas as mensagens foram apagadas com sucesso."));
        QCOMPARE(caixas.Boxes()[1].Caption, std::string("Informação..."));
        QCOMPARE(db->Query("SELECT COUNT(*) FROM produto WHERE msgvenda <> ''")[0][0],
                 std::optional<std::string>("2"));                   // 60 and 100 are not listed (apagado = 'S')
        QCOMPARE(TJornalLimpezas().Produtos(1).size(), size_t(13));  // 190's message is empty here
    }

    // The restore's guarded UPDATE writes a row only while it still has the
    // digest it was read with.
    void restauracaoNaoEscreveSobreOQueMudou() {
        Apagar({10});
        const auto conexao = TDao::CriarConexao("ip");
        const TProdutoLimpo copia = TJornalLimpezas().Produtos(1).at(0);
        const auto resumoAgora = [&] {
            return TResumos{{10, *db->Query(std::string("SELECT ") + kResumoDaLinha +
                                            " FROM produto WHERE produto_id = 10")[0][0]}};
        };
        const TResumos lido = resumoAgora();
        db->Exec("UPDATE produto SET msgvenda = 'Nova' WHERE produto_id = 10");
        const auto enviar = [&](const TResumos& resumos) {
            int32_t escritos = 0;
            ComandosDaRestauracao(
                *conexao, {&copia}, [&](const std::string& c) { escritos += TDao::ExecutarComando(*conexao, c); },
                &resumos);
            return escritos;
        };
        QCOMPARE(enviar(lido), 0);
        QCOMPARE(Mensagem(10), std::optional<std::string>("Nova"));
        QCOMPARE(enviar(resumoAgora()), 1);
        QCOMPARE(Mensagem(10), copia.MsgVenda);
    }

    // Clearing 1 ran, product 80 got a campaign message, and clearing 2 holds
    // the products (read, not yet committed) when a restore of clearing 1
    // starts: the restore waits, then sees clearing 2 and keeps product 80
    // for it; restoring clearing 2 brings the campaign's message back.
    void restauracaoAoLadoDeUmaLimpeza_data() {
        QTest::addColumn<QString>("motor");
        QTest::newRow("InnoDB") << "InnoDB";
        QTest::newRow("MyISAM, LOCK TABLES") << "MyISAM";
    }
    void restauracaoAoLadoDeUmaLimpeza() {
        QFETCH(QString, motor);
        db->Exec("ALTER TABLE produto ENGINE = " + motor.toStdString());
        Configurar(false);
        const QStringList antes = Todos();
        Apagar();
        db->Exec("UPDATE produto SET msgvenda = 'Campanha de inverno' WHERE produto_id = 80");
        const QStringList campanha = Todos();

        TResultadoRestauracao restauracao;
        std::string falha;
        std::thread restaurar;
        auto conexao = TDao::CriarConexao("ip");
        auto jornal = std::make_unique<TJornalLimpezas>();
        TPassosDaLimpeza passos;
        passos.DepoisDaLeitura = [&] {
            restaurar = std::thread([&] {
                try {
                    restauracao = RestaurarLimpeza(*conexao, *jornal, 1);
                } catch (const std::exception& e) {
                    falha = e.what();
                }
            });
            QVERIFY(EsperarBloqueado(*db));
        };
        const TResultadoLimpeza segunda = Apagar(kListados, passos);
        restaurar.join();
        QCOMPARE(segunda.Numero, int64_t(2));
        QVERIFY2(falha.empty(), falha.c_str());
        QCOMPARE(restauracao.PorLimpezaMaisNova, int64_t(1));
        QCOMPARE(restauracao.LimpezaMaisNova, int64_t(2));
        QCOMPARE(restauracao.Restaurados, int64_t(13));
        QCOMPARE(Mensagem(80), std::optional<std::string>());

        const Saida s = Restaurar({"2"});
        QCOMPARE(s.status, 0);
        QCOMPARE(Mensagem(80), std::optional<std::string>("Campanha de inverno"));
        QStringList esperado = antes;
        esperado[8] = campanha[8];  // product 80
        QCOMPARE(Todos(), esperado);
    }

    // On MyISAM a statement too large for max_allowed_packet after 300
    // products went back: the error says so, the record reads "restaurada em
    // parte", and the restore run again, once the packet is large enough,
    // completes it.
    void restauracaoParadaNoMeio_data() {
        QTest::addColumn<bool>("contaSimples");
        QTest::newRow("LOCK TABLES") << false;
        QTest::newRow("só SELECT e UPDATE") << true;
    }
    void restauracaoParadaNoMeio() {
        QFETCH(bool, contaSimples);
        Configurar(contaSimples);
        db->Exec(
            "INSERT INTO produto (produto_id, barras, descricao, msgvenda)"
            " SELECT 1000 + seq, CONCAT('789', seq), CONCAT('PRODUTO ', seq), CONCAT('Mensagem número ', seq)"
            " FROM seq_1_to_300;"
            " INSERT INTO produto (produto_id, barras, descricao, msgvenda)"
            " VALUES (2000, '7890', 'PRODUTO GRANDE', REPEAT('x', 60000))");
        const QStringList antes = Todos();
        std::vector<int64_t> ids = {2000};
        for (int64_t i = 1; i <= 300; ++i) ids.push_back(1000 + i);
        Apagar(ids);
        db->Exec("SET GLOBAL max_allowed_packet = 32768");

        const Saida parou = Restaurar({"1"});
        QCOMPARE(parou.status, 4);
        QVERIFY2(Contem(parou.erros, "parou no meio: 300 produto(s) já foram restaurados no banco, e 1 ainda") &&
                     Contem(parou.erros, "\"restaurada em parte\"") && Contem(parou.erros, "max_allowed_packet") &&
                     parou.erros.rfind("O comando não foi executado", 0) != 0,
                 parou.erros.c_str());
        QCOMPARE(Mensagem(1300), std::optional<std::string>("Mensagem número 300"));
        QCOMPARE(Mensagem(2000), std::optional<std::string>());
        QVERIFY2(Contem(Restaurar({}).texto, "301  restaurada em parte"), Restaurar({}).texto.c_str());

        db->Exec("SET GLOBAL max_allowed_packet = 16777216");
        const Saida completa = Restaurar({"1"});
        QVERIFY2(completa.status == 0, completa.erros.c_str());
        QCOMPARE(QString::fromStdString(completa.texto),
                 QString("Limpeza 1: 301 produto(s) restaurado(s); total 301.\n"));
        QCOMPARE(Todos(), antes);
        QVERIFY(Contem(Restaurar({}).texto, "301  restaurada\n"));
    }
};

QTEST_MAIN(TestLimpezaSemTrava)
#include "test_limpeza_sem_trava.moc"
