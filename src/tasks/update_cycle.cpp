#include "tasks/update_cycle.h"

#include "base/clock.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/stockinfo.h"
#include "data/symbol_rule.h"
#include "market/service_settings.h"
#include "market/stock_info_provider.h"
#include "market/upgrade_checker.h"
#include "market/web_quote_service.h"
#include "view/prefs.h"
#include "view/textformat.h"

#include <QString>

UpdateOutcome runUpdate(BVDatabase& database, BVDatabaseConn* connection, BVGeneralPrefs& prefs,
    const ServiceSettings& settings, const Clock& clock, IHttpTransport* transport)
{
    UpdateOutcome outcome;
    const int64_t now = clock.now();
    if (now - prefs.lastUpgradeCheck >= kUpgradeCheckInterval) {
        prefs.lastUpgradeCheck = now;
        prefs.save();
        KWUpgradeChecker checker(transport);
        checker.setSettings(settings);
        outcome.newerVersion
            = checker.checkForNewVersion(checker.versionDocumentUrl(), KWUpgradeChecker::kMajor,
                  KWUpgradeChecker::kMinor, KWUpgradeChecker::kEdit)
            && !checker.isError();
    }
    WebQuoteService service(settings, transport);
    outcome.ok = database.updateQuotes(connection, service) == BVDatabase::Ok;
    if (outcome.ok)
        outcome.refused = database.lastRefusedQuotes();
    if (!outcome.ok) {
        outcome.errorText = database.lastErrorText();
        outcome.saveFailed = database.lastFailureWasSave();
    }
    return outcome;
}

std::string quoteBarText(
    const std::string& typed, const StockInfo& q, bool fetchFailed, const QLocale& locale)
{
    if (fetchFailed)
        return messageText(kMsgQuoteFetchFailed);
    if (q.exchange == "N/A")
        return formatMessage(kMsgNoSuchSymbol, typed);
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
        info.exchange = "N/A";
        return quoteBarText(symbol, info, false, locale);
    }
    StockInfoProvider provider(transport);
    provider.setSettings(settings);
    provider.getQuotes({ &info });
    if (provider.isError() && failureReason)
        *failureReason = failureReasonOf(provider);
    return quoteBarText(symbol, info, provider.isError(), locale);
}
