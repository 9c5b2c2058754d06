// --restaurar over a private MariaDB: a clearing put back from the journal,
// through the same settings file the window reads, only where that cannot
// bring back a stale text or write onto another product.
#include <QtTest>
#include <sys/stat.h>

#include <thread>

#include "app/ModosLinhaDeComando.h"
#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "platform/sqlite/Sqlite.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/RestaurarDeTeste.h"
#include "tests/support/MySqlFront.h"

class TestRestaurar : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    std::unique_ptr<QTemporaryDir> dados;
    std::unique_ptr<testutil::ExecutableDirFixture> pasta;
    std::unique_ptr<MySqlFront> frente;  // greets as MySQL 8.0 does: no bulk execution

    QStringList Todos() const { return TodosOsProdutos(*db); }
    TResultadoLimpeza Apagar(const std::vector<int64_t>& ids = kListados, const TPassosDaLimpeza& passos = {}) {
        const auto conexao = TDao::CriarConexao("ip");
        TJornalLimpezas jornal;
        return ApagarMensagensComCopia(*conexao, jornal, ids, "*", passos);
    }
    std::string Jornal() const { return TJornalLimpezas::CaminhoPadrao(); }
    void Configurar(const QByteArray& local) {
        QByteArray ini = IniDaLoja(*db);
        ini.replace("127.0.0.1:" + QByteArray::number(db->Port()), local);
        pasta->Write("sistema_qel.ini", ini);
    }

    // The server kinds the byte-for-byte cases run on.
    void servidores() {
        QTest::addColumn<bool>("mysql");
        QTest::newRow("MariaDB") << false;
        QTest::newRow("MySQL 8") << true;
    }
    void Servidor() {
        QFETCH(bool, mysql);
        if (mysql) Configurar("127.0.0.1:" + QByteArray::number(frente->Port()));
    }

