#pragma once
// Runs a built program as a user runs it from a terminal, and waits for it:
// arguments, an environment, what it reads on standard input; what it
// printed and how it ended.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

struct ProgramOptions {
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // Written to standard input, which is then closed; without it standard
    // input stays open and empty.
    std::optional<QByteArray> Input;
    bool MergedOutput = false;  // standard error into Out, in the order written
    int TimeoutMs = 60'000;     // then the program is killed
};

struct ProgramRun {
    int ExitCode = -1;  // -1 when it did not start, crashed or was killed
    bool TimedOut = false;
    QByteArray Out;
    QByteArray Err;
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const ProgramOptions& options = {});
