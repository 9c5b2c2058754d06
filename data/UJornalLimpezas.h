#pragma once
// The clearing journal: one SQLite file per computer that keeps, for every
// clearing, when, where and by whom it ran and, per product, the columns it
// empties as they were in the store's database just before. Nothing is
// cleared without its record committed here first; a clearing is put back
// from here.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/SysUtils.h"

class QTemporaryDir;
class SqliteDatabase;
class SqliteTransaction;
class TGravadorDeProdutos;
class TMyConnection;
class TMyQuery;
struct LojaDoBanco;

// Any failure of the journal; the message names the journal's file and says
// what to do.
class EJornalLimpezas : public Exception {
public:
    using Exception::Exception;
};

// The states of a clearing: written before the store's UPDATE ("não
// aplicada" until the store committed it or a later check against the
// database told what happened), applied, never applied (checked: the store
// kept its messages), restored once put back, restored in part when a
// restore stopped between its batches (without transactions; a restore run
// again completes it). A restore writes "restauração não confirmada" before
// its first statement and "restaurada" after the store's commit: a record
// left so (the program ended between the two) is checked against the
// database at the next listing.
inline constexpr char kLimpezaNaoAplicada[] = "não aplicada";
inline constexpr char kLimpezaAplicada[] = "aplicada";
inline constexpr char kLimpezaNuncaAplicada[] = "nunca aplicada";
inline constexpr char kLimpezaRestaurada[] = "restaurada";
inline constexpr char kLimpezaRestauradaEmParte[] = "restaurada em parte";
inline constexpr char kLimpezaRestauracaoNaoConfirmada[] = "restauração não confirmada";

struct TLimpeza {
    int64_t Numero = 0;
    std::string Momento;     // local date and time, "yyyy-MM-dd HH:mm:ss"
    std::string Usuario;     // the operating-system user
    std::string Servidor;    // host:port of the settings, as shown to people
    std::string Banco;       // the store's database
    std::string Identidade;  // what the server said of itself (empty in records of older journals)
    std::string Cnpj;        // the store's CNPJ, when identificacao_servidor has one
    std::string LojasLeram;  // the store code stamped
    int64_t Produtos = 0;
    std::string Estado;
};

// One product as the clearing found it; NULL is nullopt.
struct TProdutoLimpo {
    int64_t ProdutoId = 0;
    std::optional<std::string> Barras, Descricao, MsgVenda, LojasLeram;
};

// A later clearing's copy of a product.
struct TCopiaPosterior {
    int64_t Numero = 0;
    std::optional<std::string> MsgVenda, LojasLeram;
};

// Where the journal lives: with the installed program (the executable in
// the package's folder) the computer's folder, shared by every user of the
// group that may clear; run from anywhere else, the user's own data folder.
struct TLocalJornal {
    std::string Pasta;
    bool DoSistema = false;
};
TLocalJornal LocalDoJornal(const std::string& pastaDoExecutavel);

class TJornalLimpezas {
public:
    enum class TModo {
        Gravar,  // for a clearing: folder, file and tables created when absent
        Usar,    // for a restore: an existing file, written when it can be, else read only
        Ler,     // for a listing: an existing file, read only; nothing is created or changed
    };

    // limpezas.sqlite in LocalDoJornal(ExecutableDir()).
    static std::string CaminhoPadrao();

    // Whether a clearing could keep its copy in the journal at caminho,
    // found without creating or changing anything: the folder and the file
    // as Abrir wants them (a folder still missing: the nearest one that is
    // there), the file a journal this program reads, and both writable by
    // this user. Empty when it could; otherwise what stands in the way, as
    // the clearing would say it.
    static std::string ProblemaParaGravar(const std::string& caminho = CaminhoPadrao());

    // The journal, or nullptr when the modes Usar and Ler find no file.
    // The folder must be a real folder (not a link) of the user, or the
    // computer's folder of root; the file is never opened through a link.
    // Raises EJornalLimpezas.
    static std::unique_ptr<TJornalLimpezas> Abrir(TModo modo, const std::string& caminho = CaminhoPadrao());

    // Abrir(TModo::Gravar, caminho).
    explicit TJornalLimpezas(const std::string& caminho = CaminhoPadrao());
    ~TJornalLimpezas();
    TJornalLimpezas(const TJornalLimpezas&) = delete;
    TJornalLimpezas& operator=(const TJornalLimpezas&) = delete;

