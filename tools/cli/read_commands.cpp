// The commands that only read the database.
#include "cli.h"

#include "analysis/dividends.h"
#include "base/local_day.h"
#include "base/messages.h"
#include "base/qstring_of.h"
#include "base/safe_save.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "store/store.h"
#include "view/alerts.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/comparer.h"
#include "view/displayrules.h"
#include "view/holding_currencies.h"
#include "view/operation_messages.h"
#include "view/report.h"
#include "view/summary.h"
#include "view/textformat.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <sstream>

using namespace ColumnCatalogue;
using namespace Qt::StringLiterals;

namespace {

// Prints portfolios, positions, totals, alerts and stored rates as tab-separated text, or as JSON
// when cli.json() is set; the dump is JSON in either case and the report goes to a file. Positions
// and reports share one path: loadView takes the columns and sort order from the preferences and
// fetches the rows, a CellContext is given the portfolio's currencies, and sortHoldings orders the
// rows before they are used. The store and rate commands open a Store of their own for reading and
// leave the database alone. Bad arguments raise UsageError, and a read that is checked and fails
// raises CommandError.
std::vector<int> parseColumnIds(const std::string& text)
{
    std::vector<int> ids;
    // The word counts only when it is the whole text; in "all,3" it is handled as a column id like
    // any other part.
    if (text == "all") {
        for (int id = 0; id < ColumnCatalogue::kColumnCount; ++id)
            ids.push_back(id);
        return ids;
    }
    std::stringstream in(text);
    std::string part;
    // Order and repeats are kept, so "5,3,5" gives three columns. A trailing comma adds no part,
    // but the gap in "3,,5" is an empty part that goes to parseWholeNumber.
    while (std::getline(in, part, ',')) {
        int64_t id = parseWholeNumber(part, "column id");
        if (!isValidColumn(static_cast<int>(id)))
            throw UsageError(formatMessage(kMsgCliNoSuchColumn, part));
        ids.push_back(static_cast<int>(id));
    }
    // Only an empty text gets this far without ids, because getline then yields no part at all.
    if (ids.empty())
        throw UsageError(messageText(kMsgCliNoColumns));
    return ids;
}

// Keeps order and repeats like parseColumnIds, but accepts an empty text and returns an empty list
// for it. To cmdSummary that is a selection with nothing in it, not the absence of one.
std::vector<int32_t> parseIdList(const std::string& text)
{
    std::vector<int32_t> ids;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        ids.push_back(static_cast<int32_t>(parseWholeNumber(part, "holding id")));
    return ids;
}

// Walks two parallel tables, one of names and one of pointers to members. Entry i of both must
// describe the same field, or values end up under the wrong keys.
QJsonObject stockInfoJson(const StockInfo& info)
{
    QJsonObject o;
    for (size_t i = 0; i < StockInfo::kFieldCount; ++i)
        o.insert(QLatin1StringView(StockInfo::fieldNames()[i]), q(info.*StockInfo::fields()[i]));
    // Added by itself because it is a number, while the loop turns each member into a JSON string
    // through q().
    o.insert(u"reservedStamp"_s, static_cast<qint64>(info.reservedStamp));
    return o;
}

// Writes the keys common to all holdings, then uses dynamic_cast to add those of the actual type.
// A holding of a type not tested here would show the common keys only. Amounts and dates are the
// raw stored numbers, not the display text that cmdHoldings prints.
QJsonObject holdingJson(const BVHoldingItem& h)
{
    QJsonObject o;
    o.insert(u"id"_s, h.id);
    o.insert(u"tag"_s, h.tag);
    o.insert(u"name"_s, q(h.name));
    o.insert(u"portfolioId"_s, h.portfolioId);
    o.insert(u"kind"_s, h.kind());
    if (const auto* s = dynamic_cast<const BVStockHoldingItem*>(&h)) {
        o.insert(u"qty"_s, static_cast<qint64>(s->qty));
        o.insert(u"buyPricePerShare"_s, static_cast<qint64>(s->buyPricePerShare));
        o.insert(u"buyCommision"_s, static_cast<qint64>(s->buyCommision));
        o.insert(u"salePricePerShare"_s, static_cast<qint64>(s->salePricePerShare));
        o.insert(u"saleCommision"_s, static_cast<qint64>(s->saleCommision));
        o.insert(u"perShareBuyTarget"_s, static_cast<qint64>(s->perShareBuyTarget));
        o.insert(u"perShareSellTarget"_s, static_cast<qint64>(s->perShareSellTarget));
        o.insert(u"perShareStopLossTarget"_s, static_cast<qint64>(s->perShareStopLossTarget));
        o.insert(u"marginable"_s, s->marginable);
        o.insert(u"mgnEquity"_s, s->mgnEquity);
        o.insert(u"mgnThreshold"_s, static_cast<qint64>(s->mgnThreshold));
        o.insert(u"purchaseDate"_s, static_cast<qint64>(s->purchaseDate));
        o.insert(u"saleDate"_s, static_cast<qint64>(s->saleDate));
        o.insert(u"comment"_s, q(s->comment));
        o.insert(u"quoteId"_s, s->quoteId);
    } else if (const auto* c = dynamic_cast<const BVCashHoldingItem*>(&h)) {
        o.insert(u"amount"_s, static_cast<qint64>(c->amount));
    } else if (const auto* m = dynamic_cast<const BVMarginHoldingItem*>(&h)) {
        o.insert(u"amountOwed"_s, static_cast<qint64>(m->amountOwed));
    }
    return o;
}

// Matched by position with the list from summaryValues: cmdSummary labels value i with entry i.
// Both have nine entries and must be changed together.
const char* const kSummaryLabels[] = { "Current Value", "Change", "Gain", "Equity", "Marginable Equity",
    "Margin Owed", "Margin Available", "Net Proceeds", "Post-Sale Gain" };
// Only when some position was left out for want of a price.
const char* const kUnpricedLabel = "Unpriced";
// Only when holdings are in several currencies: those without a rate, and the base named.
const char* const kNoRateLabel = "No Rate";
const char* const kCurrencyLabel = "Currency";
// Only when the portfolio has recorded dividends: their net total in the base, and those left
// out for want of a rate.
const char* const kDividendsLine = "Dividends";
const char* const kDividendsNoRateLabel = "Dividends Without Rate";
// Only when some amount was too large to be added up.
const char* const kTooLargeLabel = "Too Large";

// The order is that of kSummaryLabels. A value added here without a label would make cmdSummary
// read past the end of that array.
std::vector<std::string> summaryValues(const SummaryTexts& t)
{
    return { t.currentValue, t.change, t.gain, t.equity, t.marginableEquity, t.marginOwed, t.marginAvailable,
        t.netProceeds, t.postSaleGain };
}

// The rows of one view, sorted as the position list sorts them.
struct ViewRows {
    // Comes from loadView unsorted; the command sorts it in place once the final sort column and
    // direction are known.
    BVHoldingItemList list;
    std::vector<int> columns;
    int sortColumn = 0;
    bool ascending = true;
};

// Fills rows from the preferences of the held or the sold view, then fetches the positions. It
// changes only the caller's rows, so a command can override the columns or the sorting afterwards
// without touching the stored preferences.
void loadView(Cli& cli, int32_t portfolioId, bool sold, ViewRows& rows)
{
    const BVGeneralPrefs& prefs = cli.prefs();
    rows.columns = sold ? prefs.soldColumns : prefs.heldColumns;
    rows.sortColumn = sold ? prefs.soldSortBy : prefs.heldSortBy;
    rows.ascending = sold ? prefs.soldSortAscending : prefs.heldSortAscending;
    // The two flags are opposites, so exactly one of the views is asked for. A result other than 0
    // means failure.
    if (cli.db().getHoldings(cli.conn(), portfolioId, !sold, sold, rows.list) != 0)
        throw CommandError(messageText(kMsgCliPositionsUnreadable));
}

} // namespace

