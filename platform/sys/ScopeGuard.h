#pragma once
// Runs a function when the scope is left, on every way out.

#include <utility>

template <class F>
class ScopeGuard {
public:
    explicit ScopeGuard(F f) : f_(std::move(f)) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard() {
        if (active_) f_();
    }
    void Dismiss() { active_ = false; }
    // Runs the function now, when an order matters, instead of at the end.
    void RunNow() {
        if (!active_) return;
        active_ = false;
        f_();
    }

private:
    F f_;
    bool active_ = true;
};
