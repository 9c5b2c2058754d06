// Connects to the office, keeps a document in a static and leaves through
// exit(): the provider must release what it holds without crashing. Prints
// the id of the office it started, 0 when it reached one already running.
#include <cstdio>

#include "platform/automation/Automation.h"
#include "platform/automation/office/OfficeProvider.h"

namespace {
Variant Kept;
}

int main() {
    try {
        RegisterOfficeProvider();
        const Variant serviceManager = CreateOleObject("com.sun.star.ServiceManager");
        const Variant desktop = serviceManager.Call("createInstance", {"com.sun.star.frame.Desktop"});
        Variant hidden = serviceManager.Call("Bridge_GetStruct", {"com.sun.star.beans.PropertyValue"});
        hidden.Put("Name", "Hidden");
        hidden.Put("Value", true);
        VarArray properties({{0, 0}});
        properties(0) = hidden;
        Kept = desktop.Call("LoadComponentFromURL", {"private:factory/scalc", "_blank", 0, Variant(properties)});
        Kept = Kept.Call("Sheets");
        std::printf("%d\n", OfficeProcessId());
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message.c_str());
        return 2;
    }
    return 0;
}
