/*
 * Runs one round of quote fetching and words the results for the user. runUpdate looks for a newer
 * program version when that is due, then has the database update its quotes, and returns an
 * outcome from which updateFailureMessage picks its wording. The quote bar goes its own way:
 * fetchQuoteBarText asks for a single symbol without touching the database, and quoteBarText words
 * the answer.
 */
#include "app/update_cycle.h"

#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/stockinfo.h"
#include "data/symbol_rule.h"
#include "market/service_settings.h"
#include "market/stock_info_provider.h"
#include "market/upgrade_checker.h"
#include "market/web_quote_service.h"
#include "ui/dialogs/forms.h"
#include "view/prefs.h"
#include "view/textformat.h"

#include <QString>

namespace {

// printf-style "%s" filling of the fixed quote bar patterns; the values are inserted as they
// are, never read as formats.
std::string fill(const char* pattern, std::initializer_list<std::string> values)
{
    // A pattern with more "%s" than values keeps the surplus ones as text, and surplus values are
    // dropped. Inserted text is not scanned again, so a typed "%s" comes out as it is.
    std::string out;
    auto next = values.begin();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next != values.end()) {
            out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

UpdateOutcome runUpdate(BVDatabase& database, BVDatabaseConn* connection, BVGeneralPrefs& prefs,
                        const ServiceSettings& settings, int64_t now, IHttpTransport* transport)
{
    UpdateOutcome outcome;
    if (now - prefs.lastUpgradeCheck >= kUpgradeCheckInterval) {
        // The time is stored before the request, so a check that fails also waits for the next
        // interval instead of being repeated with every update.
        prefs.lastUpgradeCheck = now;
        prefs.save();
        KWUpgradeChecker checker(transport);
        checker.setSettings(settings);
        outcome.newerVersion = checker.checkForNewVersion(checker.versionDocumentUrl(), KWUpgradeChecker::kMajor,
                                                          KWUpgradeChecker::kMinor, KWUpgradeChecker::kEdit) &&
                               !checker.isError();
    }
    WebQuoteService service(settings, transport);
    outcome.ok = database.updateQuotes(connection, service) == 0;
    // updateQuotes returns 0 for success; the reason, and whether it was the saving that failed,
    // are asked of the database only after another result.
    if (!outcome.ok) {
        outcome.errorText = database.lastErrorText();
        outcome.saveFailed = database.lastFailureWasSave();
    }
    return outcome;
}

FailureMessage updateFailureMessage(const UpdateOutcome& outcome)
{
    return FailureMessage { messageText(outcome.saveFailed ? kMsgUpdateSaveFailed : kMsgUpdateFailed),
        outcome.errorText };
}

std::string marketLine(BVDatabase& database, BVDatabaseConn* connection)
{
    std::string time;
    database.getMarketTime(connection, time);
    return "Updated: " + (time.empty() ? std::string("(Market time not available)") : time);
}

std::string quoteBarText(const std::string& typed, const StockInfo& q, bool fetchFailed, const QLocale& locale)
{
    // This test comes first because after a failed fetch the fields of `q` need not hold an
    // answer.
    if (fetchFailed)
        return " Unable to get quote - please check your internet connection";
    if (q.exchange == "N/A")
        return fill(" No such ticker symbol \"%s\"", {typed});
    // Symbols starting with "^" get the short form, without volume, bid, ask and P/E.
    if (!typed.empty() && typed[0] == '^')
        return fill(" %s (%s)  %s at %s  (%s, %s) ",
                    {typed, q.name, q.lastTrade, q.lastTradeTime, q.change, q.changePercent});
    std::string volume = q.volume;
    if (volume != "N/A") {
        volume = formatLocaleNumber(q.volume, locale);
        // The last three characters are cut off, so a formatted "1,234.00" would become "1,234";
        // texts shorter than four stay whole.
        if (volume.size() >= 4)
            volume.resize(volume.size() - 3);
    }
    return fill(" %s (%s)  %s at %s  (%s, %s)  Vol: %s  Bid: %s  Ask: %s  P/E: %s  ",
                {typed, q.name, q.lastTrade, q.lastTradeTime, q.change, q.changePercent, volume, q.bid, q.ask,
                 q.peRatio});
}

std::string fetchQuoteBarText(const std::string& typed, const ServiceSettings& settings, const QLocale& locale,
                              IHttpTransport* transport)
{
    const std::string symbol = trimBlanks(typed);
    if (symbol.empty())
        return {};
    StockInfo info;
    info.symbol = symbol;
    // No service knows a symbol that breaks the symbol rule; it is not sent.
    if (!isValidSymbol(symbol)) {
        // quoteBarText reads this value as an unknown symbol.
        info.exchange = "N/A";
        return quoteBarText(symbol, info, false, locale);
    }
    StockInfoProvider provider(transport);
    provider.setSettings(settings);
    provider.getQuotes({&info});
    return quoteBarText(symbol, info, provider.isError(), locale);
}
