#pragma once
// Work on a connection that may take long (a list on a store without its
// index), done on a thread of its own while the calling thread goes on
// processing its events: the window keeps painting and taking input, and
// can be closed while the server is still working.

#include <atomic>
#include <functional>

#include "platform/db/MyConnection.h"

class QEventLoop;

class TMyBackgroundJob {
public:
    TMyBackgroundJob() = default;
    TMyBackgroundJob(const TMyBackgroundJob&) = delete;
    TMyBackgroundJob& operator=(const TMyBackgroundJob&) = delete;

    // Runs job on a thread of its own; job may use the connection and
    // nothing this thread uses meanwhile. Processes this thread's events
    // until job ends and passes its error on. When Cancel is called, or the
    // application quits, meanwhile: the statement job runs is ended on the
    // server (KILL QUERY from one second connection with the same settings,
    // which waits a second at most), the connection is cut when that
    // connection could not be had or the job still hangs on it, the job
    // opens no connection any more (see BackgroundJobCancelled), and Run
    // raises EAbort once the job's thread has ended: within about two
    // seconds, whatever the server does. Not reentrant.
    void Run(TMyConnection& connection, const std::function<void()>& job);

    // From an event handled while Run runs: makes Run end as described.
    void Cancel();
    bool Running() const { return loop_ != nullptr; }

private:
    QEventLoop* loop_ = nullptr;
    bool cancelled_ = false;
};

// True on the thread of a job whose Run was cancelled: TMyConnection then
// refuses to connect (EAbort), so that the job's clean-up, which may try to
// reconnect a connection that was cut under it, ends at once instead of
// waiting out a connect timeout on a server that does not answer.
bool BackgroundJobCancelled();

// Ends, on the server, the statement that the connection with that thread
// id is running: "KILL QUERY" from a short connection of its own with the
// settings of the given one. Errors pass on.
void KillQuery(const TMyConnection& settings, unsigned long threadId);
