#include "data/UJornalLimpezas.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "data/DeploySettings.h"
#include "data/UServidorDaLoja.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"
#include "platform/sqlite/Sqlite.h"
#include "platform/sys/System.h"

namespace {

constexpr int kEsperaPeloBloqueioMs = 2000;
constexpr char kArquivo[] = "limpezas.sqlite";

// Today's schema (version 2). A file of version 0 (before the version was
// kept) has produto_limpo.msgvenda in every row and no identity of the
// server: kDaVersao0 and kCopiarDaVersao0 bring it up to this.
constexpr char kTabelaLimpeza[] = R"(
CREATE TABLE limpeza (
  numero INTEGER PRIMARY KEY AUTOINCREMENT,
  momento TEXT NOT NULL,
  usuario TEXT NOT NULL,
  servidor TEXT NOT NULL,
  banco TEXT NOT NULL,
  lojas_leram TEXT NOT NULL,
  produtos INTEGER NOT NULL,
  estado TEXT NOT NULL,
  identidade TEXT NOT NULL DEFAULT '',
  cnpj TEXT NOT NULL DEFAULT ''
);
)";
// A message text is stored once; products point at it.
constexpr char kTabelasDosProdutos[] = R"(
CREATE TABLE mensagem (
  id INTEGER PRIMARY KEY,
  texto TEXT NOT NULL UNIQUE
);
CREATE TABLE produto_limpo (
  limpeza INTEGER NOT NULL REFERENCES limpeza (numero),
  produto_id INTEGER NOT NULL,
  barras TEXT,
  descricao TEXT,
  mensagem INTEGER REFERENCES mensagem (id),
  lojas_leram TEXT,
  PRIMARY KEY (limpeza, produto_id)
) WITHOUT ROWID;
CREATE INDEX produto_limpo_produto ON produto_limpo (produto_id);
)";
constexpr char kDaVersao0[] = R"(
ALTER TABLE produto_limpo RENAME TO produto_limpo_0;
ALTER TABLE limpeza ADD COLUMN identidade TEXT NOT NULL DEFAULT '';
ALTER TABLE limpeza ADD COLUMN cnpj TEXT NOT NULL DEFAULT '';
)";
constexpr char kCopiarDaVersao0[] = R"(
INSERT OR IGNORE INTO mensagem (texto) SELECT msgvenda FROM produto_limpo_0 WHERE msgvenda IS NOT NULL;
INSERT INTO produto_limpo SELECT p.limpeza, p.produto_id, p.barras, p.descricao, m.id, p.lojas_leram
  FROM produto_limpo_0 p LEFT JOIN mensagem m ON m.texto = p.msgvenda;
DROP TABLE produto_limpo_0;
)";

// The columns read of a record and of a product, by schema version: a file
// of version 0 opened read only is read as it is.
std::string ColunasLimpeza(int versao) {
    return std::string("numero, momento, usuario, servidor, banco, lojas_leram, produtos, estado, ") +
           (versao >= 2 ? "identidade, cnpj" : "'', ''");
}
std::string ConsultaProdutos(int versao) {
    if (versao >= 2)
        return "SELECT p.produto_id, p.barras, p.descricao, m.texto, p.lojas_leram FROM produto_limpo p"
               " LEFT JOIN mensagem m ON m.id = p.mensagem";
    return "SELECT p.produto_id, p.barras, p.descricao, p.msgvenda, p.lojas_leram FROM produto_limpo p";
}

