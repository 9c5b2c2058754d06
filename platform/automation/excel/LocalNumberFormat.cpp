/*
 * Converts number formats between the user's spelling and the file's by exchanging full stops and
 * commas, only where the default QLocale has a decimal comma.
 */
#include "platform/automation/excel/LocalNumberFormat.h"

#include <QLocale>

namespace {

bool DecimalComma() { return QLocale().decimalPoint() == QStringLiteral(","); }

// Swaps "." and "," outside "quoted text", [brackets] and \escapes.
std::string SwapSeparators(std::string_view format) {
    std::string out(format);
    char closing = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (closing) {
            if (c == closing) closing = 0;
        } else if (c == '"') closing = '"';
        else if (c == '[') closing = ']';
        else if (c == '\\') ++i;
        else if (c == '.') c = ',';
        else if (c == ',') c = '.';
    }
    return out;
}

}  // namespace

std::string FileNumberFormat(std::string_view localFormat) {
    return DecimalComma() ? SwapSeparators(localFormat) : std::string(localFormat);
}

// The exchange undoes itself, so one function serves both ways: "#.##0,00" becomes "#,##0.00" and
// back.
std::string LocalNumberFormat(std::string_view fileFormat) { return FileNumberFormat(fileFormat); }
