/*
 * Shows the data set of a data source in a Qt table and keeps the table's current row on the data
 * set's current record. The model stores no rows; it reads each cell from the data set when Qt
 * asks. Data events enter through OnDataEvent, which rebuilds the view or follows the record, and
 * a row picked in the table goes back through OnCurrentRowChanged. syncing_ stops the first path
 * from setting off the second, and followPending_ merges a burst of scrolls into one move. Records
 * count from 1 and Qt rows from 0, hence the ones added and subtracted.
 */
#include "platform/ui/DBGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include "platform/sys/ScopeGuard.h"

// The rows of the data set, the columns of the grid's collection.
class TDBGridModel : public QAbstractTableModel {
public:
    explicit TDBGridModel(TDBGrid& grid) : QAbstractTableModel(&grid), grid_(grid) {}  // owned by the grid

    // The table is flat, so a valid parent, which would be a cell, has no rows under it. A missing
    // or closed data set counts as empty.
    int rowCount(const QModelIndex& parent = {}) const override {
        const TMyQuery* q = grid_.DataSet();
        return parent.isValid() || !q || !q->Active() ? 0 : q->RecordCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : grid_.ColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        const TColumn& column = grid_.Columns(index.column());
        TField* field = column.Field();
        // A field is found only in an open data set, so DataSet() can be used below without a test
        // of its own.
        if (!field || (role == Qt::ToolTipRole && !column.HintWhenCut)) return {};
        const QString text = QString::fromStdString(grid_.DataSet()->CellDisplayText(index.row() + 1, field->Index()));
        if (role == Qt::DisplayRole) return text;
        // Rich text, so that a long message wraps instead of running off the screen.
        if (text.isEmpty()) return {};
        // The text is escaped before the break tags go in; the other way round the tags would be
        // escaped too and shown as text.
        return QStringLiteral("<qt>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Columns() throws past the end, so the section is checked first.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= grid_.ColumnCount()) return {};
        return QString::fromStdString(grid_.Columns(section).Title.Caption);
    }
    // Makes Qt ask for counts and cells again. It also clears the selection and the current index,
    // so OnDataEvent follows the record afterwards.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void TitlesChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

private:
    TDBGrid& grid_;
};

namespace {
// Vertical lines between columns, none between rows.
class VerticalLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        // Drawn after the base cell, whose background would otherwise cover it, along the last
        // pixel column inside the cell. The saved painter state keeps this pen from leaking into
        // the next cell.
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
    // The tooltip only over a cell whose text the column cuts short.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Hides a tooltip still open from another cell, and returns true so that the event counts
        // as handled. A cut cell goes on to the base class, which asks the model for the tooltip
        // text; columns without HintWhenCut give none.
        if (event->type() == QEvent::ToolTip && !TextIsCut(option, index)) {
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    // Measured as the style lays the text out in the cell: more than one
    // line, or wider than the cell without its text margins.
    bool TextIsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
        // Takes off the margin the style leaves on both sides. With a frame margin of 2, margin is
        // 3: a text area of 64 leaves 58, so a text 60 wide counts as cut.
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).width() - 2 * margin;
        // initStyleOption has turned each line feed into a line separator, so that is the
        // character to look for.
        return item.text.contains(QChar::LineSeparator) || item.fontMetrics.horizontalAdvance(item.text) > width;
    }
};
}  // namespace

// Looked up by name on each call, so no field pointer is kept that could outlive a reopened data
// set.
TField* TColumn::Field() const {
    TMyQuery* q = grid_->DataSet();
    return q && q->Active() ? q->FindField(FieldName) : nullptr;
}

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new TDBGridModel(*this)) {
    setModel(model_);
    setItemDelegate(new VerticalLinesDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setTabKeyNavigation(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnCurrentRowChanged(current.row()); });
}

// The listener holds a pointer to this grid, so it must be removed before the grid goes. The model
// is a child object and still exists while this call resets it.
TDBGrid::~TDBGrid() { SetDataSource(nullptr); }

