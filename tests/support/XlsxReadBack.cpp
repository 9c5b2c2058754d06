/*
 * Reads a workbook back through outside programs and turns their output into Qt values. ReadXlsx
 * has an embedded Python script print the active sheet as JSON and copies that into an XlsxSheet.
 * ReadXlsxWithLibreOffice goes in two steps, soffice to CSV in a scratch directory and then Python
 * from CSV to JSON, so that quoting is parsed by a CSV library. Each step goes through Run, whose
 * failure ends the read with an empty result.
 */
#include "tests/support/XlsxReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A cell without a value is kept when it has a style, so formatting of blank cells can be checked.
// The Python type is taken before a date becomes ISO text, otherwise it would read "str".
const char* const kDumpScript = R"(
import datetime, json, sys
import openpyxl
from openpyxl.utils.escape import unescape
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
                               "align": c.alignment.horizontal or "", "pytype": pytype,
                               "text": unescape(v) if isinstance(v, str) else None}
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps({"title": ws.title, "cells": cells, "widths": widths,
                  "max_row": ws.max_row, "max_column": ws.max_column}))
)";

// newline="" leaves line breaks to csv.reader, so one inside a quoted cell stays part of that
// cell.
const char* const kCsvScript = R"(
import csv, json, sys
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    print(json.dumps(list(csv.reader(f))))
)";

// Runs a program to its end; false, with what it said in error, when it fails.
bool Run(QProcess& process, const QString& program, const QStringList& arguments, QString* error) {
    process.start(program, arguments);
    if (process.waitForFinished(90000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // Reached on a timeout too, when the program may still be running: it is killed and waited for
    // before its output is read.
    process.kill();
    process.waitForFinished(5000);
    if (error) *error = program + " failed: " + process.readAllStandardError() + process.readAllStandardOutput();
    return false;
}

}  // namespace

XlsxSheet ReadXlsx(const QString& path, QString* error) {
    QProcess python;
    XlsxSheet sheet;
    if (!Run(python, "/usr/bin/python3", {"-c", kDumpScript, path}, error)) return sheet;
    const QJsonObject dump = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    sheet.Title = dump["title"].toString();
    sheet.MaxRow = dump["max_row"].toInt();
    sheet.MaxColumn = dump["max_column"].toInt();
    const QJsonObject cells = dump["cells"].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject c = it.value().toObject();
        const QJsonValue value = c["value"];
        // A JSON null becomes an invalid QVariant, so an empty cell differs from one holding empty
        // text.
        sheet.Cells.insert(it.key(), XlsxCell{value.isNull() ? QVariant() : value.toVariant(), c["type"].toString(),
                                              c["pytype"].toString(), c["format"].toString(), c["align"].toString(),
                                              c["text"].toString()});
    }
    const QJsonObject widths = dump["widths"].toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) sheet.ColumnWidths.insert(it.key(), it.value().toDouble());
    if (error) error->clear();
    return sheet;
}

QList<QStringList> ReadXlsxWithLibreOffice(const QString& path, QString* error) {
    QTemporaryDir scratch;
    QProcess soffice;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings go to the scratch directory, which is removed on return.
    environment.insert("HOME", scratch.path());
    environment.remove("DISPLAY");
    soffice.setProcessEnvironment(environment);
    const QStringList arguments = {"-env:UserInstallation=file://" + scratch.filePath("profile"),
                                   "--headless",
                                   "--convert-to",
                                   "csv:Text - txt - csv (StarCalc):44,34,76",
                                   "--outdir",
                                   scratch.path(),
                                   path};
    QList<QStringList> rows;
    if (!Run(soffice, "soffice", arguments, error)) return rows;
    // Only the last suffix is replaced: "a.b.xlsx" gives "a.b.csv". If soffice ends with 0 but
    // wrote no such file, the Python step fails on opening it and reports that.
    const QString csv = scratch.filePath(QFileInfo(path).completeBaseName() + ".csv");
    QProcess python;
    if (!Run(python, "/usr/bin/python3", {"-c", kCsvScript, csv}, error)) return rows;
    for (const QJsonValue row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue cell : row.toArray()) cells << cell.toString();
        rows << cells;
    }
    if (error) error->clear();
    return rows;
}
