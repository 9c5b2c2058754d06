#pragma once
// What the program asks of the operating system.

#include <spawn.h>

#include <string>
#include <vector>

// The directory of the running executable, ending in "/": where its settings
// files are looked for.
std::string ExecutableDir();
// The same, never overridden: where the program's own files (plug-ins) are.
std::string ProgramDir();
// Tests run the program's code from a test binary; they point the
// executable directory at a folder of their own. Empty restores the real one.
void SetExecutableDirOverride(const std::string& dir);

// Keyboard and mouse input are never blocked on this platform: a no-op kept
// so that callers read as they do where input can be blocked.
inline void BlockInput(bool) {}

// The process leaves no core file and cannot be read by a debugger of the
// same user: its memory holds the database password in clear.
void DisableCoreDumps();

// From now on a write to a pipe or socket whose reader has gone fails with
// EPIPE instead of ending the program with SIGPIPE: for links whose library
// writes with a plain send() (the office's UNO bridge), where a peer that
// dies must be an error of the call.
void IgnoreBrokenPipes();
// Sets the attributes' flags (as posix_spawnattr_setflags does) and makes
// the child start with SIGPIPE at its default action, whatever this program
// does with it. 0, or the error of posix_spawnattr_*.
int DefaultBrokenPipesInChild(posix_spawnattr_t& attributes, short flags);

// The system's reason for an errno, in Portuguese ("o disco está cheio",
// "permissão negada"), with the errno's own name for the rare ones.
std::string SystemErrorText(int error);

// The IPv4 and IPv6 addresses a host name (or an address) resolves to, in
// the resolver's order, each once. Empty when it does not resolve.
std::vector<std::string> HostAddresses(const std::string& host);
// The addresses the local host name resolves to, in the resolver's order.
std::vector<std::string> LocalHostNameAddresses();

// A TCP connection to host and port, the system trying every address of the
// host in turn and waiting at most timeoutMs for each: the connected socket
// (blocking, closed on exec; the caller closes it), or -1 with *error the
// errno of the last address tried, or EADDRNOTAVAIL when the name does not
// resolve.
int TcpConnect(const std::string& host, int port, int timeoutMs, int* error);

// What a TCP connection to host and port meets, tried by the system itself
// on every address of the host in turn: 0 when one accepted, otherwise the
// errno of the last address tried (ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH...)
// or EADDRNOTAVAIL when the name does not resolve. Waits at most timeoutMs
// for each address.
int TcpConnectError(const std::string& host, int port, int timeoutMs);
