// The clearing journal's file on its own (no server): the texts kept once
// and read back byte for byte, an older file brought up to today's schema
// with every record and text, and the faults a file can carry.
#include <QtTest>

#include <QCryptographicHash>
#include <cstring>
#include <tuple>

#include "data/UCopiaEmParalelo.h"
#include "data/UJornalLimpezas.h"
#include "platform/sqlite/Sqlite.h"

namespace {

using Linha = std::tuple<int64_t, std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                         std::optional<std::string>>;
Linha Tupla(const TProdutoLimpo& p) { return {p.ProdutoId, p.Barras, p.Descricao, p.MsgVenda, p.LojasLeram}; }
std::vector<Linha> Tuplas(const std::vector<TProdutoLimpo>& produtos) {
    std::vector<Linha> linhas;
    for (const TProdutoLimpo& p : produtos) linhas.push_back(Tupla(p));
    return linhas;
}

TLimpeza Nova() {
    TLimpeza l;
    l.Momento = "2026-12-19 18:00:00";
    l.Usuario = "caixa";
    l.Servidor = "127.0.0.1:3306";
    l.Banco = "loja";
    l.LojasLeram = "*";
    return l;
}

int64_t Registrar(TJornalLimpezas& jornal, const std::vector<TProdutoLimpo>& produtos) {
    const auto registro = jornal.Iniciar(Nova());
    for (const TProdutoLimpo& p : produtos) registro->Adicionar(p);
    return registro->Confirmar();
}

// Texts of every kind: words repeated across texts as a store's are, one
// longer than a block, a NUL inside, empty, none, and one text twice.
std::vector<TProdutoLimpo> ProdutosVariados() {
    std::vector<TProdutoLimpo> produtos;
    for (int i = 1; i <= 400; ++i)
        produtos.push_back({i, "789" + std::to_string(1000000 + i), "PRODUTO " + std::to_string(i),
                            "Oferecer o cartão fidelidade ao cliente nº " + std::to_string(i * 7919) +
                                " antes de finalizar a venda; válido até o fim do mês.",
                            i % 3 ? std::optional<std::string>("*") : std::nullopt});
    produtos.push_back({501, std::nullopt, "", std::string(100000, 'x') + "ção", "B"});
    produtos.push_back({502, "0001", "NUL", std::string("antes\0depois", 12), std::nullopt});
    produtos.push_back({503, "0002", "VAZIA", std::string(), std::string()});
    produtos.push_back({504, "0003", "SEM", std::nullopt, "*"});
    produtos.push_back({505, "0004", "REPETIDA", produtos[0].MsgVenda, "*"});
    return produtos;
}

int64_t Contar(const std::string& caminho, const std::string& tabela) {
    SqliteDatabase banco(caminho, 0, SqliteDatabase::Mode::ReadOnly);
    return banco.QueryInt("SELECT COUNT(*) FROM " + tabela);
}

}  // namespace

class TestJornalLimpezas : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> pasta;
    std::string Caminho() const { return pasta->filePath("limpezas.sqlite").toStdString(); }

