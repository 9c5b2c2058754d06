#include <QtTest>

#include <mysql.h>

#include "app/UPrincipal.h"
#include "data/UListaProdutos.h"
#include "data/UAjustesSessao.h"
#include "data/UDao.h"
#include "platform/sys/ScopeGuard.h"
#include "tests/support/PrivateMariaDb.h"

// The list as the window opens it, against the plain statement, on the
// private MariaDB: the same rows in the same order with and without the
// index on vexo_pbm_prod, the session put back, and variables the server
// does not have or refuses.
class TestListaProdutos : public QObject {
    Q_OBJECT

    using Linhas = std::vector<std::vector<std::string>>;

    std::unique_ptr<PrivateMariaDb> db;

    std::unique_ptr<TMyConnection> Conectar() const {
        return TDao::NovaConexao(db->Host() + ":" + std::to_string(db->Port()), db->Database(), db->User(),
                                 db->Password());
    }
    static Linhas LinhasDe(TMyQuery& lista) {
        Linhas linhas;
        for (lista.First(); !lista.Eof(); lista.Next()) {
            linhas.emplace_back();
            for (int i = 0; i < lista.FieldCount(); ++i)
                linhas.back().push_back(lista.Fields(i).IsNull() ? "<null>" : lista.Fields(i).AsString());
        }
        return linhas;
    }
    static std::string NaSessao(TMyConnection& conexao, const std::string& variavel) {
        return TDao::AbrirConsulta(conexao, "SELECT @@SESSION." + variavel)->Fields(0).AsString();
    }

private slots:
    void initTestCase() {
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
        // Beside the sample's own (equal descriptions with other messages, a
        // product with two Vexo rows): equal descriptions whose messages
        // differ only at the end, and two Vexo rows stored against the order
        // of their texts.
        db->Exec(
            "INSERT INTO produto (produto_id, barras, descricao, msgvenda, apagado) VALUES"
            " (200, '1', 'DIPIRONA SÓDICA 500MG C/10 COMPRIMIDOS', 'Medicamento genérico: informar o cliente!', 'N'),"
            " (210, '2', 'AMOXICILINA 500MG C/21 CÁPSULAS', 'Antibiótico: reter a receita (2ª via)', 'N');"
            "INSERT INTO vexo_pbm_prod (vexo_pbm_prod_id, produto_id, programa, mensagem) VALUES"
            " (1000, 210, 'VEXO', 'Primeira'), (2000, 75, 'VEXO', 'Antes'), (1500, 75, 'VEXO', 'Depois')");
    }

    void mesmasLinhasNaMesmaOrdem_data() {
        QTest::addColumn<bool>("indice");
        QTest::newRow("com o índice") << true;
        QTest::newRow("sem o índice") << false;
    }
    void mesmasLinhasNaMesmaOrdem() {
        QFETCH(bool, indice);
        if (!indice) db->Exec("ALTER TABLE vexo_pbm_prod DROP INDEX idx_vexo_pbm_prod_produto");
        ScopeGuard devolver([&] {
            if (!indice) db->Exec("CREATE INDEX idx_vexo_pbm_prod_produto ON vexo_pbm_prod (produto_id)");
        });
        const auto conexao = Conectar();
        const Linhas plana = LinhasDe(*TDao::AbrirConsulta(*conexao, SQL_LISTA_PRODUTOS));
        QCOMPARE(plana.size(), size_t(18));
        QCOMPARE(LinhasDe(*AbrirListaProdutos(*conexao)), plana);
    }

    // The session's value is raised while the list opens and is back after,
    // whatever it was: a session that is already higher is not lowered.
    void sessaoDeVoltaComoEstava_data() {
        QTest::addColumn<QString>("variavel");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("pedido");
        QTest::addColumn<QString>("durante");
        QTest::newRow("join_cache_level do servidor") << "join_cache_level"
                                                      << ""
                                                      << "8"
                                                      << "8";
        QTest::newRow("join_cache_level baixado") << "join_cache_level"
                                                  << "0"
                                                  << "8"
                                                  << "8";
        QTest::newRow("join_buffer_size do servidor") << "join_buffer_size"
                                                      << ""
                                                      << "33554432"
                                                      << "33554432";
        QTest::newRow("sort_buffer_size já maior") << "sort_buffer_size"
                                                   << "8388608"
                                                   << "1048576"
                                                   << "8388608";
    }
    void sessaoDeVoltaComoEstava() {
        QFETCH(QString, variavel);
        QFETCH(QString, antes);
        QFETCH(QString, pedido);
        QFETCH(QString, durante);
        const std::string nome = variavel.toStdString();
        const auto conexao = Conectar();
        if (!antes.isEmpty()) TDao::ExecutarComando(*conexao, "SET SESSION " + nome + " = " + antes.toStdString());
        const std::string inicial = NaSessao(*conexao, nome);
        {
            const TAjustesSessao ajustes(*conexao, {{nome, pedido.toStdString()}});
            QCOMPARE(ajustes.Ajustadas(), std::vector<std::string>{nome});
            QCOMPARE(QString::fromStdString(NaSessao(*conexao, nome)), durante);
        }
        QCOMPARE(NaSessao(*conexao, nome), inicial);
        AbrirListaProdutos(*conexao);
        QCOMPARE(NaSessao(*conexao, nome), inicial);
    }

