#pragma once
// A query on a MySQL or MariaDB server in the shape of the data-access
// component the program was written against: a buffered data set with
// fields, navigation, scroll events and frozen controls.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DataEvent.h"
#include "platform/db/Field.h"
#include "platform/db/FieldType.h"

class TMyConnection;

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
