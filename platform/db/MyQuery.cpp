/*
 * Keeps a whole record set in memory and offers it as a cursor with fields, cells and change
 * events. Rows come either from a statement run by Open or from values handed to OpenRows; both
 * pass through AddRow and finish in Opened, so the reading methods need not know the source. Cells
 * are pointers into the client library's result or into heldValues, and stay valid until Close.
 * Moves go through MoveTo, and Notify tells the attached links unless controls are disabled.
 */
#include <mysql.h>

#include <algorithm>

#include "platform/db/FieldValues.h"
#include "platform/db/DbErrors.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"

struct TMyQuery::Impl {
    MYSQL_RES* result = nullptr;
    // Rows given to OpenRows: their values, and one cell pointer per value
    // (nullptr for NULL) that the rows point into as into a server's result.
    bool held = false;
    // Must not grow or shrink while open: heldCells points into these strings, and a short string
    // keeps its characters inside the object itself.
    std::vector<std::string> heldValues;
    std::vector<char*> heldCells;
    std::vector<MYSQL_ROW> rows;
    // Flat, row after row: with 3 fields, record 2's field 1 is at 1 * 3 + 1 = 4.
    std::vector<unsigned long> lengths;  // rows × fields
    std::vector<std::unique_ptr<TField>> fields;
    int current = 0;  // 1-based; 0 when empty
    bool eof = true;
    int disabled = 0;
    std::vector<std::pair<int, TDataEventHandler>> links;
    int nextLinkId = 0;
};

TMyQuery::TMyQuery() : d_(std::make_unique<Impl>()) {}

// Links still attached first hear of the closing, if a set was open and controls are enabled, and
// then get Destroying, which Notify lets through even when controls are disabled.
TMyQuery::~TMyQuery() {
    Close();
    Notify(TDataEvent::Destroying);
}

bool TMyQuery::Active() const { return d_->result != nullptr || d_->held; }

// Does nothing when a set is already open, unlike OpenRows, which throws; a changed SQL takes
// effect only after Close.
void TMyQuery::Open() {
    if (Active()) return;
    if (!Connection) throw EDatabaseError("Consulta sem conexão");
    MYSQL* mysql = Connection->Handle();
    Connection->CheckStatementSize(SQL.size() + 1);
    if (mysql_real_query(mysql, SQL.data(), SQL.size()) != 0)
        Connection->Raise(Connection->LastError(false, SQL.size() + 1));
    MYSQL_RES* result = mysql_store_result(mysql);
    // A null result without an error means a statement such as an UPDATE: it has already run on
    // the server when this throws.
    if (!result) {
        if (mysql_errno(mysql) != 0) Connection->Raise(Connection->LastError(false));
        throw EDatabaseError("O comando não retornou um conjunto de registros");
    }
    const unsigned count = mysql_num_fields(result);
    MYSQL_FIELD* meta = mysql_fetch_fields(result);
    // Stored before the fields are built, so that Active is true and Close frees the result if a
    // later step throws.
    d_->result = result;
    for (unsigned i = 0; i < count; ++i)
        d_->fields.push_back(std::make_unique<TField>(*this, static_cast<int>(i), meta[i].name, FieldTypeOf(meta[i]),
                                                      static_cast<int>(meta[i].decimals)));
    const auto rowCount = static_cast<size_t>(mysql_num_rows(result));
    d_->rows.reserve(rowCount);
    d_->lengths.reserve(rowCount * count);
    // Needs the fields in place, and is worked out once instead of per row.
    const std::vector<unsigned> dates = DateFields();
    while (MYSQL_ROW row = mysql_fetch_row(result)) AddRow(row, mysql_fetch_lengths(result), dates);
    Opened();
}

