#pragma once
// Reads an .xlsx file back with an independent reader (openpyxl, run by
// Debian's /usr/bin/python3), so that tests check what a spreadsheet
// program will find in the file.

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QMap>
#include <QString>
#include <QVariant>

struct XlsxCell {
    QVariant Value;        // text, integer, double, bool; a date as ISO text
    QString Type;          // openpyxl's data type: "s" text, "n" number, "b" boolean, "d" date
    QString PythonType;    // the value's type in Python: "str", "int", "float", "bool", "datetime", "NoneType"
    QString NumberFormat;  // "General" when none
    QString Alignment;     // "right", "left", "center" or empty
    // A text cell's value with the file's escapes ("_x0000_", "_x005F_")
    // decoded, as openpyxl.utils.escape.unescape does it: openpyxl 3.0
    // leaves them in Value as they stand in the file.
    QString Text;
};

struct XlsxSheet {
    QString Title;
    QMap<QString, XlsxCell> Cells;       // by coordinate, "B2"; only cells in the file
    QMap<QString, double> ColumnWidths;  // by column letters; only widths that were set
    int MaxRow = 0, MaxColumn = 0;

    // The cell at coordinate; an absent cell is an empty one.
    XlsxCell At(const QString& coordinate) const { return Cells.value(coordinate); }
};

// The active sheet of the workbook at path, read by openpyxl. When the file cannot be read
// the sheet is empty and error (if given) says why; otherwise it is cleared.
XlsxSheet ReadXlsx(const QString& path, QString* error = nullptr);

// The rows of the first sheet as LibreOffice reads them: converted to CSV
// (UTF-8) by a headless soffice with a profile of its own, the text of
// each cell as Calc shows it. Empty, with error set, when it cannot.
QList<QStringList> ReadXlsxWithLibreOffice(const QString& path, QString* error = nullptr);