// Takes no arguments of its own. With no portfolios the JSON output is an empty array, not an
// error.
int cmdPortfolios(Cli& cli, Args& args)
{
    args.finish();
    cli.openForReading();
    BVPortfolioItemList list;
    cli.db().getPortfolios(cli.conn(), list);
    if (cli.json()) {
        QJsonArray a;
        for (int i = 0; i < list.count(); ++i) {
            auto* p = itemAt<BVPortfolioItem>(list, i);
            a.append(QJsonObject { { u"id"_s, p->id }, { u"name"_s, q(p->name) },
                { u"comment"_s, q(p->comment) }, { u"created"_s, static_cast<qint64>(p->create) },
                { u"modified"_s, static_cast<qint64>(p->modified) } });
        }
        cli.printJson(a);
        return 0;
    }
    printPortfolioTable(cli.out(), list);
    return 0;
}

// Prints one view of a portfolio as a table of cell texts. The preferences supply the columns and
// sorting, and each option given replaces its part for this run only.
int cmdHoldings(Cli& cli, Args& args)
{
    const std::string name = args.positional("PORTFOLIO");
    const bool sold = args.flag("sold");
    const auto columnsText = args.option("columns");
    const auto sortText = args.option("sort");
    const bool descending = args.flag("descending");
    args.finish();
    // Every argument is checked before the database is read.
    std::vector<int> columns;
    if (columnsText)
        columns = parseColumnIds(*columnsText);
    // The -1 never reaches the sort: this value is used only when --sort was given, and by then it
    // has passed both checks below.
    int sortColumn = -1;
    if (sortText) {
        sortColumn = static_cast<int>(parseWholeNumber(*sortText, "sort column"));
        if (!isValidColumn(sortColumn) || !isSortableColumn(sortColumn))
            throw UsageError(formatMessage(kMsgCliColumnNotSortable, *sortText));
    }
    cli.openForReading();
    const BVPortfolioItem portfolio = cli.portfolio(name);

    ViewRows rows;
    loadView(cli, portfolio.id, sold, rows);
    if (columnsText)
        rows.columns = columns;
    // A column named with --sort starts ascending, whatever direction the preferences hold.
    // --descending is applied afterwards, so it works both with --sort and with the stored sort
    // column. With neither option the stored direction stays.
    if (sortText) {
        rows.sortColumn = sortColumn;
        rows.ascending = true;
    }
    if (descending)
        rows.ascending = false;

    const HoldingCurrencies currencies = cli.currencies(portfolio.id);
    CellContext context = cli.cells();
    // The context keeps only a pointer, so currencies has to live as long as the context is used.
    // The context itself is a local copy, which keeps this pointer out of the one cli provides.
    context.currencies = &currencies;
    sortHoldings(rows.list, rows.sortColumn, rows.ascending, context);
    // Both outputs get their cells here, so they show the same text for a column. The trade column
    // needs a function of its own; the others go through cellText.
    auto text = [&](const BVHoldingItem& h, int column) {
        return column == ColTrade ? tradeDisplayText(h, context) : cellText(h, column, context);
    };

    if (cli.json()) {
        // The columns are listed in the same order as the cells of each row, so cell i belongs to
        // column i.
        QJsonArray columnList;
        for (int id : rows.columns)
            columnList.append(
                QJsonObject { { u"id"_s, id }, { u"name"_s, q(withoutTrailingBlanks(columnName(id))) } });
        QJsonArray out;
        for (int i = 0; i < rows.list.count(); ++i) {
            auto* h = itemAt<BVHoldingItem>(rows.list, i);
            QJsonArray cells;
            for (int id : rows.columns)
                cells.append(q(text(*h, id)));
            out.append(QJsonObject { { u"id"_s, h->id }, { u"kind"_s, h->kind() }, { u"cells"_s, cells } });
        }
        cli.printJson(QJsonObject { { u"portfolio"_s, portfolio.id },
            { u"view"_s, sold ? u"sold"_s : u"held"_s }, { u"sortColumn"_s, rows.sortColumn },
            { u"ascending"_s, rows.ascending }, { u"columns"_s, columnList }, { u"rows"_s, out } });
        return 0;
    }
    // The id always comes first, ahead of the chosen columns: with --columns 3,5 each line has
    // three fields.
    cli.out() << "Id";
    for (int id : rows.columns)
        cli.out() << '\t' << withoutTrailingBlanks(columnName(id));
    cli.out() << '\n';
    for (int i = 0; i < rows.list.count(); ++i) {
        auto* h = itemAt<BVHoldingItem>(rows.list, i);
        cli.out() << h->id;
        for (int id : rows.columns)
            cli.out() << '\t' << field(text(*h, id));
        cli.out() << '\n';
    }
    return 0;
}

