/*
 * Runs one prepared statement for many rows in a single execution, using Connector/C's array
 * binding. ColumnOf turns the rows into one set of arrays per parameter, and ExecuteArray binds
 * these and sends them together. The values are not copied: the arrays point into the caller's
 * strings, so rows must stay unchanged until the execution ends.
 */
#include <mysql.h>

#include "platform/db/MyDac.h"
#include "platform/sys/ScopeGuard.h"

namespace {

// One parameter's values for every row, laid out as Connector/C's
// column-wise array binding reads them.
struct ArrayColumn {
    // All three vectors have one entry per row, at the same index.
    std::vector<const char*> buffers;
    std::vector<unsigned long> lengths;
    std::vector<char> indicators;
};

ArrayColumn ColumnOf(const std::vector<TMyCommand::ArrayRow>& rows, size_t index) {
    ArrayColumn column;
    column.buffers.reserve(rows.size());
    column.lengths.reserve(rows.size());
    column.indicators.reserve(rows.size());
    for (const TMyCommand::ArrayRow& row : rows) {
        // A row with fewer values than the statement has parameters raises std::out_of_range here.
        const std::optional<std::string>& value = row.at(index);
        column.buffers.push_back(value ? value->data() : nullptr);
        column.lengths.push_back(value ? value->size() : 0);
        // The indicator tells NULL from an empty text, as both have length 0.
        column.indicators.push_back(value ? STMT_INDICATOR_NONE : STMT_INDICATOR_NULL);
    }
    return column;
}

}  // namespace

void TMyCommand::ExecuteArray(const std::vector<ArrayRow>& rows) {
    if (!Connection) throw EDatabaseError("Comando sem conexão");
    rowsAffected_ = 0;
    if (rows.empty()) return;
    MYSQL* mysql = Connection->Handle();
    MYSQL_STMT* stmt = mysql_stmt_init(mysql);
    if (!stmt) Connection->Raise(Connection->LastError(true));
    ScopeGuard fechar([stmt] { mysql_stmt_close(stmt); });
    // As for Execute: a connection lost or timed out says the outcome is
    // unknown, and is closed once the statement is.
    auto fail = [&] {
        // The error is built before the close, since its number and message are read from the
        // statement. Dismiss then keeps the guard from closing it a second time when Raise throws.
        const EMyError error = Connection->Error(mysql_stmt_errno(stmt), mysql_stmt_error(stmt), true);
        mysql_stmt_close(stmt);
        fechar.Dismiss();
        Connection->Raise(error);
    };
    if (mysql_stmt_prepare(stmt, SQL.data(), SQL.size()) != 0) fail();
    const size_t count = mysql_stmt_param_count(stmt);
    std::vector<ArrayColumn> columns;
    columns.reserve(count);
    std::vector<MYSQL_BIND> binds(count);
    for (size_t i = 0; i < count; ++i) {
        columns.push_back(ColumnOf(rows, i));
        binds[i] = MYSQL_BIND{};
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        binds[i].buffer = columns[i].buffers.data();
        binds[i].length = columns[i].lengths.data();
        binds[i].u.indicator = columns[i].indicators.data();
    }
    unsigned int size = static_cast<unsigned int>(rows.size());
    // The array size makes the library read each buffer as an array of pointers rather than one
    // text.
    if (mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size) != 0) fail();
    if (mysql_stmt_bind_param(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0) fail();
    rowsAffected_ = static_cast<int32_t>(mysql_stmt_affected_rows(stmt));
}
