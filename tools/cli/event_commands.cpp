// The commands of splits and dividends: listing what the price history suggests and what was
// recorded, applying a split, recording or dismissing a dividend.
#include "cli.h"

#include "analysis/portfolio_events.h"
#include "base/messages.h"
#include "base/qstring_of.h"
#include "base/text.h"
#include "view/forms.h"
#include "view/textformat.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Millionths as a plain decimal with at most six significant digits: 240000 becomes "0.24" and
// 1500000 becomes "1.5", because %g drops trailing zeros.
std::string plainMicros(int64_t micros)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(micros) / 1e6);
    return text;
}

// The same six significant digits for a share count, so that whole shares print without a decimal
// part: 10.0 becomes "10" and 12.5 stays "12.5".
std::string plainShares(double shares)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", shares);
    return text;
}

// The new count comes first: two shares for each old one is "2:1", the order that cmdApplySplit
// reads as N:D.
std::string ratioText(int32_t to, int32_t from)
{
    return std::to_string(to) + ":" + std::to_string(from);
}

// A day from the command line, as the day number that the events use. Text that parseIsoDay
// refuses ends the command as a usage error, with exit code 2.
int32_t dayArgument(const std::string& text)
{
    const auto day = parseIsoDay(text);
    if (!day)
        throw UsageError(formatMessage(kMsgCliBadDate, text));
    return *day;
}

// An amount of money in cents. `what` is the argument's name as the user typed it, such as
// "--tax", so that the error can point at the right one of several amounts.
int64_t centsArgument(const std::string& text, const std::string& what)
{
    int64_t cents = 0;
    if (!readMoney(text, cents))
        throw UsageError(formatMessage(kMsgCliBadAmount, what, text));
    return cents;
}

// Call this only after the Cli has opened its store, as each command here does through
// openStoreForReading or openForWriting. A store that is not open ends the command with exit code
// 1.
Store& requireStore(Cli& cli)
{
    if (!cli.store().isOpen())
        throw CommandError(messageText(kMsgHistoryStoreNeeded));
    return cli.store();
}

// Tells apart positions of one holding by quantity and purchase day. A boughtDay of 0 means that
// no day is known, and gives "50 bought -".
std::string positionText(const PositionKey& p)
{
    return std::to_string(p.quantity) + " bought " + (p.boughtDay != 0 ? isoDayText(p.boughtDay) : "-");
}

// Shared by the suggested and the dismissed dividends, so both have the same keys. An unknown
// purchase day is an empty string, not a missing key. The casts to qint64 are needed where int64_t
// is a long, which would be ambiguous between the QJsonValue constructors. Note that perShare is
// text made from the millionths while perShareHeld is a number.
QJsonObject suggestionJson(const DividendSuggestion& d)
{
    return QJsonObject { { u"holding"_s, d.holdingId }, { u"symbol"_s, q(d.symbol) },
        { u"bought"_s, d.position.boughtDay != 0 ? q(isoDayText(d.position.boughtDay)) : QString() },
        { u"quantity"_s, static_cast<qint64>(d.position.quantity) }, { u"exDate"_s, q(isoDayText(d.exDay)) },
        { u"perShare"_s, q(plainMicros(d.perShareMicros)) }, { u"shares"_s, d.shares },
        { u"sharesHeld"_s, d.sharesHeld }, { u"perShareHeld"_s, d.perShareHeld },
        { u"amountCents"_s, static_cast<qint64>(d.amountCents) }, { u"currency"_s, q(d.currency) } };
}

// A suggested or dismissed dividend as a line: the shares and the per-share amount as they
// were held on the day, the amount with its currency.
void printSuggestion(std::ostream& out, const char* status, const DividendSuggestion& d)
{
    // Fills the seven tab-separated columns of the heading that cmdEvents prints; the shares,
    // per-share amount and position together form the one Detail column.
    out << "dividend\t" << status << '\t' << d.holdingId << '\t' << d.symbol << '\t' << isoDayText(d.exDay)
        << '\t' << plainShares(d.sharesHeld) << " x " << plainShares(d.perShareHeld) << " ("
        << positionText(d.position) << ")\t" << formatSignedCents(d.amountCents)
        << (d.currency.empty() ? "" : " " + d.currency) << '\n';
}

} // namespace