    const std::string& Caminho() const { return caminho_; }
    bool SomenteLeitura() const;
    // What the user must know of how the journal was opened (empty when
    // nothing): a write interrupted by a crash that this user may not
    // undo, the journal then read from a copy with it undone.
    const std::string& Aviso() const { return aviso_; }

    // A new record "não aplicada" with every row of produtos (columns
    // produto_id, barras, descricao, msgvenda, lojas_leram, in that order),
    // committed to the disk before it returns; its number. Número, Produtos
    // and Estado of limpeza are not used. A message text is stored once.
    int64_t Registrar(const TLimpeza& limpeza, const TMyQuery& produtos);

    // A new record "não aplicada" written as its products come, in one
    // transaction of the journal (taken when it starts, so that a journal
    // in use fails before anything else is done): nothing of it is kept
    // unless Confirmar commits it to the disk. Raises EJornalLimpezas.
    class TRegistro {
    public:
        ~TRegistro();
        TRegistro(const TRegistro&) = delete;
        TRegistro& operator=(const TRegistro&) = delete;
        void Adicionar(const TProdutoLimpo& produto);
        // Commits the record with its products; its number.
        int64_t Confirmar();

    private:
        friend class TJornalLimpezas;
        TRegistro(TJornalLimpezas& jornal, const TLimpeza& limpeza);
        TJornalLimpezas& jornal_;
        std::unique_ptr<SqliteTransaction> transacao_;
        std::unique_ptr<TGravadorDeProdutos> gravador_;
        int64_t numero_ = 0;
        int64_t produtos_ = 0;
    };
    std::unique_ptr<TRegistro> Iniciar(const TLimpeza& limpeza);
    void MarcarEstado(int64_t numero, const std::string& estado);

    // Brings every clearing of another journal (a user's own, from before the
    // computer kept one) into this one, oldest first, with new numbers and
    // their states, then renames that file to "<file>.importado". No file
    // there imports nothing. Returns how many were brought.
    int64_t Importar(const std::string& antigo);

    // Every clearing, newest first; one of them; its products by produto_id.
    std::vector<TLimpeza> Listar();
    std::optional<TLimpeza> Limpeza(int64_t numero);
    std::vector<TProdutoLimpo> Produtos(int64_t numero);

    // For each product of clearing limpeza, the copies of the later clearings
    // of the same store that may have changed it (applied, not known to be
    // unapplied, or a restore not known to have gone through), oldest first.
    std::map<int64_t, std::vector<TCopiaPosterior>> CopiasPosteriores(const TLimpeza& limpeza);

    // Prunes the clearings older than dias days, except those not yet known
    // to be applied and those that are the newest clearing of one of their
    // products in their store, and gives the space back. Returns how many
    // were pruned.
    int64_t Podar(int dias);
    // How long a clearing is kept once a newer one of the same store covers
    // all its products.
    static constexpr int kDiasDeRetencao = 90;

    // The journal's schema version (PRAGMA user_version).
    static constexpr int kVersaoEsquema = 3;

private:
    TJornalLimpezas(const std::string& caminho, TModo modo);
    void AbrirBanco(TModo modo);
    std::unique_ptr<SqliteDatabase> AbrirCopiaDesfeita();
    template <class F>
    auto Guardado(const char* acao, F&& f);
    int64_t InserirCabecalho(const TLimpeza& limpeza, int64_t produtos);
    int64_t Inserir(const TLimpeza& limpeza, const std::vector<TProdutoLimpo>& produtos);
    void Preparar(bool somenteLeitura);
    int versao_ = 0;
    std::string caminho_;
    std::string aviso_;
    std::unique_ptr<QTemporaryDir> copia_;  // before banco_: the copy goes after its connection
    std::unique_ptr<SqliteDatabase> banco_;
};

// With the computer's journal, the user's own journal of before (in the
// user's data folder) is imported into it once. Returns what went wrong, or
// an empty text; the old file stays as it was when it could not be imported.
std::string ImportarJornalDoUsuario(TJornalLimpezas& jornal);

// The operating-system user running the program.
std::string UsuarioDoSistema();

// The store's server as the settings name it: host:port of the connection.
std::string ServidorDaConexao(const TMyConnection& conexao);

// A clearing about to run on the connection, now, by this user, recorded
// with what the server says of itself.
TLimpeza NovaLimpeza(const TMyConnection& conexao, const LojaDoBanco& identidade, const std::string& lojasLeram);

// The record was made on the server of that identity (a record of an older
// journal, which has none, by the settings' host:port and database).
bool MesmaLoja(const TLimpeza& limpeza, const TMyConnection& conexao, const LojaDoBanco& identidade);
