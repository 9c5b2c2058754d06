#include "data/UJornalLimpezas.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/db/MyDac.h"
#include "platform/sqlite/Sqlite.h"

namespace {

constexpr int kEsperaPeloBloqueioMs = 2000;

constexpr char kEsquema[] = R"(
CREATE TABLE IF NOT EXISTS limpeza (
  numero INTEGER PRIMARY KEY AUTOINCREMENT,
  momento TEXT NOT NULL,
  usuario TEXT NOT NULL,
  servidor TEXT NOT NULL,
  banco TEXT NOT NULL,
  lojas_leram TEXT NOT NULL,
  produtos INTEGER NOT NULL,
  estado TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS produto_limpo (
  limpeza INTEGER NOT NULL REFERENCES limpeza (numero),
  produto_id INTEGER NOT NULL,
  barras TEXT,
  descricao TEXT,
  msgvenda TEXT,
  lojas_leram TEXT,
  PRIMARY KEY (limpeza, produto_id)
) WITHOUT ROWID;
)";

constexpr char kColunasLimpeza[] = "numero, momento, usuario, servidor, banco, lojas_leram, produtos, estado";

[[noreturn]] void FalhaAoAbrir(const std::string& caminho, const std::string& motivo) {
    throw EJornalLimpezas("Não foi possível abrir o diário de limpezas " + caminho + ": " + motivo);
}

// The folder (0700) and an empty file (0600), private to the user, before
// SQLite opens it; the folders above as the user's umask makes them.
void PrepararArquivo(const std::string& caminho) {
    const std::filesystem::path pasta = std::filesystem::path(caminho).parent_path();
    std::error_code erro;
    std::filesystem::create_directories(pasta.parent_path(), erro);
    if (erro) FalhaAoAbrir(caminho, erro.message());
    if (mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) FalhaAoAbrir(caminho, std::strerror(errno));
    const int fd = open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) FalhaAoAbrir(caminho, std::strerror(errno));
    close(fd);
}

TLimpeza LerLimpeza(const SqliteStatement& linha) {
    TLimpeza l;
    l.Numero = linha.ColumnInt(0);
    l.Momento = linha.ColumnText(1).value_or("");
    l.Usuario = linha.ColumnText(2).value_or("");
    l.Servidor = linha.ColumnText(3).value_or("");
    l.Banco = linha.ColumnText(4).value_or("");
    l.LojasLeram = linha.ColumnText(5).value_or("");
    l.Produtos = linha.ColumnInt(6);
    l.Estado = linha.ColumnText(7).value_or("");
    return l;
}

}  // namespace

std::string UsuarioDoSistema() {
    if (const passwd* p = getpwuid(geteuid()); p && p->pw_name) return p->pw_name;
    const char* usuario = std::getenv("USER");
    return usuario ? usuario : std::to_string(geteuid());
}

std::string ServidorDaConexao(const TMyConnection& conexao) {
    return conexao.Server + ":" + std::to_string(conexao.Port);
}

TLimpeza NovaLimpeza(const TMyConnection& conexao, const std::string& lojasLeram) {
    TLimpeza limpeza;
    limpeza.Momento = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    limpeza.Usuario = UsuarioDoSistema();
    limpeza.Servidor = ServidorDaConexao(conexao);
    limpeza.Banco = conexao.Database;
    limpeza.LojasLeram = lojasLeram;
    return limpeza;
}

std::string TJornalLimpezas::CaminhoPadrao() {
    const QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return (dados + QStringLiteral("/apagar-mensagem-venda/limpezas.sqlite")).toStdString();
}

// Runs f, turning a failure of SQLite into the journal's own error.
template <class F>
auto TJornalLimpezas::Guardado(const char* acao, F&& f) {
    try {
        return f();
    } catch (const ESqliteError& erro) {
        throw EJornalLimpezas(std::string("Não foi possível ") + acao + " o diário de limpezas " + erro.Message);
    }
}