// Collects everything with one call to portfolioEvents and then prints it either as one JSON
// object or as one table. It opens the database and the store for reading only, so listing
// suggestions neither applies nor records them.
int cmdEvents(Cli& cli, Args& args)
{
    const std::optional<std::string> portfolio = optionalPortfolio(args);
    const bool all = args.flag("all");
    args.finish();
    cli.openForReading();
    // 0 stands for no portfolio chosen. The name can be looked up only once the database is open.
    const int32_t portfolioId = portfolio ? cli.portfolio(*portfolio).id : 0;
    cli.openStoreForReading();
    Store& store = requireStore(cli);
    PortfolioEvents events;
    if (StoreStatus s = portfolioEvents(cli.db(), cli.conn(), store, portfolioId, events); !s.ok())
        throw CommandError(FailureMessage { messageText(kMsgHistoryStoreNeeded), s.reason }.joined());
    if (cli.json()) {
        QJsonArray splits, dividends, applied, recorded;
        for (const SplitSuggestion& s : events.splits) {
            QJsonArray ids;
            for (int32_t id : s.holdingIds)
                ids.append(id);
            splits.append(QJsonObject { { u"symbol"_s, q(s.symbol) }, { u"date"_s, q(isoDayText(s.day)) },
                { u"ratio"_s, q(ratioText(s.splitTo, s.splitFrom)) }, { u"holdings"_s, ids } });
        }
        for (const DividendSuggestion& d : events.dividends)
            dividends.append(suggestionJson(d));
        for (const RecordedSplit& s : events.appliedSplits)
            applied.append(QJsonObject { { u"holding"_s, s.holdingId }, { u"symbol"_s, q(s.symbol) },
                { u"date"_s, q(isoDayText(s.split.day)) },
                { u"ratio"_s, q(ratioText(s.split.splitTo, s.split.splitFrom)) } });
        for (const RecordedDividend& r : events.recordedDividends)
            recorded.append(QJsonObject { { u"holding"_s, r.holdingId }, { u"symbol"_s, q(r.symbol) },
                { u"exDate"_s, q(isoDayText(r.dividend.exDay)) },
                { u"paid"_s, r.dividend.payDayKnown ? q(isoDayText(r.dividend.payDay)) : QString() },
                { u"amountCents"_s, static_cast<qint64>(r.dividend.amountCents) },
                { u"taxCents"_s, static_cast<qint64>(r.dividend.taxCents) },
                { u"feeCents"_s, static_cast<qint64>(r.dividend.feeCents) },
                { u"netCents"_s, static_cast<qint64>(r.dividend.netCents()) },
                { u"currency"_s, q(r.dividend.currency) } });
        QJsonObject answer { { u"suggestedSplits"_s, splits }, { u"suggestedDividends"_s, dividends },
            { u"appliedSplits"_s, applied }, { u"recordedDividends"_s, recorded } };
        // The key is present only with --all. A script can thus tell "none dismissed", an empty
        // array, from "not asked for", a missing key.
        if (all) {
            QJsonArray dismissed;
            for (const DividendSuggestion& d : events.dismissedDividends)
                dismissed.append(suggestionJson(d));
            answer.insert(u"dismissedDividends"_s, dismissed);
        }
        cli.printJson(answer);
        return 0;
    }
    std::ostream& out = cli.out();
    out << "Kind\tStatus\tHolding\tSymbol\tDate\tDetail\tAmount\n";
    for (const SplitSuggestion& s : events.splits) {
        std::string ids;
        // One suggested split can concern several holdings and stays one row, its ids joined as
        // "3,7,9". An applied split is recorded per holding and has a row for each.
        for (int32_t id : s.holdingIds)
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        // The tab before the line end leaves the Amount column empty, so split rows have as many
        // columns as dividend rows.
        out << "split\tsuggested\t" << ids << '\t' << s.symbol << '\t' << isoDayText(s.day) << '\t'
            << ratioText(s.splitTo, s.splitFrom) << "\t\n";
    }
    for (const DividendSuggestion& d : events.dividends)
        printSuggestion(out, "suggested", d);
    for (const RecordedSplit& s : events.appliedSplits)
        out << "split\tapplied\t" << s.holdingId << '\t' << s.symbol << '\t' << isoDayText(s.split.day)
            << '\t' << ratioText(s.split.splitTo, s.split.splitFrom) << "\t\n";
    // Here the Detail column holds tax, fee and pay day. payDayKnown decides whether the day is
    // shown, so payDay must not be read without it.
    for (const RecordedDividend& r : events.recordedDividends)
        out << "dividend\trecorded\t" << r.holdingId << '\t' << r.symbol << '\t'
            << isoDayText(r.dividend.exDay) << "\ttax " << formatSignedCents(r.dividend.taxCents) << " fee "
            << formatSignedCents(r.dividend.feeCents) << " paid "
            << (r.dividend.payDayKnown ? isoDayText(r.dividend.payDay) : std::string("-")) << '\t'
            << formatSignedCents(r.dividend.amountCents)
            << (r.dividend.currency.empty() ? "" : " " + r.dividend.currency) << '\n';
    if (all)
        for (const DividendSuggestion& d : events.dismissedDividends)
            printSuggestion(out, "dismissed", d);
    return 0;
}

