#pragma once
// Scope guards over a data set's state: each restores what it changed on
// every way out of the scope.

#include "platform/db/MyQuery.h"

// The scroll handlers detached, so that walking the records runs none.
class TScrollEventsDetached {
public:
    explicit TScrollEventsDetached(TMyQuery& dataSet)
        : dataSet_(dataSet), before_(std::move(dataSet.BeforeScroll)), after_(std::move(dataSet.AfterScroll)) {
        dataSet_.BeforeScroll = nullptr;
        dataSet_.AfterScroll = nullptr;
    }
    ~TScrollEventsDetached() {
        dataSet_.BeforeScroll = std::move(before_);
        dataSet_.AfterScroll = std::move(after_);
    }
    TScrollEventsDetached(const TScrollEventsDetached&) = delete;
    TScrollEventsDetached& operator=(const TScrollEventsDetached&) = delete;

private:
    TMyQuery& dataSet_;
    std::function<void(TMyQuery&)> before_;
    std::function<void(TMyQuery&)> after_;
};

// The attached controls frozen: they neither repaint nor follow the record.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TMyQuery& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~TControlsDisabled() { dataSet_.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TMyQuery& dataSet_;
};
