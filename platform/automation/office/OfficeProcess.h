#pragma once
// The soffice process that the plug-in starts: found on PATH, in a session
// of its own (it outlives the program, with the user's document in it).

#include <sys/types.h>

#include <optional>
#include <string>

// Starts soffice accepting UNO connections on the named pipe; headless when
// there is no display. Raises Exception when it cannot be started.
pid_t StartOffice(const std::string& pipeName);

// The exit status of the process once it has ended (reaping it; a signal
// counts as 128 + its number); nothing while it runs.
std::optional<int> OfficeExitStatus(pid_t pid);

// Ends the process and its children, and reaps it.
void StopOffice(pid_t pid);
