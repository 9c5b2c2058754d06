// The undo service on its own, with neither the window nor the terminal:
// what it lists for a store, on which connection, and how it tells a
// restore the program never saw through to its end, over a private MariaDB
// and a journal in a data folder of each test's own.
#include <QtTest>

#include "data/UDao.h"
#include "data/ULimpezaMensagens.h"
#include "data/UServicoDeRestauracao.h"
#include "platform/db/MyConnection.h"
#include "platform/sqlite/Sqlite.h"
#include "tests/support/LojaDeTeste.h"
#include "tests/support/ConexaoDeTeste.h"

namespace {
const std::vector<int64_t> kListados = {10, 20, 30, 30, 75, 70, 80, 90, 110, 130, 140, 150, 170, 180, 190};
const char kRestaurouTudo[] = "Limpeza 1: 14 produto(s) restaurado(s); total 14.";

std::vector<int64_t> Numeros(const TListaDeLimpezas& lista) {
    std::vector<int64_t> numeros;
    for (const TLimpeza& l : lista.Limpezas) numeros.push_back(l.Numero);
    return numeros;
}
}  // namespace

class TestServicoRestauracao : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    std::unique_ptr<QTemporaryDir> dados;
    std::unique_ptr<testutil::ExecutableDirFixture> pasta;

    QStringList Todos() const { return TodosOsProdutos(*db); }
    int64_t Apagar() {
        const auto conexao = TDao::CriarConexao("ip");
        TJornalLimpezas jornal;
        return ApagarMensagensComCopia(*conexao, jornal, kListados, "*").Numero;
    }
    std::string Estado(int64_t numero) { return TJornalLimpezas().Limpeza(numero)->Estado; }
    void NoJornal(const std::string& sql) { SqliteDatabase(TJornalLimpezas::CaminhoPadrao(), 0).Exec(sql); }
    // The journal refuses to set these states, as a failing disk (or the
    // program's end) would leave them unset.
    void JornalRecusa(const std::string& estados) {
        NoJornal("CREATE TRIGGER falha BEFORE UPDATE OF estado ON limpeza WHEN NEW.estado IN (" + estados +
                 ") BEGIN SELECT RAISE(FAIL, 'disk I/O error'); END");
    }

