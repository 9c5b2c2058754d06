#pragma once
// What the program asks of the operating system.

#include <string>

// The directory of the running executable, ending in "/": where its settings
// files are looked for.
std::string ExecutableDir();
// The same, never overridden: where the program's own files (plug-ins) are.
std::string ProgramDir();
// Tests run the program's code from a test binary; they point the
// executable directory at a folder of their own. Empty restores the real one.
void SetExecutableDirOverride(const std::string& dir);

// The first IPv4 address the local host name resolves to, dotted-decimal.
// Raises Exception when the name does not resolve.
std::string LocalIPv4Address();

// Keyboard and mouse input are never blocked on this platform: a no-op kept
// so that callers read as they do where input can be blocked.
inline void BlockInput(bool) {}
