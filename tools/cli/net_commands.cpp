// The commands that use the finance services.
#include "cli.h"

#include "analysis/history_load.h"
#include "analysis/holding_currencies_store.h"
#include "base/messages.h"
#include "base/qstring_of.h"
#include "base/text.h"
#include "data/symbol_rule.h"
#include "market/chart_provider.h"
#include "market/historical_price.h"
#include "market/history_range.h"
#include "market/live_service.h"
#include "market/service_settings.h"
#include "market/symbol_finder.h"
#include "tasks/rate_update.h"
#include "tasks/update_cycle.h"
#include "view/textformat.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// The service settings of a command that goes on line. With the live source the live market
// service is made sure of first, and stopped again when the command ends if it started it here.
struct OnlineSettings {
    // Members are built in the order they are declared, so both exist before the body runs. If the
    // service cannot be had, the exception leaves the constructor and the members already built
    // are destroyed, live first; the command never sees a half-made object.
    explicit OnlineSettings(const Cli& cli)
        : settings(ServiceSettings::load(cli.dataFolder().profilePath()))
        , live(cli.dataFolder().path())
    {
        if (!live.ensureRunning(settings))
            throw CommandError(live.errorText());
    }
    ServiceSettings settings;
    LiveServiceProcess live;
};

} // namespace

// Arguments are checked and the data opened for writing before the services are touched, so a
// mistyped command line ends without starting the live service.
int cmdUpdate(Cli& cli, Args& args)
{
    args.finish();
    cli.openForWriting();
    const OnlineSettings online(cli);
    // The update also runs without a store: the pointer is then null and the currency list stays
    // empty.
    Store* store = cli.store().isOpen() ? &cli.store() : nullptr;
    std::vector<std::string> currencies;
    if (store) {
        StoreStatus read;
        // A failed read is only a warning here; the update goes on with the currencies that were
        // returned. refreshRates, which replaces rates already held, stops at the same failure
        // instead.
        currencies = baseAndCashCurrencies(*store, cli.db(), cli.conn(), viewLocale(), read);
        if (!read.ok())
            std::cerr << FailureMessage { messageText(kMsgCurrenciesUnreadable), read.reason }.joined()
                      << '\n';
    }
    const UpdateOutcome outcome = runUpdate(
        cli.db(), cli.conn(), cli.prefs(), online.settings, cli.clock(), nullptr, store, currencies);
    // Told before the outcome is checked, so the notice also appears when the update itself
    // failed.
    if (outcome.newerVersion)
        std::cerr << messageText(kMsgCliNewVersion) << '\n';
    if (!outcome.ok)
        throw CommandError(updateFailureMessage(outcome).joined());
    cli.out() << marketLine(cli.db(), cli.conn()) << '\n';
    // The update is done and saved; the quotes it did not take are named for whoever reads.
    const FailureMessage refused = refusedQuotesMessage(outcome);
    if (!refused.text.empty())
        std::cerr << refused.joined() << '\n';
    // Like the refused quotes above, currency trouble goes to the error output and leaves the exit
    // status at 0, since the update as a whole succeeded.
    for (const FailureMessage& currency : currencyMessages(outcome))
        std::cerr << currency.joined() << '\n';
    return 0;
}

int cmdQuote(Cli& cli, Args& args)
{
    const std::string symbol = args.positional("SYMBOL");
    args.finish();
    const OnlineSettings online(cli);
    std::string reason;
    // The result is one text for success, unknown symbol and failure alike, so the cases are told
    // apart by comparing it with the message texts. That needs the text exactly as it came, which
    // is why the trimmed copy is a separate variable and is used for output only.
    const std::string text = fetchQuoteBarText(symbol, online.settings, viewLocale(), nullptr, &reason);
    // A fetch that failed is a failure, told on the error output with its reason. An unknown
    // symbol is the service's answer, printed as the quote bar shows it, but still no quote for
    // a script.
    if (text == messageText(kMsgQuoteFetchFailed))
        throw CommandError(FailureMessage { trimBlanks(text), reason }.joined());
    // The quote bar pads an index's line with a blank; printed, it would only trail the line.
    const std::string shown = withoutTrailingBlanks(text);
    if (cli.json())
        cli.printJson(QJsonObject { { u"symbol"_s, q(trimBlanks(symbol)) }, { u"text"_s, q(shown) } });
    else
        cli.out() << shown << '\n';
    // The answer has already been printed at this point, as text or JSON; only the exit status
    // marks it as no quote.
    if (text == formatMessage(kMsgNoSuchSymbol, trimBlanks(symbol)))
        return 1;
    return 0;
}