TJornalLimpezas::TJornalLimpezas(const std::string& caminho) : caminho_(caminho) {
    PrepararArquivo(caminho_);
    Guardado("abrir", [&] {
        banco_ = std::make_unique<SqliteDatabase>(caminho_, kEsperaPeloBloqueioMs);
        banco_->Exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
        banco_->Exec(kEsquema);
    });
}

TJornalLimpezas::~TJornalLimpezas() = default;

int64_t TJornalLimpezas::Registrar(const TLimpeza& limpeza, const TMyQuery& produtos) {
    return Guardado("gravar", [&] {
        SqliteTransaction transacao(*banco_);
        SqliteStatement cabecalho(*banco_,
                                  "INSERT INTO limpeza (momento, usuario, servidor, banco, lojas_leram, produtos,"
                                  " estado) VALUES (?, ?, ?, ?, ?, ?, ?)");
        cabecalho.Bind(1, limpeza.Momento);
        cabecalho.Bind(2, limpeza.Usuario);
        cabecalho.Bind(3, limpeza.Servidor);
        cabecalho.Bind(4, limpeza.Banco);
        cabecalho.Bind(5, limpeza.LojasLeram);
        cabecalho.Bind(6, int64_t{produtos.RecordCount()});
        cabecalho.Bind(7, std::string(kLimpezaNaoAplicada));
        cabecalho.Step();
        const int64_t numero = banco_->LastInsertRowId();
        SqliteStatement produto(*banco_,
                                "INSERT INTO produto_limpo (limpeza, produto_id, barras, descricao, msgvenda,"
                                " lojas_leram) VALUES (?, ?, ?, ?, ?, ?)");
        for (int r = 1; r <= produtos.RecordCount(); ++r) {
            produto.Bind(1, numero);
            produto.Bind(2, int64_t{std::stoll(produtos.CellText(r, 0))});
            for (int c = 1; c <= 4; ++c) produto.Bind(c + 2, produtos.CellValue(r, c));
            produto.Step();
            produto.Reset();
        }
        transacao.Commit();
        return numero;
    });
}

void TJornalLimpezas::MarcarEstado(int64_t numero, const std::string& estado) {
    Guardado("gravar", [&] {
        SqliteStatement marca(*banco_, "UPDATE limpeza SET estado = ? WHERE numero = ?");
        marca.Bind(1, estado);
        marca.Bind(2, numero);
        marca.Step();
    });
}

std::vector<TLimpeza> TJornalLimpezas::Listar() {
    return Guardado("ler", [&] {
        SqliteStatement linha(*banco_, std::string("SELECT ") + kColunasLimpeza + " FROM limpeza ORDER BY numero DESC");
        std::vector<TLimpeza> limpezas;
        while (linha.Step()) limpezas.push_back(LerLimpeza(linha));
        return limpezas;
    });
}

std::optional<TLimpeza> TJornalLimpezas::Limpeza(int64_t numero) {
    return Guardado("ler", [&]() -> std::optional<TLimpeza> {
        SqliteStatement linha(*banco_, std::string("SELECT ") + kColunasLimpeza + " FROM limpeza WHERE numero = ?");
        linha.Bind(1, numero);
        if (!linha.Step()) return std::nullopt;
        return LerLimpeza(linha);
    });
}

std::vector<TProdutoLimpo> TJornalLimpezas::Produtos(int64_t numero) {
    return Guardado("ler", [&] {
        SqliteStatement linha(*banco_,
                              "SELECT produto_id, barras, descricao, msgvenda, lojas_leram FROM produto_limpo"
                              " WHERE limpeza = ? ORDER BY produto_id");
        linha.Bind(1, numero);
        std::vector<TProdutoLimpo> produtos;
        while (linha.Step())
            produtos.push_back({linha.ColumnInt(0), linha.ColumnText(1), linha.ColumnText(2), linha.ColumnText(3),
                                linha.ColumnText(4)});
        return produtos;
    });
}
