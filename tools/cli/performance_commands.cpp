// The commands of a portfolio's return over time: the figures and daily series of a period, and
// the deposits and withdrawals they are measured against.
#include "cli.h"

#include "analysis/performance.h"
#include "analysis/performance_notes.h"
#include "base/local_day.h"
#include "base/messages.h"
#include "base/qstring_of.h"
#include "view/textformat.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Measures a portfolio's return over a period and adds, lists and removes the cash flows recorded
// for it. Each command reads its arguments, calls args.finish() and checks what was typed before
// it opens the database, so a mistake found there ends in UsageError with no data touched.
// Failures found later are raised as CommandError. The small helpers convert rates and days and
// make sure that a store is open before it is used.
std::string percentText(std::optional<double> rate)
{
    // An absent rate stays distinct from a rate of zero, which prints as "0.00%".
    if (!rate)
        return "n/a";
    // A rate that rounds to zero reads "0.00%", never "-0.00%".
    const double percent = std::fabs(*rate * 100) < 0.005 ? 0.0 : *rate * 100;
    // snprintf stops at the size given, so a figure too long for the buffer is cut short instead
    // of running past its end.
    char text[40];
    // The rate is a fraction: 0.1234 prints as "12.34%".
    std::snprintf(text, sizeof text, "%.2f%%", percent);
    return text;
}

// An absent rate becomes JSON null, so the key stays in the object and differs from 0. A present
// one is given as the bare fraction: 0.05 here is "5.00%" in percentText.
QJsonValue rateJson(std::optional<double> rate)
{
    return rate ? QJsonValue(*rate) : QJsonValue(QJsonValue::Null);
}

// Throws UsageError quoting the text when it is not a day, so a caller that gets a result can use
// it without a test.
int32_t dayArgument(const std::string& text)
{
    const auto day = parseIsoDay(text);
    if (!day)
        throw UsageError(formatMessage(kMsgCliBadDate, text));
    return *day;
}

// Call this after the command has opened its data: it opens nothing itself, and throws
// CommandError if the store is not open.
Store& requireStore(Cli& cli)
{
    if (!cli.store().isOpen())
        throw CommandError(messageText(kMsgHistoryStoreNeeded));
    return cli.store();
}

} // namespace