int cmdHistory(Cli& cli, Args& args)
{
    const std::string symbol = asciiUpper(trimBlanks(args.positional("SYMBOL")));
    const int64_t month = parseWholeNumber(args.positional("MONTH"), "MONTH");
    const int64_t year = parseWholeNumber(args.positional("YEAR"), "YEAR");
    const bool adjusted = args.flag("adjusted");
    const bool refresh = args.flag("refresh");
    args.finish();
    // The ranges are checked while the numbers are still 64 bits wide, so the casts to int below
    // cannot change them, and before the services are started.
    if (month < 1 || month > 12)
        throw UsageError(messageText(kMsgCliMonthRange));
    if (year < 1900 || year > 9999)
        throw UsageError(messageText(kMsgCliYearRange));
    const OnlineSettings online(cli);
    HistoricalPriceProvider provider;
    provider.setSettings(online.settings);
    provider.refresh = refresh;
    std::vector<std::unique_ptr<HistoricalPrice>> prices;
    // The same month is given as start and end, so one call covers one month: MONTH 3 and YEAR
    // 2020 ask for 3/2020 to 3/2020.
    provider.getPrices(symbol, static_cast<int>(month), static_cast<int>(year), static_cast<int>(month),
        static_cast<int>(year), prices);
    // Checked before the list is used: after an error nothing is printed, even if some prices had
    // already arrived.
    if (provider.isError())
        throw CommandError(
            FailureMessage { formatMessage(kMsgHistoryFetchFailed, symbol), failureReasonOf(provider) }
                .joined());
    // The flag picks which of the two closing prices fills the second column of the table. The
    // JSON form carries both in each row and only reports the flag, so a reader must choose by
    // field name.
    const char* priceHeader = adjusted ? "Adj. Close" : "Close";
    if (cli.json()) {
        QJsonArray rows;
        for (const auto& p : prices)
            rows.append(QJsonObject { { u"date"_s, q(p->dateText) },
                { u"time"_s, static_cast<qint64>(p->time) }, { u"open"_s, q(p->open) },
                { u"high"_s, q(p->high) }, { u"low"_s, q(p->low) }, { u"close"_s, q(p->close) },
                { u"adjClose"_s, q(p->adjClose) }, { u"volume"_s, q(p->volume) } });
        cli.printJson(
            QJsonObject { { u"symbol"_s, q(symbol) }, { u"adjusted"_s, adjusted }, { u"prices"_s, rows } });
        return 0;
    }
    cli.out() << "Date\t" << priceHeader << "\tLow\tHigh\n";
    for (const auto& p : prices)
        cli.out() << p->dateText << '\t' << (adjusted ? p->adjClose : p->close) << '\t' << p->low << '\t'
                  << p->high << '\n';
    return 0;
}

