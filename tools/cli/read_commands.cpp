// The commands that only read the database.
#include "cli.h"

#include "base/files.h"
#include "app/update_cycle.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "view/alerts.h"
#include "view/cells.h"
#include "view/displayrules.h"
#include "view/columns.h"
#include "view/comparer.h"
#include "view/report.h"
#include "view/summary.h"
#include "view/textformat.h"

#include <QJsonArray>
#include <QJsonObject>

#include <ostream>
#include <sstream>

using namespace ColumnCatalogue;

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A text as one TSV field: tabs and line breaks would split the record, so they become blanks.
std::string field(std::string s)
{
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::vector<int> parseColumnIds(const std::string& text)
{
    std::vector<int> ids;
    if (text == "all") {
        for (int id = 0; id < ColumnCatalogue::kColumnCount; ++id)
            ids.push_back(id);
        return ids;
    }
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int64_t id = parseWholeNumber(part, "column id");
        if (!isValidColumn(static_cast<int>(id)))
            throw UsageError("no column " + part + " (ids are 0 to 73)");
        ids.push_back(static_cast<int>(id));
    }
    if (ids.empty())
        throw UsageError("--columns needs at least one column id");
    return ids;
}

std::vector<int32_t> parseIdList(const std::string& text)
{
    std::vector<int32_t> ids;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        ids.push_back(static_cast<int32_t>(parseWholeNumber(part, "holding id")));
    return ids;
}

QJsonObject stockInfoJson(const StockInfo& info)
{
    QJsonObject o;
    for (size_t i = 0; i < StockInfo::kFieldCount; ++i)
        o.insert(StockInfo::fieldNames()[i], q(info.*StockInfo::fields()[i]));
    o.insert("reservedStamp", static_cast<qint64>(info.reservedStamp));
    return o;
}

QJsonObject holdingJson(const BVHoldingItem& h)
{
    QJsonObject o;
    o.insert("id", h.id);
    o.insert("tag", h.tag);
    o.insert("name", q(h.name));
    o.insert("portfolioId", h.portfolioId);
    o.insert("kind", h.kind());
    if (const auto* s = dynamic_cast<const BVStockHoldingItem*>(&h)) {
        o.insert("qty", static_cast<qint64>(s->qty));
        o.insert("buyPricePerShare", static_cast<qint64>(s->buyPricePerShare));
        o.insert("buyCommision", static_cast<qint64>(s->buyCommision));
        o.insert("salePricePerShare", static_cast<qint64>(s->salePricePerShare));
        o.insert("saleCommision", static_cast<qint64>(s->saleCommision));
        o.insert("perShareBuyTarget", static_cast<qint64>(s->perShareBuyTarget));
        o.insert("perShareSellTarget", static_cast<qint64>(s->perShareSellTarget));
        o.insert("perShareStopLossTarget", static_cast<qint64>(s->perShareStopLossTarget));
        o.insert("marginable", s->marginable);
        o.insert("mgnEquity", s->mgnEquity);
        o.insert("mgnThreshold", static_cast<qint64>(s->mgnThreshold));
        o.insert("purchaseDate", static_cast<qint64>(s->purchaseDate));
        o.insert("saleDate", static_cast<qint64>(s->saleDate));
        o.insert("comment", q(s->comment));
        o.insert("quoteId", s->quoteId);
    } else if (const auto* c = dynamic_cast<const BVCashHoldingItem*>(&h)) {
        o.insert("amount", static_cast<qint64>(c->amount));
    } else if (const auto* m = dynamic_cast<const BVMarginHoldingItem*>(&h)) {
        o.insert("amountOwed", static_cast<qint64>(m->amountOwed));
    }
    return o;
}

const char* const kSummaryLabels[] = {"Current Value", "Change", "Gain", "Equity", "Marginable Equity",
                                      "Margin Owed", "Margin Available", "Net Proceeds", "Post-Sale Gain"};

std::vector<std::string> summaryValues(const SummaryTexts& t)
{
    return {t.currentValue, t.change, t.gain, t.equity, t.marginableEquity, t.marginOwed, t.marginAvailable,
            t.netProceeds, t.postSaleGain};
}

// The rows of one view, sorted as the position list sorts them.
struct ViewRows {
    BVHoldingItemList list;
    std::vector<int> columns;
    int sortColumn = 0;
    bool ascending = true;
};

