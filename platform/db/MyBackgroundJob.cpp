#include "platform/db/MyBackgroundJob.h"

#include <mysql.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/db/MyCommand.h"
#include "platform/sys/ScopeGuard.h"

namespace {

using namespace std::chrono_literals;

// The second connection only sends one short statement: it gives up soon,
// so that a window being closed never waits long on a server that is gone
// (a server frozen still completes the TCP handshake, and the greeting is
// then what never comes).
constexpr int kKillTimeout = 1;  // seconds
// How long a job may take to notice that its statement was ended before
// its connection is cut under it.
constexpr auto kEndAfterKill = 500ms;
constexpr auto kPoll = 10ms;

// The cancel flag of the job running on this thread, if any.
thread_local const std::atomic<bool>* tJobCancelled = nullptr;

bool WaitFor(const std::atomic<bool>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(kPoll);
    return done;
}

// Whether the statement was ended on the server.
bool TryKillQuery(const TMyConnection& connection, unsigned long threadId) {
    try {
        KillQuery(connection, threadId);
        return true;
    } catch (const std::exception&) {
        return false;  // the server cannot be reached quickly
    }
}

}  // namespace

bool BackgroundJobCancelled() { return tJobCancelled && *tJobCancelled; }

void KillQuery(const TMyConnection& settings, unsigned long threadId) {
    TMyConnection killer;
    killer.CopySettingsFrom(settings);  // over TLS too where the store requires it
    killer.ConnectTimeout = kKillTimeout;
    killer.ReadWriteTimeout = kKillTimeout;
    killer.SetConnected(true);
    TMyCommand kill;
    kill.Connection = &killer;
    kill.SQL = "KILL QUERY " + std::to_string(threadId);
    kill.Execute();
}

void TMyBackgroundJob::Run(TMyConnection& connection, const std::function<void()>& job) {
    MYSQL* mysql = connection.Handle();
    const unsigned long threadId = mysql_thread_id(mysql);
    const int socket = static_cast<int>(mysql_get_socket(mysql));

    std::atomic<bool> done = false;
    std::atomic<bool> cancelled = false;
    std::exception_ptr error;
    QEventLoop loop;
    cancelled_ = false;
    loop_ = &loop;
    ScopeGuard idle([this] { loop_ = nullptr; });
    std::thread worker([&] {
        tJobCancelled = &cancelled;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    // The job's thread touches nothing of this one: its end is looked for here.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done) loop.quit();
    });
    poll.start(kPoll);
    if (!done) loop.exec();

    if (!done) {
        // Cancelled, or the application is quitting.
        cancelled = true;
        if (!TryKillQuery(connection, threadId) || !WaitFor(done, kEndAfterKill)) ::shutdown(socket, SHUT_RDWR);
        cancelled_ = true;
    }
    worker.join();
    if (cancelled_) throw EAbort();
    if (error) std::rethrow_exception(error);
}

void TMyBackgroundJob::Cancel() {
    if (!loop_) return;
    cancelled_ = true;
    loop_->quit();
}
