// What the clearing keeps before it clears: the window offscreen over a
// private MariaDB with the general log on, the journal in a data folder of
// each test's own.
#include <QTableWidget>
#include <QtTest>
#include <unistd.h>

#include <sstream>

#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "app/ModosLinhaDeComando.h"
#include "app/URestaurar.h"
#include "platform/automation/Automation.h"
#include "platform/sqlite/Sqlite.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DesktopSandbox.h"

namespace {
const char kSucesso[] = "Todas as mensagens foram apagadas com sucesso.";
const char kNadaApagado[] = "A exportação falhou: nenhuma mensagem foi apagada.";
const char kFalha[] = "Houve uma falha ao tentar apagar as mensagens.\r\nMensagem original: ";
const char kListados[] = "10,20,30,70,75,80,90,110,130,140,150,170,180,190";
const QByteArray kLoja = "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=1\r\n";
const char kNadaListado[] = "Não há mensagens a apagar: nenhum produto com mensagem na venda está listado.";

QStringList Linhas(const SqlRows& rows) { return LinhasDe(rows, "<null>"); }

QStringList Linhas(const std::vector<TProdutoLimpo>& produtos) {
    SqlRows rows;
    for (const TProdutoLimpo& p : produtos)
        rows.push_back({std::to_string(p.ProdutoId), p.Barras, p.Descricao, p.MsgVenda, p.LojasLeram});
    return Linhas(rows);
}
}  // namespace

class TestCopiaLimpeza : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    std::unique_ptr<QTemporaryDir> dados;

    QStringList Listados() const {
        return Linhas(
            db->Query("SELECT produto_id, barras, descricao, msgvenda, lojas_leram FROM produto"
                      " WHERE produto_id IN(" +
                      std::string(kListados) + ") ORDER BY 1"));
    }
    QStringList Todos() const { return Linhas(db->Query("SELECT * FROM produto ORDER BY 1")); }
    bool HouveUpdate() const {
        return !db->Query(
                      "SELECT 1 FROM mysql.general_log WHERE command_type = 'Execute'"
                      " AND argument LIKE 'UPDATE produto%'")
                    .empty();
    }
    bool HouveCommit() const {
        return !db->Query("SELECT 1 FROM mysql.general_log WHERE command_type = 'Query' AND argument = 'COMMIT'")
                    .empty();
    }
    std::string Caminho() const { return TJornalLimpezas::CaminhoPadrao(); }
    // Yes to the question, the default to anything after it.
    std::vector<std::string> Apagar(JanelaDeTeste& t) {
        BoxAnswerer caixas({QMessageBox::Yes});
        t.janela->btnApagarMensagem->click();
        return caixas.Texts();
    }