// What the user reads for each of SQLite's errors: what happened to the
// file and what to do.
std::string Conselho(int codigo, const std::string& caminho) {
    switch (codigo & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "O arquivo " + caminho +
               " está danificado (não é um diário de limpezas legível). Guarde uma cópia"
               " dele para o responsável pela informática e mova-o para outro nome (por exemplo " +
               caminho + ".danificado): a próxima limpeza cria um diário novo.";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "O diário " + caminho +
               " está em uso por outra janela do programa. Espere ela terminar e tente"
               " de novo.";
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return "O diário " + caminho +
               " não pode ser gravado (permissões ou disco somente leitura). Peça ao"
               " responsável pela informática que dê a você permissão de gravar nele.";
    case SQLITE_FULL: return "O disco do diário " + caminho + " está cheio. Libere espaço e tente de novo.";
    case SQLITE_IOERR:
        return "O disco falhou ao ler ou gravar o diário " + caminho + ". Verifique o disco e tente de novo.";
    case SQLITE_CANTOPEN:
        return "O diário " + caminho +
               " não pôde ser aberto (ele ou a pasta não existe, não é acessível, ou é um"
               " link simbólico). Verifique a pasta e as permissões e tente de novo.";
    default: return "Tente de novo; se persistir, chame o responsável pela informática com esta mensagem.";
    }
}

[[noreturn]] void Recusar(const std::string& caminho, const std::string& motivo) {
    throw EJornalLimpezas("Não foi possível abrir o diário de limpezas " + caminho + ": " + motivo);
}

std::string Erro() { return std::strerror(errno); }

// The folder must be a real folder (not a link): the user's own, or, for
// the computer's journal, root's with the group that may clear.
void VerificarPasta(const std::string& caminho, const std::filesystem::path& pasta, bool doSistema) {
    struct stat st {};
    if (lstat(pasta.c_str(), &st) != 0) Recusar(caminho, "a pasta " + pasta.string() + ": " + Erro());
    if (S_ISLNK(st.st_mode))
        Recusar(caminho, "a pasta " + pasta.string() +
                             " é um link simbólico, e o diário nunca é aberto por um"
                             " link. Remova o link e tente de novo.");
    if (!S_ISDIR(st.st_mode)) Recusar(caminho, pasta.string() + " não é uma pasta.");
    const bool doUsuario = st.st_uid == geteuid();
    const bool deRoot = doSistema && st.st_uid == 0 && (st.st_mode & S_IWOTH) == 0;
    if (!doUsuario && !deRoot)
        Recusar(caminho, "a pasta " + pasta.string() +
                             " pertence a outro usuário. Corrija o dono da pasta (ou"
                             " reinstale o pacote) e tente de novo.");
}

