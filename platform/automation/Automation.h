#pragma once
// Late-bound automation objects and their creation by programmatic identifier.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/Variant.h"

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// An automation object: every member is reached by its name, matched without
// regard to letter case. A property put receives the value as its only
// argument. Unknown members and bad arguments raise EOleError.
class IDispatch {
public:
    virtual ~IDispatch() = default;
    virtual Variant Invoke(std::string_view member, InvokeKind kind, std::vector<Variant> args) = 0;
};

// Creates the application object of a provider; raises when it cannot start.
using AutomationFactory = std::function<Variant()>;

// Registers (or replaces) the provider of a programmatic identifier, matched
// without regard to case. An empty factory removes it.
void RegisterAutomationProvider(const std::string& progId, AutomationFactory factory);

// Restores the provider that was registered before, when the scope ends:
// tests put a scripted provider in place for their own duration.
class ScopedAutomationProvider {
public:
    ScopedAutomationProvider(const std::string& progId, AutomationFactory factory);
    ~ScopedAutomationProvider();
    ScopedAutomationProvider(const ScopedAutomationProvider&) = delete;
    ScopedAutomationProvider& operator=(const ScopedAutomationProvider&) = delete;

private:
    std::string progId_;
    AutomationFactory previous_;
};

// The application object of the provider of progId. Raises EOleError
// ("Invalid class string") when nothing provides it, or the provider's error.
Variant CreateOleObject(std::string_view progId);

// Registers the real providers: "Excel.Application" and
// "com.sun.star.ServiceManager".
void RegisterStandardAutomationProviders();