// Adds up the held or sold positions, or just those listed in --selected, and prints nine fixed
// figures followed by the notes that apply.
int cmdSummary(Cli& cli, Args& args)
{
    const std::string name = args.positional("PORTFOLIO");
    const bool sold = args.flag("sold");
    const auto selectedText = args.option("selected");
    args.finish();
    cli.openForReading();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    std::vector<int32_t> selection;
    if (selectedText)
        selection = parseIdList(*selectedText);
    const HoldingCurrencies currencies = cli.currencies(portfolio.id);
    PortfolioTotals totals;
    // Without --selected a null pointer is passed, which is not the same as a pointer to an empty
    // list. Any result other than 0 ends the command before something is printed.
    if (getPortfolioTotals(cli.db(), cli.conn(), portfolio.id, !sold, selectedText ? &selection : nullptr,
            totals, &currencies)
        != 0)
        throw CommandError(messageText(kMsgCliSummaryFailed));
    // Has to be set before summaryTexts, which turns the totals into text; set later, it would be
    // missing from the output.
    totals.dividends = recordedDividendsTotal(cli.db(), cli.conn(), cli.store(), portfolio.id, &currencies);
    const SummaryTexts texts = summaryTexts(totals, !sold, viewLocale());
    // Said only of a portfolio with holdings in several currencies, so the output of one in a
    // single currency stays as it was.
    const std::pair<const char*, const std::string*> notes[] = {
        { kDividendsLine, &texts.dividends },
        { kUnpricedLabel, &texts.unpriced },
        { kNoRateLabel, &texts.noRate },
        { kDividendsNoRateLabel, &texts.dividendsNoRate },
        { kTooLargeLabel, &texts.tooLarge },
        { kCurrencyLabel, &texts.currency },
    };
    const std::vector<std::string> values = summaryValues(texts);
    if (cli.json()) {
        QJsonObject o;
        // QJsonObject keeps its keys sorted, so the order of the labels shows in the text output
        // only.
        for (size_t i = 0; i < values.size(); ++i)
            o.insert(QLatin1StringView(kSummaryLabels[i]), q(values[i]));
        // The notes point into texts, which must stay alive until they are printed. An empty text
        // means the note does not apply, and its key is left out instead of being given as "".
        for (const auto& [label, text] : notes) {
            if (!text->empty())
                o.insert(QLatin1StringView(label), q(*text));
        }
        // Gives the base currency as a plain value beside the worded note, and only when that note
        // is present.
        if (!texts.currency.empty())
            o.insert(u"baseCurrency"_s, q(currencies.base()));
        cli.printJson(o);
        return 0;
    }
    for (size_t i = 0; i < values.size(); ++i)
        cli.out() << kSummaryLabels[i] << '\t' << values[i] << '\n';
    for (const auto& [label, text] : notes) {
        if (!text->empty())
            cli.out() << label << '\t' << *text << '\n';
    }
    return 0;
}

