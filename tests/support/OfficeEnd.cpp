/*
 * Ends an office's process group, either now with SIGTERM and then SIGKILL, or later through a
 * detached shell that checks once a second whether the test process still exists.
 */
#include "tests/support/OfficeEnd.h"

#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

void EndOffice(pid_t pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        // An ended child stays a zombie that kill(pid, 0) still finds, so without reaping it here
        // the loop would run its full 10 s.
        waitpid(pid, nullptr, WNOHANG);
        if (kill(pid, 0) != 0) return;
        QThread::msleep(100);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void EndOfficeWithTest(pid_t pid) {
    const QString script = QString("exec >/dev/null 2>&1; while kill -0 %1; do sleep 1; done; kill -TERM -%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(pid);
    QProcess::startDetached("/bin/sh", {"-c", script});
}
