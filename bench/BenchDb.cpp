/*
 * Turns the env file of the private server into a DbSettings and derives from it the connections,
 * client command line, settings file and account that the benchmarks use. Both connections go
 * through TDao::NovaConexao and differ only in their credentials. The benchmark account takes its
 * password from the settings in force, so WriteBenchSettings has to run, and its folder be made
 * current, before CreateBenchUser. SavedMessages works on a connection it only borrows, which must
 * outlive it.
 */
#include "bench/BenchDb.h"

#include <fstream>
#include <map>

#include <mysql.h>

#include "data/UDao.h"

namespace {

// A value as scripts/mariadb writes it: bare, or in single quotes with
// '\'' for a quote inside.
std::string Unquote(const std::string& value) {
    if (value.size() < 2 || value.front() != '\'') return value;
    std::string text;
    // The bounds leave out the opening and closing quotes, and a four-character escape becomes one
    // quote: 'it'\''s' yields it's.
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value.compare(i, 4, "'\\''") == 0) {
            text.push_back('\'');
            i += 3;
        } else {
            text.push_back(value[i]);
        }
    }
    return text;
}

}  // namespace

DbSettings ReadEnvFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw Exception("cannot read " + path);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(file, line);) {
        const size_t equals = line.find('=');
        // Only the first equals sign splits, so a value may hold more of them; a repeated key
        // keeps its last value.
        if (equals != std::string::npos) values[line.substr(0, equals)] = Unquote(line.substr(equals + 1));
    }
    const auto value = [&](const char* key) {
        const auto found = values.find(key);
        if (found == values.end()) throw Exception(path + " has no " + key);
        return found->second;
    };
    DbSettings db;
    db.Host = value("AMV_DB_HOST");
    db.Port = std::stoi(value("AMV_DB_PORT"));
    db.Socket = value("AMV_DB_SOCKET");
    db.User = value("AMV_DB_USER");
    db.Password = value("AMV_DB_PASSWORD");
    db.Database = value("AMV_DB_NAME");
    db.AdminUser = value("AMV_DB_ADMIN_USER");
    db.AdminPassword = value("AMV_DB_ADMIN_PASSWORD");
    return db;
}

std::unique_ptr<TMyConnection> StoreConnection(const DbSettings& db) {
    return TDao::NovaConexao(db.Server(), db.Database, db.User, db.Password);
}

std::unique_ptr<TMyConnection> AdminConnection(const DbSettings& db) {
    return TDao::NovaConexao(db.Server(), db.Database, db.AdminUser, db.AdminPassword);
}

std::vector<std::string> ClientCommand(const DbSettings& db) {
    // The client accepts --no-defaults only as its first option. TCP is forced because it would
    // otherwise use the Unix socket for localhost.
    return {"mariadb",
            "--no-defaults",
            "--protocol=TCP",
            "--host=" + db.Host,
            "--port=" + std::to_string(db.Port),
            "--user=" + db.User,
            "--password=" + db.Password,
            "--default-character-set=utf8mb4",
            "--connect-timeout=10",
            "--database=" + db.Database};
}

namespace {
const char* const BenchUser = "amv_bench";
}  // namespace

void WriteBenchSettings(const std::string& dir, const DbSettings& db, const std::string& extra) {
    std::ofstream ini(dir + "/sistema_qel.ini", std::ios::binary);
    ini << "[ip]\r\nlocal=" << db.Server() << "\r\ndatabase=" << db.Database << "\r\nusuario=" << BenchUser << "\r\n"
        << extra;
    // Flushing first brings out errors of buffered writes; a failed open is caught here too.
    if (!ini.flush()) throw Exception("cannot write " + dir + "/sistema_qel.ini");
}

void CreateBenchUser(const DbSettings& db) {
    const std::string password = TDao::LerConfiguracao("ip").Senha;
    const auto admin = AdminConnection(db);
    // Escaping can double each byte and adds a terminator: a'b needs room for 7 bytes, returns 4
    // and is cut to that.
    std::string quoted(password.size() * 2 + 1, '\0');
    quoted.resize(mysql_real_escape_string(admin->Handle(), quoted.data(), password.data(), password.size()));
    const std::string user = std::string("'") + BenchUser + "'@'" + db.Host + "'";
    TDao::ExecutarComando(*admin, "CREATE OR REPLACE USER " + user + " IDENTIFIED BY '" + quoted + "'");
    TDao::ExecutarComando(*admin, "GRANT SELECT, UPDATE ON " + db.Database + ".* TO " + user);
}

SavedMessages::SavedMessages(TMyConnection& admin) : admin_(admin) {
    // A run that ended without the destructor may have left its table behind.
    TDao::ExecutarComando(admin_, "DROP TABLE IF EXISTS bench_mensagens");
    TDao::ExecutarComando(admin_,
                          "CREATE TABLE bench_mensagens (PRIMARY KEY (produto_id)) "
                          "SELECT produto_id, msgvenda, lojas_leram FROM produto");
}

SavedMessages::~SavedMessages() {
    try {
        // Restoring comes before the drop, which discards the only copy. An exception must not
        // leave a destructor, so failures end here.
        Restore();
        TDao::ExecutarComando(admin_, "DROP TABLE bench_mensagens");
    } catch (const std::exception&) {
    }
}

void SavedMessages::Restore() {
    // The copy stays intact, so this can run after every clearing; saved NULLs are written back as
    // well.
    TDao::ExecutarComando(admin_,
                          "UPDATE produto p JOIN bench_mensagens m ON m.produto_id = p.produto_id "
                          "SET p.msgvenda = m.msgvenda, p.lojas_leram = m.lojas_leram");
}
