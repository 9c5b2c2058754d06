// The plug-in's entry: what OfficeLoader.cpp finds with dlsym.
#include "platform/automation/office/OfficePlugin.h"
#include "platform/automation/office/UnoConnection.h"
#include "platform/automation/office/UnoObjects.h"
#include "platform/automation/office/UnoValues.h"

namespace {

// UNO exceptions become Exception here, so none leaves through the function table; other
// exceptions pass unchanged.
Variant CreateServiceManager() {
    try {
        return Wrap(UnoConnection::Instance().ServiceManager());
    } catch (const css::uno::Exception& e) {
        throw Exception("Cannot connect to LibreOffice: " + FromUno(e.Message));
    }
}

// Runs at exit too: nothing may escape.
void Shutdown() {
    try {
        UnoConnection::Instance().Shutdown();
    } catch (...) {
    }
}

int OfficeProcessId() { return UnoConnection::Instance().OfficeProcessId(); }

// Filled by position: the order must match the fields of OfficePluginApi.
const OfficePluginApi Api = {CreateServiceManager, Shutdown, OfficeProcessId};

}  // namespace

// C linkage keeps the name unmangled and default visibility exports it, both needed by dlsym.
extern "C" __attribute__((visibility("default"))) const OfficePluginApi* amv_office_plugin() { return &Api; }
