// The load of a portfolio's missing price history as a window runs it, with its progress bar and
// Cancel: the checks before it, the bar's range and steps, the clicks taken between two symbols
// and the stop before the next symbol once cancelled. Each window keeps its own widgets and
// texts and says through two callbacks what changes when a load starts and ends and at each step.
#pragma once

#include "analysis/history_load.h"
#include "market/service_settings.h"
#include "ui/common/busy_guard.h"

#include <cstdint>
#include <functional>
#include <optional>

class BVDatabase;
class BVDatabaseConn;
class Clock;
class IHttpTransport;
class MessageSink;
class QProgressBar;
class Store;

class HistoryLoadRunner {
public:
    // Nothing is owned; all must outlive the runner. `transport` null: a fresh Qt transport.
    HistoryLoadRunner(BVDatabase& database, Store& store, MessageSink& messages,
        const ServiceSettings& services, const Clock& clock, int32_t portfolioId, IHttpTransport* transport);

    bool isBusy() const { return busy_.isBusy(); }
    // Stops the load before the next symbol; what was loaded stays.
    void cancel() { cancelRequested_ = true; }
    // Called once when the load running now is over, after `setLoading(false)` (a close asked
    // for during the load).
    void setOnIdle(std::function<void()> onIdle) { busy_.setOnIdle(std::move(onIdle)); }

    // Loads the missing history of every symbol the portfolio ever held, moving `bar` by the
    // symbols done. `setLoading` is called before the first symbol and after the last;
    // `step` after the bar moved, before the window takes its clicks. Nothing when a load runs
    // already, or (after the message why) when the store cannot be written or nothing was held.
    std::optional<HistoryLoadOutcome> run(BVDatabaseConn* connection, QProgressBar& bar,
        const std::function<void(bool loading)>& setLoading,
        const std::function<void(const HistoryProgress&)>& step);

private:
    BVDatabase& database_;
    Store& store_;
    MessageSink& messages_;
    ServiceSettings services_;
    const Clock& clock_;
    int32_t portfolioId_;
    IHttpTransport* transport_;
    BusyState busy_;
    bool cancelRequested_ = false;
};
