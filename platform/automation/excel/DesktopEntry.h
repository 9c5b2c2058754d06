#pragma once
// The desktop entry (a .desktop file) of an application, found the way
// xdg-open finds the one that `xdg-mime query default` names.

#include <optional>
#include <string>

struct DesktopEntry {
    std::string Path;     // the .desktop file
    std::string TryExec;  // the program whose presence the entry requires; may be empty
    std::string Exec;     // the command line that starts it, with its field codes ("%f")
};

// The entry with this id ("libreoffice-calc.desktop"): in the applications
// folder of $XDG_DATA_HOME (~/.local/share), then of each folder of
// $XDG_DATA_DIRS (/usr/local/share:/usr/share), as the file of that name or
// with its first "-" read as a folder ("kde4/okular.desktop"), there or in
// a folder below. nullopt when there is none.
std::optional<DesktopEntry> FindDesktopEntry(const std::string& id);

// The program the entry needs that cannot be found (its TryExec, or the
// first word of its Exec, taken without quoting as xdg-open takes it, on
// PATH or as a path to an executable file); empty when both are there.
std::string MissingProgram(const DesktopEntry& entry);
