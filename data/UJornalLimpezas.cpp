#include "data/UJornalLimpezas.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "data/DeploySettings.h"
#include "data/UServidorDaLoja.h"
#include "data/USituacaoArquivo.h"
#include "data/UTextosDoJornal.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"
#include "platform/db/MyRowReader.h"
#include "platform/sqlite/Sqlite.h"
#include "platform/sys/System.h"

namespace {

constexpr int kEsperaPeloBloqueioMs = 2000;
// The pages a write keeps in memory until its commit, at most: with
// SQLite's 2 MB a clearing's copy is spilled to the file while it is
// written, each spill after a sync of the undo file (a clearing of 100,000
// products took 1.28 x the client's SELECT and UPDATE so, 1.08 x with 32 MB).
constexpr int kPaginasEmMemoriaKiB = 32 * 1024;
constexpr char kArquivo[] = "limpezas.sqlite";

// Today's schema (version 3). A file of version 0 (before the version was
// kept) has produto_limpo.msgvenda in every row and no identity of the
// server; one of version 2 keeps each text in a table of its own with a
// UNIQUE index (the text twice on disk). Both are brought up to this by
// copying their products into today's tables (kDaVersao0, kDaVersao2).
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
// Products point at their message's text (UTextosDoJornal).
constexpr char kTabelasDosProdutos[] = R"(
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
ALTER TABLE produto_limpo RENAME TO produto_limpo_antigo;
ALTER TABLE limpeza ADD COLUMN identidade TEXT NOT NULL DEFAULT '';
ALTER TABLE limpeza ADD COLUMN cnpj TEXT NOT NULL DEFAULT '';
)";
constexpr char kDaVersao2[] = R"(
DROP INDEX produto_limpo_produto;
ALTER TABLE produto_limpo RENAME TO produto_limpo_antigo;
ALTER TABLE mensagem RENAME TO mensagem_antiga;
)";
// The products of an older file, with their texts as TLeitorDeTextos reads
// them, and what is dropped once they are copied.
std::string ProdutosAntigos(int versao) {
    return "SELECT p.limpeza, p.produto_id, p.barras, p.descricao, " + ColunasDoTexto(versao) +
           ", p.lojas_leram FROM produto_limpo_antigo p" +
           (versao >= 2 ? " LEFT JOIN mensagem_antiga m ON m.id = p.mensagem" : "");
}
constexpr char kSemOsAntigos[] = "DROP TABLE produto_limpo_antigo; DROP TABLE IF EXISTS mensagem_antiga;";