// The file, when it exists, must be a regular file, never a link.
bool ArquivoExiste(const std::string& caminho) {
    struct stat st {};
    if (lstat(caminho.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        Recusar(caminho, Erro());
    }
    if (S_ISLNK(st.st_mode))
        Recusar(caminho,
                "o arquivo é um link simbólico, e o diário nunca é aberto por um link. Remova o link e"
                " tente de novo.");
    if (!S_ISREG(st.st_mode)) Recusar(caminho, "não é um arquivo comum.");
    return true;
}

// For a clearing: the folder (0700 for the user's, as the package made it
// for the computer's) and an empty file, opened without following links.
void CriarArquivo(const std::string& caminho, bool doSistema) {
    const std::filesystem::path pasta = std::filesystem::path(caminho).parent_path();
    if (!doSistema) {
        std::error_code erro;
        std::filesystem::create_directories(pasta.parent_path(), erro);
        if (erro) Recusar(caminho, erro.message());
        if (mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) Recusar(caminho, Erro());
    }
    VerificarPasta(caminho, pasta, doSistema);
    const int fd = open(caminho.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, doSistema ? 0660 : 0600);
    // Every member of the folder's group writes the computer's journal,
    // whatever the umask of whoever cleared first.
    struct stat st {};
    if (fd >= 0 && doSistema && fstat(fd, &st) == 0 && st.st_uid == geteuid()) fchmod(fd, 0660);
    if (fd < 0) {
        if (errno == ELOOP)
            Recusar(caminho,
                    "o arquivo é um link simbólico, e o diário nunca é aberto por um link. Remova o"
                    " link e tente de novo.");
        Recusar(caminho, Erro());
    }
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
    l.Identidade = linha.ColumnText(8).value_or("");
    l.Cnpj = linha.ColumnText(9).value_or("");
    return l;
}

bool DoSistema(const std::string& caminho) {
    return std::filesystem::path(caminho).parent_path() == std::filesystem::path(DeploySettings::PastaJornalSistema);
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

TLimpeza NovaLimpeza(const TMyConnection& conexao, const LojaDoBanco& identidade, const std::string& lojasLeram) {
    TLimpeza limpeza;
    limpeza.Momento = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    limpeza.Usuario = UsuarioDoSistema();
    limpeza.Servidor = ServidorDaConexao(conexao);
    limpeza.Banco = conexao.Database;
    limpeza.Identidade = identidade.Chave;
    limpeza.Cnpj = identidade.Cnpj;
    limpeza.LojasLeram = lojasLeram;
    return limpeza;
}

bool MesmaLoja(const TLimpeza& limpeza, const TMyConnection& conexao, const LojaDoBanco& identidade) {
    if (limpeza.Identidade.empty())
        return limpeza.Servidor == ServidorDaConexao(conexao) && limpeza.Banco == conexao.Database;
    return limpeza.Identidade == identidade.Chave && limpeza.Cnpj == identidade.Cnpj;
}

namespace {
// The folder's path without "." and ".." steps or a trailing "/".
std::filesystem::path Normal(const std::string& pasta) {
    std::filesystem::path caminho = std::filesystem::path(pasta).lexically_normal();
    return caminho.has_filename() ? caminho : caminho.parent_path();
}
}  // namespace

TLocalJornal LocalDoJornal(const std::string& pastaDoExecutavel) {
    if (Normal(pastaDoExecutavel) == Normal(DeploySettings::PastaDoPrograma))
        return {DeploySettings::PastaJornalSistema, true};
    QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative XDG_DATA_HOME is no location (the XDG rules say to ignore
    // it): the journal would follow the working folder, and a restore run
    // from another one would not find the clearings.
    if (QDir::isRelativePath(dados)) dados = QDir::homePath() + QStringLiteral("/.local/share");
    return {(dados + QStringLiteral("/apagar-mensagem-venda")).toStdString(), false};
}

std::string ImportarJornalDoUsuario(TJornalLimpezas& jornal) {
    const std::string antigo = LocalDoJornal("").Pasta + "/" + kArquivo;
    if (antigo == jornal.Caminho() || jornal.SomenteLeitura()) return {};
    try {
        jornal.Importar(antigo);
        return {};
    } catch (const EJornalLimpezas& erro) {
        return erro.Message;
    }
}

std::string TJornalLimpezas::CaminhoPadrao() { return LocalDoJornal(ExecutableDir()).Pasta + "/" + kArquivo; }

// Runs f, turning a failure of SQLite into the journal's own error.
template <class F>
auto TJornalLimpezas::Guardado(const char* acao, F&& f) {
    try {
        return f();
    } catch (const ESqliteError& erro) {
        throw EJornalLimpezas(std::string("Não foi possível ") + acao + " o diário de limpezas " + caminho_ + ". " +
                              Conselho(erro.Code, caminho_) + "\nDetalhe: " + erro.Message);
    }
}

std::unique_ptr<TJornalLimpezas> TJornalLimpezas::Abrir(TModo modo, const std::string& caminho) {
    if (modo != TModo::Gravar) {
        const std::filesystem::path pasta = std::filesystem::path(caminho).parent_path();
        struct stat st {};
        if (lstat(pasta.c_str(), &st) != 0 && errno == ENOENT) return nullptr;
        VerificarPasta(caminho, pasta, DoSistema(caminho));
        if (!ArquivoExiste(caminho)) return nullptr;
    }
    return std::unique_ptr<TJornalLimpezas>(new TJornalLimpezas(caminho, modo));
}

TJornalLimpezas::TJornalLimpezas(const std::string& caminho) : TJornalLimpezas(caminho, TModo::Gravar) {}

TJornalLimpezas::TJornalLimpezas(const std::string& caminho, TModo modo) : caminho_(caminho) {
    if (modo == TModo::Gravar) CriarArquivo(caminho_, DoSistema(caminho_));
    Guardado("abrir", [&] {
        using M = SqliteDatabase::Mode;
        if (modo != TModo::Ler) {
            try {
                banco_ = std::make_unique<SqliteDatabase>(caminho_, kEsperaPeloBloqueioMs, M::Write);
                if (banco_->ReadOnly()) banco_.reset();
            } catch (const ESqliteError& erro) {
                // A file the user may only read (or a disk in trouble) can
                // still be listed and restored from.
                const int codigo = erro.Code & 0xff;
                if (modo == TModo::Gravar ||
                    (codigo != SQLITE_READONLY && codigo != SQLITE_CANTOPEN && codigo != SQLITE_PERM))
                    throw;
            }
        }
        if (!banco_) banco_ = std::make_unique<SqliteDatabase>(caminho_, kEsperaPeloBloqueioMs, M::ReadOnly);
        Preparar(banco_->ReadOnly());
    });
}

TJornalLimpezas::~TJornalLimpezas() = default;

bool TJornalLimpezas::SomenteLeitura() const { return banco_->ReadOnly(); }

// The schema made or brought up to date, in one transaction; a file read
// only is read as its version is.
void TJornalLimpezas::Preparar(bool somenteLeitura) {
    if (!somenteLeitura) banco_->Exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
    versao_ = static_cast<int>(banco_->QueryInt("PRAGMA user_version"));
    if (versao_ > kVersaoEsquema)
        throw EJornalLimpezas("O diário de limpezas " + caminho_ +
                              " foi gravado por uma versão mais nova do"
                              " programa (esquema " +
                              std::to_string(versao_) + "). Atualize o programa.");
    if (versao_ == kVersaoEsquema || somenteLeitura) return;
    SqliteTransaction transacao(*banco_);
    const bool vazio = banco_->QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'limpeza'") == 0;
    banco_->Exec(vazio ? kTabelaLimpeza : kDaVersao0);
    banco_->Exec(kTabelasDosProdutos);
    if (!vazio) banco_->Exec(kCopiarDaVersao0);
    banco_->Exec("PRAGMA user_version = " + std::to_string(kVersaoEsquema));
    transacao.Commit();
    versao_ = kVersaoEsquema;
}

// The record and its products, inside the caller's transaction; its number.
int64_t TJornalLimpezas::Inserir(const TLimpeza& limpeza, const std::vector<TProdutoLimpo>& produtos) {
    SqliteStatement cabecalho(*banco_,
                              "INSERT INTO limpeza (momento, usuario, servidor, banco, lojas_leram, produtos,"
                              " estado, identidade, cnpj) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    cabecalho.Bind(1, limpeza.Momento);
    cabecalho.Bind(2, limpeza.Usuario);
    cabecalho.Bind(3, limpeza.Servidor);
    cabecalho.Bind(4, limpeza.Banco);
    cabecalho.Bind(5, limpeza.LojasLeram);
    cabecalho.Bind(6, static_cast<int64_t>(produtos.size()));
    cabecalho.Bind(7, limpeza.Estado);
    cabecalho.Bind(8, limpeza.Identidade);
    cabecalho.Bind(9, limpeza.Cnpj);
    cabecalho.Step();
    const int64_t numero = banco_->LastInsertRowId();
    SqliteStatement mensagem(*banco_,
                             "INSERT INTO mensagem (texto) VALUES (?)"
                             " ON CONFLICT (texto) DO UPDATE SET texto = texto RETURNING id");
    SqliteStatement produto(*banco_,
                            "INSERT INTO produto_limpo (limpeza, produto_id, barras, descricao, mensagem,"
                            " lojas_leram) VALUES (?, ?, ?, ?, ?, ?)");
    std::map<std::string, int64_t> ids;  // the message texts of this clearing
    for (const TProdutoLimpo& p : produtos) {
        produto.Bind(1, numero);
        produto.Bind(2, p.ProdutoId);
        produto.Bind(3, p.Barras);
        produto.Bind(4, p.Descricao);
        if (p.MsgVenda) {
            auto [id, novo] = ids.try_emplace(*p.MsgVenda, 0);
            if (novo) {
                mensagem.Bind(1, *p.MsgVenda);
                mensagem.Step();
                id->second = mensagem.ColumnInt(0);
                mensagem.Reset();
            }
            produto.Bind(5, id->second);
        }
        produto.Bind(6, p.LojasLeram);
        produto.Step();
        produto.Reset();
    }
    return numero;
}

int64_t TJornalLimpezas::Registrar(const TLimpeza& limpeza, const TMyQuery& produtos) {
    std::vector<TProdutoLimpo> copia;
    copia.reserve(static_cast<size_t>(produtos.RecordCount()));
    for (int r = 1; r <= produtos.RecordCount(); ++r)
        copia.push_back({std::stoll(produtos.CellText(r, 0)), produtos.CellValue(r, 1), produtos.CellValue(r, 2),
                         produtos.CellValue(r, 3), produtos.CellValue(r, 4)});
    TLimpeza nova = limpeza;
    nova.Estado = kLimpezaNaoAplicada;
    return Guardado("gravar", [&] {
        SqliteTransaction transacao(*banco_);
        const int64_t numero = Inserir(nova, copia);
        transacao.Commit();
        return numero;
    });
}

int64_t TJornalLimpezas::Importar(const std::string& antigo) {
    const auto velho = Abrir(TModo::Ler, antigo);
    if (!velho) return 0;
    const std::vector<TLimpeza> limpezas = velho->Listar();
    const std::string importado = antigo + ".importado";
    return Guardado("gravar", [&] {
        SqliteTransaction transacao(*banco_);
        for (auto l = limpezas.rbegin(); l != limpezas.rend(); ++l) Inserir(*l, velho->Produtos(l->Numero));
        // Renamed before the commit: a file that cannot be renamed is not
        // imported, so it is never imported twice.
        if (std::rename(antigo.c_str(), importado.c_str()) != 0)
            throw EJornalLimpezas("O diário antigo " + antigo + " não pôde ser renomeado para " + importado + " (" +
                                  Erro() + "); suas limpezas não foram trazidas para " + caminho_ + ".");
        try {
            transacao.Commit();
        } catch (const ESqliteError&) {
            std::rename(importado.c_str(), antigo.c_str());
            throw;
        }
        return static_cast<int64_t>(limpezas.size());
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
        SqliteStatement linha(*banco_, "SELECT " + ColunasLimpeza(versao_) + " FROM limpeza ORDER BY numero DESC");
        std::vector<TLimpeza> limpezas;
        while (linha.Step()) limpezas.push_back(LerLimpeza(linha));
        return limpezas;
    });
}

std::optional<TLimpeza> TJornalLimpezas::Limpeza(int64_t numero) {
    return Guardado("ler", [&]() -> std::optional<TLimpeza> {
        SqliteStatement linha(*banco_, "SELECT " + ColunasLimpeza(versao_) + " FROM limpeza WHERE numero = ?");
        linha.Bind(1, numero);
        if (!linha.Step()) return std::nullopt;
        return LerLimpeza(linha);
    });
}

std::vector<TProdutoLimpo> TJornalLimpezas::Produtos(int64_t numero) {
    return Guardado("ler", [&] {
        SqliteStatement linha(*banco_, ConsultaProdutos(versao_) + " WHERE p.limpeza = ? ORDER BY p.produto_id");
        linha.Bind(1, numero);
        std::vector<TProdutoLimpo> produtos;
        while (linha.Step())
            produtos.push_back({linha.ColumnInt(0), linha.ColumnText(1), linha.ColumnText(2), linha.ColumnText(3),
                                linha.ColumnText(4)});
        return produtos;
    });
}

std::map<int64_t, std::vector<TCopiaPosterior>> TJornalLimpezas::CopiasPosteriores(const TLimpeza& limpeza) {
    return Guardado("ler", [&] {
        const std::string mesmaLoja = limpeza.Identidade.empty()
                                          ? "l.identidade = '' AND l.servidor = ? AND l.banco = ?"
                                          : "l.identidade = ? AND l.cnpj = ?";
        const std::string posteriores = " l.numero > ? AND l.estado IN (?, ?) AND " + mesmaLoja;
        const auto ligar = [&](SqliteStatement& comando) {
            comando.Bind(1, limpeza.Numero);
            comando.Bind(2, std::string(kLimpezaAplicada));
            comando.Bind(3, std::string(kLimpezaNaoAplicada));
            comando.Bind(4, limpeza.Identidade.empty() ? limpeza.Servidor : limpeza.Identidade);
            comando.Bind(5, limpeza.Identidade.empty() ? limpeza.Banco : limpeza.Cnpj);
        };
        std::map<int64_t, std::vector<TCopiaPosterior>> copias;
        // Most restores are of the store's newest clearing: then there is no
        // later copy to look for among this clearing's products.
        SqliteStatement alguma(*banco_, "SELECT 1 FROM limpeza l WHERE" + posteriores + " LIMIT 1");
        ligar(alguma);
        if (!alguma.Step()) return copias;
        // Later clearings of the same store, on the products of this one.
        const std::string sql =
            "SELECT p.produto_id, l.numero, " + std::string(versao_ >= 2 ? "m.texto" : "p.msgvenda") +
            ", p.lojas_leram FROM produto_limpo p JOIN limpeza l ON l.numero = p.limpeza" +
            (versao_ >= 2 ? " LEFT JOIN mensagem m ON m.id = p.mensagem" : "") + " WHERE" + posteriores +
            " AND p.produto_id IN (SELECT produto_id FROM produto_limpo WHERE limpeza = ?) ORDER BY l.numero";
        SqliteStatement posterior(*banco_, sql);
        ligar(posterior);
        posterior.Bind(6, limpeza.Numero);
        while (posterior.Step())
            copias[posterior.ColumnInt(0)].push_back(
                {posterior.ColumnInt(1), posterior.ColumnText(2), posterior.ColumnText(3)});
        return copias;
    });
}

int64_t TJornalLimpezas::Podar(int dias) {
    const int64_t podadas = Guardado("gravar", [&] {
        SqliteTransaction transacao(*banco_);
        // A clearing is kept while it is the newest of one of its products
        // in its store.
        banco_->Exec(
            "CREATE TEMP TABLE IF NOT EXISTS podar (numero INTEGER PRIMARY KEY); DELETE FROM podar;"
            "INSERT INTO podar SELECT l.numero FROM limpeza l"
            " WHERE l.momento < datetime('now', 'localtime', '-" +
            std::to_string(dias) +
            " days')"
            " AND l.estado <> '" +
            kLimpezaNaoAplicada +
            "'"
            " AND NOT EXISTS (SELECT 1 FROM produto_limpo p WHERE p.limpeza = l.numero AND NOT EXISTS ("
            "   SELECT 1 FROM produto_limpo q JOIN limpeza n ON n.numero = q.limpeza"
            "   WHERE q.produto_id = p.produto_id AND n.numero > l.numero AND n.identidade = l.identidade"
            "   AND n.cnpj = l.cnpj AND n.servidor = l.servidor AND n.banco = l.banco));"
            "DELETE FROM produto_limpo WHERE limpeza IN (SELECT numero FROM podar);"
            "DELETE FROM limpeza WHERE numero IN (SELECT numero FROM podar);"
            "DELETE FROM mensagem WHERE id NOT IN (SELECT mensagem FROM produto_limpo WHERE mensagem IS NOT NULL);");
        const int64_t n = banco_->QueryInt("SELECT COUNT(*) FROM podar");
        transacao.Commit();
        return n;
    });
    if (podadas > 0) Guardado("gravar", [&] { banco_->Exec("VACUUM"); });
    return podadas;
}
