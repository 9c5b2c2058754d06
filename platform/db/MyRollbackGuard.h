#pragma once
// A connection's transaction rolled back on every way out of a scope.

#include "platform/db/MyConnection.h"

// Rolls the connection's transaction back when the scope is left, unless
// dismissed once it committed. A failing rollback is dropped: a connection
// that is gone has taken its transaction with it.
class TMyRollbackGuard {
public:
    explicit TMyRollbackGuard(TMyConnection& connection) : connection_(connection) {}
    ~TMyRollbackGuard();
    TMyRollbackGuard(const TMyRollbackGuard&) = delete;
    TMyRollbackGuard& operator=(const TMyRollbackGuard&) = delete;
    void Dismiss() { active_ = false; }

private:
    TMyConnection& connection_;
    bool active_ = true;
};
