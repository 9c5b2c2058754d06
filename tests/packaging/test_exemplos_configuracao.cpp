// The example settings files that the package puts beside the program, and
// every INI example of the guides in docs/, copied to their real names and read by
// the program's own readers: every key is there and reads as its text says
// (the hex of connection.conf and the scrambled password of sistema_qel.ini
// included).

#include <QtTest>

#include <map>

#include "data/UConfigSistemaQEL.h"
#include "data/UConnectionInfoClass.h"
#include "data/UDao.h"
#include "tests/support/TestUtil.h"

using namespace testutil;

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

// One key of an example and the value its text says it holds: what the
// comment line right before it names after "Aqui: ", or else the text after
// "=" up to a ";" that follows a blank, where a reader of the example sees a
// comment start. A hex value, or a scrambled password, must say it.
struct ChaveDoExemplo {
    QByteArray Secao, Chave, Esperado;
};

std::vector<ChaveDoExemplo> ChavesDoExemplo(const QByteArray& texto) {
    std::vector<ChaveDoExemplo> chaves;
    QByteArray secao, aqui;
    for (QByteArray linha : texto.split('\n')) {
        linha = linha.trimmed();
        if (linha.startsWith(';')) {
            const qsizetype at = linha.indexOf("Aqui: ");
            aqui = at < 0 ? QByteArray() : linha.mid(at + 6).trimmed();
            continue;
        }
        if (linha.startsWith('[')) {
            secao = linha.mid(1, linha.indexOf(']') - 1).trimmed();
        } else if (const qsizetype igual = linha.indexOf('='); igual > 0) {
            const QByteArray chave = linha.left(igual).trimmed();
            QByteArray valor = linha.mid(igual + 1);
            static const QRegularExpression comentario(QStringLiteral("[ \t];"));
            if (const qsizetype at = QString::fromUtf8(valor).indexOf(comentario); at >= 0)
                valor = QString::fromUtf8(valor).left(at).toUtf8();
            const bool codificado = secao.toLower() == "connection" || chave.toLower() == "senha";
            chaves.push_back({secao, chave,
                              !aqui.isEmpty() ? aqui
                              : codificado    ? QByteArray("<no \"Aqui:\" comment says what it holds>")
                                              : valor.trimmed()});
        }
        aqui.clear();
    }
    return chaves;
}

// A key as the program uses it: connection.conf's decoded, the password of
// section "ip" unscrambled.
QByteArray ValorLido(const QByteArray& secao, const QByteArray& chave) {
    std::map<QByteArray, std::string> valores;
    if (secao.toLower() == "connection") {
        const TConnectionInfo& info = TConnectionInfo::Instance();
        valores = {{"databaseip", info.GetDatabaseIP()},
                   {"macadress", info.GetMacAdress()},
                   {"codfisica", std::to_string(info.GetCodFisica())},
                   {"databasename", info.GetDatabasename()},
                   {"usuario", info.GetUsuario()},
                   {"senha", info.GetSenha()},
                   {"name", info.GetName()},
                   {"cnpj", info.GetCnpj()}};
    } else if (secao.toLower() == "ip") {
        const TConfigConexao config = TDao::LerConfiguracao("ip");
        valores = {{"local", config.Servidor},
                   {"database", config.Banco},
                   {"usuario", config.Usuario},
                   {"senha", config.Senha}};
    } else {
        return Bytes(TConfigSistemaQEL::LerIni(Std(secao), Std(chave), "<absent>"));
    }
    const auto valor = valores.find(chave.toLower());
    return valor == valores.end() ? QByteArray("<a key the program does not read>") : Bytes(valor->second);
}

// The ```ini blocks of a Markdown text.
QList<QByteArray> BlocosIni(const QByteArray& markdown) {
    QList<QByteArray> blocos;
    bool dentro = false;
    for (const QByteArray& linha : markdown.split('\n')) {
        if (!dentro && linha.trimmed() == "```ini") {
            dentro = true;
            blocos.append(QByteArray());
        } else if (dentro && linha.trimmed() == "```") {
            dentro = false;
        } else if (dentro) {
            blocos.last() += linha + '\n';
        }
    }
    return blocos;
}

}  // namespace

class TestExemplosConfiguracao : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TConnectionInfo::Release(); }

    void sistemaQel();
    void sistemaQelFilialMatriz_data();
    void sistemaQelFilialMatriz();
    void connectionConf();
    void cadaExemploLeOQueDiz_data();
    void cadaExemploLeOQueDiz();
};

void TestExemplosConfiguracao::sistemaQel() {
    const ExemploInstalado ini(Exemplo("AMV_BUILD_DIR", "packaging/sistema_qel.ini.example"), "sistema_qel.ini");
    const TConfigConexao config = TDao::LerConfiguracao("ip");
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

// One row per key of every example: the ```ini blocks of the guides and the
// example files the package installs.
void TestExemplosConfiguracao::cadaExemploLeOQueDiz_data() {
    QTest::addColumn<QByteArray>("exemplo");
    QTest::addColumn<QByteArray>("secao");
    QTest::addColumn<QByteArray>("chave");
    QTest::addColumn<QByteArray>("esperado");
    std::vector<std::pair<QString, QByteArray>> exemplos;
    const QDir docs(Exemplo("AMV_SOURCE_DIR", "docs"));
    for (const QString& guia : docs.entryList({"*.md"}, QDir::Files, QDir::Name)) {
        const QList<QByteArray> blocos = BlocosIni(LerArquivo(docs.filePath(guia)));
        for (qsizetype i = 0; i < blocos.size(); ++i)
            exemplos.emplace_back(QStringLiteral("%1, ini block %2").arg(guia).arg(i + 1), blocos[i]);
    }
    QVERIFY2(exemplos.size() > 0, "no guide of docs/ shows a settings example");
    exemplos.emplace_back("sistema_qel.ini.example",
                          LerArquivo(Exemplo("AMV_BUILD_DIR", "packaging/sistema_qel.ini.example")));
    exemplos.emplace_back("connection.conf.example",
                          LerArquivo(Exemplo("AMV_SOURCE_DIR", "packaging/connection.conf.example")));
    for (const auto& [nome, texto] : exemplos) {
        const std::vector<ChaveDoExemplo> chaves = ChavesDoExemplo(texto);
        QVERIFY2(!chaves.empty(), qPrintable(nome));
        for (const ChaveDoExemplo& c : chaves)
            QTest::addRow("%s: [%s] %s", qPrintable(nome), c.Secao.constData(), c.Chave.constData())
                << texto << c.Secao << c.Chave << c.Esperado;
    }
}

void TestExemplosConfiguracao::cadaExemploLeOQueDiz() {
    QFETCH(QByteArray, exemplo);
    QFETCH(QByteArray, secao);
    QFETCH(QByteArray, chave);
    QFETCH(QByteArray, esperado);
    ExecutableDirFixture pasta;
    pasta.Write(exemplo.contains("[connection]") ? "connection.conf" : "sistema_qel.ini", exemplo);
    const QByteArray lido = ValorLido(secao, chave);
    if (chave.toLower() == "senha")  // a password is compared, never printed
        QVERIFY2(lido == esperado, "the password reads as another one than the example says");
    else QCOMPARE(lido, esperado);
}

QTEST_GUILESS_MAIN(TestExemplosConfiguracao)
#include "test_exemplos_configuracao.moc"