private slots:
    void initTestCase() {
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema"});
        frente = std::make_unique<MySqlFront>(db->Port(), MySqlGreeting{"8.0.36", "mysql_native_password"});
    }
    void init() {
        db->Exec(
            "SET GLOBAL max_allowed_packet = 16777216; ALTER TABLE produto ENGINE = InnoDB;"
            " DELETE FROM vexo_pbm_prod; DELETE FROM produto; DELETE FROM identificacao_servidor");
        db->Load("sample");
        db->Exec(
            "UPDATE produto SET lojas_leram = '' WHERE produto_id = 20;"
            " UPDATE produto SET msgvenda = CONCAT(REPEAT('ção ', 1250), '') WHERE produto_id = 80;"
            " UPDATE produto SET msgvenda = '' WHERE produto_id = 190");
        dados = DadosProprios();
        pasta.reset();  // the old one clears the override as it goes
        pasta = std::make_unique<testutil::ExecutableDirFixture>();
        pasta->Write("sistema_qel.ini", IniDaLoja(*db));
    }

    // Everything back byte for byte but the product that has a message
    // again; a second restore is refused and changes nothing, even when
    // asked again.
    void restauraOQueFoiApagado_data() { servidores(); }
    void restauraOQueFoiApagado() {
        Servidor();
        const QStringList antes = Todos();
        QCOMPARE(Apagar().Numero, int64_t(1));
        QVERIFY(Todos() != antes);
        db->Exec("UPDATE produto SET msgvenda = 'Mensagem nova' WHERE produto_id = 20");
        const QStringList comNova = Todos();

        const Saida primeira = Restaurar({"1"});
        QCOMPARE(primeira.status, 0);
        QCOMPARE(primeira.texto, std::string("Limpeza 1: 13 produto(s) restaurado(s); 1 mantido(s) por terem mensagem"
                                             " nova ou outra marca de loja; total 14.\n"));
        QStringList esperado = antes;
        esperado[1] = comNova[1];
        QCOMPARE(Todos(), esperado);

        const Saida segunda = Restaurar({"1"});
        QCOMPARE(segunda.status, 1);
        QVERIFY2(Contem(segunda.erros, "já foi restaurada") && Contem(segunda.erros, "--de-novo"),
                 segunda.erros.c_str());
        const Saida deNovo = Restaurar({"1", "--de-novo"});
        QCOMPARE(deNovo.status, 0);
        QVERIFY2(Contem(deNovo.texto, "total 14."), deNovo.texto.c_str());
        QCOMPARE(Todos(), esperado);

        const Saida lista = Restaurar({});
        QCOMPARE(lista.status, 0);
        QVERIFY2(Contem(lista.texto, Jornal()), lista.texto.c_str());
        QVERIFY2(Contem(lista.texto, db->Database() + "@127.0.0.1:"), lista.texto.c_str());
        QVERIFY2(Contem(lista.texto, "14  restaurada"), lista.texto.c_str());
    }

    // Clear, restore, a campaign changes the messages, clear again:
    // clearing 1 cannot bring its old texts back, clearing 2 brings the
    // campaign's.
    void restauracaoVelhaRecusada_data() { servidores(); }
    void restauracaoVelhaRecusada() {
        Servidor();
        Apagar();
        QCOMPARE(Restaurar({"1"}).status, 0);
        db->Exec("UPDATE produto SET msgvenda = CONCAT('Campanha: ', produto_id) WHERE produto_id IN (10, 30, 70)");
        const QStringList campanha = Todos();
        QCOMPARE(Apagar().Numero, int64_t(2));
        const QStringList limpo = Todos();

        const Saida velha = Restaurar({"1", "--de-novo"});
        QCOMPARE(velha.status, 0);
        QVERIFY2(Contem(velha.texto, "0 produto(s) restaurado(s)") && Contem(velha.texto, "restaure a limpeza 2") &&
                     Contem(velha.texto, "total 14."),
                 velha.texto.c_str());
        QCOMPARE(Todos(), limpo);

        const Saida nova = Restaurar({"2"});
        QCOMPARE(nova.status, 0);
        QCOMPARE(Todos(), campanha);
    }

    // One journal for every user: the IT person restores the clerk's
    // clearing by its number.
    void limpezaDeOutroUsuario() {
        Apagar({10, 20});
        {
            SqliteDatabase jornal(Jornal(), 0);
            jornal.Exec("UPDATE limpeza SET usuario = 'caixa1'");
        }
        QCOMPARE(Apagar({30}).Numero, int64_t(2));
        const Saida lista = Restaurar({});
        QVERIFY2(Contem(lista.texto, "caixa1") && Contem(lista.texto, UsuarioDoSistema()), lista.texto.c_str());
        const Saida s = Restaurar({"1"});
        QCOMPARE(s.status, 0);
        QVERIFY2(Contem(s.texto, "2 produto(s) restaurado(s); total 2."), s.texto.c_str());
    }

    // The user's own journal of before is brought into the computer's once,
    // its states and copies kept.
    void jornalDoUsuarioImportado() {
        Apagar({10, 20});
        QDir().mkpath(dados->filePath("computador"));
        TJornalLimpezas computador(dados->filePath("computador/limpezas.sqlite").toStdString());
        QCOMPARE(ImportarJornalDoUsuario(computador), std::string());
        QCOMPARE(ImportarJornalDoUsuario(computador), std::string());
        const std::vector<TLimpeza> limpezas = computador.Listar();
        QCOMPARE(limpezas.size(), size_t(1));
        QCOMPARE(limpezas[0].Estado, std::string(kLimpezaAplicada));
        QCOMPARE(computador.Produtos(limpezas[0].Numero).size(), size_t(2));
        QCOMPARE(*computador.Produtos(limpezas[0].Numero)[0].MsgVenda, std::string("Oferecer o xarope infantil."));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(Jornal())));
        QVERIFY(QFileInfo::exists(QString::fromStdString(Jornal() + ".importado")));
    }

    // Two windows cleared the same products at once: the second's copy holds
    // what the first left, so the first puts the messages back; the second
    // then finds them there and keeps them.
    void duasLimpezasAoMesmoTempo() {
        const QStringList antes = Todos();
        Apagar();
        Apagar();
        const Saida primeira = Restaurar({"1"});
        QCOMPARE(primeira.status, 0);
        QVERIFY2(Contem(primeira.texto, "14 produto(s) restaurado(s); total 14."), primeira.texto.c_str());
        QCOMPARE(Todos(), antes);
        const Saida segunda = Restaurar({"2"});
        QCOMPARE(segunda.status, 0);
        QVERIFY2(Contem(segunda.texto, "total 14."), segunda.texto.c_str());
        QCOMPARE(Todos(), antes);
    }

    // The store is known by what its server says, not by the spelling of
    // the settings; a product that is no longer the copy's is kept.
    void lojaEProdutoConferidos_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("texto");
        QTest::newRow("LOCALHOST") << "LOCALHOST" << 0 << "14 produto(s) restaurado(s)";
        QTest::newRow("outro servidor no endereço") << "outro servidor" << 1 << "Nada foi alterado";
        QTest::newRow("outra loja (CNPJ)") << "cnpj" << 1 << "CNPJ";
        QTest::newRow("produto trocado") << "produto" << 0 << "1 mantido(s) por serem outro produto";
    }
    void lojaEProdutoConferidos() {
        QFETCH(QString, caso);
        QFETCH(int, status);
        QFETCH(QString, texto);
        Apagar();
        if (caso == "LOCALHOST") Configurar("LOCALHOST:" + QByteArray::number(db->Port()));
        if (caso == "outro servidor") {
            SqliteDatabase jornal(Jornal(), 0);
            jornal.Exec("UPDATE limpeza SET identidade = 'caixa-da-outra-loja:3306/loja'");
        }
        if (caso == "cnpj") db->Exec("UPDATE identificacao_servidor SET cnpj_servidor = '99999999000199'");
        if (caso == "produto") db->Exec("UPDATE produto SET descricao = 'OUTRA LOJA PRODUTO 10' WHERE produto_id = 10");
        const QStringList antes = Todos();
        const Saida s = Restaurar({"1"});
        QCOMPARE(s.status, status);
        QVERIFY2(QString::fromStdString(s.texto + s.erros).contains(texto), (s.texto + s.erros).c_str());
        if (status != 0) QCOMPARE(Todos(), antes);
        if (caso == "produto")
            QCOMPARE(db->Query("SELECT msgvenda FROM produto WHERE produto_id = 10")[0][0],
                     std::optional<std::string>());
    }

    // At MySQL 5.5's 1 MB packet: 100,000 products cleared and restored in
    // batches that fit; a clearing whose statement cannot fit is refused
    // before anything is sent.
    void pacoteDeUmMega() {
        db->Exec(
            "INSERT INTO produto (produto_id, barras, descricao, msgvenda)"
            " SELECT 100000 + seq, CONCAT('789', seq), CONCAT('PRODUTO ', seq), CONCAT('Mensagem número ', seq)"
            " FROM seq_1_to_150000");
        db->Exec("SET GLOBAL max_allowed_packet = 1048576");
        const QStringList antes = Todos();
        std::vector<int64_t> ids;
        for (int64_t i = 1; i <= 150000; ++i) ids.push_back(100000 + i);
        try {
            Apagar(ids);
            QFAIL("a clearing over the packet was sent");
        } catch (const EMyError& erro) {
            QVERIFY2(Contem(erro.Message, "max_allowed_packet = 1048576") && Contem(erro.Message, "nada foi alterado"),
                     erro.Message.c_str());
        }
        QCOMPARE(Todos(), antes);
        ids.resize(100000);
        QCOMPARE(Apagar(ids).Numero, int64_t(1));  // the refused one left no record
        QVERIFY(Todos() != antes);
        const Saida s = Restaurar({"1"});
        QVERIFY2(s.status == 0, s.erros.c_str());
        QVERIFY2(Contem(s.texto, "100000 produto(s) restaurado(s); total 100000."), (s.texto + s.erros).c_str());
        QCOMPARE(Todos(), antes);
    }

    // The applied mark failing after the store's commit: the clearing is
    // done and says so; the next listing finds it applied.
    void marcaQueFalhaEConferida() {
        std::unique_ptr<SqliteDatabase> outro;
        std::unique_ptr<SqliteTransaction> bloqueio;
        TPassosDaLimpeza passos;
        passos.AntesDeConfirmar = [&] {
            outro = std::make_unique<SqliteDatabase>(Jornal(), 0);
            bloqueio = std::make_unique<SqliteTransaction>(*outro);
        };
        const TResultadoLimpeza r = Apagar(kListados, passos);
        QVERIFY2(Contem(r.AvisoDaMarca, "limpeza número 1") && Contem(r.AvisoDaMarca, "em uso"),
                 r.AvisoDaMarca.c_str());
        bloqueio.reset();
        outro.reset();
        QCOMPARE(TJornalLimpezas().Listar()[0].Estado, std::string(kLimpezaNaoAplicada));
        const Saida lista = Restaurar({});
        QVERIFY2(Contem(lista.texto, "14  aplicada"), lista.texto.c_str());
        QCOMPARE(TJornalLimpezas().Listar()[0].Estado, std::string(kLimpezaAplicada));
    }

    // On MyISAM the copy and the UPDATE run under LOCK TABLES: a message
    // changed from another connection meanwhile waits, and is not cleared.
    void myisamTravaATabela() {
        db->Exec("ALTER TABLE produto ENGINE = MyISAM");
        std::thread outro;
        TPassosDaLimpeza passos;
        passos.DepoisDaCopia = [&] {
            outro = std::thread(
                [this] { db->Exec("UPDATE produto SET msgvenda = 'Mudou no meio' WHERE produto_id = 10"); });
            QTest::qWait(300);
        };
        Apagar(kListados, passos);
        outro.join();
        QCOMPARE(db->Query("SELECT msgvenda FROM produto WHERE produto_id = 10")[0][0],
                 std::optional<std::string>("Mudou no meio"));
        TJornalLimpezas jornal;
        QCOMPARE(jornal.Produtos(1)[0].MsgVenda, std::optional<std::string>("Oferecer o xarope infantil."));
        const Saida s = Restaurar({"1"});
        QCOMPARE(s.status, 0);
        QVERIFY2(Contem(s.texto, "13 produto(s) restaurado(s); 1 mantido(s) por terem mensagem nova"), s.texto.c_str());
    }

    // Listing where nothing was ever cleared creates nothing; a journal the
    // user may only read is still listed and restored from, and the restore
    // that cannot mark it says so with a status of its own.
    void jornalAusenteESomenteLeitura() {
        const Saida vazia = Restaurar({});
        QCOMPARE(vazia.status, 0);
        QVERIFY2(Contem(vazia.texto, "Nenhuma limpeza registrada."), vazia.texto.c_str());
        QVERIFY(!QFileInfo::exists(QFileInfo(QString::fromStdString(Jornal())).path()));
        QCOMPARE(Restaurar({"1"}).status, 1);

        Apagar();
        const QString arquivo = QString::fromStdString(Jornal());
        QVERIFY(QProcess::execute("mount",
                                  {"--bind", "-o", "ro", QFileInfo(arquivo).path(), QFileInfo(arquivo).path()}) == 0 ||
                QFile::setPermissions(arquivo, QFile::ReadOwner));
        if (access(Jornal().c_str(), W_OK) == 0) {
            QProcess::execute("umount", {QFileInfo(arquivo).path()});
            QSKIP("the journal stays writable here (root without a read-only mount)");
        }
        const Saida lista = Restaurar({});
        const Saida s = Restaurar({"1"});
        QProcess::execute("umount", {QFileInfo(arquivo).path()});
        QVERIFY2(Contem(lista.texto, "14  aplicada"), lista.texto.c_str());
        QCOMPARE(s.status, 3);
        QVERIFY2(Contem(s.texto, "14 produto(s) restaurado(s)") && Contem(s.erros, "não pôde ser marcada"),
                 (s.texto + s.erros).c_str());
    }

    // A crash while the journal was being written leaves it hot (its
    // "-journal" beside it; nothing was cleared). Whoever may write the
    // folder undoes the write as the journal is opened; a user who may only
    // read is told what happened, that nothing was lost and who can undo
    // it, and still lists, from a copy with the write undone.
    void gravacaoInterrompida_data() {
        QTest::addColumn<bool>("leitor");
        QTest::newRow("quem pode gravar") << false;
        QTest::newRow("quem só pode ler") << true;
    }
    void gravacaoInterrompida() {
        QFETCH(bool, leitor);
        Apagar();
        const QString jornal = QString::fromStdString(Jornal());
        const QString desfazer = jornal + "-journal";
        {
            // The pair of files as a crash in the middle of a commit leaves
            // them: the cleared records' pages already written over.
            const QString quente = dados->filePath("quente.sqlite");
            QVERIFY(QFile::copy(jornal, quente));
            SqliteDatabase escrita(quente.toStdString(), 0, SqliteDatabase::Mode::Write);
            escrita.Exec(
                "PRAGMA cache_size = 2; BEGIN IMMEDIATE; DELETE FROM produto_limpo; DELETE FROM limpeza;"
                " INSERT INTO bloco VALUES (-1, zeroblob(2000000))");
            QVERIFY(QFile::remove(jornal));
            QVERIFY(QFile::copy(quente, jornal) && QFile::copy(quente + "-journal", desfazer));
            escrita.Exec("ROLLBACK");
        }
        const QString pastaDoJornal = QFileInfo(jornal).path();
        if (leitor && QProcess::execute("mount", {"--bind", "-o", "ro", pastaDoJornal, pastaDoJornal}) != 0)
            QSKIP("no read-only mount here");
        const Saida lista = Restaurar({});
        const Saida mostrar = Restaurar({"1", "--mostrar"});
        if (leitor) QProcess::execute("umount", {pastaDoJornal});
        QCOMPARE(lista.status, 0);
        QVERIFY2(Contem(lista.texto, "14  aplicada"), (lista.texto + lista.erros).c_str());
        QCOMPARE(mostrar.status, 0);
        QVERIFY2(Contem(mostrar.texto,
                        "10\t7891058001155\tACETILCISTEÍNA 600MG ENVELOPE C/16\tOferecer o xarope infantil.\n"),
                 (mostrar.texto + mostrar.erros).c_str());
        QCOMPARE(QFileInfo::exists(desfazer), leitor);
        if (!leitor) {
            QVERIFY2(lista.erros.empty() && mostrar.erros.empty(), (lista.erros + mostrar.erros).c_str());
            return;
        }
        for (const Saida& s : {lista, mostrar})
            QVERIFY2(Contem(s.erros, "gravação interrompida") && Contem(s.erros, "Nada foi perdido") &&
                         Contem(s.erros, "quem pode desfazê-la") && Contem(s.erros, desfazer.toStdString()),
                     s.erros.c_str());
        // The next user who may write undoes it.
        const Saida depois = Restaurar({});
        QVERIFY2(depois.erros.empty() && Contem(depois.texto, "14  aplicada"), (depois.texto + depois.erros).c_str());
        QVERIFY(!QFileInfo::exists(desfazer));
    }

    // A journal of a format before today's schema is upgraded once, in
    // place, and restored from byte for byte.
    void jornalAntigoAtualizado_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("versão 0") << "jornal_versao0.sql";
        QTest::newRow("versão 2") << "jornal_versao2.sql";
    }
    void jornalAntigoAtualizado() {
        QFETCH(QString, arquivo);
        const QStringList antes = Todos();
        QDir().mkpath(QFileInfo(QString::fromStdString(Jornal())).path());
        {
            SqliteDatabase antigo(Jornal(), 0);
            QFile fixture(QString::fromStdString(PrivateMariaDb::FixturePath(arquivo.toStdString())));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            antigo.Exec(fixture.readAll().toStdString());
            antigo.Exec("UPDATE limpeza SET servidor = '127.0.0.1:" + std::to_string(db->Port()) + "', banco = '" +
                        db->Database() + "'");
        }
        db->Exec("UPDATE produto SET msgvenda = NULL, lojas_leram = '*' WHERE produto_id IN (10, 20)");
        const Saida s = Restaurar({"1"});
        QCOMPARE(s.status, 0);
        QVERIFY2(Contem(s.texto, "2 produto(s) restaurado(s); total 2."), (s.texto + s.erros).c_str());
        QCOMPARE(Todos(), antes);
        SqliteDatabase atualizado(Jornal(), 0);
        QCOMPARE(atualizado.QueryInt("PRAGMA user_version"), int64_t(TJornalLimpezas::kVersaoEsquema));
    }

    // The journal and its folder are never opened through a link.
    void linksRecusados_data() {
        QTest::addColumn<bool>("pastaELink");
        QTest::newRow("arquivo") << false;
        QTest::newRow("pasta") << true;
    }
    void linksRecusados() {
        QFETCH(bool, pastaELink);
        const QString caminho = QString::fromStdString(Jornal());
        const QString alvo = dados->filePath("alvo");
        QDir().mkpath(alvo);
        if (pastaELink) {
            QDir().mkpath(dados->filePath("share"));
            QVERIFY(QFile::link(alvo, QFileInfo(caminho).path()));
        } else {
            QDir().mkpath(QFileInfo(caminho).path());
            QVERIFY(QFile::link(alvo + "/x.sqlite", caminho));
        }
        const QStringList antes = Todos();
        try {
            Apagar();
            QFAIL("the journal was opened through a link");
        } catch (const EJornalLimpezas& erro) {
            QVERIFY2(Contem(erro.Message, "link simbólico"), erro.Message.c_str());
        }
        QCOMPARE(Todos(), antes);
        QVERIFY(!QFileInfo::exists(alvo + "/x.sqlite"));
        QVERIFY2(Contem(Restaurar({}).erros, "link simbólico"), "listing through a link");
    }

    // A damaged file is named and the user told what to do.
    void jornalDanificado() {
        QDir().mkpath(QFileInfo(QString::fromStdString(Jornal())).path());
        testutil::WriteFile(QString::fromStdString(Jornal()), QByteArray(8192, 'Z'));
        const Saida s = Restaurar({});
        QCOMPARE(s.status, 1);
        QVERIFY2(Contem(s.erros, Jornal() + " está danificado") && Contem(s.erros, ".danificado"), s.erros.c_str());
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

    void argumentosErrados_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("não é número") << QStringList{"um"};
        QTest::newRow("opção desconhecida") << QStringList{"1", "--tudo"};
        QTest::newRow("três") << QStringList{"1", "--mostrar", "2"};
    }
    void argumentosErrados() {
        QFETCH(QStringList, argumentos);
        ArgumentosModo args;
        for (const QString& a : argumentos) args.push_back(a.toStdString());
        const Saida s = Restaurar(args);
        QCOMPARE(s.status, 2);
        QVERIFY2(Contem(s.erros, "Uso:"), s.erros.c_str());
    }

    // Old clearings are pruned at the next clearing, except the newest one
    // of a product; each message text is stored once.
    void retencao() {
        Apagar({10, 20});
        Apagar({10});
        Apagar({10});
        {
            SqliteDatabase jornal(Jornal(), 0);
            jornal.Exec("UPDATE limpeza SET momento = datetime('now', 'localtime', '-200 days')");
            QCOMPARE(jornal.QueryInt("SELECT COUNT(*) FROM mensagem"), int64_t(2));
        }
        Apagar({10});
        std::vector<int64_t> restam;
        for (const TLimpeza& l : TJornalLimpezas().Listar()) restam.push_back(l.Numero);
        QCOMPARE(restam, (std::vector<int64_t>{4, 1}));  // 1 is still the newest clearing of product 20
        SqliteDatabase jornal(Jornal(), 0);
        QCOMPARE(jornal.QueryInt("SELECT COUNT(*) FROM produto_limpo"), int64_t(3));
    }

    // The installed program keeps the computer's journal; from anywhere
    // else, the user's own.
    void localDoJornal_data() {
        QTest::addColumn<QString>("executavel");
        QTest::addColumn<bool>("doSistema");
        QTest::newRow("pacote") << "/opt/apagar-mensagem-venda" << true;
        QTest::newRow("pacote, barra no fim") << "/opt/apagar-mensagem-venda/" << true;
        QTest::newRow("outra pasta de nome parecido") << "/opt/apagar-mensagem-venda-velho" << false;
        QTest::newRow("árvore de build") << "/home/loja/build/app" << false;
    }
    void localDoJornal() {
        QFETCH(QString, executavel);
        QFETCH(bool, doSistema);
        const TLocalJornal local = LocalDoJornal(executavel.toStdString());
        QCOMPARE(local.DoSistema, doSistema);
        QCOMPARE(local.Pasta, doSistema ? std::string("/var/lib/apagar-mensagem-venda")
                                        : dados->filePath("share/apagar-mensagem-venda").toStdString());
    }

    // A relative XDG_DATA_HOME is ignored: the journal does not move with
    // the working folder.
    void jornalComXdgRelativo() {
        const QByteArray antes = qgetenv("XDG_DATA_HOME");
        const auto devolver = qScopeGuard([&] { qputenv("XDG_DATA_HOME", antes); });
        qputenv("XDG_DATA_HOME", "relativo/share");
        QCOMPARE(LocalDoJornal("/home/loja/build/app").Pasta,
                 (QDir::homePath() + "/.local/share/apagar-mensagem-venda").toStdString());
    }

    // --mostrar prints what the clearing removed, product by product.
    void mostrar() {
        Apagar();
        const Saida s = Restaurar({"1", "--mostrar"});
        QCOMPARE(s.status, 0);
        QVERIFY2(
            Contem(s.texto, "10\t7891058001155\tACETILCISTEÍNA 600MG ENVELOPE C/16\tOferecer o xarope infantil.\n"),
            s.texto.c_str());
        QCOMPARE(QString::fromStdString(s.texto).count('\n'), 16);
    }
};

QTEST_MAIN(TestRestaurar)
#include "test_restaurar.moc"
