#pragma once
// What the office plug-in offers the program that loads it. The plug-in is
// built in the same tree with the same compiler, so the table carries C++
// types; only the entry point has C linkage, to be found by dlsym.

#include "platform/automation/Variant.h"

struct OfficePluginApi {
    // The service manager of a running office, started when needed; raises
    // Exception when the office cannot be started or reached.
    Variant (*CreateServiceManager)();
    // Releases every UNO reference the plug-in holds or has handed out;
    // objects handed out then fail with EOleError.
    void (*Shutdown)();
    // The process id of the soffice the plug-in started and still runs, or 0.
    int (*OfficeProcessId)();
};

inline constexpr const char* OfficePluginEntry = "amv_office_plugin";
using OfficePluginEntryFunction = const OfficePluginApi* (*)();
