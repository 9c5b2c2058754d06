#pragma once
// The screen cursor: one state for the whole application, not a stack.

enum : int { crDefault = 0, crHourGlass = -11 };

namespace Screen {
void SetCursor(int cursor);
int Cursor();
}  // namespace Screen
