// "apagar-mensagem-venda --restaurar N --planilha" as the IT person runs it
// over ssh: the real program, copied into a folder of its own, with a home
// of its own, no desktop viewer to be started. The workbook it writes in the
// documents folder is read back by openpyxl: the journal's copy byte for
// byte, ids as numbers, bar codes and texts as text.
#include <QtTest>

#include "data/UJornalLimpezas.h"
#include "platform/db/MyQuery.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestUtil.h"
#include "tests/support/XlsxReadBack.h"

namespace {

using testutil::ReadFile;

// Comes to 5,000 characters but 7,500 bytes in UTF-8, as ç and ã take two bytes each (1250 x 4
// against 1250 x 6). It also ends in a space, so a writer that trims or shortens the text fails
// the comparison.
const std::string kLonga = [] {
    std::string texto;
    for (int i = 0; i < 1250; ++i) texto += "ção ";
    return texto;
}();

// produto_id, barras, descricao, msgvenda, lojas_leram: as a clearing copies them.
std::vector<TRowValues> Produtos() {
    // A std::nullopt stands for a database NULL, unlike the empty text in the third row's last
    // value. The split literal "78\x01" "91" is needed because a hex escape takes every hex digit
    // after it. The length 32 is given because the text holds a NUL, where a plain literal would
    // end after "antes"; it has to be recounted when the text changes.
    return {
        {"10", "0001234567890", "Açúcar Cristal União 1kg", "Leve 3, pague 2 — só hoje!", "C"},
        {"20", "7891000100103", "Café \"Extra\" 500g", std::nullopt, "C"},
        {"30", "00012", "Pão de Forma", kLonga, ""},
        {"40", std::nullopt, "Sem código", "=SOMA(A1:A2)", "C"},
        {"50", "12345", "Mensagem que parece número", "0042", "C"},
        // Every byte of a text reaches the workbook; an id past 2^53 is
        // written as text, which a number would round.
        {"9007199254740993",
         "78\x01"
         "91",
         "Descrição\x1f com controle", std::string("antes\0depois\tcom tab\r\nlinha\x1f fim", 32), "C"},
    };
}

// Filled by position in Executar, so the order of the members matters: exit code, standard output,
// standard error.
struct Saida {
    int Status = -1;
    QString Texto, Erros;
};

}  // namespace

// The folder and its journal are shared by the tests: clearing 1 has the products of Produtos(),
// clearing 2 has none. Only the workbook folder is reset between tests, so a test that changed the
// journal would affect those after it.
class TestPlanilhaLimpeza : public QObject {
    Q_OBJECT

    QTemporaryDir raiz_;
    QString Caminho(const QString& relativo) const { return raiz_.filePath(relativo); }
    QString PastaDasPlanilhas() const { return Caminho("home/Documents/Apagar Mensagem na Venda"); }
    // Lies under "data", which Executar hands to the program as XDG_DATA_HOME. The test writes the
    // journal here directly, and the program has to find the same file by way of its environment.
    QString Jornal() const { return Caminho("data/apagar-mensagem-venda/limpezas.sqlite"); }

    // Writes a clearing into the journal without a database server: the rows go into an in-memory
    // query, which is recorded and then marked as applied. Returns the number the journal gave it,
    // the one passed to --restaurar.
    int64_t Registrar(std::vector<TRowValues> produtos) const {
        TMyQuery copia;
        // The fields must stand in the order of the values in a row of Produtos(), since OpenRows
        // receives the rows without names.
        copia.OpenRows({{"produto_id", ftInteger},
                        {"barras", ftString},
                        {"descricao", ftString},
                        {"msgvenda", ftMemo},
                        {"lojas_leram", ftString}},
                       std::move(produtos));
        TJornalLimpezas jornal(Jornal().toStdString());
        TLimpeza limpeza;
        limpeza.Momento = "2026-12-18 14:03:07";
        limpeza.Usuario = "caixa";
        limpeza.Servidor = "127.0.0.1:3306";
        limpeza.Banco = "loja";
        limpeza.LojasLeram = "C";
        const int64_t numero = jornal.Registrar(limpeza, copia);
        jornal.MarcarEstado(numero, kLimpezaAplicada);
        return numero;
    }

