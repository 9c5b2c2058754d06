/*
 * Writes an optional text as an SQL literal, unquoted NULL when absent, escaped through the
 * connection's own handle.
 */
#include <mysql.h>

#include "platform/db/MyConnection.h"

std::string TMyConnection::Literal(const std::optional<std::string>& value) const {
    if (!value) return "NULL";
    // Escaping may double each byte, plus a terminating zero, which the closing quote then
    // overwrites.
    std::string quoted(value->size() * 2 + 2, '\0');
    quoted[0] = '\'';
    const unsigned long length = mysql_real_escape_string(Handle(), quoted.data() + 1, value->data(), value->size());
    quoted.resize(length + 2);
    quoted[length + 1] = '\'';
    return quoted;
}
