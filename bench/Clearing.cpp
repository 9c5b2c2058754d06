// Clearing: the program's prepared UPDATE of every listed product, against
// the mariadb client running the same statement. The messages are put back
// after every run, outside the timing.
#include <fstream>

#include "app/UComandoApagar.h"
#include "bench/Figures.h"
#include "bench/Processes.h"
#include "bench/Timing.h"
#include "data/UDao.h"
#include "platform/sys/ScopeGuard.h"

namespace {

const std::string StoreCode = "B";

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    if (!(file << text).flush()) throw Exception("cannot write " + path);
}

// The messages as loaded, kept aside once, and put back.
class SavedMessages {
public:
    explicit SavedMessages(TMyConnection& admin) : admin_(admin) {
        TDao::ExecutarComando(admin_, "DROP TABLE IF EXISTS bench_mensagens");
        TDao::ExecutarComando(admin_,
                              "CREATE TABLE bench_mensagens (PRIMARY KEY (produto_id)) "
                              "SELECT produto_id, msgvenda, lojas_leram FROM produto");
    }
    ~SavedMessages() {
        try {
            Restore();
            TDao::ExecutarComando(admin_, "DROP TABLE bench_mensagens");
        } catch (const std::exception&) {
        }
    }
    void Restore() {
        TDao::ExecutarComando(admin_,
                              "UPDATE produto p JOIN bench_mensagens m ON m.produto_id = p.produto_id "
                              "SET p.msgvenda = m.msgvenda, p.lojas_leram = m.lojas_leram");
    }

private:
    TMyConnection& admin_;
};

// After a run every listed product is cleared and stamped.
void CheckCleared(TMyConnection& admin, size_t listed) {
    auto count = TDao::AbrirConsulta(admin, "SELECT COUNT(*) FROM produto WHERE msgvenda IS NULL AND lojas_leram = \"" +
                                                StoreCode + "\"");
    const auto cleared = static_cast<size_t>(count->Fields(0).AsLargeInt());
    if (cleared != listed)
        throw Exception("the UPDATE cleared " + std::to_string(cleared) + " products of " + std::to_string(listed));
}

}  // namespace

void RunClearing(const BenchContext& bench) {
    std::string ids;
    size_t listed = 0;
    {
        LoadedList list(bench.Connection, bench.Grid);
        ids = ListaDeIds(list.Query());
        listed = static_cast<size_t>(list.Query().RecordCount());
    }
    const std::string program = ComandoApagarMensagens(ids);
    const std::string clientFile = bench.WorkFile("update.sql");
    WriteFile(clientFile, " UPDATE produto SET msgvenda = NULL   , lojas_leram = \"" + StoreCode +
                              "\" WHERE produto_id IN(" + ids + ");\n");
    const std::vector<std::string> client = ClientCommand(bench.Db);

    const auto admin = AdminConnection(bench.Db);
    SavedMessages messages(*admin);
    const std::vector<Side> sides = {
        {"program", [&] {
             const Stopwatch watch;
             TDao::ExecutarComando(bench.Connection, program, {StoreCode});
             const double seconds = watch.Seconds();
             CheckCleared(*admin, listed);
             return seconds;
         }},
        {"mariadb client", [&] {
             const double seconds = TimeProcess(client, clientFile);
             CheckCleared(*admin, listed);
             return seconds;
         }},
    };
    Report(bench.Figure("clearing"), bench.Options.Products, sides,
           Alternate(bench.Options.Runs, sides, [&] { messages.Restore(); }));
}
