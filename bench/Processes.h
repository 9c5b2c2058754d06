#pragma once
// The other sides of the figures run as processes: the mariadb client, run
// once per sample, and helpers that load their data once and then answer
// one line per request ("run PATH" -> "ok SECONDS").

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs the command to its end, standard input from inputPath (/dev/null
// when empty), standard output thrown away. Returns the seconds from start
// to end; raises Exception when it fails or exits with a non-zero status.
// peakMegabytes, when given, is raised to the process's peak resident
// memory (VmHWM, read every 5 ms while it runs), in megabytes of 2^20 bytes.
double TimeProcess(const std::vector<std::string>& argv, const std::string& inputPath = {},
                   double* peakMegabytes = nullptr);

// The office the provider started, ended by its process id (and its group:
// soffice.bin is a child of the launcher). Nothing when office is 0.
void EndOffice(pid_t office);

// VmHWM of /proc/<pid>/status ("self" for this process), in megabytes (2^20
// bytes); 0 when the process is gone.
double PeakResidentMegabytes(const std::string& pid = "self");
// Starts this process's VmHWM again from its resident memory now.
void ResetPeakResident();

// The processes whose parent is pid.
std::vector<pid_t> ChildProcesses(pid_t pid);

class Helper {
public:
    explicit Helper(const std::vector<std::string>& argv);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Sends the line, returns the reply without "ok "; raises Exception on
    // an "error ..." reply or when the helper has gone.
    std::string Request(const std::string& line);
    // A request whose reply is the seconds the helper measured.
    double TimedRequest(const std::string& line);

private:
    std::string name_;
    pid_t pid_ = 0;
    FILE* requests_ = nullptr;
    FILE* replies_ = nullptr;
};
