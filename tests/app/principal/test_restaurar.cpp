// --restaurar over a private MariaDB: a clearing put back from the journal,
// through the same settings file the window reads.
#include <QtTest>

#include <sstream>

#include "app/ModosLinhaDeComando.h"
#include "app/UComandoApagar.h"
#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "platform/sqlite/Sqlite.h"
#include "tests/app/principal/JanelaDeTeste.h"

namespace {
const char kListados[] = "10,20,30,30,75,70,80,90,110,130,140,150,170,180,190";

struct Saida {
    int status = -1;
    std::string texto, erros;
};

Saida Restaurar(const ArgumentosModo& argumentos) {
    std::ostringstream saida, erros;
    Saida s;
    s.status = ModoRestaurar(argumentos, saida, erros);
    s.texto = saida.str();
    s.erros = erros.str();
    return s;
}
}  // namespace

class TestRestaurar : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    std::unique_ptr<QTemporaryDir> dados;
    std::unique_ptr<datatest::ExecutableDirFixture> pasta;

    QStringList Todos() const { return TodosOsProdutos(*db); }
    int64_t Apagar() {
        const auto conexao = TDao::CriarConexao("ip");
        TJornalLimpezas jornal;
        return ApagarMensagensComCopia(*conexao, jornal, kListados, "*");
    }

private slots:
    void initTestCase() { db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema"}); }
    void init() {
        db->Exec("DELETE FROM vexo_pbm_prod; DELETE FROM produto");
        db->Load("sample");
        db->Exec("UPDATE produto SET lojas_leram = '' WHERE produto_id = 20;"
                 " UPDATE produto SET msgvenda = CONCAT(REPEAT('ção ', 1250), '') WHERE produto_id = 80;"
                 " UPDATE produto SET msgvenda = '' WHERE produto_id = 190");
        dados = DadosProprios();
        pasta.reset();  // the old one clears the override as it goes
        pasta = std::make_unique<datatest::ExecutableDirFixture>();
        pasta->Write("sistema_qel.ini", IniDaLoja(*db));
    }

    // Everything back byte for byte but the product that has a message
    // again; a second restore changes nothing.
    void restauraOQueFoiApagado() {
        const QStringList antes = Todos();
        const int64_t numero = Apagar();
        QCOMPARE(numero, int64_t(1));
        QVERIFY(Todos() != antes);
        db->Exec("UPDATE produto SET msgvenda = 'Mensagem nova' WHERE produto_id = 20");
        const QStringList comNova = Todos();

        const Saida primeira = Restaurar({"1"});
        QCOMPARE(primeira.status, 0);
        QCOMPARE(primeira.texto, std::string("Limpeza 1: 13 produto(s) restaurado(s), 1 mantido(s) por já terem mensagem.\n"));
        QStringList esperado = antes;
        esperado[1] = comNova[1];
        QCOMPARE(Todos(), esperado);

        const Saida segunda = Restaurar({"1"});
        QCOMPARE(segunda.status, 0);
        QCOMPARE(segunda.texto, std::string("Limpeza 1: 0 produto(s) restaurado(s), 13 mantido(s) por já terem mensagem.\n"));
        QCOMPARE(Todos(), esperado);

        const Saida lista = Restaurar({});
        QCOMPARE(lista.status, 0);
        QVERIFY2(lista.texto.find(TJornalLimpezas::CaminhoPadrao()) != std::string::npos, lista.texto.c_str());
        QVERIFY2(lista.texto.find(db->Database() + "@127.0.0.1:" + std::to_string(db->Port())) != std::string::npos,
                 lista.texto.c_str());
        QVERIFY2(lista.texto.find("14  restaurada") != std::string::npos, lista.texto.c_str());
    }

    void listaAMaisNovaPrimeiro() {
        Apagar();
        Apagar();
        const Saida lista = Restaurar({});
        QCOMPARE(lista.status, 0);
        const size_t dois = lista.texto.find("\n     2  "), um = lista.texto.find("\n     1  ");
        QVERIFY2(dois != std::string::npos && um != std::string::npos && dois < um, lista.texto.c_str());
    }

    // Refusals change nothing and exit non-zero.
    void recusas_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erro");
        QTest::newRow("outro banco") << QStringList{"1"} << 1 << "foi feita no banco outra";
        QTest::newRow("não existe") << QStringList{"7"} << 1 << "Não há limpeza número 7";
        QTest::newRow("não é número") << QStringList{"um"} << 2 << "Uso:";
        QTest::newRow("dois números") << QStringList{"1", "2"} << 2 << "Uso:";
    }
    void recusas() {
        QFETCH(QStringList, argumentos);
        QFETCH(int, status);
        QFETCH(QString, erro);
        Apagar();
        {
            SqliteDatabase jornal(TJornalLimpezas::CaminhoPadrao(), 0);
            jornal.Exec("UPDATE limpeza SET banco = 'outra'");
        }
        const QStringList antes = Todos();
        ArgumentosModo args;
        for (const QString& a : argumentos) args.push_back(a.toStdString());
        const Saida s = Restaurar(args);
        QCOMPARE(s.status, status);
        QVERIFY2(QString::fromStdString(s.erros).contains(erro), s.erros.c_str());
        QCOMPARE(Todos(), antes);
    }

    void servidorForaDoArNaoMudaNada() {
        Apagar();
        const QStringList antes = Todos();
        pasta->Write("sistema_qel.ini", "[ip]\r\nlocal=127.0.0.1:1\r\ndatabase=loja\r\n");
        const Saida s = Restaurar({"1"});
        QCOMPARE(s.status, 1);
        QVERIFY(!s.erros.empty());
        QCOMPARE(Todos(), antes);
    }
};

QTEST_MAIN(TestRestaurar)
#include "test_restaurar.moc"
