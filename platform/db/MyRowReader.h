#pragma once
// An unbuffered result of the database connection.

#include <optional>
#include <string>

class TMyConnection;
struct st_mysql_res;

// An unbuffered result: the rows come from the server one at a time, as
// they are read, so that a result far larger than memory can be passed on
// (mysql_use_result). The connection carries nothing else until the last
// row was read or the reader is gone (the rows left are then read and
// dropped). Raises EMyError with the server's errno and message.
class TMyRowReader {
public:
    TMyRowReader(TMyConnection& connection, const std::string& sql);
    ~TMyRowReader();
    TMyRowReader(const TMyRowReader&) = delete;
    TMyRowReader& operator=(const TMyRowReader&) = delete;

    // The next row: false after the last one.
    bool Next();
    // A value of the current row as the server sent it; nullopt for NULL.
    std::optional<std::string> Value(int field) const;
    int FieldCount() const { return fieldCount_; }

private:
    TMyConnection& connection_;
    st_mysql_res* result_ = nullptr;
    char** row_ = nullptr;
    const unsigned long* lengths_ = nullptr;
    int fieldCount_ = 0;
};
