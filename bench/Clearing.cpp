// Clearing: the program's prepared UPDATE of every listed product, against
// the same UPDATE sent with mariadb_stmt_execute_direct and against the
// mariadb client running it; the terminal's "--apagar --sim" against the
// window's F3 after its question; the clearing with its journal against the
// client running the same SELECT ... FOR UPDATE and UPDATE; the restore of a
// clearing against that same client pair, and against the client sending the
// restore's own statements. The messages are put back after
// every run, outside the timing.
#include <malloc.h>
#include <mysql.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "app/UColunasExportadas.h"
#include "app/PlanilhaExcel.h"
#include "app/ULimpezaDaLista.h"
#include "bench/Figures.h"
#include "bench/Processes.h"
#include "bench/Timing.h"
#include "data/UDao.h"
#include "data/UListaProdutos.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "platform/sys/System.h"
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

// A statement prepared once, executed with binary parameters: no literal is
// escaped by the client or parsed by the server.
class Prepared {
public:
    Prepared(TMyConnection& connection, const std::string& sql) : stmt_(mysql_stmt_init(connection.Handle())) {
        if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0) Fail("prepare");
    }
    ~Prepared() { mysql_stmt_close(stmt_); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    void Execute(std::vector<MYSQL_BIND>& binds, unsigned int arraySize = 0) {
        if (arraySize > 0 && mysql_stmt_attr_set(stmt_, STMT_ATTR_ARRAY_SIZE, &arraySize) != 0) Fail("array size");
        if (mysql_stmt_bind_param(stmt_, binds.data()) != 0 || mysql_stmt_execute(stmt_) != 0) Fail("execute");
    }

private:
    [[noreturn]] void Fail(const char* step) {
        throw Exception(std::string("prepared statement, ") + step + ": " + mysql_stmt_error(stmt_));
    }
    MYSQL_STMT* stmt_;
};

MYSQL_BIND IdBind(const int64_t& id) {
    MYSQL_BIND b{};
    b.buffer_type = MYSQL_TYPE_LONGLONG;
    b.buffer = const_cast<int64_t*>(&id);
    return b;
}

MYSQL_BIND TextBind(const std::optional<std::string>& text, unsigned long& length, my_bool& null) {
    MYSQL_BIND b{};
    b.buffer_type = MYSQL_TYPE_STRING;
    null = !text;
    length = text ? text->size() : 0;
    b.buffer = text ? const_cast<char*>(text->data()) : nullptr;
    b.buffer_length = length;
    b.length = &length;
    b.is_null = &null;
    return b;
}

// The restore's CASE batches of 250 products as prepared statements, every
// id and text a bound parameter, inside the same transaction and locking
// SELECT as the restore.
void RestoreWithBoundCase(TMyConnection& connection, const std::vector<TProdutoLimpo>& products,
                          const std::string& lockingSelect) {
    TDao::ExecutarComando(connection, "START TRANSACTION");
    TDao::AbrirConsulta(connection, lockingSelect);
    constexpr size_t batch = 250;
    std::unique_ptr<Prepared> statement;
    size_t prepared = 0;
    for (size_t first = 0; first < products.size(); first += batch) {
        const size_t rows = std::min(batch, products.size() - first);
        if (rows != prepared) {
            std::string whens, in;
            for (size_t i = 0; i < rows; ++i) {
                whens += " WHEN ? THEN ?";
                in += i == 0 ? "?" : ",?";
            }
            statement = std::make_unique<Prepared>(connection, "UPDATE produto SET msgvenda = CASE produto_id" + whens +
                                                                   " END, lojas_leram = CASE produto_id" + whens +
                                                                   " END WHERE produto_id IN(" + in + ")");
            prepared = rows;
        }
        std::vector<MYSQL_BIND> binds;
        std::vector<unsigned long> lengths(2 * rows);
        std::vector<my_bool> nulls(2 * rows);
        for (size_t i = 0; i < rows; ++i) {
            const TProdutoLimpo& p = products[first + i];
            binds.push_back(IdBind(p.ProdutoId));
            binds.push_back(TextBind(p.MsgVenda, lengths[2 * i], nulls[2 * i]));
        }
        for (size_t i = 0; i < rows; ++i) {
            const TProdutoLimpo& p = products[first + i];
            binds.push_back(IdBind(p.ProdutoId));
            binds.push_back(TextBind(p.LojasLeram, lengths[2 * i + 1], nulls[2 * i + 1]));
        }
        for (size_t i = 0; i < rows; ++i) binds.push_back(IdBind(products[first + i].ProdutoId));
        statement->Execute(binds);
    }
    TDao::ExecutarComando(connection, "COMMIT");
}