void loadView(Cli& cli, int32_t portfolioId, bool sold, ViewRows& rows)
{
    const BVGeneralPrefs& prefs = cli.prefs();
    rows.columns = sold ? prefs.soldColumns : prefs.heldColumns;
    rows.sortColumn = sold ? prefs.soldSortBy : prefs.heldSortBy;
    rows.ascending = sold ? prefs.soldSortAscending : prefs.heldSortAscending;
    if (cli.db().getHoldings(cli.conn(), portfolioId, !sold, sold, rows.list) != 0)
        throw CommandError("Unable to read the positions of this portfolio.");
}

} // namespace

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
            a.append(QJsonObject{{"id", p->id}, {"name", q(p->name)}, {"comment", q(p->comment)},
                                 {"created", static_cast<qint64>(p->create)},
                                 {"modified", static_cast<qint64>(p->modified)}});
        }
        cli.printJson(a);
        return 0;
    }
    cli.out() << "Id\tName\tComment\tCreated\tModified\n";
    for (int i = 0; i < list.count(); ++i) {
        auto* p = itemAt<BVPortfolioItem>(list, i);
        cli.out() << p->id << '\t' << field(p->name) << '\t' << field(p->comment) << '\t' << isoTime(p->create)
                  << '\t' << isoTime(p->modified) << '\n';
    }
    return 0;
}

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
    int sortColumn = -1;
    if (sortText) {
        sortColumn = static_cast<int>(parseWholeNumber(*sortText, "sort column"));
        if (!isValidColumn(sortColumn) || !isSortableColumn(sortColumn))
            throw UsageError("column " + *sortText + " cannot be sorted");
    }
    cli.openForReading();
    const BVPortfolioItem portfolio = cli.portfolio(name);

    ViewRows rows;
    loadView(cli, portfolio.id, sold, rows);
    if (columnsText)
        rows.columns = columns;
    if (sortText) {
        rows.sortColumn = sortColumn;
        rows.ascending = true;
    }
    if (descending)
        rows.ascending = false;

    const CellContext context = cli.cells();
    sortHoldings(rows.list, rows.sortColumn, rows.ascending, context);
    auto text = [&](const BVHoldingItem& h, int column) {
        return column == 3 ? tradeDisplayText(h, context) : cellText(h, column, context);
    };

    if (cli.json()) {
        QJsonArray columnList;
        for (int id : rows.columns)
            columnList.append(QJsonObject{{"id", id}, {"name", q(columnName(id))}});
        QJsonArray out;
        for (int i = 0; i < rows.list.count(); ++i) {
            auto* h = itemAt<BVHoldingItem>(rows.list, i);
            QJsonArray cells;
            for (int id : rows.columns)
                cells.append(q(text(*h, id)));
            out.append(QJsonObject{{"id", h->id}, {"kind", h->kind()}, {"cells", cells}});
        }
        cli.printJson(QJsonObject{{"portfolio", portfolio.id}, {"view", sold ? "sold" : "held"},
                                  {"sortColumn", rows.sortColumn}, {"ascending", rows.ascending},
                                  {"columns", columnList}, {"rows", out}});
        return 0;
    }
    cli.out() << "Id";
    for (int id : rows.columns)
        cli.out() << '\t' << columnName(id);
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
    SummaryTexts texts;
    if (getPortfolioSummary(cli.db(), cli.conn(), portfolio.id, !sold, selectedText ? &selection : nullptr,
                            viewLocale(), texts) != 0)
        throw CommandError("Unable to add up this portfolio.");
    const std::vector<std::string> values = summaryValues(texts);
    if (cli.json()) {
        QJsonObject o;
        for (size_t i = 0; i < values.size(); ++i)
            o.insert(kSummaryLabels[i], q(values[i]));
        cli.printJson(o);
        return 0;
    }
    for (size_t i = 0; i < values.size(); ++i)
        cli.out() << kSummaryLabels[i] << '\t' << values[i] << '\n';
    return 0;
}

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
        quotes.append(QJsonObject{{"id", r->id}, {"tag", r->tag}, {"name", q(r->name)}, {"refCount", r->refCount},
                                  {"quote", stockInfoJson(*r->info)}});
    }
    QJsonArray portfolios;
    for (int i = 0; i < db.storedPortfolios().count(); ++i) {
        auto* p = itemAt<BVPortfolioItem>(db.storedPortfolios(), i);
        portfolios.append(QJsonObject{{"id", p->id}, {"tag", p->tag}, {"name", q(p->name)},
                                      {"comment", q(p->comment)}, {"create", static_cast<qint64>(p->create)},
                                      {"modified", static_cast<qint64>(p->modified)}});
    }
    QJsonArray holdings;
    for (int i = 0; i < db.storedHoldings().count(); ++i)
        holdings.append(holdingJson(*itemAt<BVHoldingItem>(db.storedHoldings(), i)));
    cli.printJson(QJsonObject{{"market", db.market()},
                              {"marketTime", q(marketTime)},
                              {"marketStatus", q(marketStatus)},
                              {"lastQuoteId", db.lastQuoteId()},
                              {"lastPortfolioId", db.lastPortfolioId()},
                              {"lastHoldingId", db.lastHoldingId()},
                              {"quotes", quotes},
                              {"portfolios", portfolios},
                              {"holdings", holdings}});
    return 0;
}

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
    const CellContext context = cli.cells();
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
    std::string document;
    if (makeReport(cli.db(), cli.conn(), input, context, document) != 0)
        throw CommandError("Unable to read the positions of this portfolio.");

    std::string error;
    if (!saveFileSafely(file, reportBytes(document), &error))
        throw CommandError("Unable to write the report: " + error);
    return 0;
}

int cmdAlerts(Cli& cli, Args& args)
{
    const auto rest = args.rest();
    args.finish();
    if (rest.size() > 1)
        throw UsageError("alerts takes at most one portfolio");
    cli.openForReading();
    int32_t portfolioId = 0;
    if (!rest.empty())
        portfolioId = cli.portfolio(rest.front()).id;
    std::vector<PositionAlert> alerts;
    std::string error;
    if (!collectAlerts(cli.db(), cli.conn(), portfolioId, cli.cells(), alerts, &error))
        throw CommandError(error);
    if (cli.json()) {
        QJsonArray out;
        for (const PositionAlert& a : alerts)
            out.append(QJsonObject { { "portfolioId", a.portfolioId }, { "portfolio", q(a.portfolioName) },
                { "id", a.holdingId }, { "symbol", q(a.symbol) }, { "alert", q(alertName(a.kind)) },
                { "price", q(a.price) } });
        cli.printJson(out);
        return 0;
    }
    cli.out() << "Portfolio\tId\tSymbol\tAlert\tPrice\n";
    for (const PositionAlert& a : alerts)
        cli.out() << field(a.portfolioName) << '\t' << a.holdingId << '\t' << field(a.symbol) << '\t'
                  << alertName(a.kind) << '\t' << field(a.price) << '\n';
    return 0;
}
