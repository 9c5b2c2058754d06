/*
 * Remembers the cursor last asked for and shows the hourglass through Qt's override cursor.
 */
#include "platform/ui/Screen.h"

#include <QApplication>

namespace {
int current = crDefault;
}

// Emptying Qt's stack first lets one crDefault undo repeated hourglass calls.
void Screen::SetCursor(int cursor) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (cursor == crHourGlass) QApplication::setOverrideCursor(Qt::WaitCursor);
    current = cursor;
}

int Screen::Cursor() { return current; }
