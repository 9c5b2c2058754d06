#pragma once
// A data-aware grid: a QTableView over the data set of a TDataSource, with
// persistent columns bound to fields by name.

#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/ColumnDefs.h"
#include "platform/db/MyQuery.h"
#include "platform/db/DataSource.h"

class TDBGrid;
class TDBGridModel;

struct TColumnTitle {
    std::string Caption;
};

class TColumn {
public:
    TColumn(TDBGrid& grid, std::string fieldName) : FieldName(std::move(fieldName)), grid_(&grid) {}

    std::string FieldName;
    TColumnTitle Title;
    int Width = 64;
    bool Visible = true;
    // A cell cut short ("…") shows its whole text as a tooltip.
    bool HintWhenCut = false;

    // The field of the grid's data set this column shows; nullptr when the
    // grid has no open data set or the data set has no such field.
    TField* Field() const;

private:
    TDBGrid* grid_;
};

class TDBGrid : public QTableView {
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    TMyQuery* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

    // The column collection, in collection order.
    TColumn& AddColumn(const TColumnDef& column);
    TColumn& AddColumn(const std::string& fieldName, const std::string& caption, int width) {
        return AddColumn(TColumnDef{fieldName, caption, width, true});
    }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TColumn& Columns(int index) { return *columns_.at(static_cast<size_t>(index)); }
    // What the columns now say, in collection order: what an export reads.
    std::vector<TColumnDef> ColumnDefs() const;
    // Shows what the columns now say (captions, widths, visibility).
    void ColumnsChanged();

    void SetTitleColors(const QColor& background, const QColor& text);

private:
    void OnDataEvent(TDataEvent event);
    void FollowCurrentRecord();
    void OnCurrentRowChanged(int row);

    std::vector<std::unique_ptr<TColumn>> columns_;
    TDataSource* dataSource_ = nullptr;
    int listenerId_ = -1;
    TDBGridModel* model_;
    bool syncing_ = false;
    bool followPending_ = false;
};