    // As on MySQL (no join_cache_level) or a server that refuses the value:
    // that one is left alone, the others still apply, and the list loads.
    void variavelDesconhecidaOuRecusada() {
        const auto conexao = Conectar();
        const std::string nivel = NaSessao(*conexao, "join_cache_level");
        const Linhas plana = LinhasDe(*TDao::AbrirConsulta(*conexao, SQL_LISTA_PRODUTOS));
        {
            const TAjustesSessao ajustes(
                *conexao,
                {{"variavel_que_nao_existe", "1"}, {"join_cache_level", "'oito'"}, {"sort_buffer_size", "4194304"}});
            QCOMPARE(ajustes.Ajustadas(), std::vector<std::string>{"sort_buffer_size"});
            QCOMPARE(NaSessao(*conexao, "join_cache_level"), nivel);
            QCOMPARE(NaSessao(*conexao, "sort_buffer_size"), std::string("4194304"));
            QCOMPARE(LinhasDe(*TDao::AbrirConsulta(*conexao, SQL_LISTA_PRODUTOS)), plana);
        }
        QCOMPARE(NaSessao(*conexao, "sort_buffer_size"), std::string("2097152"));
    }

    // MariaDB's hashed-join settings are asked of MariaDB alone, whatever
    // its version text; a MySQL server gets only the join buffer it has.
    void ajustesPorServidor_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QStringList>("variaveis");
        const QStringList mariaDb{"join_cache_level", "join_buffer_space_limit", "join_buffer_size"};
        const QStringList mySql{"join_buffer_size"};
        QTest::newRow("MariaDB 10.11") << "10.11.6-MariaDB-0+deb12u1" << mariaDb;
        QTest::newRow("MariaDB 5.5") << "5.5.68-MariaDB" << mariaDb;
        QTest::newRow("MySQL 8.4") << "8.4.3" << mySql;
        QTest::newRow("MySQL 8.0") << "8.0.36" << mySql;
        QTest::newRow("MySQL 5.7") << "5.7.44-log" << mySql;
        QTest::newRow("MySQL 5.5") << "5.5.62-0ubuntu0.14.04.1" << mySql;
    }
    void ajustesPorServidor() {
        QFETCH(QString, versao);
        QFETCH(QStringList, variaveis);
        QStringList pedidas;
        for (const TAjusteSessao& ajuste : AjustesDaLista(versao.toStdString()))
            pedidas << QString::fromStdString(ajuste.Variavel);
        QCOMPARE(pedidas, variaveis);
    }

    // What the server received from the list's connection: the settings,
    // the list statement as it stands, the restoring in reverse order.
    void logGeralMostraAListaComoEla() {
        db->Exec("SET GLOBAL log_output = 'TABLE'; TRUNCATE mysql.general_log; SET GLOBAL general_log = 1");
        ScopeGuard desligar([&] { db->Exec("SET GLOBAL general_log = 0"); });
        const auto conexao = Conectar();
        AbrirListaProdutos(*conexao);
        const std::string fio = std::to_string(mysql_thread_id(conexao->Handle()));
        std::vector<std::string> log;
        for (const SqlRow& linha : db->Query("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE"
                                             " thread_id = " +
                                             fio + " AND command_type = 'Query' ORDER BY event_time"))
            log.push_back(linha[0].value());
        const std::vector<std::string> variaveis{"join_cache_level", "join_buffer_space_limit", "join_buffer_size"};
        QCOMPARE(log.size(), 2 * variaveis.size() + 1);
        for (size_t i = 0; i < variaveis.size(); ++i) {
            const std::string& v = variaveis[i];
            QVERIFY2(log[i].starts_with("SET @amv_sessao_" + v + " = @@SESSION." + v + ", SESSION " + v +
                                        " = GREATEST(@@SESSION." + v + ", "),
                     log[i].c_str());
            QCOMPARE(log[log.size() - 1 - i], "SET SESSION " + v + " = @amv_sessao_" + v);
        }
        // The server keeps a statement without its leading blanks.
        QCOMPARE(log[variaveis.size()], std::string(SQL_LISTA_PRODUTOS).substr(1));
    }
};

QTEST_MAIN(TestListaProdutos)
#include "test_lista_produtos.moc"
