/*
 * Starts the program with QProcess, passes it its input, waits within the time limit and gathers
 * exit code and output into one ProgramRun, which keeps its defaults if the start fails.
 */
#include "tests/support/RunProgram.h"

#include <QProcess>

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const ProgramOptions& options) {
    QProcess process;
    process.setProcessEnvironment(options.Environment);
    if (options.MergedOutput) process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted()) return run;
    if (options.Input) {
        process.write(*options.Input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(options.TimeoutMs)) {
        run.TimedOut = true;
        process.kill();
        process.waitForFinished();
    }
    // A crashed or killed process has no exit code of its own, so ExitCode keeps its -1.
    if (!run.TimedOut && process.exitStatus() == QProcess::NormalExit) run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}
