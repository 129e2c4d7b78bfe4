/*
 * Runs one update of the quotes and builds the text of the quote bar. runUpdate checks for a newer
 * program version when that is due, updates the quotes and, if that worked and a store is open,
 * has updateCurrencies keep the quotes' currencies and fetch the exchange rates. That step reads
 * the quote cache, so it must follow the quote update. Its errors go into their own fields of the
 * outcome and leave `ok` true. fetchQuoteBarText asks for a single symbol and leaves the wording
 * to quoteBarText.
 */
#include "tasks/update_cycle.h"

#include "base/clock.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/stockinfo.h"
#include "data/symbol_rule.h"
#include "market/service_settings.h"
#include "market/stock_info_provider.h"
#include "market/upgrade_checker.h"
#include "market/web_quote_service.h"
#include "store/store.h"
#include "tasks/rate_update.h"
#include "view/prefs.h"
#include "view/textformat.h"

#include <QString>

#include <algorithm>
#include <optional>

namespace {

// The UTC day of a time, as the rates' days are counted.
int32_t dayOf(int64_t seconds)
{
    // Rounds down for times before 1970 as well: -1 gives (-1 - 86399) / 86400 = -1, where plain
    // division would give 0 and put it on the same day as the first second of 1970.
    return static_cast<int32_t>(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
}

// Keeps the currency each quote named, then fetches and stores the rates the portfolio needs.
void updateCurrencies(BVDatabase& database, Store& store, const WebQuoteService& service,
    const ServiceSettings& settings, const Clock& clock, IHttpTransport* transport,
    const std::vector<std::string>& extraCurrencies, UpdateOutcome& outcome)
{
    outcome.unreadableCurrencies = service.unreadableCurrencies();
    std::vector<std::pair<std::string, std::string>> named;
    const BVStockInfoItemList& cache = database.quoteCache();
    for (int i = 0; i < cache.count(); ++i) {
        const StockInfo& quote = *cache.quoteAt(i)->info;
        if (!quote.currency.empty())
            named.emplace_back(quote.symbol, quote.currency);
    }
    if (!named.empty()) {
        // A failure here is noted and the rates are still fetched: quoteCurrencies takes a
        // currency from the quote itself before it asks the store.
        const StoreStatus status = store.setInstrumentCurrencies(named);
        if (!status.ok())
            outcome.currencyStoreError = status.reason;
    }
    std::vector<std::string> currencies = quoteCurrencies(database, &store);
    // Repeats of currencies already in the list are harmless, since the fetch asks for each
    // currency once.
    currencies.insert(currencies.end(), extraCurrencies.begin(), extraCurrencies.end());
    const int32_t today = dayOf(clock.now());
    // A position's purchase rate is the rate of its purchase day: a currency without rates that
    // far back is asked from the first purchase on, in the same single request per pair.
    std::optional<int32_t> firstPurchase;
    const BVHoldingItemList& holdings = database.storedHoldings();
    for (int i = 0; i < holdings.count(); ++i) {
        const BVHoldingItem* holding = holdings.holdingAt(i);
        // The cast below is valid only for stock holdings, so other kinds are skipped first.
        if (holding->kind() != BVHoldingItem::Stock)
            continue;
        const int64_t bought = static_cast<const BVStockHoldingItem*>(holding)->purchaseDate;
        // A purchase date of 0 counts as none. Only purchases older than the recent window matter:
        // with today 20000 and a window of 10 days, day 19990 is still covered, while 19989
        // becomes the first purchase.
        if (bought != 0 && dayOf(bought) < today - kUpdateRateDays)
            firstPurchase = std::min(firstPurchase.value_or(today), dayOf(bought));
    }
    std::vector<std::string> recent, withHistory;
    for (const std::string& currency : currencies) {
        // A currency counts as held when nothing was bought before the window, when it is the
        // dollar itself, or when the store has a rate for the first purchase day. The order
        // matters: the first test keeps an empty firstPurchase from being dereferenced.
        const bool held = !firstPurchase || currency == "USD"
            || store.exchangeRate(currency, "USD", *firstPurchase).has_value();
        (held ? recent : withHistory).push_back(currency);
    }
    RateUpdateResult recentRates
        = fetchAndStoreRates(store, settings, transport, recent, today - kUpdateRateDays, today);
    outcome.rateFailures = std::move(recentRates.failures);
    outcome.refusedRates = std::move(recentRates.refused);
    if (!withHistory.empty()) {
        // A week before the purchase, so a purchase on a Monday finds the Friday's rate.
        const RateUpdateResult older
            = fetchAndStoreRates(store, settings, transport, withHistory, *firstPurchase - 7, today);
        outcome.rateFailures.insert(outcome.rateFailures.end(), older.failures.begin(), older.failures.end());
        outcome.refusedRates.insert(outcome.refusedRates.end(), older.refused.begin(), older.refused.end());
    }
}

} // namespace

// Lists each currency of the quote cache once, in order of first appearance. A quote that names
// none falls back to the currency the store remembers for its symbol; without that, or with a null
// store, the quote is skipped.
std::vector<std::string> quoteCurrencies(const BVDatabase& database, Store* store)
{
    std::vector<std::string> out;
    const BVStockInfoItemList& cache = database.quoteCache();
    for (int i = 0; i < cache.count(); ++i) {
        const StockInfo& quote = *cache.quoteAt(i)->info;
        std::string currency = quote.currency;
        if (currency.empty() && store)
            currency = store->instrumentCurrency(quote.symbol).value_or(std::string());
        if (!currency.empty() && std::find(out.begin(), out.end(), currency) == out.end())
            out.push_back(std::move(currency));
    }
    return out;
}

UpdateOutcome runUpdate(BVDatabase& database, BVDatabaseConn* connection, BVGeneralPrefs& prefs,
    const ServiceSettings& settings, const Clock& clock, IHttpTransport* transport, Store* store,
    const std::vector<std::string>& extraCurrencies)
{
    UpdateOutcome outcome;
    const int64_t now = clock.now();
    if (now - prefs.lastUpgradeCheck >= kUpgradeCheckInterval) {
        // Saved before the check runs, so a failed check also waits for the next interval instead
        // of being repeated at every update.
        prefs.lastUpgradeCheck = now;
        prefs.save();
        KWUpgradeChecker checker(transport);
        checker.setSettings(settings);
        // The order of the two tests matters: isError tells about the check only once it has run.
        // A check that ended in error never reports a newer version.
        outcome.newerVersion
            = checker.checkForNewVersion(checker.versionDocumentUrl(), KWUpgradeChecker::kMajor,
                  KWUpgradeChecker::kMinor, KWUpgradeChecker::kEdit)
            && !checker.isError();
    }
    WebQuoteService service(settings, transport);
    outcome.ok = database.updateQuotes(connection, service) == BVDatabase::Ok;
    if (outcome.ok)
        outcome.refused = database.lastRefusedQuotes();
    // The store is optional: with a null or closed one the quotes are still updated and only the
    // currency step is left out.
    if (outcome.ok && store && store->isOpen())
        updateCurrencies(database, *store, service, settings, clock, transport, extraCurrencies, outcome);
    if (!outcome.ok) {
        outcome.errorText = database.lastErrorText();
        outcome.saveFailed = database.lastFailureWasSave();
    }
    return outcome;
}

// The first matching case decides: a failed fetch, then an unknown symbol, then an index, then a
// security. The failure has to come first because the fields of `q` mean nothing after it.
std::string quoteBarText(
    const std::string& typed, const StockInfo& q, bool fetchFailed, const QLocale& locale)
{
    if (fetchFailed)
        return messageText(kMsgQuoteFetchFailed);
    if (q.exchange == "N/A")
        return formatMessage(kMsgNoSuchSymbol, typed);
    // A leading '^' marks an index, whose text has no volume, bid, ask or price-earnings ratio.
    // The test for empty guards the access to the first character.
    if (!typed.empty() && typed[0] == '^')
        return formatMessage(
            kMsgQuoteBarIndex, typed, q.name, q.lastTrade, q.lastTradeTime, q.change, q.changePercent);
    std::string volume = q.volume;
    if (volume != "N/A") {
        volume = formatLocaleNumber(q.volume, locale);
        if (volume.size() >= 4)
            volume.resize(volume.size() - 3);
    }
    return formatMessage(kMsgQuoteBarSecurity, typed, q.name, q.lastTrade, q.lastTradeTime, q.change,
        q.changePercent, volume, q.bid, q.ask, q.peRatio);
}

// Blanks around the typed text are dropped, and the trimmed symbol is also what the message shows.
// Blank input gives an empty text without a request.
std::string fetchQuoteBarText(const std::string& typed, const ServiceSettings& settings,
    const QLocale& locale, IHttpTransport* transport, std::string* failureReason)
{
    const std::string symbol = trimBlanks(typed);
    if (symbol.empty())
        return {};
    StockInfo info;
    info.symbol = symbol;
    // No service knows a symbol that breaks the symbol rule; it is not sent.
    if (!isValidSymbol(symbol)) {
        // This exchange value is the mark quoteBarText reads as an unknown symbol, so a malformed
        // symbol gets the same message as one the service does not know.
        info.exchange = "N/A";
        return quoteBarText(symbol, info, false, locale);
    }
    StockInfoProvider provider(transport);
    provider.setSettings(settings);
    provider.getQuotes({ &info });
    // `failureReason` may be null, and it is written only on an error, so the caller should clear
    // its string beforehand.
    if (provider.isError() && failureReason)
        *failureReason = failureReasonOf(provider);
    return quoteBarText(symbol, info, provider.isError(), locale);
}
