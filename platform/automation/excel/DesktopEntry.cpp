/*
 * Finds the desktop entry file for a program's id and tells whether the program it names can be
 * found. FindDesktopEntry goes through the data folders in order of precedence, lets FindIn search
 * each one's applications folder, and reads two values from the file. MissingProgram then looks
 * for those programs on this machine.
 */
#include "platform/automation/excel/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The user's own folder comes first, so an entry there wins over a system one with the same id. An
// empty variable gets the default, just like one that is not set.
QStringList DataFolders() {
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty()) system = QStringLiteral("/usr/local/share/:/usr/share/");
    return QStringList{home} + system.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

std::optional<QString> FindIn(const QDir& dir, const QString& id, int depth = 0) {
    QStringList names{id};
    // A dash in an id may stand for a subfolder: "foo-bar.desktop" is also tried as
    // "foo/bar.desktop". Only the first dash is replaced.
    if (const qsizetype dash = id.indexOf(QLatin1Char('-')); dash >= 0)
        names << QString(id).replace(dash, 1, QLatin1Char('/'));
    for (const QString& name : names) {
        const QFileInfo file(dir.filePath(name));
        if (file.isFile() && file.isReadable()) return file.filePath();
    }
    if (depth >= 8) return {};  // a folder that links to itself ends here
    // Subfolders are searched with the whole id, in name order, so the result does not depend on
    // how the disk lists them.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (auto found = FindIn(QDir(dir.filePath(sub)), id, depth + 1)) return found;
    return {};
}

// The value of key in the group [Desktop Entry]; empty when it has none.
std::string EntryValue(const QByteArray& content, const QByteArray& key) {
    // Other groups, such as those for extra actions, can have an Exec of their own, so keys count
    // only while this is true.
    bool inEntry = false;
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith(key + '=')) return line.mid(key.size() + 1).trimmed().toStdString();
    }
    return {};
}

// The program of a command line: its first word, as xdg-open and xdg-mime
// take it (no quoting).
std::string FirstWord(const std::string& command) { return command.substr(0, command.find_first_of(" \t")); }

bool ProgramFound(const std::string& program) {
    return !program.empty() && !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

}  // namespace

std::optional<DesktopEntry> FindDesktopEntry(const std::string& id) {
    const QString name = QString::fromStdString(id);
    // An id containing ".." could lead filePath out of the applications folder, so it finds
    // nothing.
    if (name.isEmpty() || name.contains(QLatin1String(".."))) return {};
    for (const QString& folder : DataFolders())
        if (const auto path = FindIn(QDir(folder + QStringLiteral("/applications")), name)) {
            QFile file(*path);
            // An entry that cannot be opened does not end the search; a later data folder may have
            // another.
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray content = file.readAll();
            return DesktopEntry{path->toStdString(), EntryValue(content, "TryExec"), EntryValue(content, "Exec")};
        }
    return {};
}

std::string MissingProgram(const DesktopEntry& entry) {
    // TryExec is looked up whole, but Exec is a command line: "foo %U" is looked up as "foo". Exec
    // is tested even when TryExec was found, and an empty result means nothing is missing.
    if (!entry.TryExec.empty() && !ProgramFound(entry.TryExec)) return entry.TryExec;
    const std::string program = FirstWord(entry.Exec);
    if (!ProgramFound(program)) return program.empty() ? std::string("(no Exec line)") : program;
    return {};
}
