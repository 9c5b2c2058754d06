// "apagar-mensagem-venda --apagar" as the IT person runs it over ssh: the
// real program, copied into a folder of its own with the store's
// sistema_qel.ini, a home of its own, no display; a private MariaDB with the
// general log on. The window's F3 runs in this process on the same sample,
// so that both clearings can be compared: the store, the journal, the
// workbook and the statements they send. The --json objects of the modes
// are parsed and checked against the store.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "data/UJornalLimpezas.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/XlsxReadBack.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DesktopSandbox.h"

namespace {

// Passed to IniDaLoja both for the window in this process and for the program's own file, so the
// two clearings run under the same store settings and can be compared.
const QByteArray kLoja = "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=1\r\n";
// Kept as text because it is spliced straight into an IN(...) list. It names 14 products, the
// count the tests expect.
const char kListados[] = "10,20,30,70,75,80,90,110,130,140,150,170,180,190";

// Status is the exit code, or -1 when the program crashed or was not run, a value no test here
// expects.
struct Saida {
    int Status = -1;
    QString Texto, Erros;
    // Takes the whole standard output as one document, so stray text around the object fails the
    // parse. A failed parse warns and gives an empty object, where a missing key reads as 0, false
    // or an empty text; the non-empty values a test compares then show the failure.
    QJsonObject Json() const {
        QJsonParseError erro{};
        const QJsonDocument documento = QJsonDocument::fromJson(Texto.toUtf8(), &erro);
        if (erro.error != QJsonParseError::NoError || !documento.isObject())
            qWarning("not one JSON object: %s", qPrintable(Texto));
        return documento.object();
    }
};

// Cell by cell: value, its type and its format.
QStringList Celulas(const XlsxSheet& folha) {
    // Type and format are part of the text, so a number stored as text does not pass for the same
    // number stored as a number.
    QStringList celulas;
    for (auto c = folha.Cells.begin(); c != folha.Cells.end(); ++c)
        celulas << c.key() + "=" + c->Value.toString() + ":" + c->PythonType + ":" + c->NumberFormat;
    return celulas;
}

// Gives "id|message|marker" per product. A null field becomes the word NULL, which keeps it apart
// from an empty message: "10|NULL|" and "10||" differ.
QStringList Linhas(const std::vector<TProdutoLimpo>& produtos) {
    QStringList linhas;
    for (const TProdutoLimpo& p : produtos)
        linhas << QString::number(p.ProdutoId) + "|" + QString::fromStdString(p.MsgVenda.value_or("NULL")) + "|" +
                      QString::fromStdString(p.LojasLeram.value_or("NULL"));
    return linhas;
}

}  // namespace

