// Clearing: the program's prepared UPDATE of every listed product, against
// the same UPDATE sent with mariadb_stmt_execute_direct and against the
// mariadb client running it; the clearing with its journal against the
// client running the same SELECT ... FOR UPDATE and UPDATE; the restore of a
// clearing against that same client pair, and against the client sending the
// restore's own statements. The messages are put back after
// every run, outside the timing.
#include <mysql.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "bench/Figures.h"
#include "bench/Processes.h"
#include "bench/Timing.h"
#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "data/URestaurarLimpeza.h"
#include "platform/sys/ScopeGuard.h"

namespace {

const std::string StoreCode = "B";

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    if (!(file << text).flush()) throw Exception("cannot write " + path);
}

// The products cleared and stamped by a run.
size_t ClearedCount(TMyConnection& admin) {
    auto count = TDao::AbrirConsulta(
        admin, "SELECT COUNT(*) FROM produto WHERE msgvenda IS NULL AND lojas_leram = \"" + StoreCode + "\"");
    return static_cast<size_t>(count->Fields(0).AsLargeInt());
}

// After a run every listed product is cleared and stamped.
void CheckCleared(TMyConnection& admin, size_t listed) {
    const size_t cleared = ClearedCount(admin);
    if (cleared != listed)
        throw Exception("the UPDATE cleared " + std::to_string(cleared) + " products of " + std::to_string(listed));
}

void CheckNoneCleared(TMyConnection& admin) {
    if (const size_t left = ClearedCount(admin); left != 0)
        throw Exception("the restore left " + std::to_string(left) + " products cleared");
}

// The same UPDATE, the code bound, prepared and executed in one round trip.
void ExecuteDirect(TMyConnection& connection, const std::string& sql, const std::string& code) {
    MYSQL_STMT* stmt = mysql_stmt_init(connection.Handle());
    ScopeGuard close([stmt] { mysql_stmt_close(stmt); });
    unsigned int count = 1;
    unsigned long length = code.size();
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = const_cast<char*>(code.data());
    bind.buffer_length = length;
    bind.length = &length;
    if (mysql_stmt_attr_set(stmt, STMT_ATTR_PREBIND_PARAMS, &count) != 0 || mysql_stmt_bind_param(stmt, &bind) != 0 ||
        mariadb_stmt_execute_direct(stmt, sql.data(), sql.size()) != 0)
        throw Exception(std::string("execute_direct: ") + mysql_stmt_error(stmt));
}

// The restore as a client would send it: one transaction, the locking
// SELECT, the program's own UPDATE statements for every product.
void WriteRestoreFile(TMyConnection& connection, const std::vector<TProdutoLimpo>& products,
                      const std::string& lockingSelect, const std::string& path) {
    std::vector<const TProdutoLimpo*> rows;
    for (const TProdutoLimpo& p : products) rows.push_back(&p);
    std::string sql = "START TRANSACTION;\n" + lockingSelect + ";\n";
    ComandosDaRestauracao(connection, rows, [&](const std::string& update) { sql += update + ";\n"; });
    WriteFile(path, sql + "COMMIT;\n");
}

// The journal of the runs, started afresh between them.
class BenchJournal {
public:
    explicit BenchJournal(std::string path) : path_(std::move(path)) { Reset(); }
    ~BenchJournal() { unlink(path_.c_str()); }
    TJornalLimpezas& Journal() { return *journal_; }
    void Reset() {
        journal_.reset();
        unlink(path_.c_str());
        journal_ = std::make_unique<TJornalLimpezas>(path_);
    }

private:
    std::string path_;
    std::unique_ptr<TJornalLimpezas> journal_;
};

// The journal's size for one clearing of distinct messages: every listed
// product's message made its own (its id appended), cleared into a fresh
// journal; the file against the raw bytes of the columns it copies, as the
// server sends them (UTF-8).
void JournalSize(const BenchContext& bench, TMyConnection& admin, SavedMessages& messages,
                 const std::vector<int64_t>& idList) {
    TDao::ExecutarComando(admin,
                          "UPDATE produto SET msgvenda = CONCAT(msgvenda, ' ', produto_id) WHERE msgvenda IS NOT NULL");
    ScopeGuard back([&] { messages.Restore(); });
    const auto bytes = [](const char* column) {
        return std::string("IFNULL(LENGTH(CONVERT(") + column + " USING utf8mb4)), 0)";
    };
    const auto raw = TDao::AbrirConsulta(
        admin, "SELECT SUM(LENGTH(produto_id) + " + bytes("barras") + " + " + bytes("descricao") + " + " +
                   bytes("msgvenda") + " + " + bytes("lojas_leram") +
                   "), COUNT(DISTINCT BINARY msgvenda) FROM produto WHERE produto_id IN(" + IdsEmTexto(idList) + ")");
    const double rawMegabytes = static_cast<double>(raw->Fields(0).AsLargeInt()) / 1e6;
    BenchJournal journal(bench.WorkFile("tamanho.sqlite"));
    ApagarMensagensComCopia(bench.Connection, journal.Journal(), idList, StoreCode);
    struct stat st {};
    if (stat(bench.WorkFile("tamanho.sqlite").c_str(), &st) != 0) throw Exception("no journal after the clearing");
    std::fprintf(stderr, "journal size N=%d: %lld distinct messages, %.1f MB raw, %.1f MB journal\n",
                 bench.Options.Products, static_cast<long long>(raw->Fields(1).AsLargeInt()), rawMegabytes,
                 static_cast<double>(st.st_size) / 1e6);
    const std::string figure = bench.Figure("journal per clearing of distinct messages");
    ReportValue(figure, bench.Options.Products, "raw bytes of the copied columns", rawMegabytes, "MB");
    ReportValue(figure, bench.Options.Products, "program", static_cast<double>(st.st_size) / 1e6, "MB");
}

}  // namespace