// Writes out what the database object holds, over all portfolios and without display formatting.
// It prints JSON whether or not cli.json() is set, since there is no text form.
int cmdDump(Cli& cli, Args& args)
{
    args.finish();
    cli.openForReading();
    BVDatabase& db = cli.db();
    std::string marketTime, marketStatus;
    db.getMarketTime(cli.conn(), marketTime);
    db.getMarketStatus(cli.conn(), marketStatus);

    QJsonArray quotes;
    for (int i = 0; i < db.quoteCache().count(); ++i) {
        auto* r = itemAt<BVStockInfoItem>(db.quoteCache(), i);
        quotes.append(QJsonObject { { u"id"_s, r->id }, { u"tag"_s, r->tag }, { u"name"_s, q(r->name) },
            { u"refCount"_s, r->refCount }, { u"quote"_s, stockInfoJson(*r->info) } });
    }
    QJsonArray portfolios;
    for (int i = 0; i < db.storedPortfolios().count(); ++i) {
        auto* p = itemAt<BVPortfolioItem>(db.storedPortfolios(), i);
        portfolios.append(QJsonObject { { u"id"_s, p->id }, { u"tag"_s, p->tag }, { u"name"_s, q(p->name) },
            { u"comment"_s, q(p->comment) }, { u"create"_s, static_cast<qint64>(p->create) },
            { u"modified"_s, static_cast<qint64>(p->modified) } });
    }
    // The keys of each entry depend on the type of the holding, as holdingJson decides.
    QJsonArray holdings;
    for (int i = 0; i < db.storedHoldings().count(); ++i)
        holdings.append(holdingJson(*itemAt<BVHoldingItem>(db.storedHoldings(), i)));
    cli.printJson(QJsonObject { { u"market"_s, db.market() }, { u"marketTime"_s, q(marketTime) },
        { u"marketStatus"_s, q(marketStatus) }, { u"lastQuoteId"_s, db.lastQuoteId() },
        { u"lastPortfolioId"_s, db.lastPortfolioId() }, { u"lastHoldingId"_s, db.lastHoldingId() },
        { u"quotes"_s, quotes }, { u"portfolios"_s, portfolios }, { u"holdings"_s, holdings } });
    return 0;
}