// Settles the period first, then computes once and prints the same result as JSON or as text.
// Without --from the start is passed on empty, and the first day shown comes from the computed
// figures.
int cmdPerformance(Cli& cli, Args& args)
{
    const std::string name = args.positional("PORTFOLIO");
    const std::optional<std::string> fromText = args.option("from");
    const std::optional<std::string> toText = args.option("to");
    const bool daily = args.flag("daily");
    args.finish();
    const std::optional<int32_t> from
        = fromText ? std::optional<int32_t>(dayArgument(*fromText)) : std::nullopt;
    // Taken once, so the default end, the cap and the messages all rest on the same day.
    const int32_t today = localDayOf(cli.now());
    const int32_t asked = toText ? dayArgument(*toText) : today;
    // Compares with the day asked for, before the cap, so the message names the end as it was
    // typed. Equal days pass and give a period of one date.
    if (from && *from > asked)
        throw UsageError(formatMessage(kMsgPerformanceFromAfterTo, isoDayText(*from), isoDayText(asked)));
    // No day after today has a close or a flow yet: the period ends today, and its yearly figure
    // is over the days that exist. Counting every day up to a far date only took time.
    const int32_t to = std::min(asked, today);
    // Only an explicit --to after today can lead here, since otherwise the check above has caught
    // it. With today 2024-05-10, --from 2024-05-20 and --to 2024-06-01 pass that check and fail
    // this one.
    if (from && *from > to)
        throw UsageError(formatMessage(kMsgPerformanceFromAfterToday, isoDayText(*from), isoDayText(today)));
    // Stays empty unless the end was moved back to today; both outputs test this to decide whether
    // to mention the cap.
    const std::string capped
        = asked > to ? formatMessage(kMsgPerformanceCappedAtToday, isoDayText(asked), isoDayText(to)) : "";
    cli.openForReading();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    cli.openStoreForReading();
    Store& store = requireStore(cli);
    // Must outlive the computation below, which is given its address. It also supplies the base
    // currency for the JSON.
    const HoldingCurrencies currencies = cli.currencies(portfolio.id);
    PerformanceResult result;
    if (StoreStatus s
        = computePerformance(cli.db(), cli.conn(), store, portfolio.id, from, to, result, &currencies);
        !s.ok())
        throw CommandError(FailureMessage { messageText(kMsgPerformanceFailed), s.reason }.joined());
    const PerformanceFigures& f = result.figures;
    // The invested capital shown is that of the last day in the series. An empty series has no
    // last element to read, hence the 0.
    const int64_t invested = result.series.empty() ? 0 : result.series.back().investedCents;
    const char* flows = result.cashFlowsRecorded ? "deposits and withdrawals" : "purchases and sales";

    if (cli.json()) {
        QJsonArray atCost;
        for (const std::string& s : result.valuedAtCost)
            atCost.append(q(s));
        // The casts to qint64 are needed because int64_t can be a different type of the same
        // width, for which the QJsonValue constructors would be ambiguous. Amounts stay whole
        // cents here; only the text output formats them.
        QJsonObject o { { u"portfolio"_s, q(portfolio.name) }, { u"from"_s, q(isoDayText(f.fromDay)) },
            { u"to"_s, q(isoDayText(f.toDay)) }, { u"days"_s, f.days },
            { u"flows"_s, QLatin1StringView(flows) },
            { u"startValueCents"_s, static_cast<qint64>(f.startValueCents) },
            { u"endValueCents"_s, static_cast<qint64>(f.endValueCents) },
            { u"inflowCents"_s, static_cast<qint64>(f.inflowCents) },
            { u"outflowCents"_s, static_cast<qint64>(f.outflowCents) },
            { u"investedCents"_s, static_cast<qint64>(invested) },
            { u"gainCents"_s, static_cast<qint64>(f.gainCents) },
            { u"dividendsCents"_s, static_cast<qint64>(f.dividendsCents) },
            { u"feesCents"_s, static_cast<qint64>(f.feesCents) }, { u"ttwror"_s, f.timeWeighted },
            { u"ttwrorYearly"_s, rateJson(f.timeWeightedYearly) }, { u"irr"_s, rateJson(f.internalRate) },
            { u"valuedAtCost"_s, atCost }, { u"leftOut"_s, result.leftOut },
            { u"currency"_s, q(currencies.base()) } };
        // An empty list still appears as [], unlike withoutRate below, whose key is left out when
        // there is nothing to name.
        QJsonArray unchained;
        for (const DayRun& run : f.unchained)
            unchained.append(QJsonObject {
                { u"from"_s, q(isoDayText(run.first)) }, { u"to"_s, q(isoDayText(run.last)) } });
        o.insert(u"unchained"_s, unchained);
        // "to" already holds the shortened end, so the day that was typed is kept under a key of
        // its own.
        if (!capped.empty())
            o.insert(u"askedTo"_s, q(isoDayText(asked)));
        if (!result.withoutRate.empty()) {
            QJsonArray withoutRate;
            for (const std::string& s : result.withoutRate)
                withoutRate.append(q(s));
            o.insert(u"withoutRate"_s, withoutRate);
        }
        if (daily) {
            QJsonArray rows;
            for (const PerformanceDay& d : result.series)
                rows.append(QJsonObject { { u"date"_s, q(isoDayText(d.day)) },
                    { u"valueCents"_s, static_cast<qint64>(d.valueCents) },
                    { u"investedCents"_s, static_cast<qint64>(d.investedCents) },
                    { u"inflowCents"_s, static_cast<qint64>(d.inflowCents) },
                    { u"outflowCents"_s, static_cast<qint64>(d.outflowCents) } });
            o.insert(u"daily"_s, rows);
        }
        cli.printJson(o);
        return 0;
    }
    std::ostream& out = cli.out();
    const std::pair<const char*, std::string> lines[] = {
        { "Portfolio", portfolio.name },
        { "From", isoDayText(f.fromDay) },
        { "To", isoDayText(f.toDay) },
        { "Days", std::to_string(f.days) },
        { "Flows", flows },
        { "Start value", formatSignedCents(f.startValueCents) },
        { "End value", formatSignedCents(f.endValueCents) },
        { "Money put in", formatSignedCents(f.inflowCents) },
        { "Money taken out", formatSignedCents(f.outflowCents) },
        { "Invested capital", formatSignedCents(invested) },
        { "Absolute gain", formatSignedCents(f.gainCents) },
        { "Dividends", formatSignedCents(f.dividendsCents) },
        { "Fees", formatSignedCents(f.feesCents) },
        { "TTWROR", percentText(f.timeWeighted) },
        { "TTWROR yearly", percentText(f.timeWeightedYearly) },
        { "IRR", percentText(f.internalRate) },
    };
    for (const auto& [label, value] : lines)
        out << label << '\t' << value << '\n';
    for (const auto& [label, value] : performanceNotes(result).rows)
        out << label << '\t' << value << '\n';
    if (!capped.empty())
        out << "Capped\t" << capped << '\n';
    // A blank line and a header row part the daily table from the label lines above it.
    if (daily) {
        out << "\nDate\tValue\tInvested\tInflow\tOutflow\n";
        for (const PerformanceDay& d : result.series)
            out << isoDayText(d.day) << '\t' << formatSignedCents(d.valueCents) << '\t'
                << formatSignedCents(d.investedCents) << '\t' << formatSignedCents(d.inflowCents) << '\t'
                << formatSignedCents(d.outflowCents) << '\n';
    }
    return 0;
}