private slots:
    void initTestCase() { db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema"}); }
    void init() {
        db->Exec(
            "DROP TRIGGER IF EXISTS falha; DELETE FROM vexo_pbm_prod; DELETE FROM produto;"
            " DELETE FROM identificacao_servidor");
        db->Load("sample");
        dados = DadosProprios();
        pasta.reset();  // the old one clears the override as it goes
        pasta = std::make_unique<testutil::ExecutableDirFixture>();
        pasta->Write("sistema_qel.ini", IniDaLoja(*db));
    }

    // Only the store's clearings, newest first, the others counted; a record
    // left "não aplicada" shown and kept as the store says it went.
    void listaAsDaLojaConferidas() {
        QVERIFY(!TServicoDeRestauracao().Listar().HaJornal);
        Apagar();
        Apagar();
        Apagar();
        NoJornal(
            "UPDATE limpeza SET identidade = 'outro:3306/loja' WHERE numero = 2;"
            " UPDATE limpeza SET estado = 'não aplicada' WHERE numero = 1");
        const TListaDeLimpezas lista = TServicoDeRestauracao().Listar();
        QVERIFY(lista.HaJornal && lista.DaLoja);
        QCOMPARE(lista.Banco, db->Database() + " em 127.0.0.1:" + std::to_string(db->Port()));
        QCOMPARE(Numeros(lista), (std::vector<int64_t>{3, 1}));
        QCOMPARE(lista.DeOutrosBancos, int64_t(1));
        QCOMPARE(lista.Limpezas[1].Estado, std::string(kLimpezaAplicada));
        QCOMPARE(Estado(1), std::string(kLimpezaAplicada));
        QVERIFY(lista.Avisos.empty());
    }

    // A connection handed in is the one used (reconnected when it fell);
    // without one, the settings' store is reached, and when it cannot be,
    // every clearing is listed as recorded, unchecked, and the restore
    // changes nothing.
    void conexaoDadaOuDasConfiguracoes() {
        Apagar();
        NoJornal("UPDATE limpeza SET estado = 'não aplicada'");
        pasta->Write("sistema_qel.ini", "[ip]\r\nlocal=127.0.0.1:" + QByteArray::number(testutil::RefusedPort()) +
                                            "\r\ndatabase=loja\r\n");
        TMyConnection conexao;
        Conectar(conexao, *db);
        db->Exec("KILL " + TDao::AbrirConsulta(conexao, "SELECT CONNECTION_ID()")->CellText(1, 0));
        TServicoDeRestauracao daJanela(&conexao);
        const TListaDeLimpezas lista = daJanela.Listar();
        QVERIFY(lista.DaLoja);
        QCOMPARE(lista.Limpezas.at(0).Estado, std::string(kLimpezaAplicada));
        QCOMPARE(daJanela.Restaurar(1).Resumo, std::string(kRestaurouTudo));

        {
            TJornalLimpezas jornal;
            ApagarMensagensComCopia(conexao, jornal, kListados, "*");
        }
        NoJornal("UPDATE limpeza SET estado = 'não aplicada' WHERE numero = 2");
        TServicoDeRestauracao proprio;
        const TListaDeLimpezas semLoja = proprio.Listar();
        QVERIFY(!semLoja.DaLoja);
        QCOMPARE(Numeros(semLoja), (std::vector<int64_t>{2, 1}));
        QCOMPARE(semLoja.Limpezas[0].Estado, std::string(kLimpezaNaoAplicada));
        QCOMPARE(semLoja.Avisos.size(), size_t(1));
        QVERIFY2(semLoja.Avisos[0].starts_with("Não foi possível falar com o banco das configurações"),
                 semLoja.Avisos[0].c_str());
        const QStringList antes = Todos();
        QVERIFY_THROWS_EXCEPTION(EMyError, proprio.Restaurar(2));
        QCOMPARE(Todos(), antes);
    }

    // The store committed the restore but the journal never heard of it:
    // the record left "restauração não confirmada" is found restored at the
    // next listing; one a program of before left "aplicada" is found so by
    // the next restore, which counts every product back instead of keeping
    // them for "mensagem nova".
    void restauracaoSemMarcaReconhecida_data() {
        QTest::addColumn<QString>("recusados");
        QTest::addColumn<QString>("listado");
        QTest::newRow("marca final perdida") << "'restaurada'" << kLimpezaRestaurada;
        QTest::newRow("as duas marcas perdidas") << "'restaurada', 'restauração não confirmada'" << kLimpezaAplicada;
    }
    void restauracaoSemMarcaReconhecida() {
        QFETCH(QString, recusados);
        QFETCH(QString, listado);
        const QStringList original = Todos();
        Apagar();
        JornalRecusa(recusados.toStdString());
        const TRestauracao cortada = TServicoDeRestauracao().Restaurar(1);
        QCOMPARE(cortada.Resumo, std::string(kRestaurouTudo));
        QVERIFY2(cortada.Resultado.AvisoDaMarca.find("disk I/O error") != std::string::npos,
                 cortada.Resultado.AvisoDaMarca.c_str());
        QCOMPARE(Todos(), original);
        NoJornal("DROP TRIGGER falha");

        QCOMPARE(TServicoDeRestauracao().Listar().Limpezas.at(0).Estado, listado.toStdString());
        QCOMPARE(Estado(1), listado.toStdString());
        if (listado == kLimpezaAplicada) {
            QCOMPARE(TServicoDeRestauracao().Restaurar(1).Resumo, std::string(kRestaurouTudo));
            QCOMPARE(Estado(1), std::string(kLimpezaRestaurada));
        }
        QCOMPARE(Todos(), original);
    }

    // A restore that failed on the store, its record noted before the first
    // statement: the next listing finds nothing came back and shows it
    // applied again; a new restore puts everything back.
    void restauracaoQueFalhouVoltaAAplicada() {
        const QStringList original = Todos();
        Apagar();
        const QStringList limpo = Todos();
        db->Exec(
            "CREATE TRIGGER falha BEFORE UPDATE ON produto FOR EACH ROW"
            " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusado pelo teste'");
        QVERIFY_THROWS_EXCEPTION(EMyError, TServicoDeRestauracao().Restaurar(1));
        QCOMPARE(Estado(1), std::string(kLimpezaRestauracaoNaoConfirmada));
        QCOMPARE(Todos(), limpo);
        db->Exec("DROP TRIGGER falha");

        QCOMPARE(TServicoDeRestauracao().Listar().Limpezas.at(0).Estado, std::string(kLimpezaAplicada));
        QCOMPARE(Estado(1), std::string(kLimpezaAplicada));
        QCOMPARE(TServicoDeRestauracao().Restaurar(1).Resumo, std::string(kRestaurouTudo));
        QCOMPARE(Todos(), original);
        QCOMPARE(Estado(1), std::string(kLimpezaRestaurada));
    }

    // A restore refused because the clearing was restored already says so
    // by its reason, for the window to offer restoring again.
    void jaRestauradaPeloMotivo() {
        Apagar();
        TServicoDeRestauracao servico;
        servico.Restaurar(1);
        try {
            servico.Restaurar(1);
            QFAIL("restored twice without being asked");
        } catch (const ERestauracaoRecusada& recusa) {
            QVERIFY(recusa.Motivo == ERestauracaoRecusada::TMotivo::JaRestaurada);
        }
        QCOMPARE(servico.Restaurar(1, true).Resumo, std::string(kRestaurouTudo));
        try {
            servico.Restaurar(7);
            QFAIL("restored a clearing that does not exist");
        } catch (const ERestauracaoRecusada& recusa) {
            QVERIFY(recusa.Motivo == ERestauracaoRecusada::TMotivo::Outro);
        }
    }
};

QTEST_GUILESS_MAIN(TestServicoRestauracao)
#include "test_servico_restauracao.moc"
