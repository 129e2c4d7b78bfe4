// What a portfolio window asks of the program that owns it: the operations it shares with the
// command-line companion (the Update, a quote for the quote bar, a backup copy). The
// application object implements them and hands them down.
#pragma once

#include "base/messages.h"
#include "view/operation_messages.h"

#include <QLocale>

#include <optional>
#include <string>
#include <vector>

class BVDatabase;
class BVDatabaseConn;
class BVGeneralPrefs;
class Clock;
class IHttpTransport;
class Store;
struct ServiceSettings;

class ProgramTasks {
public:
    virtual ~ProgramTasks() = default;

    // The Update for one window's connection: the weekly version check, then the market
    // status and every cached quote. `transport` may be null (a Qt transport per download).
    // With a `store` (may be null), the quotes' currencies and the exchange rates of theirs and
    // of `extraCurrencies` are kept there too (see runUpdate in tasks/update_cycle.h).
    virtual UpdateOutcome runUpdate(BVDatabase& database, BVDatabaseConn* connection, BVGeneralPrefs& prefs,
        const ServiceSettings& settings, const Clock& clock, IHttpTransport* transport, Store* store,
        const std::vector<std::string>& extraCurrencies)
        = 0;

    // The quote bar's text for the typed symbol, fetched now; empty for an empty text.
    virtual std::string fetchQuoteBarText(const std::string& typed, const ServiceSettings& settings,
        const QLocale& locale, IHttpTransport* transport)
        = 0;

    // The backup command. The next free name of a copy, or nothing (with the message to show)
    // when every name is taken.
    virtual std::optional<std::string> nextBackupName(FailureMessage& failure) const = 0;
    // Copies the database to `target`; the message to show when it fails.
    virtual std::optional<FailureMessage> backupTo(const std::string& target) const = 0;
};
