#pragma once
// Writes worksheets into an .xlsx file with libxlsxwriter, in one pass, row
// by row (its constant-memory mode).

#include <memory>
#include <string>
#include <vector>

#include "platform/automation/excel/Sheet.h"

// Writes the sheets, in order, into a new workbook at path, replacing any
// file there. EOleError when the file cannot be written.
void WriteXlsxFile(const std::vector<std::shared_ptr<Sheet>>& sheets, const std::string& path);