// Prepares the rows as cmdHoldings does, but with the view's preferences unchanged, and saves a
// report of them. The document is built completely in memory first, so if building it fails the
// target file has not been touched.
int cmdReport(Cli& cli, Args& args)
{
    const std::string name = args.positional("PORTFOLIO");
    const std::string file = args.positionalPath("FILE");
    const bool sold = args.flag("sold");
    args.finish();
    cli.openForReading();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    ViewRows rows;
    loadView(cli, portfolio.id, sold, rows);
    const HoldingCurrencies currencies = cli.currencies(portfolio.id);
    CellContext context = cli.cells();
    context.currencies = &currencies;
    // Must come before the row ids are collected below, because they are copied in list order and
    // a later sort would not reach them.
    sortHoldings(rows.list, rows.sortColumn, rows.ascending, context);

    ReportInput input;
    input.portfolioId = portfolio.id;
    input.portfolioName = portfolio.name;
    input.heldView = !sold;
    input.columns = rows.columns;
    input.sortColumn = rows.sortColumn;
    input.alternateRows = cli.prefs().alternateRowColors;
    for (int i = 0; i < rows.list.count(); ++i)
        input.rowIds.push_back(rows.list.at(i)->id);
    input.marketLine = marketLine(cli.db(), cli.conn());
    input.createdAt = cli.now();
    input.dividends = recordedDividendsTotal(cli.db(), cli.conn(), cli.store(), portfolio.id, &currencies);
    std::string document;
    if (makeReport(cli.db(), cli.conn(), input, context, document) != 0)
        throw CommandError(messageText(kMsgCliPositionsUnreadable));

    std::string error;
    // On failure the text left in error becomes part of the message. On success the command prints
    // nothing.
    if (!saveFileSafely(file, reportBytes(document), &error))
        throw CommandError(formatMessage(kMsgCliReportFailed, error));
    return 0;
}