void RunClearing(const BenchContext& bench) {
    std::vector<int64_t> idList;
    size_t listed = 0;
    {
        LoadedList list(bench.Connection, bench.Grid);
        idList = IdsDaLista(list.Query());
        listed = static_cast<size_t>(list.Query().RecordCount());
    }
    const std::string ids = IdsEmTexto(idList);
    const std::string program = ComandoApagarMensagens(idList);
    // The program's statement with the code written in, as by hand.
    const std::string clientUpdate = " UPDATE produto SET msgvenda = NULL   , lojas_leram = \"" + StoreCode +
                                     "\" WHERE produto_id IN(" + ids + ")";
    const std::string clientFile = bench.WorkFile("update.sql");
    WriteFile(clientFile, clientUpdate + ";\n");
    const std::vector<std::string> client = ClientCommand(bench.Db);

    const auto admin = AdminConnection(bench.Db);
    SavedMessages messages(*admin);
    const std::vector<Side> sides = {
        {"program",
         [&] {
             const Stopwatch watch;
             TDao::ExecutarComando(bench.Connection, program, {StoreCode});
             const double seconds = watch.Seconds();
             CheckCleared(*admin, listed);
             return seconds;
         }},
        {"mariadb client",
         [&] {
             const double seconds = TimeProcess(client, clientFile);
             CheckCleared(*admin, listed);
             return seconds;
         }},
    };
    // execute_direct is MariaDB's own.
    const bool mariaDb = bench.Connection.ServerKind().rfind("MariaDB", 0) == 0;
    std::vector<Side> bare = {sides[0], sides[1]};
    if (mariaDb)
        bare.insert(bare.begin() + 1, Side{"execute_direct", [&] {
                                               const Stopwatch watch;
                                               ExecuteDirect(bench.Connection, program, StoreCode);
                                               const double seconds = watch.Seconds();
                                               CheckCleared(*admin, listed);
                                               return seconds;
                                           }});
    Report(bench.Figure("clearing"), bench.Options.Products, bare,
           Alternate(bench.Options.Runs, bare, [&] { messages.Restore(); }));

    // What an IT person would run by hand to keep a copy and clear.
    const std::string pairFile = bench.WorkFile("select-update.sql");
    WriteFile(pairFile, "START TRANSACTION;\n" + ComandoLerParaCopia(idList) + ";\n" + clientUpdate + ";\nCOMMIT;\n");
    const Side clientPair{"mariadb client, SELECT and UPDATE", [&] {
                              const double seconds = TimeProcess(client, pairFile);
                              CheckCleared(*admin, listed);
                              return seconds;
                          }};
    BenchJournal journal(bench.WorkFile("limpezas.sqlite"));
    const std::vector<Side> kept = {
        {"program",
         [&] {
             const Stopwatch watch;
             ApagarMensagensComCopia(bench.Connection, journal.Journal(), idList, StoreCode);
             const double seconds = watch.Seconds();
             CheckCleared(*admin, listed);
             return seconds;
         }},
        clientPair,
    };
    auto between = [&] {
        messages.Restore();
        journal.Reset();
    };
    Report(bench.Figure("clearing with its journal"), bench.Options.Products, kept,
           Alternate(bench.Options.Runs, kept, between));

    const auto clear = [&] { return ApagarMensagensComCopia(bench.Connection, journal.Journal(), idList, StoreCode); };
    const std::string restoreFile = bench.WorkFile("restore.sql");
    const std::vector<Side> restore = {
        {"program",
         [&] {
             const int64_t number = clear().Numero;
             const Stopwatch watch;
             const TResultadoRestauracao result = RestaurarLimpeza(bench.Connection, journal.Journal(), number);
             const double seconds = watch.Seconds();
             if (result.Restaurados != result.Total()) throw Exception("the restore kept products");
             CheckNoneCleared(*admin);
             return seconds;
         }},
        clientPair,
        // The server's own cost of writing the messages back: the client
        // sends the restore's own UPDATE statements after the same
        // locking SELECT, with nothing of the program around them.
        {"mariadb client, the restore's statements",
         [&] {
             const int64_t number = clear().Numero;
             WriteRestoreFile(bench.Connection, journal.Journal().Produtos(number), ComandoLerParaCopia(idList, true),
                              restoreFile);
             const double seconds = TimeProcess(client, restoreFile);
             CheckNoneCleared(*admin);
             return seconds;
         }},
    };
    Report(bench.Figure("restore"), bench.Options.Products, restore, Alternate(bench.Options.Runs, restore, between));
    messages.Restore();
    JournalSize(bench, *admin, messages, idList);
}
