#pragma once
// The message of the automation error a call raises, or "no error".

#include <QString>
#include <functional>

#include "platform/automation/Variant.h"

inline QString OleErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EOleError& e) {
        return QString::fromStdString(e.Message);
    }
    return "no error";
}