// The tests share one server and one folder tree. init() puts back the sample and the settings and
// removes the journal and the workbooks, which is why a test can count on its first clearing being
// number 1.
class TestModoApagar : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    // Root of the program's home, configuration, data and temporary folders; QTemporaryDir removes
    // the tree when the test object goes.
    QTemporaryDir raiz_;

    QString Caminho(const QString& relativo) const { return raiz_.filePath(relativo); }
    // Where the program is expected to put workbooks when --pasta is not given. No test creates
    // it, so its absence shows that nothing was exported there.
    QString Documentos() const { return Caminho("home/Documents/Apagar Mensagem na Venda"); }
    QString Jornal() const { return Caminho("data/apagar-mensagem-venda/limpezas.sqlite"); }

    // Replaces the file beside the copied program. A test that needs other settings calls it again
    // after init() has written the good ones.
    void EscreverIni(const QByteArray& ini) const { testutil::WriteFile(Caminho("programa/sistema_qel.ini"), ini); }

    // The program in a terminal session over ssh: no display.
    Saida Executar(const QStringList& argumentos, const QString& dados = {}) const {
        // Starts from the system's environment so that the program still finds what it needs to
        // run, then moves its folders into the test's tree, away from those of whoever runs the
        // test.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("HOME", Caminho("home"));
        ambiente.insert("XDG_CONFIG_HOME", Caminho("config"));
        // A caller can give another data folder; recusaOndeOVerificarAchaErro passes one that
        // cannot be created, to make the journal fail.
        ambiente.insert("XDG_DATA_HOME", dados.isEmpty() ? Caminho("data") : dados);
        ambiente.insert("TMPDIR", Caminho("tmp"));
        ambiente.remove("DISPLAY");
        ambiente.remove("WAYLAND_DISPLAY");
        // A Qt platform chosen for the test run must not be inherited: it would hide that the
        // program needs a display.
        ambiente.remove("QT_QPA_PLATFORM");
        QProcess programa;
        programa.setProcessEnvironment(ambiente);
        programa.start(Caminho("programa/apagar-mensagem-venda"), argumentos);
        // waitForFinished is also false when the program could not be started. qFatal ends the
        // whole test run, since no result could be trusted after that.
        if (!programa.waitForFinished(120'000)) qFatal("the program did not end");
        // After a crash exitCode() has no meaning, so -1 takes its place.
        return {programa.exitStatus() == QProcess::NormalExit ? programa.exitCode() : -1,
                QString::fromUtf8(programa.readAllStandardOutput()),
                QString::fromUtf8(programa.readAllStandardError())};
    }

    // The pattern ends in * to catch names with more after the extension too, such as
    // "x.xlsx.tmp"; a count of 1 therefore also rules out a leftover beside the workbook.
    QStringList Planilhas() const { return QDir(Documentos()).entryList({"*.xlsx*"}, QDir::Files); }
    bool HouveUpdate() const {
        // The clearing's UPDATE goes as a prepared statement, which the general log records as
        // 'Execute'. The log must cover just the run being judged.
        return !db->Query(
                      "SELECT 1 FROM mysql.general_log WHERE command_type = 'Execute'"
                      " AND argument LIKE 'UPDATE produto%'")
                    .empty();
    }

    // The statements of the connection that cleared: the list's statement,
    // then everything from the transaction's start to its commit, whole.
    QStringList ComandosDaLimpeza() const {
        // The UPDATE identifies the connection. With none or several in the log there is no single
        // clearing to describe, so the count is returned as the one item and appears in the failed
        // comparison.
        const SqlRows thread = db->Query(
            "SELECT thread_id FROM mysql.general_log WHERE command_type = 'Execute'"
            " AND argument LIKE 'UPDATE produto%'");
        if (thread.size() != 1) return {"UPDATEs: " + QString::number(thread.size())};
        QStringList vistos;
        for (const SqlRow& r : db->Query("SELECT command_type, argument FROM mysql.general_log WHERE thread_id = " +
                                         *thread[0][0] + " AND command_type IN ('Query', 'Execute')"))
            vistos << QString::fromStdString(*r[0] + " " + r[1].value_or(""));
        // indexOf with an expression must match the whole item, hence the closing .* after the
        // start of the list's statement.
        const qsizetype lista = vistos.indexOf(QRegularExpression("^Query SELECT prod\\.produto_id .*"));
        const qsizetype inicio = vistos.indexOf("Query START TRANSACTION");
        const qsizetype fim = vistos.indexOf("Query COMMIT");
        // indexOf gives -1 for what is not found, so a missing COMMIT also falls under fim <
        // inicio. Returning everything seen lets the failure message show what was sent instead.
        if (lista < 0 || inicio < 0 || fim < inicio) return vistos;
        // The + 1 keeps the COMMIT. With the start at 3 and the commit at 6, mid takes 4
        // statements, and the list's makes 5, the number the caller checks for.
        return QStringList{vistos[lista]} + vistos.mid(inicio, fim - inicio + 1);
    }

    // What one clearing left behind, as texts that QCOMPARE can compare and print. An empty one
    // means that the window's clearing did not succeed.
    struct Limpeza {
        QStringList Produtos, Copia, Comandos, Celulas;
    };

    // The window's F3 on the sample, with the real Excel and a viewer of the
    // test's own; the journal in the desktop's data folder.
    Limpeza LimpezaDaJanela() {
        // Must exist before the window and the journal are created, so that both use its folders,
        // and must outlive the reading of the journal and the workbook below.
        DesktopSandbox mesa;
        mesa.RegisterXlsxViewer();
        RegisterStandardAutomationProviders();
        JanelaDeTeste t(IniDaLoja(*db, kLoja));
        t.Mostrar();
        // The answer has to be in place before the click, because the click does not return until
        // the boxes have been closed.
        BoxAnswerer caixas({QMessageBox::Yes});
        t.janela->btnApagarMensagem->click();
        // Without the success box there is nothing to compare with; the empty result has no
        // statements and fails the caller's check for 5.
        if (caixas.Texts().back() != "Todas as mensagens foram apagadas com sucesso.") return {};
        const QStringList abertos = mesa.OpenedPaths(1);
        TJornalLimpezas jornal;
        // If the viewer was given no workbook the cells stay empty, and the comparison with the
        // program's workbook fails.
        return {TodosOsProdutos(*db), Linhas(jornal.Produtos(1)), ComandosDaLimpeza(),
                abertos.isEmpty() ? QStringList() : Celulas(ReadXlsx(abertos[0]))};
    }

private slots:
    void initTestCase() {
        QVERIFY(raiz_.isValid());
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = LojaComLogGeral();
        for (const char* pasta : {"home/Documents", "config", "data", "programa", "tmp"})
            QVERIFY(QDir(raiz_.path()).mkpath(pasta));
        // The program reads the sistema_qel.ini in its own folder, so it runs from a copy and the
        // build folder stays untouched. QFile::copy keeps the permissions, so the copy can be
        // executed.
        QVERIFY(QFile::copy(QStringLiteral(AMV_PROGRAMA), Caminho("programa/apagar-mensagem-venda")));
    }
    void init() {
        RecarregarAmostra(*db);
        EscreverIni(IniDaLoja(*db, kLoja));
        // The data folder is not created again: semSimNadaMuda checks that a simulation leaves it
        // absent, and a clearing has to create it.
        QDir(Caminho("data")).removeRecursively();
        QDir(Documentos()).removeRecursively();
    }

    // Without --sim: the same list as the window, the store, the code and the
    // command told; nothing sent that writes, no journal, no workbook.
    void semSimNadaMuda() {
        const QStringList antes = TodosOsProdutos(*db);
        const Saida s = Executar({"--apagar"});
        QVERIFY2(s.Status == 0, qPrintable(s.Erros));
        QVERIFY2(s.Erros.isEmpty(), qPrintable(s.Erros));  // piped: no progress
        QVERIFY2(s.Texto.contains("Loja: servidor 127.0.0.1:" + QString::number(db->Port()) + ", banco loja"),
                 qPrintable(s.Texto));
        QVERIFY(s.Texto.contains("CNPJ 12.345.678/0012-34"));
        // 15 lines for 14 products because the list repeats a product that has two Vexo rows. The
        // clearing counts products, the workbook lines.
        QVERIFY2(s.Texto.contains("Seriam apagadas as mensagens na venda de 14 produto(s) (15 linha(s) da lista), com o"
                                  " código da loja \"*\" em lojas_leram"),
                 qPrintable(s.Texto));
        QVERIFY(s.Texto.contains("\nPara apagar: apagar-mensagem-venda --apagar --sim\n"));
        QVERIFY(s.Texto.endsWith("Nada foi alterado.\n"));

        const QJsonObject j = Executar({"--apagar", "--pasta", "/srv/planilhas", "--json"}).Json();
        QCOMPARE(j["modo"].toString(), QString("apagar"));
        QCOMPARE(j["status"].toInt(), 0);
        QCOMPARE(j["simulacao"].toBool(), true);
        QCOMPARE(j["produtos"].toInt(), 14);
        QCOMPARE(j["linhas"].toInt(), 15);
        QCOMPARE(j["lojas_leram"].toString(), QString("*"));
        // The command gains --sim, loses --json and has the folder in shell quotes, so it can be
        // pasted as it stands, even with a blank in the path.
        QCOMPARE(j["comando"].toString(), QString("apagar-mensagem-venda --apagar --sim --pasta '/srv/planilhas'"));
        QCOMPARE(j["loja"]["banco"].toString(), QString("loja"));
        QCOMPARE(j["loja"]["cnpj"].toString(), QString("12.345.678/0012-34"));
        QVERIFY(j["loja"]["identidade"].toString().endsWith(":" + QString::number(db->Port()) + "/loja"));
        QVERIFY(j["erro"].isNull());
        QVERIFY(j["mensagem"].toString().endsWith("Nada foi alterado."));
        QVERIFY(!j["achados"].toArray().isEmpty());

        QCOMPARE(TodosOsProdutos(*db), antes);
        QVERIFY(!HouveUpdate());
        QVERIFY(!QFile::exists(Jornal()));
        // The folder is checked as well as the file, since opening a journal could leave the
        // folder behind.
        QVERIFY(!QDir(Caminho("data/apagar-mensagem-venda")).exists());
        QVERIFY(!QDir(Documentos()).exists());
    }

    // --sim clears as F3 then "Sim" does: the same store afterwards, the
    // same copy in the journal, the same workbook cells, the same statements
    // from the list to the commit. Then --restaurar puts it back.
    void simApagaComoAJanelaERestaurarDesfaz() {
        const QStringList antes = TodosOsProdutos(*db);
        const Limpeza janela = LimpezaDaJanela();
        // The list, the transaction's start, two statements between, the UPDATE among them, and
        // the commit. Checked first, so that a failed window run is not taken as the model for the
        // comparisons below.
        QVERIFY2(janela.Comandos.size() == 5, qPrintable(janela.Comandos.join("\n").left(3000)));

        // The window has just cleared these products. Without the sample back the program would
        // find nothing to clear, and the log would hold the statements of both.
        RecarregarAmostra(*db);
        const Saida s = Executar({"--apagar", "--sim", "--json"});
        QVERIFY2(s.Status == 0, qPrintable(s.Texto + s.Erros));
        QVERIFY2(s.Erros.isEmpty(), qPrintable(s.Erros));
        const QJsonObject j = s.Json();
        QCOMPARE(j["simulacao"].toBool(), false);
        // The window's journal went to the desktop's data folder, so the program's own begins at
        // 1.
        QCOMPARE(j["limpeza"]["numero"].toInt(), 1);
        QCOMPARE(j["limpeza"]["estado"].toString(), QString(kLimpezaAplicada));
        QCOMPARE(j["produtos"].toInt(), 14);
        const QString planilha = j["planilha"].toString();
        QCOMPARE(QFileInfo(planilha).path(), Documentos());
        QVERIFY2(QFileInfo(planilha).fileName().startsWith("Planilha "), qPrintable(planilha));
        QCOMPARE(Planilhas().size(), 1);
        QVERIFY(j["mensagem"].toString().contains("Todas as mensagens foram apagadas com sucesso."));

        QCOMPARE(TodosOsProdutos(*db), janela.Produtos);
        // The path is given because the default one belongs to this process, not to the program's
        // data folder.
        TJornalLimpezas jornal(Jornal().toStdString());
        QCOMPARE(Linhas(jornal.Produtos(1)), janela.Copia);
        // Read before --restaurar runs, whose own writes to produto would otherwise mix into the
        // log.
        QCOMPARE(ComandosDaLimpeza(), janela.Comandos);
        QString erro;
        const XlsxSheet folha = ReadXlsx(planilha, &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // The list's 15 lines plus one more row.
        QCOMPARE(folha.MaxRow, 16);
        QCOMPARE(Celulas(folha), janela.Celulas);

        const Saida desfeita = Executar({"--restaurar", "1", "--json"});
        QVERIFY2(desfeita.Status == 0, qPrintable(desfeita.Texto));
        const QJsonObject r = desfeita.Json();
        QCOMPARE(r["modo"].toString(), QString("restaurar"));
        QCOMPARE(r["numero"].toInt(), 1);
        QCOMPARE(r["restauracao"]["restaurados"].toInt(), 14);
        QCOMPARE(r["restauracao"]["total"].toInt(), 14);
        QCOMPARE(r["resumo"].toString(), QString("Limpeza 1: 14 produto(s) restaurado(s); total 14."));
        QCOMPARE(TodosOsProdutos(*db), antes);

        // The listing and the copy, as JSON, against the store.
        const QJsonObject l = Executar({"--restaurar", "--json"}).Json();
        QCOMPARE(l["diario"].toString(), Jornal());
        QCOMPARE(l["limpezas"].toArray().size(), 1);
        const QJsonObject primeira = l["limpezas"][0].toObject();
        // A restored clearing stays in the listing; its state has moved on from kLimpezaAplicada.
        QCOMPARE(primeira["estado"].toString(), QString(kLimpezaRestaurada));
        QCOMPARE(primeira["produtos"].toInt(), 14);
        QCOMPARE(primeira["lojas_leram"].toString(), QString("*"));
        QCOMPARE(primeira["banco"].toString(), QString("loja"));
        const QJsonObject m = Executar({"--restaurar", "1", "--json", "--mostrar"}).Json();
        QCOMPARE(m["status"].toInt(), 0);
        QCOMPARE(m["limpeza"]["numero"].toInt(), 1);
        const QJsonArray produtos = m["produtos"].toArray();
        QCOMPARE(produtos.size(), 14);
        QStringList daCopia, doBanco;
        for (const QJsonValue& p : produtos)
            daCopia << QString::number(p["produto_id"].toInt()) + "|" + p["msgvenda"].toString();
        // The store has been restored by now, so its messages must equal the copy's, in order of
        // product. The listed products have a message, which is what makes reading linha[1]
        // without a null check valid.
        for (const SqlRow& linha : db->Query("SELECT produto_id, msgvenda FROM produto WHERE produto_id IN(" +
                                             std::string(kListados) + ") ORDER BY 1"))
            doBanco << QString::fromStdString(*linha[0] + "|" + *linha[1]);
        QCOMPARE(daCopia, doBanco);
    }

    // A workbook that cannot be written clears nothing and keeps no copy.
    void planilhaImpossivelNaoApagaNada() {
        // A folder cannot be created below a plain file, whatever the user's rights, so this fails
        // for root too, where a folder without write permission would not.
        testutil::WriteFile(Caminho("arquivo"), "não é pasta");
        const QStringList antes = TodosOsProdutos(*db);
        const Saida s = Executar({"--apagar", "--sim", "--pasta", Caminho("arquivo/planilhas")});
        QCOMPARE(s.Status, 1);
        QVERIFY2(s.Erros.contains("A planilha não pôde ser gravada: Não foi possível criar a pasta das planilhas " +
                                  Caminho("arquivo/planilhas")),
                 qPrintable(s.Erros));
        QVERIFY(s.Erros.endsWith("A exportação falhou: nenhuma mensagem foi apagada.\n"));
        QCOMPARE(TodosOsProdutos(*db), antes);
        QVERIFY(!HouveUpdate());
        // No journal at all shows the order of the steps: the workbook is written before the copy
        // is begun.
        QVERIFY(!QFile::exists(Jornal()));
    }

    // Where --verificar finds an error the clearing would meet, --apagar
    // stops before anything, with --verificar's own line.
    void recusaOndeOVerificarAchaErro_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("linha");
        QTest::newRow("porta errada") << "porta"
                                      << "A porta do servidor \"127.0.0.1:abc\" não é um número";
        QTest::newRow("servidor parado") << "parado"
                                         << "Não foi possível conectar ao servidor de banco de dados";
        QTest::newRow("diário impossível") << "jornal"
                                           << "Não foi possível abrir o diário de limpezas";
    }
    // Breaks one thing per case, takes the error's text from --verificar and expects the same text
    // from --apagar, so the two cannot drift apart in wording.
    void recusaOndeOVerificarAchaErro() {
        QFETCH(QString, caso);
        QFETCH(QString, linha);
        QString dados;
        if (caso == "porta") {
            // The colon is part of what is replaced, so that just the port after the address
            // changes.
            EscreverIni(IniDaLoja(*db, kLoja).replace(":" + QByteArray::number(db->Port()), ":abc"));
        } else if (caso == "parado") {
            EscreverIni(IniDaLoja(*db, kLoja)
                            .replace(QByteArray::number(db->Port()), QByteArray::number(testutil::RefusedPort())));
        } else {
            testutil::WriteFile(Caminho("arquivo"), "não é pasta");
            dados = Caminho("arquivo/dados");
        }
        const QStringList antes = TodosOsProdutos(*db);
        const Saida verificar = Executar({"--verificar", "--json"}, dados);
        QCOMPARE(verificar.Status, 1);
        const QJsonObject v = verificar.Json();
        QCOMPARE(v["pode_trabalhar"].toBool(), false);
        QString erroDoVerificar;
        // Keeps the first finding that is an error and contains the expected line; a warning with
        // the same words does not count.
        for (const QJsonValue& a : v["achados"].toArray())
            if (erroDoVerificar.isEmpty() && a["nivel"].toString() == "erro" && a["texto"].toString().contains(linha))
                erroDoVerificar = a["texto"].toString();
        QVERIFY2(!erroDoVerificar.isEmpty(), qPrintable(verificar.Texto));

        const Saida s = Executar({"--apagar", "--sim"}, dados);
        QCOMPARE(s.Status, 1);
        QVERIFY2(s.Erros.contains("ERRO: " + erroDoVerificar + "\n"), qPrintable(s.Erros));
        QVERIFY(s.Erros.contains("Nenhuma mensagem foi apagada"));
        // A refusal goes to the error output and leaves the standard output empty; with --json,
        // below, it goes into the object's "erro" instead.
        QVERIFY(s.Texto.isEmpty());
        QCOMPARE(TodosOsProdutos(*db), antes);
        QVERIFY(!HouveUpdate());
        QVERIFY(!QFile::exists(Jornal()));
        QVERIFY(!QDir(Documentos()).exists());
        // Run without --sim: the simulation refuses for the same reason as the real clearing.
        const QJsonObject j = Executar({"--apagar", "--json"}, dados).Json();
        QCOMPARE(j["status"].toInt(), 1);
        QVERIFY(j["erro"].toString().contains("ERRO: " + erroDoVerificar));
    }

    // The store's check as JSON: each finding with its level, the journal's
    // place among them.
    void verificarEmJson() {
        const Saida s = Executar({"--verificar", "--json"});
        QCOMPARE(s.Status, 0);
        const QJsonObject j = s.Json();
        QCOMPARE(j["modo"].toString(), QString("verificar"));
        QCOMPARE(j["pode_trabalhar"].toBool(), true);
        QCOMPARE(j["loja"]["servidor"].toString(), "127.0.0.1:" + QString::number(db->Port()));
        QCOMPARE(j["conclusao"].toString(), QString("O programa pode trabalhar com estas configurações."));
        QStringList textos;
        for (const QJsonValue& a : j["achados"].toArray()) {
            // A warning does not stop the work; the level "erro" would contradict pode_trabalhar.
            QVERIFY(QStringList({"info", "aviso"}).contains(a["nivel"].toString()));
            textos << a["texto"].toString();
        }
        // The text says the journal is still to be created: the check reports its place without
        // creating it.
        QVERIFY(textos.contains("diário de limpezas: " + Jornal() + " (será criado na primeira limpeza)"));
        QVERIFY(textos.contains("a lista mostraria 15 linha(s) de 14 produto(s) com mensagem"));
    }

    void usoErrado_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("--sim twice") << QStringList{"--apagar", "--sim", "--sim"};
        QTest::newRow("--pasta without a folder") << QStringList{"--apagar", "--sim", "--pasta"};
        QTest::newRow("unknown") << QStringList{"--apagar", "--planilha"};
    }
    // Status 2 is for wrong usage, apart from the 1 of a failed run. The rows start with a valid
    // --apagar, two of them with --sim as well, so the absence of an UPDATE shows that the
    // arguments are checked to the end before anything is cleared.
    void usoErrado() {
        QFETCH(QStringList, argumentos);
        const Saida s = Executar(argumentos);
        QCOMPARE(s.Status, 2);
        QVERIFY2(s.Erros.startsWith("Uso: apagar-mensagem-venda --apagar"), qPrintable(s.Erros));
        QVERIFY(!HouveUpdate());
    }
};

// Supplies the application object that the window in LimpezaDaJanela needs in this process; the
// program under test runs in a process of its own.
QTEST_MAIN(TestModoApagar)
#include "test_modo_apagar.moc"
