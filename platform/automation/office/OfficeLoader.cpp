// The program side of the office provider: it knows no UNO. The plug-in that
// does is loaded on first use, so that the program starts and runs on a
// machine without LibreOffice.
#include "platform/automation/office/OfficeProvider.h"

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/automation/office/OfficePlugin.h"
#include "platform/sys/System.h"

namespace {

const char* const PluginFileName = AMV_OFFICE_PLUGIN_FILE;

const OfficePluginApi*& LoadedApi() {
    static const OfficePluginApi* api = nullptr;
    return api;
}

// Beside the executable when installed; the build tree's copy only for
// programs that run from elsewhere in that build tree (tests), so that an
// installed program never picks up a stale plug-in from a build folder.
std::vector<std::string> PluginCandidates() {
    std::vector<std::string> candidates{ProgramDir() + PluginFileName};
    if (ProgramDir().starts_with(AMV_BUILD_TREE "/")) candidates.push_back(AMV_OFFICE_PLUGIN_BUILD_PATH);
    return candidates;
}

void* OpenPlugin() {
    std::string errors;
    for (const std::string& path : PluginCandidates()) {
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        errors += std::string("\n") + dlerror();
    }
    throw Exception("Cannot load the LibreOffice plug-in:" + errors);
}

// The plug-in stays loaded until the process ends; it releases its UNO
// references itself at exit, before UNO's own statics are finalised.
const OfficePluginApi& Plugin() {
    if (LoadedApi()) return *LoadedApi();
    void* handle = OpenPlugin();
    auto entry = reinterpret_cast<OfficePluginEntryFunction>(dlsym(handle, OfficePluginEntry));
    if (!entry) {
        dlclose(handle);
        throw Exception(std::string("Not a LibreOffice plug-in: ") + OfficePluginEntry + " is missing");
    }
    LoadedApi() = entry();
    return *LoadedApi();
}

}  // namespace

void RegisterOfficeProvider() {
    RegisterAutomationProvider("com.sun.star.ServiceManager", [] { return Plugin().CreateServiceManager(); });
}

int OfficeProcessId() { return LoadedApi() ? LoadedApi()->OfficeProcessId() : 0; }

void ShutdownOfficeProvider() {
    if (LoadedApi()) LoadedApi()->Shutdown();
}