private slots:
    void initTestCase() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = LojaComLogGeral();
    }
    void init() {
        RecarregarAmostra(*db);
        dados = DadosProprios();
    }
    // However the export fails once it has started, nothing is cleared and
    // the journal stays empty.
    void exportacaoQueFalhaNaoApagaNada_data() {
        QTest::addColumn<bool>("excelDeVerdade");
        QTest::addColumn<QString>("erroDaExportacao");
        QTest::newRow("provedor falha no meio") << false << "Ocorreu uma falha durande a geração do arquivo.";
        QTest::newRow("pasta da planilha impossível") << true << "Ocorreu uma falha durande a geração do arquivo.";
    }
    void exportacaoQueFalhaNaoApagaNada() {
        QFETCH(bool, excelDeVerdade);
        QFETCH(QString, erroDaExportacao);
        DesktopSandbox mesa;
        mesa.RegisterXlsxViewer();
        std::unique_ptr<ExcelRoteirizado> roteiro;
        if (excelDeVerdade) {
            // The workbook's folder would be under a regular file: the real
            // provider starts, then cannot write the workbook.
            RegisterStandardAutomationProviders();
            QFile arquivo(mesa.Dir("arquivo"));
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
            mesa.SetDocumentsFolder(mesa.Dir("arquivo/Documentos"));
        } else {
            roteiro = std::make_unique<ExcelRoteirizado>();
            roteiro->excel.FailOn("Autofit");
        }
        JanelaDeTeste t(IniDaLoja(*db, kLoja));
        t.Mostrar();
        const QStringList antes = Todos();
        const std::vector<std::string> textos = Apagar(t);
        QCOMPARE(textos.size(), size_t(3));
        QVERIFY2(QString::fromStdString(textos[1]).startsWith(erroDaExportacao), textos[1].c_str());
        QCOMPARE(textos[2], std::string(kNadaApagado));
        QCOMPARE(Todos(), antes);
        QVERIFY(!HouveUpdate());
        QVERIFY(!QFile::exists(QString::fromStdString(Caminho())));
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
    }

    // The copy is the database's, read inside the clearing's transaction: a
    // message changed after the list was loaded is kept with its new text.
    void copiaGuardaOQueOBancoTinha() {
        ExcelRoteirizado excel;
        std::string longa;  // 5,000 characters, half of them accented
        for (int i = 0; i < 2500; ++i) longa += "éa";
        db->Exec(
            "UPDATE produto SET lojas_leram = '' WHERE produto_id = 20;"
            " UPDATE produto SET msgvenda = '" +
            longa + "' WHERE produto_id = 30");
        JanelaDeTeste t(IniDaLoja(*db, kLoja));
        t.Mostrar();
        db->Exec("UPDATE produto SET msgvenda = 'Mudou depois da lista: ação' WHERE produto_id = 70");
        const QStringList antes = Listados();
        QVERIFY(antes[0].endsWith("|<null>"));  // 10: lojas_leram NULL
        QVERIFY(antes[1].endsWith("|"));        // 20: lojas_leram empty
        QCOMPARE(Apagar(t).back(), std::string(kSucesso));

        TJornalLimpezas jornal;
        const std::vector<TLimpeza> limpezas = jornal.Listar();
        QCOMPARE(limpezas.size(), size_t(1));
        const TLimpeza& l = limpezas[0];
        QCOMPARE(l.Estado, std::string(kLimpezaAplicada));
        QCOMPARE(l.Produtos, int64_t(14));
        QCOMPARE(l.Banco, db->Database());
        QCOMPARE(l.Servidor, "127.0.0.1:" + std::to_string(db->Port()));
        QCOMPARE(l.LojasLeram, std::string("*"));
        QCOMPARE(l.Usuario, UsuarioDoSistema());
        QCOMPARE(Linhas(jornal.Produtos(l.Numero)), antes);
        QCOMPARE(QString::fromStdString(*jornal.Produtos(l.Numero)[2].MsgVenda).size(), 5000);
        QCOMPARE(QFile::permissions(QFileInfo(QString::fromStdString(Caminho())).path()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                     QFile::ExeUser);

        // The statements of the window's connection from the transaction on.
        const std::string thread = db->Query(
                                         "SELECT thread_id FROM mysql.general_log WHERE command_type = 'Execute'"
                                         " AND argument LIKE 'UPDATE produto%'")[0][0]
                                       .value();
        QStringList vistos;
        for (const SqlRow& r : db->Query("SELECT command_type, LEFT(argument, 24) FROM mysql.general_log"
                                         " WHERE thread_id = " +
                                         thread + " AND command_type IN ('Query', 'Execute')"))
            vistos << QString::fromStdString(*r[0] + " " + r[1].value_or(""));
        while (!vistos.isEmpty() && vistos[0] != "Query START TRANSACTION") vistos.removeFirst();
        vistos = vistos.mid(0, vistos.indexOf("Query COMMIT") + 1);  // the list's reload follows
        QCOMPARE(vistos, (QStringList{"Query START TRANSACTION", "Query SELECT produto_id, barra",
                                      "Execute UPDATE produto SET msgve", "Query COMMIT"}));
        QVERIFY(db->Query("SELECT 1 FROM mysql.general_log WHERE argument LIKE '%IN(10,20,30,30,75,70,80,90,110,"
                          "130,140,150,170,180,190) FOR UPDATE'")
                    .size() == 1);
    }

    // When the journal cannot take the copy nothing is cleared, and the box
    // names the journal's file.
    void jornalIndisponivelNaoApagaNada_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("pasta impossível") << "pasta";
        QTest::newRow("arquivo danificado") << "lixo";
        QTest::newRow("diário bloqueado") << "bloqueado";
    }
    void jornalIndisponivelNaoApagaNada() {
        QFETCH(QString, caso);
        ExcelRoteirizado excel;
        std::unique_ptr<SqliteDatabase> outro;
        std::unique_ptr<SqliteTransaction> bloqueio;
        if (caso == "pasta") {
            // Under a regular file: not writable even for root.
            testutil::WriteFile(dados->filePath("arquivo"), "não é pasta");
            qputenv("XDG_DATA_HOME", dados->filePath("arquivo/share").toUtf8());
        } else {
            QDir().mkpath(QFileInfo(QString::fromStdString(Caminho())).path());
            if (caso == "lixo") {
                testutil::WriteFile(QString::fromStdString(Caminho()), QByteArray(8192, 'Z'));
            } else {
                { TJornalLimpezas criar; }
                outro = std::make_unique<SqliteDatabase>(Caminho(), 0);
                bloqueio = std::make_unique<SqliteTransaction>(*outro);
                outro->Exec(
                    "INSERT INTO limpeza (momento, usuario, servidor, banco, lojas_leram, produtos, estado)"
                    " VALUES ('', '', '', '', '', 0, '')");
            }
        }
        JanelaDeTeste t(IniDaLoja(*db, kLoja));
        t.Mostrar();
        const QStringList antes = Todos();
        BoxAnswerer caixas({QMessageBox::Yes});
        t.janela->btnApagarMensagem->click();
        QCOMPARE(caixas.Boxes().size(), size_t(2));
        const ShownBox& erro = caixas.Boxes()[1];
        QCOMPARE(erro.Caption, std::string("Erro..."));
        QVERIFY2(erro.Text.starts_with(kFalha), erro.Text.c_str());
        QVERIFY2(erro.Text.find("Nenhuma mensagem foi apagada") != std::string::npos, erro.Text.c_str());
        QVERIFY2(erro.Text.find(Caminho()) != std::string::npos, erro.Text.c_str());
        QCOMPARE(Todos(), antes);
        // A journal that cannot be opened, or is in use by another, stops
        // the clearing before the store is read or changed.
        QVERIFY(!HouveUpdate() && !HouveCommit());
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
    }

    // After a clearing the list is empty: F3 again says so, and neither
    // exports, nor writes a journal record, nor sends a statement.
    void segundoF3NaoTemNadaAntigo() {
        ExcelRoteirizado excel;
        JanelaDeTeste t(IniDaLoja(*db, kLoja));
        t.Mostrar();
        QCOMPARE(Apagar(t).back(), std::string(kSucesso));
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 0"));
        QVERIFY(!t.janela->btnApagarMensagem->isEnabled());
        db->Exec("TRUNCATE mysql.general_log");
        const size_t chamadas = excel.excel.Calls().size();

        BoxAnswerer caixas;
        QTest::keyClick(t.janela->dbgProdutos, Qt::Key_F3);
        QCOMPARE(caixas.Texts(), std::vector<std::string>{kNadaListado});
        QCOMPARE(caixas.Boxes()[0].Style, 64);
        QCOMPARE(excel.excel.Calls().size(), chamadas);
        QVERIFY(!HouveUpdate());
        QVERIFY(db->Query("SELECT 1 FROM mysql.general_log WHERE argument LIKE '%FOR UPDATE'").empty());
        QCOMPARE(TJornalLimpezas().Listar().size(), size_t(1));
    }

    // The store committed, then the journal could not mark the record: the
    // clerk is told the messages were cleared, then warned where the copy
    // is; never that the clearing failed.
    void marcaQueFalhaDepoisDoCommit() {
        ExcelRoteirizado excel;
        JanelaDeTeste t(IniDaLoja(*db, kLoja));
        t.Mostrar();
        // The journal refuses exactly the mark "aplicada", as a failing disk
        // would at that write.
        { TJornalLimpezas criar; }
        SqliteDatabase(Caminho(), 0)
            .Exec(
                "CREATE TRIGGER falha BEFORE UPDATE OF estado ON limpeza"
                " WHEN NEW.estado = 'aplicada' BEGIN SELECT RAISE(FAIL, 'disk I/O error'); END");
        BoxAnswerer caixas({QMessageBox::Yes});
        t.janela->btnApagarMensagem->click();
        QCOMPARE(caixas.Boxes().size(), size_t(3));
        QCOMPARE(caixas.Boxes()[1].Text, std::string(kSucesso));
        QCOMPARE(caixas.Boxes()[1].Caption, std::string("Informação..."));
        const ShownBox& aviso = caixas.Boxes()[2];
        QCOMPARE(aviso.Caption, std::string("Aviso..."));
        QCOMPARE(aviso.Style, 48);
        QVERIFY2(aviso.Text.starts_with("As mensagens foram apagadas e a cópia está guardada como a limpeza número 1,"),
                 aviso.Text.c_str());
        QVERIFY2(aviso.Text.find("disk I/O error") != std::string::npos, aviso.Text.c_str());
        QVERIFY2(aviso.Text.find("\"Restaurar limpeza... (F5)\" e escolha a limpeza 1.") != std::string::npos,
                 aviso.Text.c_str());
        QCOMPARE(db->Query("SELECT COUNT(*) FROM produto WHERE produto_id IN(" + std::string(kListados) +
                           ") AND msgvenda IS NULL AND lojas_leram = '*'")[0][0]
                     .value(),
                 std::string("14"));
        QCOMPARE(TJornalLimpezas().Produtos(1).size(), size_t(14));
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 0"));  // reloaded

        // The restore dialog lists the record as the store shows it went.
        SqliteDatabase(Caminho(), 0).Exec("DROP TRIGGER falha");
        const auto conexao = TDao::CriarConexao("ip");
        TFRestaurar dialogo(*conexao);
        QCOMPARE(dialogo.grdLimpezas->item(0, 4)->text(), QString(kLimpezaAplicada));
    }

    // The server gone after the journal's commit and the UPDATE, before the
    // store's commit: no product is cleared, and the record left "não
    // aplicada" is found never applied at the next listing.
    void servidorMortoAntesDoCommit() {
        PrivateMariaDb proprio({"schema", "sample"});
        testutil::ExecutableDirFixture pasta;
        pasta.Write("sistema_qel.ini", IniDaLoja(proprio, kLoja));
        const SqlRows antes = proprio.Query("SELECT * FROM produto ORDER BY 1");
        {
            const auto conexao = TDao::CriarConexao("ip");
            TJornalLimpezas jornal;
            TPassosDaLimpeza passos;
            passos.AntesDeConfirmar = [&] { proprio.Kill(); };
            QVERIFY_THROWS_EXCEPTION(EMyError, ApagarMensagensComCopia(*conexao, jornal, {10, 20, 30}, "*", passos));
        }
        proprio.Restart();
        QCOMPARE(Linhas(proprio.Query("SELECT * FROM produto ORDER BY 1")), Linhas(antes));
        {
            TJornalLimpezas jornal;
            const std::vector<TLimpeza> limpezas = jornal.Listar();
            QCOMPARE(limpezas.size(), size_t(1));
            QCOMPARE(limpezas[0].Estado, std::string(kLimpezaNaoAplicada));
            QCOMPARE(jornal.Produtos(limpezas[0].Numero).size(), size_t(3));
        }
        std::ostringstream saida, erros;
        QCOMPARE(ModoRestaurar({}, saida, erros), 0);
        QVERIFY2(saida.str().find(kLimpezaNuncaAplicada) != std::string::npos, saida.str().c_str());
        QCOMPARE(TJornalLimpezas().Listar()[0].Estado, std::string(kLimpezaNuncaAplicada));
    }
};

QTEST_MAIN(TestCopiaLimpeza)
#include "test_copia_limpeza.moc"
