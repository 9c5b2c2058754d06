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
    // Registers the recording viewer as the desktop's program for .xlsx files.
    void RegisterXlsxViewer();
    // Back to a desktop with a display, no viewer registered, nothing opened.
    void Reset();
    // The paths the viewer was given, in order (waits a little for the last one).
    QStringList OpenedPaths(int expected = 0) const;

private:
    QTemporaryDir home_;
};
