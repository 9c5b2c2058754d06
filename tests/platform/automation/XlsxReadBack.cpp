/*
 * Reads a workbook's active sheet through openpyxl in a separate Python process: the script prints
 * one JSON object on standard output, and ReadXlsx unpacks it into an XlsxSheet.
 */
#include "tests/platform/automation/XlsxReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {

// The Python type name is taken before a date becomes ISO text, so a date cell still reports
// "datetime" beside its string value. Blank cells are kept only when they carry a style.
const char* const kDumpScript = R"(
import datetime, json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        v = c.value
        pytype = type(v).__name__
        if isinstance(v, (datetime.datetime, datetime.date)):
            v = v.isoformat()
        cells[c.coordinate] = {"value": v, "type": c.data_type, "format": c.number_format,
                               "align": c.alignment.horizontal or "", "pytype": pytype}
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps({"title": ws.title, "cells": cells, "widths": widths,
                  "max_row": ws.max_row, "max_column": ws.max_column}))
)";

}  // namespace

// On failure the sheet comes back empty and the reason goes to error, which may be null; success
// clears it.
XlsxSheet ReadXlsx(const QString& path, QString* error) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", kDumpScript, path});
    XlsxSheet sheet;
    // waitForFinished is also false when Python cannot start, or runs past 60 seconds.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        if (error) *error = "openpyxl could not read " + path + ": " + python.readAllStandardError();
        return sheet;
    }
    const QJsonObject dump = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    sheet.Title = dump["title"].toString();
    sheet.MaxRow = dump["max_row"].toInt();
    sheet.MaxColumn = dump["max_column"].toInt();
    const QJsonObject cells = dump["cells"].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject c = it.value().toObject();
        const QJsonValue value = c["value"];
        // A styled blank cell arrives as JSON null and is stored as an invalid QVariant; toVariant
        // alone would give a valid one holding nullptr.
        sheet.Cells.insert(it.key(), XlsxCell{value.isNull() ? QVariant() : value.toVariant(), c["type"].toString(),
                                              c["pytype"].toString(), c["format"].toString(), c["align"].toString()});
    }
    const QJsonObject widths = dump["widths"].toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) sheet.ColumnWidths.insert(it.key(), it.value().toDouble());
    if (error) error->clear();
    return sheet;
}