private slots:
    void init() { pasta = std::make_unique<QTemporaryDir>(); }

    // Read back byte for byte; a later clearing of the same texts stores
    // none of them again, and the texts span several blocks.
    void textosGuardadosUmaVez() {
        const std::vector<TProdutoLimpo> produtos = ProdutosVariados();
        TJornalLimpezas jornal(Caminho());
        const int64_t primeira = Registrar(jornal, produtos);
        const int64_t textos = Contar(Caminho(), "mensagem");
        QCOMPARE(textos, int64_t(403));
        QVERIFY(Contar(Caminho(), "bloco") > 2);
        const int64_t segunda = Registrar(jornal, produtos);
        QCOMPARE(Contar(Caminho(), "mensagem"), textos);
        QCOMPARE(Tuplas(jornal.Produtos(primeira)), Tuplas(produtos));
        QCOMPARE(Tuplas(jornal.Produtos(segunda)), Tuplas(produtos));
        QCOMPARE(jornal.Limpeza(segunda)->Produtos, int64_t(produtos.size()));
        QCOMPARE(jornal.Limpeza(segunda)->Estado, std::string(kLimpezaNaoAplicada));
    }

    // A record left without Confirmar keeps nothing.
    void registroSemConfirmar() {
        TJornalLimpezas jornal(Caminho());
        {
            const auto registro = jornal.Iniciar(Nova());
            registro->Adicionar({1, "1", "A", "texto", "*"});
        }
        QVERIFY(jornal.Listar().empty());
        QCOMPARE(Contar(Caminho(), "mensagem"), int64_t(0));
    }

    // Another text already holds the key of a new one: the new one takes
    // the next key, and both read back as they were.
    void chaveDeOutroTexto() {
        const std::string texto = "Mensagem cuja chave já é de outra";
        QCryptographicHash sha(QCryptographicHash::Sha256);
        sha.addData(QByteArray::fromStdString(texto));
        const QByteArrayView digest = sha.resultView();
        QCOMPARE(digest.size(), 32);
        int64_t chave = 0;
        std::memcpy(&chave, digest.data(), sizeof chave);
        TJornalLimpezas jornal(Caminho());
        const int64_t outra = Registrar(jornal, {{1, std::nullopt, std::nullopt, "Outro texto", std::nullopt}});
        {
            SqliteDatabase banco(Caminho(), 0, SqliteDatabase::Mode::Write);
            banco.Exec("UPDATE mensagem SET id = " + std::to_string(chave));
            banco.Exec("UPDATE produto_limpo SET mensagem = " + std::to_string(chave));
        }
        const int64_t nova = Registrar(jornal, {{2, std::nullopt, std::nullopt, texto, std::nullopt}});
        QCOMPARE(jornal.Produtos(outra)[0].MsgVenda, std::optional<std::string>("Outro texto"));
        QCOMPARE(jornal.Produtos(nova)[0].MsgVenda, std::optional<std::string>(texto));
        QCOMPARE(Contar(Caminho(), "mensagem"), int64_t(2));
    }

    // A block that does not decompress is named, not read as another text.
    void blocoDanificado() {
        TJornalLimpezas jornal(Caminho());
        const int64_t numero = Registrar(jornal, {{1, "1", "A", "texto", "*"}});
        {
            SqliteDatabase banco(Caminho(), 0, SqliteDatabase::Mode::Write);
            banco.Exec("UPDATE bloco SET dados = X'0100000078'");
        }
        try {
            jornal.Produtos(numero);
            QFAIL("a damaged block was read");
        } catch (const EJornalLimpezas& erro) {
            QVERIFY2(QString::fromStdString(erro.Message).contains("danificado"), erro.Message.c_str());
        }
    }

    // The copy passed between two threads arrives whole and in order; a
    // failure of either side ends both and is passed on, the reader
    // stopping long before the end when the writer failed.
    void copiaEmParalelo_data() {
        QTest::addColumn<int>("leitorFalhaEm");
        QTest::addColumn<int>("gravadorFalhaEm");
        QTest::newRow("inteira") << 0 << 0;
        QTest::newRow("leitor falha") << 2500 << 0;
        QTest::newRow("gravador falha") << 0 << 1500;
    }
    void copiaEmParalelo() {
        QFETCH(int, leitorFalhaEm);
        QFETCH(int, gravadorFalhaEm);
        constexpr int kTotal = 100000;
        int lidos = 0;
        std::vector<int64_t> gravados;
        bool trocado = false;  // a text that is not its product's (checked off the writer's thread)
        const auto ler = [&](TProdutoLimpo& p) {
            if (++lidos == leitorFalhaEm) throw Exception("leitor");
            p = {lidos, std::nullopt, std::nullopt, std::to_string(lidos), std::nullopt};
            return lidos <= kTotal;
        };
        const auto gravar = [&](const TProdutoLimpo& p) {
            if (static_cast<int>(gravados.size()) + 1 == gravadorFalhaEm) throw Exception("gravador");
            trocado = trocado || p.MsgVenda != std::to_string(p.ProdutoId);
            gravados.push_back(p.ProdutoId);
        };
        try {
            CopiarEmParalelo(ler, gravar);
            QVERIFY(leitorFalhaEm == 0 && gravadorFalhaEm == 0);
        } catch (const Exception& erro) {
            QCOMPARE(erro.Message, std::string(leitorFalhaEm ? "leitor" : "gravador"));
        }
        const int esperados = leitorFalhaEm ? leitorFalhaEm - 1 : gravadorFalhaEm ? gravadorFalhaEm - 1 : kTotal;
        if (!leitorFalhaEm) QCOMPARE(static_cast<int>(gravados.size()), esperados);
        QVERIFY(static_cast<int>(gravados.size()) <= esperados);
        QVERIFY(!trocado);
        for (size_t i = 0; i < gravados.size(); ++i) QCOMPARE(gravados[i], int64_t(i + 1));
        if (gravadorFalhaEm) QVERIFY2(lidos < kTotal / 2, std::to_string(lidos).c_str());
    }

    // A file of an older schema is brought up to today's in place, once,
    // with every record and text; read only, it is read as it is.
    void jornalAntigo_data() {
        QTest::addColumn<QString>("fixture");
        // Where the older file keeps a product's text.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("origem");
        QTest::newRow("versão 0") << "jornal_versao0.sql"
                                  << "p.msgvenda"
                                  << "produto_limpo p";
        QTest::newRow("versão 2") << "jornal_versao2.sql"
                                  << "m.texto"
                                  << "produto_limpo p LEFT JOIN mensagem m ON m.id = p.mensagem";
    }
    void jornalAntigo() {
        QFETCH(QString, fixture);
        QFETCH(QString, texto);
        QFETCH(QString, origem);
        std::vector<std::vector<Linha>> esperado;
        int64_t textos = 0;
        {
            SqliteDatabase antigo(Caminho(), 0);
            QFile sql(QStringLiteral(AMV_FIXTURES "/") + fixture);
            QVERIFY(sql.open(QIODevice::ReadOnly));
            antigo.Exec(sql.readAll().toStdString());
            for (int64_t n = 1; n <= antigo.QueryInt("SELECT MAX(numero) FROM limpeza"); ++n) {
                SqliteStatement linha(antigo, "SELECT p.produto_id, p.barras, p.descricao, " + texto.toStdString() +
                                                  ", p.lojas_leram FROM " + origem.toStdString() +
                                                  " WHERE p.limpeza = ? ORDER BY p.produto_id");
                linha.Bind(1, n);
                esperado.emplace_back();
                while (linha.Step())
                    esperado.back().push_back({linha.ColumnInt(0), linha.ColumnText(1), linha.ColumnText(2),
                                               linha.ColumnText(3), linha.ColumnText(4)});
            }
            textos = antigo.QueryInt("SELECT COUNT(DISTINCT " + texto.toStdString() + ") FROM " + origem.toStdString());
        }
        const auto lido = TJornalLimpezas::Abrir(TJornalLimpezas::TModo::Ler, Caminho());
        QCOMPARE(Tuplas(lido->Produtos(1)), esperado[0]);

        const auto jornal = TJornalLimpezas::Abrir(TJornalLimpezas::TModo::Usar, Caminho());
        const std::vector<TLimpeza> limpezas = jornal->Listar();
        QCOMPARE(limpezas.size(), esperado.size());
        for (const TLimpeza& l : limpezas) {
            QCOMPARE(Tuplas(jornal->Produtos(l.Numero)), esperado[static_cast<size_t>(l.Numero - 1)]);
            QCOMPARE(l.Produtos, int64_t(esperado[static_cast<size_t>(l.Numero - 1)].size()));
        }
        QCOMPARE(limpezas.back().Estado, std::string(kLimpezaAplicada));
        SqliteDatabase atualizado(Caminho(), 0, SqliteDatabase::Mode::ReadOnly);
        QCOMPARE(atualizado.QueryInt("PRAGMA user_version"), int64_t(TJornalLimpezas::kVersaoEsquema));
        QCOMPARE(atualizado.QueryInt("SELECT COUNT(*) FROM mensagem"), textos);
        QCOMPARE(atualizado.QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%antig%'"), int64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestJornalLimpezas)
#include "test_jornal_limpezas.moc"
