#pragma once
// A desktop of the test's own: HOME, the XDG folders and the temporary
// folder point into a fresh folder, a display is named, and a viewer of the
// test's own is registered for .xlsx files; it records each path it is given.

#include <QStringList>
#include <QTemporaryDir>

class DesktopSandbox {
public:
    DesktopSandbox();
    QString Dir(const QString& name) const { return home_.filePath(name); }
    // Registers the recording viewer as the desktop's program for .xlsx
    // files; after recording a path it runs the shell commands in then
    // ("exit 1", "exec sleep 600"), or ends with status 0.
    void RegisterXlsxViewer(const QByteArray& then = {});
    // Writes the desktop entry file (under $XDG_DATA_HOME/applications,
    // "vendor/name.desktop" allowed) and makes the entry id, the file's path
    // there with "/" read as "-", the desktop's program for .xlsx files
    // (in mimeapps.list and in the desktop's cache of entries, mimeinfo.cache).
    void RegisterXlsxEntry(const QString& file, const QByteArray& content);
    // Names the user's documents folder in $XDG_CONFIG_HOME/user-dirs.dirs.
    void SetDocumentsFolder(const QString& path);
    // Back to a desktop with a display, no viewer registered, no documents
    // folder named, an empty home folder, nothing opened.
    void Reset();
    // The paths the viewer was given, in order (waits a little for the last one).
    QStringList OpenedPaths(int expected = 0) const;
    // Every .xlsx file in the sandbox, wherever it is.
    QStringList XlsxFiles() const;

private:
    QTemporaryDir home_;
};