void TMyQuery::OpenRows(const std::vector<TFieldDesc>& fields, std::vector<TRowValues> rows) {
    if (Active()) throw EDatabaseError("O conjunto de registros já está aberto");
    const size_t count = fields.size();
    // Checked before anything is changed, so a row of the wrong size leaves the query closed.
    for (const TRowValues& row : rows)
        if (row.size() != count) throw EDatabaseError("Uma linha não tem o número de campos do conjunto de registros");
    for (size_t i = 0; i < count; ++i)
        d_->fields.push_back(
            std::make_unique<TField>(*this, static_cast<int>(i), fields[i].Name, fields[i].Type, fields[i].Decimals));
    d_->held = true;
    // Sized in full before pointers are taken. Cells start as nullptr, so a missing value stays
    // NULL, while an empty string gets a non-null pointer and length 0.
    d_->heldValues.resize(rows.size() * count);
    d_->heldCells.resize(rows.size() * count);
    std::vector<unsigned long> lengths(count);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t f = 0; f < count; ++f) {
            if (!rows[r][f]) continue;
            std::string& value = d_->heldValues[r * count + f];
            value = std::move(*rows[r][f]);
            d_->heldCells[r * count + f] = value.data();
        }
    d_->rows.reserve(rows.size());
    d_->lengths.reserve(rows.size() * count);
    const std::vector<unsigned> dates = DateFields();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t f = 0; f < count; ++f) lengths[f] = d_->heldValues[r * count + f].size();
        AddRow(d_->heldCells.data() + r * count, lengths.data(), dates);
    }
    Opened();
}

std::vector<unsigned> TMyQuery::DateFields() const {
    std::vector<unsigned> dates;
    for (size_t i = 0; i < d_->fields.size(); ++i)
        if (IsDateType(d_->fields[i]->DataType())) dates.push_back(static_cast<unsigned>(i));
    return dates;
}

// Keeps the row pointer but copies the lengths, because the library reuses its length array for
// the next row and OpenRows reuses its own.
void TMyQuery::AddRow(char** row, const unsigned long* len, const std::vector<unsigned>& dates) {
    const size_t count = d_->fields.size();
    d_->rows.push_back(row);
    d_->lengths.insert(d_->lengths.end(), len, len + count);
    for (const unsigned f : dates) {
        if (!row[f] || !IsNoRealDate(std::string_view(row[f], len[f]))) continue;
        row[f] = nullptr;  // a date the calendar has not reads as NULL
        // The row's lengths are the last count entries: after the second row of 3 fields the size
        // is 6, so f = 1 gives 6 - 3 + 1 = 4.
        d_->lengths[d_->lengths.size() - count + f] = 0;
    }
}

// The cursor is set before the event goes out, so handlers already see record 1, or 0 with eof for
// an empty set.
void TMyQuery::Opened() {
    d_->current = d_->rows.empty() ? 0 : 1;
    d_->eof = d_->rows.empty();
    Notify(TDataEvent::DataSetChanged);
}

// Frees the memory behind the cells and destroys the TField objects, so pointers from Cell and
// references from Fields end here. Links are told last, when the query already reads as closed and
// empty.
void TMyQuery::Close() {
    if (!Active()) return;
    if (d_->result) mysql_free_result(d_->result);
    d_->result = nullptr;
    d_->held = false;
    d_->heldValues.clear();
    d_->heldCells.clear();
    d_->rows.clear();
    d_->lengths.clear();
    d_->fields.clear();
    d_->current = 0;
    d_->eof = true;
    Notify(TDataEvent::DataSetChanged);
}

int TMyQuery::RecordCount() const { return static_cast<int>(d_->rows.size()); }
int TMyQuery::RecNo() const { return d_->current; }
bool TMyQuery::Eof() const { return d_->eof; }

// BeforeScroll still sees the old record; AfterScroll and the links see the new one. Staying on
// the same record changes eof alone and raises no event, as when First is called on a one-row set
// that Next has run past.
void TMyQuery::MoveTo(int recNo, bool atEnd) {
    if (recNo != d_->current) {
        if (BeforeScroll) BeforeScroll(*this);
        d_->current = recNo;
        d_->eof = atEnd;
        if (AfterScroll) AfterScroll(*this);
        Notify(TDataEvent::RecordChanged);
    } else {
        d_->eof = atEnd;
    }
}

