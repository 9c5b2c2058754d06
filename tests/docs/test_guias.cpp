// The commands the Portuguese guides show, run as the guide shows them, with
// the program and the password helper on PATH and the store's settings
// beside the program, against a private MariaDB loaded with the sample
// store: what each prints must be what the guide says it prints.
//
// A ```console block holds commands ("$ " lines) and, after each, what it
// prints (standard output and standard error together). "…" in a shown line
// stands for any text (a date, a version). Lines are compared with runs of
// blanks read as one, so columns may be aligned either way. The sandbox's
// own names are read as those of an installed program, in what is printed
// and, the other way, in the commands: its program folder as
// /opt/apagar-mensagem-venda, its journal folder as
// /var/lib/apagar-mensagem-venda, its home as /home/maria, and the private
// server as 192.168.0.10, port 3306. The example settings files lie beside
// the program, as the package installs them.
//
// An HTML comment right before a block, <!-- test_guias: STEP -->, sets the
// scene first, as the clerk or the IT person did between two blocks:
//   limpeza          F3 in the window: every listed product cleared, kept
//                    in the journal
//   campanha         new messages on every product the sample lists, then
//                    limpeza
//   sem configuracao the settings files taken away (a fresh install)
//   configuracao     the settings files back
//   myisam sem lock tables
//                    produto on MyISAM and the account without LOCK TABLES,
//                    for that block only (InnoDB and the grant come back
//                    after it)

#include <functional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "data/UConfigSistemaQEL.h"
#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "data/UListaProdutos.h"
#include "tests/support/JanelaDeTeste.h"

using namespace testutil;

namespace {

struct Comando {
    QString Linha;
    QStringList Mostrado;  // what the guide shows it prints
};

struct Bloco {
    int Linha = 0;  // of the opening fence, counted from 1
    QString Passo;
    std::vector<Comando> Comandos;
};

std::vector<Bloco> BlocosConsole(const QString& markdown) {
    static const QRegularExpression passo(QStringLiteral("^<!-- test_guias: (.+) -->$"));
    std::vector<Bloco> blocos;
    const QStringList linhas = markdown.split(QLatin1Char('\n'));
    bool dentro = false;
    QString passoAnterior;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas[i].trimmed();
        if (!dentro && linha == QLatin1String("```console")) {
            dentro = true;
            blocos.push_back({i + 1, passoAnterior, {}});
        } else if (dentro && linha == QLatin1String("```")) {
            dentro = false;
        } else if (dentro && linhas[i].startsWith(QLatin1String("$ "))) {
            blocos.back().Comandos.push_back({linhas[i].mid(2), {}});
        } else if (dentro && !blocos.back().Comandos.empty()) {
            blocos.back().Comandos.back().Mostrado.append(linhas[i]);
        }
        if (!dentro) {
            const QRegularExpressionMatch m = passo.match(linha);
            if (m.hasMatch()) passoAnterior = m.captured(1);
            else if (!linha.isEmpty() && linha != QLatin1String("```")) passoAnterior.clear();
        }
    }
    return blocos;
}

QString Compacta(QString linha) {
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    return linha.replace(brancos, QStringLiteral(" ")).trimmed();
}

bool Confere(const QString& mostrado, const QString& impresso) {
    QStringList partes = Compacta(mostrado).split(QChar(0x2026));
    for (QString& parte : partes) parte = QRegularExpression::escape(parte);
    const QRegularExpression forma(QRegularExpression::anchoredPattern(partes.join(QStringLiteral(".*"))));
    return forma.match(Compacta(impresso)).hasMatch();
}

QString Ler(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(caminho));
    return QString::fromUtf8(arquivo.readAll());
}

QByteArray Hex(const std::string& texto) { return Bytes(texto).toHex().toUpper(); }

}  // namespace