// The columns read of a record and of a product, by schema version: a file
// of an older version opened read only is read as it is.
std::string ColunasLimpeza(int versao) {
    return std::string("numero, momento, usuario, servidor, banco, lojas_leram, produtos, estado, ") +
           (versao >= 2 ? "identidade, cnpj" : "'', ''");
}
// The message's text as TLeitorDeTextos reads it, in columns 2 to 4 of
// the products' columns (m: the texts' table joined).
std::string ConsultaProdutos(int versao) {
    return "SELECT p.produto_id, p.lojas_leram, " + ColunasDoTexto(versao) +
           ", p.barras, p.descricao FROM produto_limpo p" +
           (versao >= 2 ? " LEFT JOIN mensagem m ON m.id = p.mensagem" : "");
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

// Why the journal at caminho could not be reached, in words; a user kept
// out of the computer's journal is told the group to join and how.
std::string Erro(const std::string& caminho) {
    const int erro = errno;
    std::string motivo = SystemErrorText(erro);
    if (erro != EACCES) return motivo;
    const std::string conselho = ConselhoDoGrupo(caminho);
    return conselho.empty() ? motivo : motivo + ". " + conselho;
}

// The folder must be a real folder (not a link): the user's own, or, for
// the computer's journal, root's with the group that may clear.
void VerificarPasta(const std::string& caminho, const std::filesystem::path& pasta, bool doSistema) {
    struct stat st {};
    if (lstat(pasta.c_str(), &st) != 0) Recusar(caminho, "a pasta " + pasta.string() + ": " + Erro(pasta.string()));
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
        Recusar(caminho, Erro(caminho));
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
        if (mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) Recusar(caminho, Erro(pasta.string()));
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
        Recusar(caminho, Erro(caminho));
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

std::string TJornalLimpezas::ProblemaParaGravar(const std::string& caminho) {
    try {
        const std::filesystem::path pasta = std::filesystem::path(caminho).parent_path();
        std::filesystem::path existente = pasta;
        struct stat st {};
        while (lstat(existente.c_str(), &st) != 0) {
            if (errno != ENOENT || existente == existente.parent_path())
                Recusar(caminho, "a pasta " + existente.string() + ": " + Erro(existente.string()));
            existente = existente.parent_path();
        }
        if (existente != pasta) {
            // The clearing makes the user's folder; the package makes the computer's.
            if (DoSistema(caminho)) Recusar(caminho, "a pasta " + pasta.string() + " não existe. Reinstale o pacote.");
            if (stat(existente.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                Recusar(caminho, existente.string() + " não é uma pasta.");
        } else if (Abrir(TModo::Ler, caminho) && access(caminho.c_str(), R_OK | W_OK) != 0) {
            Recusar(caminho, Erro(caminho) + ". " + Conselho(SQLITE_READONLY, caminho));
        }
        // SQLite writes its rollback file beside the journal.
        if (access(existente.c_str(), W_OK | X_OK) != 0)
            Recusar(caminho, "a pasta " + existente.string() + ": " + Erro(existente.string()) + ". " +
                                 Conselho(SQLITE_READONLY, caminho));
        return {};
    } catch (const EJornalLimpezas& erro) {
        return erro.Message;
    }
}

TJornalLimpezas::TJornalLimpezas(const std::string& caminho) : TJornalLimpezas(caminho, TModo::Gravar) {}

namespace {

// A write of the journal interrupted by a crash leaves "<file>-journal",
// the pages as they were before it (a hot journal). SQLite puts them back
// when a connection that may write the file and its folder reads it; a
// reader alone is refused. An empty file there is no interrupted write.
std::string ArquivoDeDesfazer(const std::string& caminho) { return caminho + "-journal"; }
bool GravacaoInterrompida(const std::string& caminho) {
    struct stat st {};
    return lstat(ArquivoDeDesfazer(caminho).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}
bool PodeDesfazer(const std::string& caminho) {
    const std::string pasta = std::filesystem::path(caminho).parent_path();
    return access(caminho.c_str(), R_OK | W_OK) == 0 && access(ArquivoDeDesfazer(caminho).c_str(), R_OK | W_OK) == 0 &&
           access(pasta.c_str(), W_OK | X_OK) == 0;
}
// Reading with a connection that may write lets SQLite undo the write.
void Desfazer(const std::string& caminho) {
    SqliteDatabase banco(caminho, kEsperaPeloBloqueioMs, SqliteDatabase::Mode::Write);
    banco.QueryInt("SELECT COUNT(*) FROM sqlite_master");
}

// Who may undo it, as the folder says.
std::string QuemPodeDesfazer(const std::string& pasta) {
    struct stat st {};
    if (stat(pasta.c_str(), &st) == 0 && (st.st_mode & S_IWGRP))
        if (const group* g = getgrgid(st.st_gid))
            return std::string("um usuário do grupo ") + g->gr_name + " ou o responsável pela informática";
    return "o dono da pasta ou o responsável pela informática";
}

std::string AvisoDeGravacaoInterrompida(const std::string& caminho) {
    const std::string pasta = std::filesystem::path(caminho).parent_path();
    return "O diário de limpezas " + caminho +
           " ficou com uma gravação interrompida: o programa ou o computador parou enquanto ele era"
           " gravado, e o arquivo " +
           ArquivoDeDesfazer(caminho) +
           " guarda como o diário estava antes. Nada foi perdido: o que foi interrompido não chegou a ser"
           " confirmado, e nenhuma limpeza vale sem a sua cópia gravada no diário. Você não pode gravar na"
           " pasta " +
           pasta +
           ", por isso a gravação interrompida não foi desfeita no arquivo: quem pode desfazê-la é o próximo"
           " usuário que puder gravar nessa pasta (" +
           QuemPodeDesfazer(pasta) +
           "), ao abrir o diário (por exemplo, com apagar-mensagem-venda --restaurar). O que é mostrado agora"
           " foi lido de uma cópia do diário com a gravação desfeita.";
}

}  // namespace

// The journal as it was before the interrupted write, for a user who may
// not undo it in place: the file and its hot journal copied to a folder of
// this user, the write undone there, the copy read only.
std::unique_ptr<SqliteDatabase> TJornalLimpezas::AbrirCopiaDesfeita() {
    copia_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/amv-jornal-XXXXXX"));
    if (!copia_->isValid())
        throw EJornalLimpezas(AvisoDeGravacaoInterrompida(caminho_) +
                              " Não foi possível fazer a cópia: " + copia_->errorString().toStdString() + ".");
    const std::string copia = copia_->filePath(QString::fromUtf8(kArquivo)).toStdString();
    std::error_code erro;
    std::filesystem::copy_file(caminho_, copia, erro);
    if (!erro) std::filesystem::copy_file(ArquivoDeDesfazer(caminho_), ArquivoDeDesfazer(copia), erro);
    if (erro)
        throw EJornalLimpezas(AvisoDeGravacaoInterrompida(caminho_) +
                              " Não foi possível fazer a cópia: " + erro.message() + ".");
    Desfazer(copia);
    return std::make_unique<SqliteDatabase>(copia, kEsperaPeloBloqueioMs, SqliteDatabase::Mode::ReadOnly);
}

TJornalLimpezas::TJornalLimpezas(const std::string& caminho, TModo modo) : caminho_(caminho) {
    if (modo == TModo::Gravar) CriarArquivo(caminho_, DoSistema(caminho_));
    Guardado("abrir", [&] {
        if (modo == TModo::Gravar || !GravacaoInterrompida(caminho_)) return AbrirBanco(modo);
        try {
            if (PodeDesfazer(caminho_)) Desfazer(caminho_);
            AbrirBanco(modo);
        } catch (const ESqliteError&) {
            if (!GravacaoInterrompida(caminho_)) throw;  // undone: the failure is another
            banco_ = AbrirCopiaDesfeita();
            Preparar(true);
            aviso_ = AvisoDeGravacaoInterrompida(caminho_);
        }
    });
}

void TJornalLimpezas::AbrirBanco(TModo modo) {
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
}

TJornalLimpezas::~TJornalLimpezas() = default;

bool TJornalLimpezas::SomenteLeitura() const { return banco_->ReadOnly(); }

// A product's row and its message's text, inside the caller's transaction.
class TGravadorDeProdutos {
public:
    explicit TGravadorDeProdutos(SqliteDatabase& banco)
        : produto_(banco,
                   "INSERT INTO produto_limpo (limpeza, produto_id, barras, descricao, mensagem, lojas_leram)"
                   " VALUES (?, ?, ?, ?, ?, ?)"),
          textos_(banco) {}
    void Gravar(int64_t limpeza, const TProdutoLimpo& p) {
        produto_.Bind(1, limpeza);
        produto_.Bind(2, p.ProdutoId);
        produto_.Bind(3, p.Barras);
        produto_.Bind(4, p.Descricao);
        if (p.MsgVenda) produto_.Bind(5, textos_.Guardar(*p.MsgVenda));
        produto_.Bind(6, p.LojasLeram);
        produto_.Step();
        produto_.Reset();
    }
    // Before the commit: the texts' last block written.
    void Concluir() { textos_.Concluir(); }

private:
    SqliteStatement produto_;
    TGravadorDeTextos textos_;
};

// The schema made or brought up to date, in one transaction; a file read
// only is read as its version is.
void TJornalLimpezas::Preparar(bool somenteLeitura) {
    if (!somenteLeitura)
        banco_->Exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON; PRAGMA cache_size = -" +
                     std::to_string(kPaginasEmMemoriaKiB));
    versao_ = static_cast<int>(banco_->QueryInt("PRAGMA user_version"));
    if (versao_ > kVersaoEsquema)
        throw EJornalLimpezas("O diário de limpezas " + caminho_ +
                              " foi gravado por uma versão mais nova do"
                              " programa (esquema " +
                              std::to_string(versao_) + "). Atualize o programa.");
    if (versao_ == kVersaoEsquema || somenteLeitura) return;
    SqliteTransaction transacao(*banco_);
    const bool vazio = banco_->QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'limpeza'") == 0;
    if (vazio) banco_->Exec(kTabelaLimpeza);
    else banco_->Exec(versao_ >= 2 ? kDaVersao2 : kDaVersao0);
    banco_->Exec(std::string(kTabelasDosTextos) + kTabelasDosProdutos);
    if (!vazio) {
        TGravadorDeProdutos gravador(*banco_);
        TLeitorDeTextos leitor(*banco_);
        SqliteStatement antigo(*banco_, ProdutosAntigos(versao_));
        while (antigo.Step())
            gravador.Gravar(antigo.ColumnInt(0), {antigo.ColumnInt(1), antigo.ColumnText(2), antigo.ColumnText(3),
                                                  leitor.Coluna(antigo, 4), antigo.ColumnText(7)});
        gravador.Concluir();
        banco_->Exec(kSemOsAntigos);
    }
    banco_->Exec("PRAGMA user_version = " + std::to_string(kVersaoEsquema));
    transacao.Commit();
    versao_ = kVersaoEsquema;
}

// The record, inside the caller's transaction, with the number of products
// it will have; its number.
int64_t TJornalLimpezas::InserirCabecalho(const TLimpeza& limpeza, int64_t produtos) {
    SqliteStatement cabecalho(*banco_,
                              "INSERT INTO limpeza (momento, usuario, servidor, banco, lojas_leram, produtos,"
                              " estado, identidade, cnpj) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    cabecalho.Bind(1, limpeza.Momento);
    cabecalho.Bind(2, limpeza.Usuario);
    cabecalho.Bind(3, limpeza.Servidor);
    cabecalho.Bind(4, limpeza.Banco);
    cabecalho.Bind(5, limpeza.LojasLeram);
    cabecalho.Bind(6, produtos);
    cabecalho.Bind(7, limpeza.Estado);
    cabecalho.Bind(8, limpeza.Identidade);
    cabecalho.Bind(9, limpeza.Cnpj);
    cabecalho.Step();
    return banco_->LastInsertRowId();
}

// The record and its products, inside the caller's transaction; its number.
int64_t TJornalLimpezas::Inserir(const TLimpeza& limpeza, const std::vector<TProdutoLimpo>& produtos) {
    const int64_t numero = InserirCabecalho(limpeza, static_cast<int64_t>(produtos.size()));
    TGravadorDeProdutos gravador(*banco_);
    for (const TProdutoLimpo& p : produtos) gravador.Gravar(numero, p);
    gravador.Concluir();
    return numero;
}

TJornalLimpezas::TRegistro::TRegistro(TJornalLimpezas& jornal, const TLimpeza& limpeza) : jornal_(jornal) {
    jornal_.Guardado("gravar", [&] {
        transacao_ = std::make_unique<SqliteTransaction>(*jornal_.banco_);
        TLimpeza nova = limpeza;
        nova.Estado = kLimpezaNaoAplicada;
        numero_ = jornal_.InserirCabecalho(nova, 0);
        gravador_ = std::make_unique<TGravadorDeProdutos>(*jornal_.banco_);
    });
}

TJornalLimpezas::TRegistro::~TRegistro() = default;

void TJornalLimpezas::TRegistro::Adicionar(const TProdutoLimpo& produto) {
    jornal_.Guardado("gravar", [&] { gravador_->Gravar(numero_, produto); });
    ++produtos_;
}

int64_t TJornalLimpezas::TRegistro::Confirmar() {
    return jornal_.Guardado("gravar", [&] {
        gravador_->Concluir();
        gravador_.reset();
        SqliteStatement total(*jornal_.banco_, "UPDATE limpeza SET produtos = ? WHERE numero = ?");
        total.Bind(1, produtos_);
        total.Bind(2, numero_);
        total.Step();
        transacao_->Commit();
        return numero_;
    });
}

std::unique_ptr<TJornalLimpezas::TRegistro> TJornalLimpezas::Iniciar(const TLimpeza& limpeza) {
    return std::unique_ptr<TRegistro>(new TRegistro(*this, limpeza));
}

int64_t TJornalLimpezas::Registrar(const TLimpeza& limpeza, const TMyQuery& produtos) {
    const auto registro = Iniciar(limpeza);
    for (int r = 1; r <= produtos.RecordCount(); ++r)
        registro->Adicionar({std::stoll(produtos.CellText(r, 0)), produtos.CellValue(r, 1), produtos.CellValue(r, 2),
                             produtos.CellValue(r, 3), produtos.CellValue(r, 4)});
    return registro->Confirmar();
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
                                  Erro(antigo) + "); suas limpezas não foram trazidas para " + caminho_ + ".");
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
        TLeitorDeTextos textos(*banco_);
        std::vector<TProdutoLimpo> produtos;
        while (linha.Step())
            produtos.push_back({linha.ColumnInt(0), linha.ColumnText(5), linha.ColumnText(6), textos.Coluna(linha, 2),
                                linha.ColumnText(1)});
        return produtos;
    });
}

std::map<int64_t, std::vector<TCopiaPosterior>> TJornalLimpezas::CopiasPosteriores(const TLimpeza& limpeza) {
    return Guardado("ler", [&] {
        const std::string mesmaLoja = limpeza.Identidade.empty()
                                          ? "l.identidade = '' AND l.servidor = ? AND l.banco = ?"
                                          : "l.identidade = ? AND l.cnpj = ?";
        // One restored in part, or whose restore was never confirmed, still
        // holds, in its products not yet back, what it changed.
        const std::string posteriores = " l.numero > ? AND l.estado IN (?, ?, ?, ?) AND " + mesmaLoja;
        const auto ligar = [&](SqliteStatement& comando) {
            comando.Bind(1, limpeza.Numero);
            comando.Bind(2, std::string(kLimpezaAplicada));
            comando.Bind(3, std::string(kLimpezaNaoAplicada));
            comando.Bind(4, std::string(kLimpezaRestauradaEmParte));
            comando.Bind(5, std::string(kLimpezaRestauracaoNaoConfirmada));
            comando.Bind(6, limpeza.Identidade.empty() ? limpeza.Servidor : limpeza.Identidade);
            comando.Bind(7, limpeza.Identidade.empty() ? limpeza.Banco : limpeza.Cnpj);
        };
        std::map<int64_t, std::vector<TCopiaPosterior>> copias;
        // Most restores are of the store's newest clearing: then there is no
        // later copy to look for among this clearing's products.
        SqliteStatement alguma(*banco_, "SELECT 1 FROM limpeza l WHERE" + posteriores + " LIMIT 1");
        ligar(alguma);
        if (!alguma.Step()) return copias;
        // Later clearings of the same store, on the products of this one.
        const std::string sql =
            "SELECT p.produto_id, l.numero, p.lojas_leram, " + ColunasDoTexto(versao_) +
            " FROM produto_limpo p JOIN limpeza l ON l.numero = p.limpeza" +
            (versao_ >= 2 ? " LEFT JOIN mensagem m ON m.id = p.mensagem" : "") + " WHERE" + posteriores +
            " AND p.produto_id IN (SELECT produto_id FROM produto_limpo WHERE limpeza = ?) ORDER BY l.numero";
        SqliteStatement posterior(*banco_, sql);
        ligar(posterior);
        posterior.Bind(8, limpeza.Numero);
        TLeitorDeTextos textos(*banco_);
        while (posterior.Step())
            copias[posterior.ColumnInt(0)].push_back(
                {posterior.ColumnInt(1), textos.Coluna(posterior, 3), posterior.ColumnText(2)});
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
            "DELETE FROM mensagem WHERE id NOT IN (SELECT mensagem FROM produto_limpo WHERE mensagem IS NOT NULL);"
            "DELETE FROM bloco WHERE id NOT IN (SELECT bloco FROM mensagem);");
        const int64_t n = banco_->QueryInt("SELECT COUNT(*) FROM podar");
        transacao.Commit();
        return n;
    });
    if (podadas > 0) Guardado("gravar", [&] { banco_->Exec("VACUUM"); });
    return podadas;
}
