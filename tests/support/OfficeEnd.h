#pragma once
// Ending an office that the provider started for a test, by its process id
// (OfficeProcessId()). The office runs in a session of its own: its
// children end with it.

#include <sys/types.h>

// SIGTERM to its session, SIGKILL when it is still there after 10 s; reaped.
void EndOffice(pid_t pid);
// Ends it when this test process ends, however it ends (a crash or the
// harness's timeout included).
void EndOfficeWithTest(pid_t pid);
