/*
 * Drops waiting input by running the event queue under an application-wide filter that swallows
 * it. A shared depth counts the live guards, and the destructor that brings it back to zero calls
 * Now().
 */
#include "platform/ui/QueuedInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

int& Depth() {
    static int depth = 0;
    return depth;
}

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: return true;
    default: return false;
    }
}

class InputEater : public QObject {
protected:
    // Returning true stops the event before it reaches its target; other types pass through.
    bool eventFilter(QObject*, QEvent* event) override { return IsInput(event->type()); }
};

}  // namespace

DiscardQueuedInput::DiscardQueuedInput() { ++Depth(); }

DiscardQueuedInput::~DiscardQueuedInput() {
    // With two nested guards the inner one takes the depth from 2 to 1 and drops nothing; the
    // outer one reaches 0.
    if (--Depth() == 0) Now();
}

void DiscardQueuedInput::Now() {
    if (!QCoreApplication::instance()) return;
    ++Depth();  // what runs meanwhile discards nothing of its own
    InputEater eater;
    QCoreApplication::instance()->installEventFilter(&eater);
    // Events already posted inside Qt go first, then those still waiting at the window system.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&eater);
    --Depth();
}