// Accepts one portfolio name or none. More than one is refused before the database is opened.
int cmdAlerts(Cli& cli, Args& args)
{
    const auto rest = args.rest();
    args.finish();
    if (rest.size() > 1)
        throw UsageError(messageText(kMsgCliAlertsArguments));
    cli.openForReading();
    // Stays 0 when no portfolio is named, and collectAlerts is then given 0 in place of an id.
    int32_t portfolioId = 0;
    if (!rest.empty())
        portfolioId = cli.portfolio(rest.front()).id;
    std::vector<PositionAlert> alerts;
    std::string error;
    if (!collectAlerts(cli.db(), cli.conn(), portfolioId, cli.cells(), alerts, &error))
        throw CommandError(error);
    // The price is already text, so it is a JSON string here and not a number. Both outputs take
    // the name of the alert from alertName.
    if (cli.json()) {
        QJsonArray out;
        for (const PositionAlert& a : alerts)
            out.append(
                QJsonObject { { u"portfolioId"_s, a.portfolioId }, { u"portfolio"_s, q(a.portfolioName) },
                    { u"id"_s, a.holdingId }, { u"symbol"_s, q(a.symbol) },
                    { u"alert"_s, q(alertName(a.kind)) }, { u"price"_s, q(a.price) } });
        cli.printJson(out);
        return 0;
    }
    cli.out() << "Portfolio\tId\tSymbol\tAlert\tPrice\n";
    for (const PositionAlert& a : alerts)
        cli.out() << field(a.portfolioName) << '\t' << a.holdingId << '\t' << field(a.symbol) << '\t'
                  << alertName(a.kind) << '\t' << field(a.price) << '\n';
    return 0;
}

// Shows where the store is, its schema version, and the row count and kind of each table. It opens
// the store by path and never opens the database.
int cmdStore(Cli& cli, Args& args)
{
    args.finish();
    // Read-only: this never makes the store, nor changes one it cannot read.
    const std::string path = cli.dataFolder().storePath();
    Store store;
    const StoreStatus status = store.open(path, StoreAccess::Read);
    // Tested before the general failure so that a folder without a store gets its own message,
    // which names the folder and not the file.
    if (status.failure == StoreFailure::Missing)
        throw CommandError(formatMessage(kMsgCliStoreMissing, cli.dataFolder().path()));
    if (!status.ok())
        throw CommandError(
            FailureMessage { formatMessage(kMsgStoreOpenFailed, path), status.reason }.joined());
    std::vector<std::pair<std::string, int64_t>> rows;
    if (const StoreStatus counted = store.rowCounts(rows); !counted.ok())
        throw CommandError(
            FailureMessage { formatMessage(kMsgStoreOpenFailed, path), counted.reason }.joined());
    // Looks the name up in the list of known tables and gives an empty text for one not listed
    // there. The results are string literals, so the returned pointers stay valid.
    auto kindOf = [](const std::string& table) {
        for (const StoreTableInfo& info : Store::tables())
            if (table == info.name)
                return info.kind == StoreTableKind::Cache ? "cache"
                    : info.kind == StoreTableKind::Link   ? "link"
                                                          : "user";
        return "";
    };
    if (cli.json()) {
        QJsonArray tables;
        for (const auto& [name, count] : rows)
            tables.append(QJsonObject { { u"name"_s, q(name) }, { u"rows"_s, static_cast<qint64>(count) },
                { u"kind"_s, QString::fromLatin1(kindOf(name)) } });
        cli.printJson(QJsonObject {
            { u"path"_s, q(path) }, { u"schemaVersion"_s, store.schemaVersion() }, { u"tables"_s, tables } });
        return 0;
    }
    cli.out() << "path\t" << path << "\nschema version\t" << store.schemaVersion() << '\n';
    for (const auto& [name, count] : rows)
        cli.out() << name << '\t' << count << '\t' << kindOf(name) << '\n';
    return 0;
}