    // The program in a terminal with a display named and an xdg-open that
    // leaves a mark: the mode must start neither.
    Saida Executar(const QStringList& argumentos) const {
        // The child keeps the test's environment except for what is set here. Home, configuration
        // and data all point into the temporary folder, so neither the user's documents nor a real
        // journal is touched.
        ProgramOptions opcoes;
        QProcessEnvironment& ambiente = opcoes.Environment;
        ambiente.insert("HOME", Caminho("home"));
        ambiente.insert("XDG_CONFIG_HOME", Caminho("config"));
        ambiente.insert("XDG_DATA_HOME", Caminho("data"));
        ambiente.insert("DISPLAY", ":97");
        // Put in front of the existing PATH so that the test's xdg-open is found before an
        // installed one.
        ambiente.insert("PATH", Caminho("bin") + ":" + ambiente.value("PATH"));
        // An offscreen platform inherited from the test run would let a graphical start succeed
        // without a display and go unnoticed.
        ambiente.remove("QT_QPA_PLATFORM");
        const ProgramRun r = RunProgram(Caminho("apagar-mensagem-venda"), QStringList{"--restaurar"} + argumentos,
                                        opcoes);
        // QVERIFY cannot be used here: on failure it returns without a value, and this method has
        // to return one.
        if (r.TimedOut) qFatal("--restaurar did not end");
        return {r.ExitCode, QString::fromUtf8(r.Out), QString::fromUtf8(r.Err)};
    }

    // The pattern ends in a star so that a leftover whose name goes on after ".xlsx" is listed too
    // and breaks the comparisons.
    QStringList Planilhas() const { return QDir(PastaDasPlanilhas()).entryList({"*.xlsx*"}, QDir::Files); }

private slots:
    void initTestCase() {
        QVERIFY(raiz_.isValid());
        QVERIFY(QFile::copy(QStringLiteral(AMV_PROGRAMA), Caminho("apagar-mensagem-venda")));
        for (const char* pasta : {"home/Documents", "config", "data", "bin"}) QVERIFY(QDir(raiz_.path()).mkpath(pasta));
        QFile visor(Caminho("bin/xdg-open"));
        QVERIFY(visor.open(QIODevice::WriteOnly));
        visor.write("#!/bin/sh\ntouch \"" + Caminho("visor-aberto").toUtf8() + "\"\n");
        visor.close();
        // Without the execute permission the script could not run, and a started viewer would
        // leave no mark.
        visor.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The tests use the numbers 1 and 2 literally, in arguments, file names and messages, so
        // the order of these two calls is fixed.
        QCOMPARE(Registrar(Produtos()), int64_t{1});
        QCOMPARE(Registrar({}), int64_t{2});
    }
    // Runs before every test and every data row, so the first workbook of clearing 1 can always be
    // named "Limpeza 1.xlsx".
    void init() { QDir(PastaDasPlanilhas()).removeRecursively(); }

