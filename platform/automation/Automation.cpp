/*
 * Keeps one process-wide table from lower-cased programmatic identifier to factory, and creates
 * automation objects by calling the factory found there. A scoped registration saves the factory
 * it displaces and registers it again at its end, so scopes on the same identifier must end in
 * reverse order. No lock guards the table.
 */
#include "platform/automation/Automation.h"

#include <map>

#include "platform/automation/DispatchObject.h"

namespace {

std::map<std::string, AutomationFactory>& Providers() {
    static std::map<std::string, AutomationFactory> providers;
    return providers;
}

AutomationFactory ProviderOf(std::string_view progId) {
    const auto found = Providers().find(LowerCaseName(progId));
    return found == Providers().end() ? AutomationFactory{} : found->second;
}

}  // namespace

void RegisterAutomationProvider(const std::string& progId, AutomationFactory factory) {
    if (factory) Providers()[LowerCaseName(progId)] = std::move(factory);
    else Providers().erase(LowerCaseName(progId));
}

ScopedAutomationProvider::ScopedAutomationProvider(const std::string& progId, AutomationFactory factory)
    : progId_(progId), previous_(ProviderOf(progId)) {
    RegisterAutomationProvider(progId, std::move(factory));
}

// With no earlier provider, previous_ is empty and this call erases the entry.
ScopedAutomationProvider::~ScopedAutomationProvider() { RegisterAutomationProvider(progId_, std::move(previous_)); }

Variant CreateOleObject(std::string_view progId) {
    const AutomationFactory factory = ProviderOf(progId);  // a copy: the factory may re-register
    if (!factory) throw EOleError("Invalid class string");
    return factory();
}