// Lists the stored exchange rates, narrowed by an optional currency and an optional first and last
// day; the conditions given must all hold. Finding nothing is no failure, and the command still
// returns 0.
int cmdRates(Cli& cli, Args& args)
{
    const std::vector<std::string> rest = args.rest();
    const std::optional<std::string> fromText = args.option("from");
    const std::optional<std::string> toText = args.option("to");
    args.finish();
    // Every argument is checked before the store is read.
    if (rest.size() > 1)
        throw UsageError(formatMessage(kMsgCliUnexpectedArgument, rest[1]));
    std::optional<std::string> currency;
    if (!rest.empty()) {
        requireUtf8(rest.front(), "CURRENCY");
        // The filter below compares codes exactly, so it uses the code returned here and not the
        // text as typed.
        currency = typedCurrencyCode(rest.front());
        if (!currency)
            throw UsageError(formatMessage(kMsgCurrencyCodeInvalid, rest.front()));
    }
    // An absent option stays empty and sets no limit, while a text that is not a day throws.
    auto dayOption = [](const std::optional<std::string>& text) -> std::optional<int32_t> {
        if (!text)
            return std::nullopt;
        const std::optional<int32_t> day = parseIsoDay(*text);
        if (!day)
            throw UsageError(formatMessage(kMsgCliBadDate, *text));
        return day;
    };
    const std::optional<int32_t> from = dayOption(fromText);
    const std::optional<int32_t> to = dayOption(toText);
    // Checked only when both ends are given. Equal days are allowed and select that single day.
    if (from && to && *from > *to)
        throw UsageError(formatMessage(kMsgPerformanceFromAfterTo, *fromText, *toText));
    const bool filtered = currency || from || to;
    // Read-only; a data folder without a store has no rates yet, which is no failure.
    const std::string path = cli.dataFolder().storePath();
    Store store;
    const StoreStatus status = store.open(path, StoreAccess::Read);
    // A missing store gets past this check but is left closed, so the read below is skipped and
    // the list stays empty. Any other failure ends the command.
    if (!status.ok() && status.failure != StoreFailure::Missing)
        throw CommandError(
            FailureMessage { formatMessage(kMsgStoreOpenFailed, path), status.reason }.joined());
    std::vector<StoredRate> rates;
    if (store.isOpen()) {
        if (const StoreStatus read = store.exchangeRates(rates); !read.ok())
            throw CommandError(
                FailureMessage { formatMessage(kMsgStoreOpenFailed, path), read.reason }.joined());
    }
    // Has to be noted before the filter runs: afterwards an empty list could mean that nothing is
    // stored or that nothing matched.
    const bool anyStored = !rates.empty();
    // Keeps a rate when the currency is on either side of the pair and the day is within the
    // limits, both ends included. With USD and --from 2024-01-05, EUR/USD of 2024-01-05 stays,
    // while EUR/GBP of that day and EUR/USD of 2024-01-04 are dropped.
    std::erase_if(rates, [&](const StoredRate& r) {
        return (currency && r.base != *currency && r.quote != *currency) || (from && r.day < *from)
            || (to && r.day > *to);
    });
    // Ten significant digits without trailing zeros: 1.5 prints as "1.5" and one third as
    // "0.3333333333". The JSON output carries the number itself instead.
    auto rateText = [](double rate) {
        char text[48];
        std::snprintf(text, sizeof text, "%.10g", rate);
        return std::string(text);
    };
    // With no rates left this prints an empty "rates" list, and the notes below are not given.
    if (cli.json()) {
        QJsonArray list;
        for (const StoredRate& r : rates)
            list.append(QJsonObject { { u"base"_s, q(r.base) }, { u"quote"_s, q(r.quote) },
                { u"day"_s, q(isoDayText(r.day)) }, { u"rate"_s, r.rate } });
        cli.printJson(QJsonObject { { u"rates"_s, list } });
        return 0;
    }
    // The notes go to the error stream, so a script reading the output sees rate lines or nothing.
    if (!anyStored)
        std::cerr << messageText(kMsgCliNoRates) << '\n';
    else if (rates.empty() && filtered)
        std::cerr << messageText(kMsgCliNoRatesMatch) << '\n';
    for (const StoredRate& r : rates)
        cli.out() << r.base << '\t' << r.quote << '\t' << isoDayText(r.day) << '\t' << rateText(r.rate)
                  << '\n';
    return 0;
}