void TMyQuery::First() {
    if (RecordCount() == 0) return;
    MoveTo(1, false);
}

void TMyQuery::Next() {
    if (d_->current < RecordCount()) MoveTo(d_->current + 1, false);
    else d_->eof = true;
}

void TMyQuery::SetRecNo(int recNo) {
    // A number out of range is ignored, without an error or a move.
    if (recNo >= 1 && recNo <= RecordCount()) MoveTo(recNo, false);
}

int TMyQuery::FieldCount() const { return static_cast<int>(d_->fields.size()); }

TField& TMyQuery::Fields(int index) {
    if (index < 0 || index >= FieldCount()) throw EDatabaseError("Índice de campo fora do intervalo");
    return *d_->fields[static_cast<size_t>(index)];
}

TField* TMyQuery::FindField(const std::string& name) {
    // When two columns share a name, the first one wins.
    for (auto& f : d_->fields)
        if (SameFieldName(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TMyQuery::FieldByName(const std::string& name) {
    if (TField* f = FindField(name)) return *f;
    throw EDatabaseError("Campo '" + name + "' não encontrado");
}

// Reads any record without moving the cursor. The result is nullptr for NULL; the length matters
// because a value may contain zero bytes.
const char* TMyQuery::Cell(int recNo, int fieldIndex, size_t* length) const {
    if (recNo < 1 || recNo > RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        throw EDatabaseError("Registro ou campo fora do intervalo");
    const auto r = static_cast<size_t>(recNo - 1);
    const auto f = static_cast<size_t>(fieldIndex);
    if (length) *length = d_->lengths[r * d_->fields.size() + f];
    return d_->rows[r][f];
}

bool TMyQuery::CellIsNull(int recNo, int fieldIndex) const { return Cell(recNo, fieldIndex, nullptr) == nullptr; }

// NULL and an empty string both come back as ""; CellValue keeps them apart.
std::string TMyQuery::CellText(int recNo, int fieldIndex) const {
    size_t length = 0;
    const char* value = Cell(recNo, fieldIndex, &length);
    return value ? std::string(value, length) : std::string();
}

std::optional<std::string> TMyQuery::CellValue(int recNo, int fieldIndex) const {
    if (CellIsNull(recNo, fieldIndex)) return std::nullopt;
    return CellText(recNo, fieldIndex);
}

std::string TMyQuery::CellDisplayText(int recNo, int fieldIndex) const {
    if (CellIsNull(recNo, fieldIndex)) return {};
    const TField& f = *d_->fields[static_cast<size_t>(fieldIndex)];
    return DisplayTextOf(f.DataType(), CellText(recNo, fieldIndex));
}

// Calls nest. Events raised meanwhile are dropped, not queued, though BeforeScroll and AfterScroll
// still run.
void TMyQuery::DisableControls() { ++d_->disabled; }

void TMyQuery::EnableControls() {
    if (d_->disabled == 0) return;
    // Only the outermost call sends an event, one DataSetChanged in place of whatever was dropped;
    // a surplus call has no effect.
    if (--d_->disabled == 0) Notify(TDataEvent::DataSetChanged);
}

bool TMyQuery::ControlsDisabled() const { return d_->disabled > 0; }

int TMyQuery::AddDataLink(TDataEventHandler handler) {
    d_->links.emplace_back(d_->nextLinkId, std::move(handler));
    // Ids count up from 0 and are not reused, so an old id cannot remove a later link.
    return d_->nextLinkId++;
}

void TMyQuery::RemoveDataLink(int id) {
    std::erase_if(d_->links, [id](const auto& link) { return link.first == id; });
}

// Works through a copy of the list, so a link added by a handler waits for the next event, and one
// removed by an earlier handler is still called in this round.
void TMyQuery::Notify(TDataEvent event) {
    if (d_->disabled > 0 && event != TDataEvent::Destroying) return;
    const auto links = d_->links;  // a handler may detach itself
    for (const auto& link : links) link.second(event);
}