int cmdLookup(Cli& cli, Args& args)
{
    std::vector<std::string> words = args.rest();
    for (const auto& w : words)
        requireUtf8(w, "TEXT");
    // Without the option the category is 0. The text goes through the same number parser either
    // way, so there is one path for the default and a given value.
    const int64_t category = parseWholeNumber(args.option("category").value_or("0"), "category");
    const bool worldwideFlag = args.flag("worldwide");
    args.finish();
    if (category > SymbolFinder::Index)
        throw UsageError(messageText(kMsgCliCategoryRange));
    std::string text;
    // The words are joined with single blanks, so TEXT needs no quotes in the shell: the words
    // general and motors become "general motors", then "GENERAL MOTORS" below.
    for (const auto& w : words)
        text += (text.empty() ? "" : " ") + w;
    // The search edit takes letters in upper case.
    text = asciiUpper(trimBlanks(text));
    // Indexes are listed as a whole: any text given is dropped, the search is worldwide even
    // without the flag, and the minimum length does not apply. In every other category a text such
    // as "GE" is refused before the service is asked, while "IBM" passes.
    const bool index = category == SymbolFinder::Index;
    if (index)
        text.clear();
    else if (text.size() < 3)
        throw CommandError(messageText(kMsgLookupTextTooShort));

    const OnlineSettings online(cli);
    SymbolFinder finder;
    finder.setSettings(online.settings);
    finder.setPageDelayMs(0);
    SymbolFinder::Results results;
    finder.find(text, static_cast<int>(category), index || worldwideFlag, results);
    if (finder.isError()) {
        // The network's or the service's reason, else the finder's own ("Error parsing content").
        std::string reason = failureReasonOf(finder);
        throw CommandError(
            FailureMessage { messageText(kMsgLookupFailed), reason.empty() ? finder.errorText() : reason }
                .joined());
    }

    // The index list has no search text to name, so its message carries the count alone. Finding
    // nothing is an answer and not a failure: the status says so and the command still returns 0.
    std::string status;
    const int n = static_cast<int>(results.size());
    if (index)
        status = formatMessage(kMsgCliItemsFound, n);
    else if (n == 0)
        status = formatMessage(kMsgLookupNoMatch, text);
    else if (n == 1)
        status = formatMessage(kMsgLookupOneMatch, text);
    else
        status = formatMessage(kMsgLookupMatches, n, text);

    if (cli.json()) {
        QJsonArray rows;
        for (const auto& r : results)
            rows.append(QJsonObject { { u"symbol"_s, q(r->symbol) }, { u"name"_s, q(r->name) },
                { u"exchange"_s, q(r->exchange) } });
        cli.printJson(QJsonObject { { u"status"_s, q(status) }, { u"results"_s, rows } });
        return 0;
    }
    cli.out() << "Symbol\tName\tExchange\n";
    for (const auto& r : results)
        cli.out() << r->symbol << '\t' << r->name << '\t' << r->exchange << '\n';
    // The status goes to the error output so that the standard output holds the table alone and
    // can be piped on. In JSON it is a field of the object instead.
    std::cerr << status << '\n';
    return 0;
}

int cmdChart(Cli& cli, Args& args)
{
    ChartProviderParams params;
    // Without the option, params keeps the interval it was constructed with.
    if (auto interval = args.option("interval")) {
        params.interval = static_cast<int>(parseWholeNumber(*interval, "interval"));
        if (params.interval > 8)
            throw UsageError(messageText(kMsgCliIntervalRange));
    }
    params.showMovingAvg50 = args.flag("ma50");
    params.showMovingAvg200 = args.flag("ma200");
    params.compareDJIA = args.flag("djia");
    params.compareNasdaq = args.flag("nasdaq");
    params.compareSP500 = args.flag("sp500");
    std::vector<std::string> words = args.rest();
    args.finish();
    // The last word is the file to write and those before it are the symbols, so at least two are
    // needed: "IBM GE out.png" charts IBM and GE into out.png.
    if (words.size() < 2)
        throw UsageError(messageText(kMsgCliChartArguments));
    const std::string file = words.back();
    words.pop_back();
    for (const auto& w : words)
        requireUtf8(w, "SYMBOL");
    // Made at its full size at once because symbols holds pointers to its elements; growing it
    // inside the loop could move them and leave those pointers dangling. It must also outlive the
    // download.
    std::vector<StockInfo> infos(words.size());
    std::vector<const StockInfo*> symbols;
    for (size_t i = 0; i < words.size(); ++i) {
        infos[i].symbol = asciiUpper(trimBlanks(words[i]));
        // The symbol rule of quotes: what breaks it is no security's symbol and is not sent.
        if (!isValidSymbol(infos[i].symbol))
            throw CommandError(trimBlanks(formatMessage(kMsgNoSuchSymbol, infos[i].symbol)));
        symbols.push_back(&infos[i]);
    }
    // Reached only when every symbol has passed the rule, so one bad symbol stops the whole chart
    // before the live service is started.
    const OnlineSettings online(cli);
    BigChartsChartProvider provider;
    provider.setSettings(online.settings);
    // One chart holds all the symbols, yet a failure names just the first of them.
    if (!provider.downloadChart(symbols, params, file))
        throw CommandError(
            FailureMessage { formatMessage(kMsgCliChartFailed, infos[0].symbol), provider.failureReason() }
                .joined());
    (void)cli;
    return 0;
}

