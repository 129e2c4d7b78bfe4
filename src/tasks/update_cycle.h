// The Update command and the quote bar without their windows, shared by the main window and
// the command-line companion.
#pragma once

#include "view/operation_messages.h"

#include <QLocale>

#include <cstdint>
#include <string>
#include <vector>

class BVDatabase;
class Clock;
class BVDatabaseConn;
class BVGeneralPrefs;
class IHttpTransport;
struct ServiceSettings;
class StockInfo;
class Store;

// The version check runs when this many seconds or more have passed since the last one.
constexpr int64_t kUpgradeCheckInterval = 604801;

// Update: at most once a week the version check (the check time is stored and the settings
// saved first, so a failing check waits a week too), then the database's refresh of the market
// status and of every cached quote. `transport` may be null (a Qt transport per download).
//
// With a `store` (may be null: quotes only), once the quotes arrived: the currency each quote
// named is kept per symbol, then the exchange rates to the US dollar of the last
// kUpdateRateDays days are fetched and stored for the currencies of every cached quote (as just
// named, else as stored before) and for `extraCurrencies` (say a portfolio's base currency and
// its cash currencies), each currency asked once. What goes wrong there is told in the
// outcome's currency fields; it never fails the Update.
UpdateOutcome runUpdate(BVDatabase& database, BVDatabaseConn* connection, BVGeneralPrefs& prefs,
    const ServiceSettings& settings, const Clock& clock, IHttpTransport* transport = nullptr,
    Store* store = nullptr, const std::vector<std::string>& extraCurrencies = {});

// The currencies of the cached quotes: the one each quote carries from the last download, else
// the one the store keeps for its symbol (when a store is given); symbols of unknown currency
// left out. In the cache's order, repeats removed.
std::vector<std::string> quoteCurrencies(const BVDatabase& database, Store* store);

// The quote bar's text for a typed symbol and the quote fetched for it.
std::string quoteBarText(
    const std::string& typed, const StockInfo& quote, bool fetchFailed, const QLocale& locale);

// Fetches one quote for the typed text (trimmed) and returns the quote bar's text; an empty
// text gives an empty result without a request.
// `failureReason`, when given, receives why a failed fetch failed (the live service's line or
// the network's reason).
std::string fetchQuoteBarText(const std::string& typed, const ServiceSettings& settings,
    const QLocale& locale, IHttpTransport* transport = nullptr, std::string* failureReason = nullptr);
