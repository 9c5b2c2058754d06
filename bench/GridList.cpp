/*
 * Attaches the product list to a grid for as long as a LoadedList lives, and writes the grid's
 * titles and cells to a file for the helpers.
 */
#include <QAbstractItemModel>
#include <fstream>

#include "app/UPrincipal.h"
#include "data/UListaProdutos.h"
#include "bench/Figures.h"
#include "platform/ui/DBGrid.h"

LoadedList::LoadedList(TMyConnection& connection, TDBGrid& grid) : grid_(grid) {
    grid_.SetDataSource(&source_);
    query_ = AbrirListaProdutos(connection);
    source_.SetDataSet(query_.get());
}

// source_ is a member, so it still exists while the query is freed here.
LoadedList::~LoadedList() {
    grid_.SetDataSource(nullptr);
    query_.reset();
}

void WriteGridCells(TDBGrid& grid, const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    const QAbstractItemModel& model = *grid.model();
    for (int column = 0; column < grid.ColumnCount(); ++column) file << grid.Columns(column).Title.Caption << '\x1f';
    file << '\x1e';
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            file << model.data(model.index(row, column), Qt::DisplayRole).toString().toStdString() << '\x1f';
        file << '\x1e';
    }
    // A failed open or write only sets the stream's state, so this one check, made after the
    // flush, catches both.
    if (!file.flush()) throw Exception("cannot write " + path);
}
