// The example settings files that the package puts beside the program,
// copied to their real names and read by the program's own readers: every
// key is there and reads as its comment says (the hex of connection.conf
// and the scrambled password of sistema_qel.ini included).

#include <QtTest>

#include "data/UConfigSistemaQEL.h"
#include "data/UConnectionInfoClass.h"
#include "data/UDao.h"
#include "tests/data/DataTestUtil.h"

using namespace datatest;

namespace {

QByteArray LerArquivo(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(caminho));
    return arquivo.readAll();
}

QString Exemplo(const char* variavel, const char* caminho) {
    return QString::fromLocal8Bit(qgetenv(variavel)) + QLatin1Char('/') + QLatin1String(caminho);
}

// The example as the store's own file in a folder that stands for the
// program's folder.
class ExemploInstalado {
public:
    ExemploInstalado(const QString& exemplo, const char* nome) { pasta_.Write(nome, LerArquivo(exemplo)); }

private:
    ExecutableDirFixture pasta_;
};

}  // namespace

class TestExemplosConfiguracao : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TConnectionInfo::Release(); }

    void sistemaQel();
    void sistemaQelFilialMatriz_data();
    void sistemaQelFilialMatriz();
    void connectionConf();
};

void TestExemplosConfiguracao::sistemaQel() {
    const ExemploInstalado ini(Exemplo("AMV_BUILD_DIR", "packaging/sistema_qel.ini.example"), "sistema_qel.ini");
    const TConfiguracaoConexao config = TDao::LerConfiguracao("ip");
    QCOMPARE(config.Servidor, std::string("192.168.0.10:3306"));
    QCOMPARE(config.Banco, std::string("loja"));
    QCOMPARE(config.Usuario, std::string("qel"));
    QVERIFY2(config.Senha == "exemplo", "senha does not unscramble to the password its comment names");
}

void TestExemplosConfiguracao::sistemaQelFilialMatriz_data() {
    QTest::addColumn<QByteArray>("chave");
    QTest::addColumn<QByteArray>("valor");
    QTest::newRow("usa_fislogica") << QByteArray("usa_fislogica") << QByteArray("0");
    QTest::newRow("CodLogica") << QByteArray("CodLogica") << QByteArray("1");
}

void TestExemplosConfiguracao::sistemaQelFilialMatriz() {
    QFETCH(QByteArray, chave);
    QFETCH(QByteArray, valor);
    const ExemploInstalado ini(Exemplo("AMV_BUILD_DIR", "packaging/sistema_qel.ini.example"), "sistema_qel.ini");
    QCOMPARE(TConfigSistemaQEL::LerIni("FilialMatriz", Std(chave), "<absent>"), Std(valor));
}

void TestExemplosConfiguracao::connectionConf() {
    const ExemploInstalado conf(Exemplo("AMV_SOURCE_DIR", "packaging/connection.conf.example"), "connection.conf");
    const TConnectionInfo& info = TConnectionInfo::Instance();
    QCOMPARE(info.GetDatabaseIP(), std::string("localhost"));
    QCOMPARE(info.GetMacAdress(), std::string("00:1A:2B:3C:4D:5E"));
    QCOMPARE(info.GetCodFisica(), 1);
    QCOMPARE(info.GetDatabasename(), std::string("loja"));
    QCOMPARE(info.GetUsuario(), std::string("qel"));
    QVERIFY(info.GetSenha() == "exemplo");
    QCOMPARE(info.GetName(), std::string("Loja Exemplo"));
    QCOMPARE(info.GetCnpj(), std::string("00.000.000/0001-91"));
}

QTEST_GUILESS_MAIN(TestExemplosConfiguracao)
#include "tst_exemplos_configuracao.moc"
