/*
 * Runs a price-history load for a window: the checks come first, then a busy guard covers the
 * load, and each progress step moves the bar, tells the window and lets Qt process events so that
 * cancel() can be reached. The outcome goes back to the caller, which has to report it.
 */
#include "ui/history/history_load_runner.h"

#include "base/clock.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "market/history_range.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QProgressBar>

HistoryLoadRunner::HistoryLoadRunner(BVDatabase& database, Store& store, MessageSink& messages,
    const ServiceSettings& services, const Clock& clock, int32_t portfolioId, IHttpTransport* transport)
    : database_(database)
    , store_(store)
    , messages_(messages)
    , services_(services)
    , clock_(clock)
    , portfolioId_(portfolioId)
    , transport_(transport)
{
}

std::optional<HistoryLoadOutcome> HistoryLoadRunner::run(BVDatabaseConn* connection, QProgressBar& bar,
    const std::function<void(bool loading)>& setLoading,
    const std::function<void(const HistoryProgress&)>& step)
{
    // The events processed during a load can lead to a second call of run(); it ends here, before
    // it touches the bar or the cancel flag.
    if (busy_.isBusy())
        return std::nullopt;
    if (!store_.isWritable()) {
        messages_.warning(messageText(kMsgHistoryStoreNeeded));
        return std::nullopt;
    }
    const std::vector<HeldSymbol> symbols = heldSymbols(database_, connection, portfolioId_);
    if (symbols.empty()) {
        messages_.information(messageText(kMsgHistoryNothingHeld));
        return std::nullopt;
    }
    // The guard's end (after setLoading(false)) carries out a close asked for meanwhile.
    BusyGuard busy(busy_);
    // Cleared for each run, or a cancel left from an earlier load would stop this one at its first
    // step.
    cancelRequested_ = false;
    setLoading(true);
    // The list is not empty here, so the range is never 0 to 0, which Qt shows as a busy
    // indicator.
    bar.setRange(0, static_cast<int>(symbols.size()));
    bar.setValue(0);
    HistoryRangeProvider provider(transport_);
    provider.setSettings(services_);
    const HistoryLoadOutcome outcome
        = loadHistory(store_, provider, symbols, localDayOf(clock_.now()), [&](const HistoryProgress& p) {
              bar.setValue(p.done);
              step(p);
              // Between two symbols the window takes its clicks (Cancel and Close among them).
              QCoreApplication::processEvents();
              return !cancelRequested_;
          });
    setLoading(false);
    return outcome;
}