// The arguments are read and checked before anything is opened, so a mistyped date or ratio is
// reported without touching the database. applySplit does the change itself.
int cmdApplySplit(Cli& cli, Args& args)
{
    // Blanks are cut and letters raised, so " abc" and "ABC" name the same symbol.
    const std::string symbol = asciiUpper(trimBlanks(args.positional("SYMBOL")));
    const int32_t day = dayArgument(args.positional("DATE"));
    const std::string ratio = args.positional("N:D");
    const std::optional<std::string> portfolio = args.option("portfolio");
    args.finish();
    int to = 0, from = 0;
    char tail = 0;
    // The %c after the two numbers catches anything that follows them: "2:1" converts two fields
    // and passes, "2:1x" converts three and "2" only one, and both are refused. sscanf itself
    // would accept leading blanks and signs, so "+2:1" has to be caught by the search for those
    // characters. Both sides must lie between 1 and 1000000.
    if (std::sscanf(ratio.c_str(), "%d:%d%c", &to, &from, &tail) != 2 || to <= 0 || from <= 0 || to > 1000000
        || from > 1000000 || ratio.find_first_of(" +-") != std::string::npos)
        throw UsageError(formatMessage(kMsgCliBadSplitRatio, ratio));
    cli.openForWriting();
    const int32_t portfolioId = portfolio ? cli.portfolio(*portfolio).id : 0;
    Store& store = requireStore(cli);
    const SplitApplyOutcome outcome
        = applySplit(cli.db(), cli.conn(), store, symbol, day, to, from, portfolioId, cli.now());
    if (!outcome.ok)
        throw CommandError(FailureMessage { outcome.message, outcome.reason }.joined());
    cli.out() << formatMessage(kMsgSplitApplied, symbol, to, from, isoDayText(day), outcome.applied) << '\n';
    return 0;
}

// Does one of three things to the dividend that a holding and an ex-day identify: records it,
// dismisses the suggestion, or with --restore takes a dismissal back. The arguments of all three
// are checked before the database is opened, and a success prints nothing.
int cmdDividend(Cli& cli, Args& args)
{
    const std::string holdingText = args.positional("HOLDING");
    const int32_t exDay = dayArgument(args.positional("EXDATE"));
    const bool dismiss = args.flag("dismiss");
    const bool restore = args.flag("restore");
    const bool replace = args.flag("replace");
    const std::optional<std::string> tax = args.option("tax");
    const std::optional<std::string> fee = args.option("fee");
    const std::optional<std::string> paid = args.option("paid");
    DividendEntry entry;
    entry.exDay = exDay;
    if (dismiss || restore) {
        // Neither --dismiss nor --restore takes an amount, so a leftover word or an option that
        // belongs to recording is refused instead of being silently dropped. Giving both flags is
        // refused as well.
        if (!args.rest().empty() || tax || fee || paid || replace || (dismiss && restore))
            throw UsageError(messageText(kMsgCliDismissTakesNoAmount));
    } else {
        // AMOUNT is taken only when recording; taking it earlier would hide it from the check of
        // args.rest() above.
        entry.amountCents = centsArgument(args.positional("AMOUNT"), "AMOUNT");
        entry.taxCents = tax ? centsArgument(*tax, "--tax") : 0;
        entry.feeCents = fee ? centsArgument(*fee, "--fee") : 0;
        // Without --paid the pay day is 0, just as tax and fee are 0 when not given.
        entry.payDay = paid ? dayArgument(*paid) : 0;
    }
    args.finish();
    cli.openForWriting();
    const auto holding = cli.holding(holdingText);
    entry.holdingId = holding->id;
    Store& store = requireStore(cli);
    if (restore) {
        std::string message;
        // The message and the status's reason can be the same text; it is then shown once instead
        // of being joined to itself.
        if (StoreStatus s = restoreDividend(cli.db(), cli.conn(), store, entry.holdingId, exDay, message);
            !s.ok())
            throw CommandError(s.reason == message ? message : FailureMessage { message, s.reason }.joined());
        return 0;
    }
    if (dismiss) {
        // The suggestions are worked out again for the holding's own portfolio, so that only a
        // dividend suggested at this moment can be dismissed. A mistyped ex-day therefore ends in
        // an error and leaves no dismissal behind.
        PortfolioEvents events;
        if (StoreStatus s = portfolioEvents(cli.db(), cli.conn(), store, holding->portfolioId, events);
            !s.ok())
            throw CommandError(FailureMessage { messageText(kMsgHistoryStoreNeeded), s.reason }.joined());
        // Holding and ex-day must both match, since one holding can have several dividends and one
        // ex-day can concern several holdings.
        const bool suggested = std::any_of(events.dividends.begin(), events.dividends.end(),
            [&](const DividendSuggestion& d) { return d.holdingId == entry.holdingId && d.exDay == exDay; });
        if (!suggested)
            throw CommandError(messageText(kMsgDividendNotSuggested));
        if (StoreStatus s = store.dismissDividend(entry.holdingId, holding->portfolioId, exDay); !s.ok())
            throw CommandError(FailureMessage { messageText(kMsgDividendRecordFailed), s.reason }.joined());
        return 0;
    }
    std::string message;
    if (StoreStatus s = recordDividend(cli.db(), cli.conn(), store, entry, replace, message); !s.ok()) {
        // A refused entry says why; a store that failed says so with its reason.
        if (s.reason == message)
            throw CommandError(message);
        throw CommandError(FailureMessage { messageText(kMsgDividendRecordFailed), s.reason }.joined());
    }
    return 0;
}
