#pragma once
// Connections, queries and statements on a MySQL or MariaDB server, in the
// shape of the data-access components the program was written against:
// TMyConnection, TMyQuery (a buffered data set with fields, navigation,
// scroll events and frozen controls) and TMyCommand.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/Variant.h"
#include "platform/sys/SysUtils.h"

struct st_mysql;
struct st_mysql_res;

// The data-set layer's field type list, 0 to 37, with its usual values.
enum TFieldType : uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftParadoxOle = 19,
    ftDBaseOle = 20,
    ftTypedBinary = 21,
    ftCursor = 22,
    ftFixedChar = 23,
    ftWideString = 24,
    ftLargeint = 25,
    ftADT = 26,
    ftArray = 27,
    ftReference = 28,
    ftDataSet = 29,
    ftOraBlob = 30,
    ftOraClob = 31,
    ftVariant = 32,
    ftInterface = 33,
    ftIDispatch = 34,
    ftGuid = 35,
    ftTimeStamp = 36,
    ftFMTBcd = 37
};

// An error of the database layer: the server's (or client library's) errno
// and its message, unchanged.
class EMyError : public Exception {
public:
    EMyError(unsigned errorCode, std::string message) : Exception(std::move(message)), ErrorCode(errorCode) {}
    unsigned ErrorCode;
};

// A log-in stopped before the password left: the server wants the password
// itself (the full path of caching_sha2_password or sha256_password) and
// nothing shows that it is the right server. Setting TlsCaFile,
// TlsFingerprint or ServerPublicKeyFile lets it through.
class EMyAuthUnprotected : public EMyError {
public:
    using EMyError::EMyError;
};

// A misuse of a data set: a field that does not exist, a closed query.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A money amount: fixed point with four decimals (Value is the amount × 10000).
struct Currency {
    int64_t Value = 0;
    double ToDouble() const { return static_cast<double>(Value) / 10000.0; }
};

class TMyConnection {
public:
    TMyConnection();
    ~TMyConnection();
    TMyConnection(const TMyConnection&) = delete;
    TMyConnection& operator=(const TMyConnection&) = delete;

    std::string Server;
    int32_t Port = 3306;
    std::string Database;
    std::string Username;
    std::string Password;     // bytes, sent as they are
    bool LoginPrompt = true;  // there is no login dialog here; kept for the callers
    int ConnectTimeout = 15;  // seconds until the server's greeting
    // Seconds that one read or one write of the connection (a statement and
    // its answer, the log-in's exchange) may wait for the server.
    int ReadWriteTimeout = DefaultReadWriteTimeout;
    static constexpr int DefaultReadWriteTimeout = 600;
    // Added on a line of its own to the message of a statement whose outcome
    // is unknown (the connection fell or timed out while it ran): how the
    // user can find out what happened. Empty adds nothing.
    std::string ComoConferir;

    // How the server is known to be the right one before a password may
    // be sent to it. Either of the first two turns TLS on, and then a server
    // without TLS, or whose certificate does not match, is refused.
    std::string TlsCaFile;  // PEM file of the CA that signed the server's certificate (its name is checked too)
    // The server certificate's SHA-1 fingerprint, 40 hex digits (":" between
    // bytes allowed): the only kind the client library can check.
    std::string TlsFingerprint;
    std::string ServerPublicKeyFile;  // PEM file of the server's RSA public key

    // Takes the other connection's server, database, account and the way
    // the server is confirmed (not its timeouts): a second connection to
    // the same server, as the first one reached it.
    void CopySettingsFrom(const TMyConnection& other);

    // Connecting always speaks TCP to Server and Port (the name "localhost"
    // included), and never hands the password to a server that could read
    // it: the methods that prove it (mysql_native_password, client_ed25519,
    // the fast path of caching_sha2_password) always; the ones that send it
    // (the full path of caching_sha2_password, sha256_password) only inside
    // TLS set up as above or encrypted with the pinned key, else
    // EMyAuthUnprotected; mysql_clear_password and dialog never. Raises
    // EMyError with the client library's errno and message; one that depends
    // on the server names its kind and version on a line of its own.
    void SetConnected(bool value);
    bool Connected() const;

