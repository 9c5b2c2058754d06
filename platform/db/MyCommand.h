#pragma once
// A statement run once on a connection.

#include <cstdint>
#include <string>
#include <vector>

class TMyConnection;

// A statement run once. Parameters, when given, are bound to the "?" marks of
// a prepared statement in order, as text.
class TMyCommand {
public:
    TMyConnection* Connection = nullptr;
    std::string SQL;
    std::vector<std::string> Params;

    // Raises EMyError with the server's errno and message.
    void Execute();
    int32_t RowsAffected() const { return rowsAffected_; }

private:
    int32_t rowsAffected_ = 0;
};
