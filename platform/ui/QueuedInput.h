#pragma once
// Keys and clicks that arrive while the program is busy (a statement that
// waits on the server, an export) are not acted on afterwards: the user
// pressed them at a window that could not answer, and Esc or F3 would then
// close the window or clear messages long after the moment was gone.

// On leaving its scope, every keyboard and mouse-button event that queued
// up meanwhile is read and dropped; other events (painting, timers) are
// processed as usual. Nested guards drop once, at the outermost.
class DiscardQueuedInput {
public:
    DiscardQueuedInput();
    ~DiscardQueuedInput();
    DiscardQueuedInput(const DiscardQueuedInput&) = delete;
    DiscardQueuedInput& operator=(const DiscardQueuedInput&) = delete;

    // Drops what queued up so far, inside a guard too: before the window
    // takes input again while the program still works (a nested event loop
    // that keeps the window responsive during a long statement).
    static void Now();
};