    // How the open connection logged in.
    std::string AuthMethod() const { return authMethod_; }
    bool TlsOn() const;  // TLS in use (and then verified as set above)
    std::string TlsCipher() const;

    st_mysql* Handle() const;  // the open handle; EDatabaseError when not connected

    // True when the server answers; false when the connection is gone (or
    // was never opened).
    bool Ping();
    // Closes and connects again with the same settings; EMyError as
    // SetConnected(true).
    void Reconnect();
    // The server said, in its last answer, that a transaction is open.
    bool InTransaction() const;
    // The server's version text ("10.11.6-MariaDB-0+deb12u1").
    std::string ServerVersion() const;
    // "MySQL 8.0.36", "MariaDB 10.11.6": of the server last connected to.
    std::string ServerKind() const;
    // The server's max_allowed_packet in bytes, asked once per connection.
    uint64_t MaxAllowedPacket();
    // Raises EMyError (ER_NET_PACKET_TOO_LARGE) naming the size and the limit,
    // and saying that nothing was sent, when a statement of that many bytes
    // is more than the server takes.
    // Statements up to 16 KiB are let through unasked (the server still
    // refuses one over a smaller limit, and Error names it).
    void CheckStatementSize(uint64_t bytes);

    // The value as an SQL literal for this connection's character set:
    // quoted and escaped text, or NULL for nullopt.
    std::string Literal(const std::optional<std::string>& value) const;

    // The database error of that errno and message. For a statement (one
    // that may change data) a lost connection or a timeout says that its
    // outcome is unknown, followed by ComoConferir; a packet over the
    // server's limit says the statement's size and the limit.
    EMyError Error(unsigned errorCode, const std::string& message, bool statement, uint64_t statementBytes = 0) const;
    // The same for the last call on the open handle.
    EMyError LastError(bool statement, uint64_t statementBytes = 0) const;
    // Throws the error. A connection lost or timed out is closed first: its
    // late answers would arrive out of step with the next call; closed, a
    // later Ping finds it gone and Reconnect opens it again.
    [[noreturn]] void Raise(const EMyError& error);

    // The connection's transaction: started explicitly, ended by Commit or
    // Rollback. Each raises EMyError with the server's errno and message.
    void StartTransaction();
    void Commit();
    void Rollback();

private:
    [[noreturn]] void RaiseConnectError(st_mysql* mysql, const struct AuthenticationRecord& record);

    st_mysql* mysql_ = nullptr;
    uint64_t maxAllowedPacket_ = 0;  // 0: not asked yet
    std::string authMethod_;
    std::string serverVersion_;  // kept after the connection is closed, for its errors
};

// Rolls the connection's transaction back when the scope is left, unless
// dismissed once it committed. A failing rollback is dropped: a connection
// that is gone has taken its transaction with it.
class TMyRollbackGuard {
public:
    explicit TMyRollbackGuard(TMyConnection& connection) : connection_(connection) {}
    ~TMyRollbackGuard();
    TMyRollbackGuard(const TMyRollbackGuard&) = delete;
    TMyRollbackGuard& operator=(const TMyRollbackGuard&) = delete;
    void Dismiss() { active_ = false; }

private:
    TMyConnection& connection_;
    bool active_ = true;
};

class TMyQuery;

// One column of a query, read at the query's current record.
class TField {
public:
    TField(TMyQuery& query, int index, std::string name, TFieldType type, int decimals);

    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Index() const { return index_; }

    bool IsNull() const;
    // The value as the server sent it (UTF-8); empty for NULL.
    std::string AsString() const;
    // Conversions raise EConvertError when the value does not convert.
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // The text a grid shows: numbers and dates in the user's formats.
    std::string DisplayText() const;
    // The value as a variant of its own type: Null, boolean, 32-bit integer
    // (an integer beyond 32 bits as its text), double, date or text.
    Variant AsVariant() const;

private:
    friend class TMyQuery;
    TMyQuery& query_;
    int index_;
    std::string name_;
    TFieldType type_;
    int decimals_;
};