// The old listener goes before the new one is added, so setting the same source again leaves just
// one. The closing call treats the switch as a data set change, which also empties the grid for a
// null source.
void TDBGrid::SetDataSource(TDataSource* dataSource) {
    if (dataSource_) dataSource_->RemoveListener(listenerId_);
    dataSource_ = dataSource;
    listenerId_ = dataSource_ ? dataSource_->AddListener([this](TDataEvent e) { OnDataEvent(e); }) : -1;
    OnDataEvent(TDataEvent::DataSetChanged);
}

TColumn& TDBGrid::AddColumn(const TColumnDef& column) {
    // Each column has its own allocation, so references returned earlier stay valid when the
    // vector grows.
    columns_.push_back(std::make_unique<TColumn>(*this, column.FieldName));
    columns_.back()->Title.Caption = column.Caption;
    columns_.back()->Width = column.Width;
    columns_.back()->Visible = column.Visible;
    // The reset comes before ColumnsChanged because the header has no section for the new column
    // until the model has reported it.
    model_->Reset();
    ColumnsChanged();
    return *columns_.back();
}

std::vector<TColumnDef> TDBGrid::ColumnDefs() const {
    std::vector<TColumnDef> defs;
    for (const auto& column : columns_)
        defs.push_back({column->FieldName, column->Title.Caption, column->Width, column->Visible});
    return defs;
}

// Must be called after a caller changes a column directly, since the columns do not notify the
// grid. Indexes are collection positions, so columns the user has dragged keep their place on
// screen.
void TDBGrid::ColumnsChanged() {
    for (int i = 0; i < ColumnCount(); ++i) {
        setColumnWidth(i, Columns(i).Width);
        setColumnHidden(i, !Columns(i).Visible);
    }
    model_->TitlesChanged();
}

void TDBGrid::SetTitleColors(const QColor& background, const QColor& text) {
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: %2; border: 0px;"
                       " border-right: 1px solid %3; padding: 2px; }")
            .arg(background.name(), text.name(), palette().color(QPalette::Mid).name()));
}

void TDBGrid::OnDataEvent(TDataEvent event) {
    if (event == TDataEvent::Destroying) {  // the data source goes away before its grid
        // The pointer is dropped without RemoveListener, so neither a later SetDataSource nor the
        // destructor touches the dying source. The event then goes on as a data set change, which
        // empties the grid.
        dataSource_ = nullptr;
        listenerId_ = -1;
        event = TDataEvent::DataSetChanged;
    }
    if (event == TDataEvent::DataSetChanged) {
        model_->Reset();
        ColumnsChanged();
        FollowCurrentRecord();
        return;
    }
    // A walk over the records moves the current record many times before
    // the window is drawn again: the grid follows once, to where it ended.
    if (followPending_) return;
    followPending_ = true;
    // Runs once control is back in the event loop: a loop over 500 records causes one move, not
    // 500. Naming this as context cancels the call if the grid is destroyed first.
    QTimer::singleShot(0, this, [this] {
        followPending_ = false;
        FollowCurrentRecord();
    });
}

void TDBGrid::FollowCurrentRecord() {
    TMyQuery* q = DataSet();
    if (!q || !q->Active() || q->RecNo() == 0) return;
    syncing_ = true;
    // Clears the flag on every way out, exceptions included; left set, it would make the grid
    // ignore the user's row changes from then on.
    ScopeGuard done([this] { syncing_ = false; });
    // Record 5 is row 4. The current column is kept, or 0 is used when there is no current cell
    // and column() gives -1.
    const QModelIndex index = model_->index(q->RecNo() - 1, std::max(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TDBGrid::OnCurrentRowChanged(int row) {
    TMyQuery* q = DataSet();
    // Row -1 means that the table has lost its current row, which must not move the record.
    if (syncing_ || !q || !q->Active() || row < 0) return;
    q->SetRecNo(row + 1);
}