// One single-row UPDATE prepared once and executed for every product with
// MariaDB's array binding (one round trip per 20,000 products), inside the
// same transaction and locking SELECT. MySQL has no such execution.
void RestoreWithArrayBinding(TMyConnection& connection, const std::vector<TProdutoLimpo>& products,
                             const std::string& lockingSelect) {
    TDao::ExecutarComando(connection, "START TRANSACTION");
    TDao::AbrirConsulta(connection, lockingSelect);
    Prepared statement(connection, "UPDATE produto SET msgvenda = ?, lojas_leram = ? WHERE produto_id = ?");
    constexpr size_t chunk = 20000;
    for (size_t first = 0; first < products.size(); first += chunk) {
        const size_t rows = std::min(chunk, products.size() - first);
        std::vector<char*> messages(rows), codes(rows);
        std::vector<unsigned long> messageLengths(rows), codeLengths(rows);
        std::vector<char> messageNull(rows), codeNull(rows);
        std::vector<int64_t> ids(rows);
        for (size_t i = 0; i < rows; ++i) {
            const TProdutoLimpo& p = products[first + i];
            const auto put = [i](const std::optional<std::string>& text, std::vector<char*>& values,
                                 std::vector<unsigned long>& lengths, std::vector<char>& nulls) {
                values[i] = text ? const_cast<char*>(text->data()) : nullptr;
                lengths[i] = text ? text->size() : 0;
                nulls[i] = text ? STMT_INDICATOR_NONE : STMT_INDICATOR_NULL;
            };
            put(p.MsgVenda, messages, messageLengths, messageNull);
            put(p.LojasLeram, codes, codeLengths, codeNull);
            ids[i] = p.ProdutoId;
        }
        std::vector<MYSQL_BIND> binds(3);
        binds[0].buffer_type = binds[1].buffer_type = MYSQL_TYPE_STRING;
        binds[0].buffer = messages.data();
        binds[0].length = messageLengths.data();
        binds[0].u.indicator = messageNull.data();
        binds[1].buffer = codes.data();
        binds[1].length = codeLengths.data();
        binds[1].u.indicator = codeNull.data();
        binds[2].buffer_type = MYSQL_TYPE_LONGLONG;
        binds[2].buffer = ids.data();
        statement.Execute(binds, static_cast<unsigned int>(rows));
    }
    TDao::ExecutarComando(connection, "COMMIT");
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
    std::vector<Side> restore = {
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
        // The floor: the server writing the saved texts back from a table
        // that holds them, in one statement of its own.
        {"server, UPDATE ... JOIN from a table of the saved texts",
         [&] {
             clear();
             const Stopwatch watch;
             messages.Restore();
             const double seconds = watch.Seconds();
             CheckNoneCleared(*admin);
             return seconds;
         }},
    };
    // Other forms an UPDATE-only account may send, from the same copy.
    using Form = void (*)(TMyConnection&, const std::vector<TProdutoLimpo>&, const std::string&);
    const auto bound = [&](const std::string& name, Form form) {
        return Side{name, [&, form] {
                        const int64_t number = clear().Numero;
                        const std::vector<TProdutoLimpo> products = journal.Journal().Produtos(number);
                        const Stopwatch watch;
                        form(bench.Connection, products, ComandoLerParaCopia(idList, true));
                        const double seconds = watch.Seconds();
                        CheckNoneCleared(*admin);
                        return seconds;
                    }};
    };
    restore.push_back(bound("client, the CASE batches prepared, texts bound", RestoreWithBoundCase));
    if (mariaDb) restore.push_back(bound("client, one UPDATE a product, array-bound", RestoreWithArrayBinding));
    Report(bench.Figure("restore"), bench.Options.Products, restore, Alternate(bench.Options.Runs, restore, between));
    messages.Restore();
    JournalSize(bench, *admin, messages, idList);
}