class TestGuias : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    QTemporaryDir raiz;
    QString programa, bin, dados, casa;

    void EscreverConfiguracao() const {
        WriteFile(programa + "/sistema_qel.ini", IniDaLoja(*db));
        const std::string servidor = db->Host() + ":" + std::to_string(db->Port());
        WriteFile(programa + "/connection.conf",
                  "[connection]\r\nDatabaseIP=" + Hex(servidor) + "\r\nDatabasename=" + Hex(db->Database()) +
                      "\r\nUsuario=" + Hex(db->User()) + "\r\nSenha=" + Hex(db->Password()) + "\r\n");
        for (const char* nome : {"/sistema_qel.ini", "/connection.conf"})
            QFile::setPermissions(programa + nome, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    // F3 as the window runs it: the listed products, the store's code.
    void Limpar() const {
        SetExecutableDirOverride(programa.toStdString());
        const auto conexao = TDao::CriarConexao("ip");
        std::vector<int64_t> ids;
        for (const SqlRow& linha : db->Query(SQL_LISTA_PRODUTOS)) ids.push_back(std::stoll(*linha[0]));
        TJornalLimpezas jornal;
        ApagarMensagensComCopia(*conexao, jornal, ids, TConfigSistemaQEL::LojasLeram());
        SetExecutableDirOverride("");
    }

    // The store's account, at both hosts it logs in from.
    std::string Conta() const { return "'" + db->User() + "'@'localhost', '" + db->User() + "'@'127.0.0.1'"; }

    // Sets the scene; gives what undoes it after its block, for a scene of
    // one block (empty when the scene lasts).
    std::function<void()> Preparar(const QString& passo) const {
        if (passo == QLatin1String("limpeza")) Limpar();
        else if (passo == QLatin1String("campanha")) {
            db->Exec(
                "UPDATE produto SET msgvenda = CONCAT('Campanha de dezembro: ', descricao) WHERE apagado = 'N'"
                " AND produto_id IN (SELECT produto_id FROM produto_limpo_no_teste)");
            Limpar();
        } else if (passo == QLatin1String("sem configuracao")) {
            QFile::remove(programa + "/sistema_qel.ini");
            QFile::remove(programa + "/connection.conf");
        } else if (passo == QLatin1String("configuracao")) {
            EscreverConfiguracao();
        } else if (passo == QLatin1String("myisam sem lock tables")) {
            db->Exec("ALTER TABLE produto ENGINE = MyISAM; REVOKE LOCK TABLES ON loja.* FROM " + Conta());
            return
                [this] { db->Exec("ALTER TABLE produto ENGINE = InnoDB; GRANT LOCK TABLES ON loja.* TO " + Conta()); };
        } else if (!passo.isEmpty()) {
            QTest::qFail(qPrintable("unknown step: " + passo), __FILE__, __LINE__);
        }
        return {};
    }

    // What a command prints in the sandbox, with the sandbox's names read
    // as an installed program's.
    // $? is the status of the command before, as in the terminal.
    QStringList Executar(const QString& linha, int& status) const {
        QProcess processo;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("PATH", bin + ":" + ambiente.value("PATH"));
        ambiente.insert("XDG_DATA_HOME", dados);
        ambiente.insert("HOME", casa);
        ambiente.insert("XDG_CONFIG_HOME", casa + "/.config");
        ambiente.insert("USER", "maria");
        ambiente.remove("DISPLAY");
        ambiente.remove("WAYLAND_DISPLAY");
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(programa);
        processo.setProcessChannelMode(QProcess::MergedChannels);
        // The installed program's names in the command are the sandbox's.
        QString comando = linha;
        comando.replace("/opt/apagar-mensagem-venda", programa)
            .replace("/var/lib/apagar-mensagem-venda", dados + "/apagar-mensagem-venda")
            .replace("/home/maria", casa);
        processo.start("/bin/bash", {"-c", QStringLiteral("(exit %1); ").arg(status) + comando});
        if (!processo.waitForFinished(60000)) processo.kill();
        status = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
        QString saida = QString::fromUtf8(processo.readAll());
        const QString porta = QString::number(db->Port());
        saida.replace(programa, "/opt/apagar-mensagem-venda")
            .replace(casa, "/home/maria")
            .replace(dados + "/apagar-mensagem-venda", "/var/lib/apagar-mensagem-venda")
            .replace("127.0.0.1:" + porta, "192.168.0.10:3306")
            .replace("127.0.0.1, porta " + porta, "192.168.0.10, porta 3306")
            .replace("127.0.0.1", "192.168.0.10");
        if (saida.endsWith(QLatin1Char('\n'))) saida.chop(1);
        return saida.isEmpty() ? QStringList() : saida.split(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() {
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
        db->Exec(
            "CREATE TABLE produto_limpo_no_teste AS SELECT produto_id FROM produto"
            " WHERE apagado = 'N' AND msgvenda <> ''");
        programa = raiz.filePath("programa");
        // The user's documents folder is named, as on a Portuguese desktop.
        casa = raiz.filePath("maria");
        QVERIFY(QDir().mkpath(casa + "/.config"));
        WriteFile(casa + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
        bin = raiz.filePath("bin");
        QVERIFY(QDir().mkpath(programa) && QDir().mkpath(bin));
        // A copy, so that the program's folder is the sandbox's; the launcher
        // on PATH a symbolic link to it, as the package installs it.
        QVERIFY(QFile::copy(QStringLiteral(AMV_PROGRAMA), programa + "/apagar-mensagem-venda"));
        QFile::setPermissions(programa + "/apagar-mensagem-venda",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QFile::link(programa + "/apagar-mensagem-venda", bin + "/apagar-mensagem-venda"));
        QVERIFY(QFile::link(QStringLiteral(AMV_FERRAMENTA_SENHA), bin + "/apagar-mensagem-venda-senha"));
        // The example settings beside the program, as the package installs
        // them (what they hold is not read here).
        const QString exemplos = qEnvironmentVariable("AMV_SOURCE_DIR") + "/packaging/";
        QVERIFY(QFile::copy(exemplos + "connection.conf.example", programa + "/connection.conf.example"));
        QVERIFY(QFile::copy(exemplos + "sistema_qel.ini.example.in", programa + "/sistema_qel.ini.example"));
    }

    void init() {
        dados = raiz.filePath("dados-" + QString::fromLatin1(QTest::currentDataTag()));
        qputenv("XDG_DATA_HOME", dados.toUtf8());
        db->Exec("DELETE FROM vexo_pbm_prod; DELETE FROM produto; DELETE FROM identificacao_servidor");
        db->Load("sample");
        EscreverConfiguracao();
    }

    // Every document of docs/ that shows a command.
    void guia_data() {
        QTest::addColumn<QString>("arquivo");
        const QDir docs(qEnvironmentVariable("AMV_SOURCE_DIR") + "/docs");
        bool algum = false;
        for (const QString& nome : docs.entryList({"*.md"}, QDir::Files, QDir::Name)) {
            if (BlocosConsole(Ler(docs.filePath(nome))).empty()) continue;
            QTest::newRow(qPrintable(nome)) << docs.filePath(nome);
            algum = true;
        }
        QVERIFY2(algum, "no document of docs/ shows a command");
    }

    // Every block of a guide in order, on one store and one journal.
    void guia() {
        QFETCH(QString, arquivo);
        const std::vector<Bloco> blocos = BlocosConsole(Ler(arquivo));
        int status = 0;
        for (const Bloco& bloco : blocos) {
            const auto desfazer = qScopeGuard([volta = Preparar(bloco.Passo)] {
                if (volta) volta();
            });
            if (QTest::currentTestFailed()) return;
            for (const Comando& comando : bloco.Comandos) {
                const QStringList impresso = Executar(comando.Linha, status);
                // The first line that differs: a whole output would be cut
                // short in the failure's message.
                qsizetype i = 0;
                while (i < impresso.size() && i < comando.Mostrado.size() && Confere(comando.Mostrado[i], impresso[i]))
                    ++i;
                const bool igual = i == impresso.size() && i == comando.Mostrado.size();
                // The whole output, a line a message, to mend the guide from.
                if (!igual)
                    for (const QString& linha : impresso) qInfo("| %s", qPrintable(linha));
                QVERIFY2(igual,
                         qPrintable(QStringLiteral("%1, block at line %2: $ %3\n"
                                                   "line %4 of %5 shown, %6 printed\n"
                                                   "--- the guide shows:\n%7\n--- it prints:\n%8")
                                        .arg(arquivo)
                                        .arg(bloco.Linha)
                                        .arg(comando.Linha)
                                        .arg(i + 1)
                                        .arg(comando.Mostrado.size())
                                        .arg(impresso.size())
                                        .arg(comando.Mostrado.value(i, "(nothing)"), impresso.value(i, "(nothing)"))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestGuias)
#include "test_guias.moc"