    void planilhaDaCopia() {
        // The journal's bytes are kept from before the run and compared afterwards: exporting must
        // not alter it.
        const QByteArray jornal = ReadFile(Jornal());
        const Saida s = Executar({"1", "--planilha"});
        QVERIFY2(s.Status == 0, qPrintable(s.Erros));
        const QString arquivo = PastaDasPlanilhas() + "/Limpeza 1.xlsx";
        QVERIFY2(s.Texto.endsWith("Planilha gravada: " + arquivo + "\n"), qPrintable(s.Texto));
        QVERIFY2(!s.Texto.contains("produto_id\t"), "the products are printed only with --mostrar");
        QCOMPARE(Planilhas(), QStringList{"Limpeza 1.xlsx"});
        QVERIFY2(!QFile::exists(Caminho("visor-aberto")), "a viewer was started");
        QCOMPARE(ReadFile(Jornal()), jornal);

        QString erro;
        const XlsxSheet folha = ReadXlsx(arquivo, &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // One heading row and six products; four columns, because lojas_leram is not exported.
        QCOMPARE(folha.MaxRow, 7);
        QCOMPARE(folha.MaxColumn, 4);
        const QStringList titulos = {"Produto ID", "Código de Barras", "Descrição do Produto", "Msg. Venda Qel"};
        for (int c = 0; c < 4; ++c) QCOMPARE(folha.At(QString(QChar('A' + c)) + "1").Value.toString(), titulos[c]);
        const std::vector<TRowValues> produtos = Produtos();
        for (size_t r = 0; r < produtos.size(); ++r) {
            // Product 0 is in row 2, below the headings.
            const QString linha = QString::number(r + 2);
            const XlsxCell id = folha.At("A" + linha);
            // 2^53 is 9007199254740992, so the last product, one above it, is the one expected as
            // text.
            if (std::stoll(*produtos[r][0]) > (int64_t{1} << 53)) {
                QCOMPARE(id.PythonType, QString("str"));
                QCOMPARE(id.Value.toString().toStdString(), *produtos[r][0]);
            } else {
                QCOMPARE(id.PythonType, QString("int"));
                QCOMPARE(id.Value.toLongLong(), std::stoll(*produtos[r][0]));
            }
            // Values 1 to 3 of a row fall in columns B to D, the same order as in the journal's
            // copy.
            for (int c = 1; c <= 3; ++c) {
                const XlsxCell celula = folha.At(QString(QChar('A' + c)) + linha);
                const std::optional<std::string>& valor = produtos[r][static_cast<size_t>(c)];
                // A NULL must be an empty cell, not an empty text; the continue also keeps *valor
                // from being read when there is none.
                if (!valor) {
                    QCOMPARE(celula.PythonType, QString("NoneType"));
                    continue;
                }
                // The type is checked before the text, as "0042" or "00012" stored as a number
                // would lose its zeros.
                QCOMPARE(celula.PythonType, QString("str"));
                QCOMPARE(celula.Text.toStdString(), *valor);
            }
        }
    }

    // Printed and written at once; a second workbook of the same clearing
    // takes a name of its own, the first left as it was.
    void mostrarEDeNovo() {
        QVERIFY(Executar({"1", "--planilha"}).Status == 0);
        const QByteArray primeira = ReadFile(PastaDasPlanilhas() + "/Limpeza 1.xlsx");
        const Saida s = Executar({"1", "--mostrar", "--planilha"});
        QVERIFY2(s.Status == 0, qPrintable(s.Erros));
        QVERIFY2(s.Texto.contains("produto_id\tbarras\tdescricao\tmsgvenda\n10\t0001234567890\t"), qPrintable(s.Texto));
        // In the printed list a NULL message appears as the word NULL, while in the workbook its
        // cell is empty.
        QVERIFY(s.Texto.contains("\n20\t7891000100103\tCafé \"Extra\" 500g\tNULL\n"));
        QVERIFY2(s.Texto.endsWith("Planilha gravada: " + PastaDasPlanilhas() + "/Limpeza 1 (2).xlsx\n"),
                 qPrintable(s.Texto));
        // Sorted by name, "1 (2)" comes before "1.xlsx" because a space sorts before a full stop.
        QCOMPARE(Planilhas(), (QStringList{"Limpeza 1 (2).xlsx", "Limpeza 1.xlsx"}));
        QCOMPARE(ReadFile(PastaDasPlanilhas() + "/Limpeza 1.xlsx"), primeira);
    }

    void nadaGravado_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("pastaTomada");
        QTest::addColumn<QString>("mensagem");
        // The expected text stops before the journal's path, which changes with the temporary
        // folder.
        QTest::newRow("no such clearing") << "7" << false << "Não há limpeza número 7 em ";
        QTest::newRow("clearing without products")
            << "2" << false << "A limpeza 2 não guardou nenhum produto: nenhuma planilha foi gravada.";
        QTest::newRow("folder name taken by a file")
            << "1" << true << "A planilha da limpeza 1 não foi gravada: A pasta das planilhas";
    }
    void nadaGravado() {
        QFETCH(QString, numero);
        QFETCH(bool, pastaTomada);
        QFETCH(QString, mensagem);
        if (pastaTomada) {
            // An empty file under the folder's name keeps the program from creating the folder.
            // The block's end closes it before the program starts.
            QFile arquivo(PastaDasPlanilhas());
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
        }
        const Saida s = Executar({numero, "--planilha"});
        // A request that is well formed but cannot be met ends with 1; wrong usage ends with 2, as
        // in usoErrado.
        QCOMPARE(s.Status, 1);
        QVERIFY2(s.Erros.contains(mensagem), qPrintable(s.Erros));
        QVERIFY2(!s.Texto.contains("Planilha gravada"), qPrintable(s.Texto));
        // Documents itself is listed, so a workbook put beside the folder instead of in it is
        // noticed.
        QCOMPARE(QDir(Caminho("home/Documents")).entryList({"*.xlsx*"}, QDir::Files, QDir::Name), QStringList());
        if (pastaTomada) {
            QCOMPARE(QFileInfo(PastaDasPlanilhas()).size(), 0);
            // init() removes a folder, not a file, so the obstacle has to be taken away here for
            // later tests to get their folder.
            QFile::remove(PastaDasPlanilhas());
        }
    }

    void usoErrado_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("twice") << QStringList{"1", "--planilha", "--planilha"};
        QTest::newRow("with --de-novo") << QStringList{"1", "--de-novo", "--planilha"};
        QTest::newRow("without a number") << QStringList{"--planilha"};
        QTest::newRow("unknown beside it") << QStringList{"1", "--planilha", "--xlsx"};
    }
    // Each row holds a mistake in the arguments that must be caught before work starts: the usage
    // text is printed and not even the workbook folder is created.
    void usoErrado() {
        QFETCH(QStringList, argumentos);
        const Saida s = Executar(argumentos);
        QCOMPARE(s.Status, 2);
        QVERIFY2(s.Erros.contains("\nUso: apagar-mensagem-venda --restaurar"), qPrintable(s.Erros));
        QVERIFY(!QDir(PastaDasPlanilhas()).exists());
    }
};

// The test itself needs no display; it only starts the program and reads files.
QTEST_GUILESS_MAIN(TestPlanilhaLimpeza)
#include "test_planilha_limpeza.moc"