namespace {

// The terminal's clearing and the window's F3 share the settings (store code
// "B", the one CheckCleared looks for), the journal's folder and the
// workbooks' folder.
class ClearingFolders {
public:
    explicit ClearingFolders(const BenchContext& bench)
        : program_(bench.WorkFile("terminal")),
          data_(bench.WorkFile("terminal-data")),
          workbooks_(bench.WorkFile("terminal-workbooks")),
          oldData_(qgetenv("XDG_DATA_HOME")) {
        for (const std::string& dir : {program_, data_, workbooks_})
            if (!QDir().mkpath(QString::fromStdString(dir))) throw Exception("cannot make " + dir);
        const std::string copy = Program();
        // A copy of an earlier figure (another label) is replaced, not written over.
        std::filesystem::remove(copy);
        std::filesystem::copy_file(AMV_BENCH_PROGRAM, copy);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        WriteBenchSettings(program_, bench.Db, "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=11\r\n");
        SetExecutableDirOverride(program_);
        CreateBenchUser(bench.Db);
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_));
    }
    ~ClearingFolders() {
        SetExecutableDirOverride("");
        qputenv("XDG_DATA_HOME", oldData_);
    }
    std::string Program() const { return program_ + "/apagar-mensagem-venda"; }
    const std::string& Workbooks() const { return workbooks_; }
    // What a run leaves: its journal and its workbook.
    void Empty() const {
        for (const std::string& dir : {data_, workbooks_}) {
            QDir(QString::fromStdString(dir)).removeRecursively();
            QDir().mkpath(QString::fromStdString(dir));
        }
    }

private:
    std::string program_, data_, workbooks_;
    QByteArray oldData_;
};

}  // namespace

void RunTerminalClearing(const BenchContext& bench) {
    const ClearingFolders folders(bench);
    const auto admin = AdminConnection(bench.Db);
    SavedMessages messages(*admin);
    size_t listed = 0;
    {
        LoadedList list(bench.Connection, bench.Grid);
        listed = static_cast<size_t>(list.Query().RecordCount());
    }
    const std::vector<std::string> terminal = {folders.Program(), "--apagar", "--sim", "--pasta", folders.Workbooks()};
    double peak = 0, windowPeak = 0;
    const std::vector<Side> sides = {
        {"program",
         [&] {
             const double seconds = TimeProcess(terminal, {}, &peak);
             CheckCleared(*admin, listed);
             return seconds;
         }},
        // What the clerk waits for in the window, from the list's load on:
        // the list, then from "Sim" on the workbook written (kept, not
        // shown), the journalled clearing and the list loaded again. The
        // terminal loads the same list before it clears.
        {"the window's list and F3: export, journal, UPDATE, the list again",
         [&] {
             malloc_trim(0);
             ResetPeakResident();
             const Stopwatch watch;
             LoadedList list(bench.Connection, bench.Grid);
             ApagarMensagensDaLista(bench.Connection, list.Query(), [&] {
                 const Variant excel = CreateExcelApplicationKeepingFilesIn(folders.Workbooks());
                 ExportarParaExcelEm(excel, ColunasDaListaDeProdutos(), list.Query());
                 return true;
             });
             const auto again = AbrirListaProdutos(bench.Connection);
             const double seconds = watch.Seconds();
             windowPeak = PeakResidentMegabytes();
             CheckCleared(*admin, listed);
             return seconds;
         }},
    };
    const auto between = [&] {
        messages.Restore();
        folders.Empty();
    };
    Report(bench.Figure("terminal clearing"), bench.Options.Products, sides,
           Alternate(bench.Options.Runs, sides, between));
    ReportValue("memory, --apagar --sim", bench.Options.Products, "program", peak, "MB");
    ReportValue("memory, --apagar --sim", bench.Options.Products, "the window's F3 (this process, its widgets)",
                windowPeak, "MB");
}
