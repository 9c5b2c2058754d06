/*
 * Wraps the blocking MariaDB C calls so that a failure becomes an Exception and a connection
 * closes with its owner. SqlConnect makes the connection that SqlQuery and SqlExec then borrow;
 * both read their results to the client before returning.
 */
#include "tests/support/SqlClient.h"

#include <mysql.h>

#include <mutex>

#include "platform/sys/SysUtils.h"

namespace {
[[noreturn]] void RaiseSqlError(MYSQL* mysql) {
    // The number and text come from the handle's last error, so this must run before another call
    // on it or its closing.
    throw Exception("MariaDB error " + std::to_string(mysql_errno(mysql)) + ": " + mysql_error(mysql));
}

// mysql_library_init is not safe to run twice at once, and mysql_init runs
// it on first use: tests may start connections from several threads.
void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

SqlRows FetchAll(MYSQL_RES* result) {
    SqlRows rows;
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // The lengths belong to the current row and are fetched anew for each one. They keep
        // values with zero bytes whole, and a null pointer tells NULL from an empty string.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        SqlRow& out = rows.emplace_back();
        for (unsigned i = 0; i < columns; ++i) {
            if (row[i]) out.emplace_back(std::string(row[i], lengths[i]));
            else out.emplace_back(std::nullopt);
        }
    }
    return rows;
}
}  // namespace

void SqlConnectionCloser::operator()(st_mysql* mysql) const { mysql_close(mysql); }

SqlConnection SqlConnect(const SqlEndpoint& endpoint) {
    InitLibraryOnce();
    SqlConnection mysql(mysql_init(nullptr));
    if (!mysql) throw Exception("MariaDB client out of memory");
    const unsigned timeout = endpoint.TimeoutSeconds;
    mysql_optionsv(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(mysql.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(mysql.get(), MYSQL_OPT_READ_TIMEOUT, &timeout);
    mysql_optionsv(mysql.get(), MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    const bool tcp = endpoint.Socket.empty();
    if (!mysql_real_connect(mysql.get(), tcp ? endpoint.Host.c_str() : "localhost", endpoint.User.c_str(),
                            endpoint.Password.c_str(), endpoint.Database.empty() ? nullptr : endpoint.Database.c_str(),
                            tcp ? static_cast<unsigned>(endpoint.Port) : 0, tcp ? nullptr : endpoint.Socket.c_str(),
                            CLIENT_MULTI_STATEMENTS))
        RaiseSqlError(mysql.get());
    return mysql;
}

SqlRows SqlQuery(st_mysql* mysql, const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) RaiseSqlError(mysql);
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result) {
        // No result is normal for a statement such as UPDATE, which has no columns; with columns
        // expected, it means that reading the rows failed.
        if (mysql_field_count(mysql) != 0) RaiseSqlError(mysql);
        return {};
    }
    SqlRows rows = FetchAll(result);
    mysql_free_result(result);
    return rows;
}

uint64_t SqlExec(st_mysql* mysql, const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) RaiseSqlError(mysql);
    uint64_t affected = 0;
    for (;;) {
        // Each result must be taken and freed before the next one, or the connection refuses
        // further commands.
        if (MYSQL_RES* result = mysql_store_result(mysql)) mysql_free_result(result);
        else if (mysql_field_count(mysql) != 0) RaiseSqlError(mysql);
        // Read before moving on, since mysql_next_result replaces the count. It returns 0 when
        // another result follows, -1 after the last and a positive number when a later statement
        // failed; statements before that one have already run.
        affected = mysql_affected_rows(mysql);
        const int next = mysql_next_result(mysql);
        if (next > 0) RaiseSqlError(mysql);
        if (next < 0) return affected;
    }
}