// Saves one cash flow and prints its id, the value cmdRemoveCashFlow expects. --date and --amount
// are read as options but are required; a missing note becomes an empty text.
int cmdCashFlow(Cli& cli, Args& args)
{
    const std::string name = args.positional("PORTFOLIO");
    const std::optional<std::string> date = args.option("date");
    const std::optional<std::string> amount = args.option("amount");
    const std::string note = args.option("note").value_or(std::string());
    args.finish();
    if (!date)
        throw UsageError(formatMessage(kMsgCliMissingArgument, "--date YYYY-MM-DD"));
    if (!amount)
        throw UsageError(formatMessage(kMsgCliMissingArgument, "--amount AMOUNT"));
    // Gets the raw texts and today's day, and gives back either a message or a flow to save. An
    // empty message means the input was accepted.
    const CashFlowCheck check = checkCashFlow(*date, *amount, note, localDayOf(cli.now()));
    if (!check.message.empty())
        throw UsageError(check.message);
    cli.openForWriting();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    Store& store = requireStore(cli);
    // The checked flow is const, so a copy is handed to addCashFlow; the id is read from that copy
    // afterwards.
    CashFlow flow = check.flow;
    if (StoreStatus s = store.addCashFlow(portfolio.id, flow); !s.ok())
        throw CommandError(FailureMessage { messageText(kMsgCashFlowSaveFailed), s.reason }.joined());
    cli.out() << flow.id << '\n';
    return 0;
}

// Lists the flows in the order the store returns them. No flows is not a failure: the output is
// then [] or the header line alone.
int cmdCashFlows(Cli& cli, Args& args)
{
    const std::string name = args.positional("PORTFOLIO");
    args.finish();
    cli.openForReading();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    cli.openStoreForReading();
    Store& store = requireStore(cli);
    std::vector<CashFlow> flows;
    if (StoreStatus s = store.cashFlows(portfolio.id, flows); !s.ok())
        throw CommandError(FailureMessage { messageText(kMsgHistoryStoreNeeded), s.reason }.joined());
    if (cli.json()) {
        QJsonArray rows;
        for (const CashFlow& c : flows)
            rows.append(
                QJsonObject { { u"id"_s, static_cast<qint64>(c.id) }, { u"date"_s, q(isoDayText(c.day)) },
                    { u"amountCents"_s, static_cast<qint64>(c.amountCents) }, { u"note"_s, q(c.note) } });
        cli.printJson(rows);
        return 0;
    }
    cli.out() << "Id\tDate\tAmount\tNote\n";
    for (const CashFlow& c : flows)
        cli.out() << c.id << '\t' << isoDayText(c.day) << '\t' << formatSignedCents(c.amountCents) << '\t'
                  << field(c.note) << '\n';
    return 0;
}

// Needs only the id, not the portfolio, and prints nothing on success.
int cmdRemoveCashFlow(Cli& cli, Args& args)
{
    const std::string idText = args.positional("ID");
    args.finish();
    const int64_t id = parseWholeNumber(idText, "ID");
    cli.openForWriting();
    Store& store = requireStore(cli);
    bool removed = false;
    if (StoreStatus s = store.removeCashFlow(id, removed); !s.ok())
        throw CommandError(FailureMessage { messageText(kMsgCashFlowSaveFailed), s.reason }.joined());
    // The status says whether the store could do its work, while this flag says whether a flow was
    // removed. An unknown id therefore passes the check above and is reported here.
    if (!removed)
        throw CommandError(formatMessage(kMsgCashFlowNotFound, idText));
    return 0;
}