namespace {

// The rates of every currency the symbols, the portfolios' bases and their cash entries are in,
// fetched again from a week before the first purchase and put in place of those held.
void refreshRates(Cli& cli, IHistorySource& source, const std::vector<HeldSymbol>& symbols)
{
    Store& store = cli.store();
    StoreStatus read;
    // The list starts with the base and cash currencies, and the loop below adds those of the held
    // symbols. A currency can be in it several times, as nothing here removes duplicates.
    std::vector<std::string> currencies
        = baseAndCashCurrencies(store, cli.db(), cli.conn(), viewLocale(), read);
    if (!read.ok())
        throw CommandError(FailureMessage { messageText(kMsgCurrenciesUnreadable), read.reason }.joined());
    // Starts at today and can only move back, so the range never begins in the future, even if a
    // purchase is dated later than today.
    int32_t first = localDayOf(cli.now());
    for (const HeldSymbol& held : symbols) {
        // A symbol for which the store has no currency adds none, but its first day still counts
        // for the range.
        if (auto code = store.instrumentCurrency(held.symbol))
            currencies.push_back(*code);
        first = std::min(first, held.firstDay);
    }
    // Days are plain numbers, so the week before is a subtraction: a first purchase on day 20000
    // asks for rates from day 19993 on.
    const RateUpdateResult result
        = fetchAndStoreRates(store, source, currencies, first - 7, localDayOf(cli.now()), true);
    cli.out() << formatMessage(
        kMsgRatesRefreshed, static_cast<int>(result.currencies.size()), result.storedRates)
              << '\n';
    // Filled with the rate results alone, so that currencyMessages words them just as it does for
    // cmdUpdate. They are reported and not thrown, which lets cmdLoadHistory go on to its own
    // messages.
    UpdateOutcome outcome;
    outcome.rateFailures = result.failures;
    outcome.refusedRates = result.refused;
    for (const FailureMessage& message : currencyMessages(outcome))
        std::cerr << message.joined() << '\n';
}

} // namespace

int cmdLoadHistory(Cli& cli, Args& args)
{
    const std::optional<std::string> portfolio = optionalPortfolio(args);
    const bool refresh = args.flag("refresh");
    args.finish();
    cli.openForWriting();
    // The id stays 0 when no portfolio is named. A named one is looked up after the data is opened
    // and before anything is fetched.
    const int32_t portfolioId = portfolio ? cli.portfolio(*portfolio).id : 0;
    // A store that cannot be written and an empty list of symbols both end the command here,
    // before the live service is started for nothing.
    if (!cli.store().isWritable())
        throw CommandError(messageText(kMsgHistoryStoreNeeded));
    const std::vector<HeldSymbol> symbols = heldSymbols(cli.db(), cli.conn(), portfolioId);
    if (symbols.empty())
        throw CommandError(messageText(kMsgHistoryNothingHeld));
    const OnlineSettings online(cli);
    HistoryRangeProvider provider;
    provider.setSettings(online.settings);
    const HistoryLoadOutcome outcome = loadHistory(cli.store(), provider, symbols, localDayOf(cli.now()));
    // A store failure ends the command at once, without the count line or the refresh. Failures of
    // single symbols wait until the end, so that what was loaded is still reported first.
    if (!outcome.store.ok())
        throw CommandError(
            FailureMessage { messageText(kMsgHistoryStoreNeeded), outcome.store.reason }.joined());
    cli.out() << formatMessage(kMsgHistoryLoaded, outcome.symbols, outcome.requests, outcome.closes) << '\n';
    // Uses the provider already set up for the closes, and runs even if some symbols failed to
    // load.
    if (refresh)
        refreshRates(cli, provider, symbols);
    // Unknown symbols are named in one line, separated by commas, and do not by themselves make
    // the command fail.
    if (!outcome.unknown.empty()) {
        std::string names;
        for (const std::string& s : outcome.unknown)
            names += (names.empty() ? "" : ", ") + s;
        std::cerr << formatMessage(kMsgHistoryUnknownSymbols, names) << '\n';
    }
    // Comes last because it throws: the counts, the refreshed rates and the unknown symbols have
    // been told by then. The reasons are joined one to a line, and the exception gives exit status
    // 1 even when other symbols were loaded.
    if (!outcome.failures.empty()) {
        std::string reasons;
        for (const std::string& f : outcome.failures)
            reasons += (reasons.empty() ? "" : "\n") + f;
        throw CommandError(FailureMessage { messageText(kMsgHistoryLoadFailed), reasons }.joined());
    }
    return 0;
}
