#pragma once
// A list's columns as they are shown and exported, apart from any widget:
// the field each one shows (by name, any letter case), its title, its width
// in pixels and whether it is shown. A grid is built from such a list and
// describes its columns with one; the exports read one.

#include <string>

struct TColumnDef {
    std::string FieldName;
    std::string Caption;
    int Width = 64;
    bool Visible = true;
};