// What a data set tells the controls attached to it.
enum class TDataEvent { DataSetChanged, RecordChanged, Destroying };
using TDataEventHandler = std::function<void(TDataEvent)>;

// A field of a data set whose rows come from elsewhere (TMyQuery::OpenRows).
struct TFieldDesc {
    std::string Name;
    TFieldType Type = ftString;
    int Decimals = 0;
};
// One row of such a data set: each field's value as a server sends it
// (text, numbers and dates in their SQL spelling), nullopt for NULL.
using TRowValues = std::vector<std::optional<std::string>>;

// A buffered result set: every row is fetched when the query opens.
class TMyQuery {
public:
    TMyQuery();
    ~TMyQuery();
    TMyQuery(const TMyQuery&) = delete;
    TMyQuery& operator=(const TMyQuery&) = delete;

    TMyConnection* Connection = nullptr;
    std::string SQL;
    bool CachedUpdates = false;  // rows are read, never edited through a query here; kept for the callers

    // Opening raises EMyError with the server's errno and message.
    void Open();
    // Opens the data set on rows it holds itself instead of a server's
    // result (a copy kept elsewhere, read back): the fields as described,
    // the rows as given. It then reads, moves, converts and tells its
    // controls as an opened query does; Close lets the rows go.
    // EDatabaseError when it is open already or a row's width is not the
    // number of fields.
    void OpenRows(const std::vector<TFieldDesc>& fields, std::vector<TRowValues> rows);
    void Close();
    bool Active() const;

    int RecordCount() const;
    int RecNo() const;         // 1-based; 0 when empty
    void SetRecNo(int recNo);  // moves, with the scroll events
    void First();
    void Next();
    bool Eof() const;

    int FieldCount() const;
    TField& Fields(int index);
    TField* FindField(const std::string& name);    // any letter case; nullptr when absent
    TField& FieldByName(const std::string& name);  // EDatabaseError when absent

    // Fired around every change of the current record.
    std::function<void(TMyQuery&)> BeforeScroll;
    std::function<void(TMyQuery&)> AfterScroll;

    // While disabled (calls nest), attached controls are told nothing; the
    // last EnableControls tells them the data set changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const;

    // Attached controls (through TDataSource). Returns an id for removal.
    int AddDataLink(TDataEventHandler handler);
    void RemoveDataLink(int id);

    // A cell of any record without moving: for grids drawing rows.
    bool CellIsNull(int recNo, int fieldIndex) const;
    std::string CellText(int recNo, int fieldIndex) const;                  // the raw value
    std::optional<std::string> CellValue(int recNo, int fieldIndex) const;  // the raw value; NULL is nullopt
    std::string CellDisplayText(int recNo, int fieldIndex) const;           // as DisplayText

private:
    friend class TField;
    const char* Cell(int recNo, int fieldIndex, size_t* length) const;
    std::vector<unsigned> DateFields() const;
    void AddRow(char** row, const unsigned long* lengths, const std::vector<unsigned>& dates);
    void Opened();
    void MoveTo(int recNo, bool atEnd);
    void Notify(TDataEvent event);

    struct Impl;
    std::unique_ptr<Impl> d_;
};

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

// Joins a data set to the controls that show it.
class TDataSource {
public:
    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TMyQuery* DataSet() const { return dataSet_; }
    void SetDataSet(TMyQuery* dataSet);

    // Controls listen here; they are told what the data set tells (its own
    // Destroying as DataSetChanged), and Destroying when this data source
    // goes: a listener then lets go of it, whichever is destroyed first.
    int AddListener(TDataEventHandler handler);
    void RemoveListener(int id);

private:
    void OnDataEvent(TDataEvent event);
    void Forward(TDataEvent event);
    TMyQuery* dataSet_ = nullptr;
    int linkId_ = -1;
    std::vector<std::pair<int, TDataEventHandler>> listeners_;
    int nextId_ = 0;
};
