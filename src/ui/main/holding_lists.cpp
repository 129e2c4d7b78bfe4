/*
 * Feeds the held and the sold list of a portfolio window and keeps the state behind them. Columns,
 * sort and row colouring come in through loadState, reach the models with applyToModels and return
 * through storeState. A refill reads both lists, loads the portfolio's currencies, sorts, fills
 * the models and puts the selection back; reportCurrencyFailure has to follow it, as rate failures
 * show only once rows have asked for rates. sortBy just changes the stored sort, which the next
 * refill applies.
 */
#include "ui/main/holding_lists.h"

#include "analysis/holding_currencies_store.h"
#include "base/local_day.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/lists.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/main_texts.h"
#include "ui/main/window_shared.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/comparer.h"
#include "view/prefs.h"

using namespace Qt::StringLiterals;

namespace {

// The "%d" places of a count text filled in order.
QString fillCounts(const char* pattern, int first, int second)
{
    QString text = QString::fromUtf8(pattern);
    // Digits never contain "%d", so once the first place is replaced the second search finds the
    // next one: "%d item(s), %d selected" with 12 and 3 becomes "12 item(s), 3 selected". A
    // pattern with one place leaves `second` unused.
    const qsizetype a = text.indexOf(u"%d"_s);
    if (a >= 0)
        text.replace(a, 2, QString::number(first));
    const qsizetype b = text.indexOf(u"%d"_s);
    if (b >= 0)
        text.replace(b, 2, QString::number(second));
    return text;
}

} // namespace

HoldingLists::HoldingLists(WindowShared& shared)
    : shared_(shared)
{
}

void HoldingLists::loadState(const BVGeneralPrefs& prefs)
{
    List& held = lists_[PortfolioWindow::Held];
    List& sold = lists_[PortfolioWindow::Sold];
    // An empty column list in the preferences selects the catalogue's defaults; storeState later
    // writes them out as an ordinary list.
    held.columns = prefs.heldColumns.empty() ? ColumnCatalogue::defaultColumns(true) : prefs.heldColumns;
    sold.columns = prefs.soldColumns.empty() ? ColumnCatalogue::defaultColumns(false) : prefs.soldColumns;
    held.sortColumn = prefs.heldSortBy;
    sold.sortColumn = prefs.soldSortBy;
    held.ascending = prefs.heldSortAscending;
    sold.ascending = prefs.soldSortAscending;
    alternateRows_ = prefs.alternateRowColors;
}

void HoldingLists::storeState(BVGeneralPrefs& prefs) const
{
    const List& held = lists_[PortfolioWindow::Held];
    const List& sold = lists_[PortfolioWindow::Sold];
    prefs.heldSortBy = held.sortColumn;
    prefs.heldSortAscending = held.ascending;
    prefs.soldSortBy = sold.sortColumn;
    prefs.soldSortAscending = sold.ascending;
    prefs.alternateRowColors = alternateRows_;
    prefs.heldColumns = held.columns;
    prefs.soldColumns = sold.columns;
}

void HoldingLists::applyToModels()
{
    for (List& v : lists_) {
        v.model->setColumns(v.columns);
        v.model->setSort(v.sortColumn, v.ascending);
        v.model->setAlternateRows(alternateRows_);
    }
}

bool HoldingLists::refill(BVDatabaseConn* connection, int32_t portfolioId)
{
    BVHoldingItemList held;
    BVHoldingItemList sold;
    if (portfolioId != 0 && connection) {
        const int heldResult = shared_.database.getHoldings(connection, portfolioId, true, false, held);
        const int soldResult = shared_.database.getHoldings(connection, portfolioId, false, true, sold);
        // Both results are checked before either model is touched, so one failed read leaves both
        // lists unchanged. NotFound is accepted and shows as an empty list.
        for (int result : { heldResult, soldResult }) {
            if (result != BVDatabase::Ok && result != BVDatabase::NotFound) {
                shared_.messages.error(messageText(kMsgPositionListFailed));
                return false;
            }
        }
    }
    // Has to come before the rows are built: the context points at currencies_, and both sorting
    // and cell texts are computed with it.
    currencyFailure_ = loadCurrencies(portfolioId);
    CellContext context(CellContext::current().locale, shared_.clock);
    context.currencies = &currencies_;
    // The selection is put back by ids below; what the refill does to it meanwhile is no
    // choice of the user's.
    refilling_ = true;
    for (View view : { PortfolioWindow::Held, PortfolioWindow::Sold }) {
        List& v = lists_[view];
        v.model->setSort(v.sortColumn, v.ascending);
        if (portfolioId == 0) {
            v.model->clear();
            continue;
        }
        BVHoldingItemList& holdings = view == PortfolioWindow::Held ? held : sold;
        // The model takes the order as given, so sorting comes first. Widths are measured from the
        // new texts, and the selection comes last because a model reset drops it.
        sortHoldings(holdings, v.sortColumn, v.ascending, context);
        v.model->refill(holdings, context);
        v.list->updateColumnWidths();
        v.list->selectIds(v.lastSelected);
    }
    refilling_ = false;
    return true;
}

void HoldingLists::reportCurrencyFailure()
{
    // Rates are read as the rows (and the summary) ask for them, so their failure is known only
    // now.
    const std::string failure = currencyFailure_.empty() ? currencies_.rateFailure() : currencyFailure_;
    // The flag still holds the outcome of the previous report here, so it is updated afterwards.
    // Failing, failing, reading, failing over four refills gives a message at the first and the
    // fourth.
    if (!failure.empty() && !currencyReadFailed_)
        shared_.messages.error(messageText(kMsgCurrenciesUnreadable), failure);
    currencyReadFailed_ = !failure.empty();
}

std::string HoldingLists::loadCurrencies(int32_t portfolioId)
{
    currencies_ = HoldingCurrencies(defaultBaseCurrency(QLocale()));
    Store* store = shared_.store;
    // No portfolio or no open store is not a failure: the currencies just reset to the locale's
    // base stay in use.
    if (portfolioId == 0 || !store || !store->isOpen())
        return {};
    const StoreStatus status
        = loadHoldingCurrencies(*store, portfolioId, QLocale(), localDayOf(shared_.clock.now()), currencies_);
    if (status.ok())
        return {};
    // Reset again, so that nothing a failed load may have put there reaches the rows.
    currencies_ = HoldingCurrencies(defaultBaseCurrency(QLocale()));
    return status.reason.empty() ? std::string(storeFailureName(status.failure)) : status.reason;
}

bool HoldingLists::sortBy(View view, int columnId)
{
    List& v = lists_[view];
    if (!ColumnCatalogue::isSortableColumn(columnId))
        return false;
    if (v.sortColumn == columnId) {
        v.ascending = !v.ascending;
    } else {
        v.sortColumn = columnId;
        v.ascending = ColumnCatalogue::ascendingFirst(columnId);
    }
    return true;
}

void HoldingLists::setAlternateRows(bool on)
{
    alternateRows_ = on;
    for (List& v : lists_)
        v.model->setAlternateRows(on);
}

void HoldingLists::setColors(const RgbColor& alternateRow, const RgbColor& sortedColumn)
{
    for (List& v : lists_)
        v.model->setColors(alternateRow, sortedColumn);
}

QString HoldingLists::itemCountText(View view) const
{
    const int rows = lists_[view].model->rowCount();
    const int selected = static_cast<int>(lists_[view].lastSelected.size());
    // Rows are asked about first, so ids still remembered in lastSelected do not show as a
    // selection in an empty list.
    if (rows == 0)
        return QString::fromUtf8(MainText::kNoItems);
    if (selected > 0)
        return fillCounts(MainText::kItemsSelected, rows, selected);
    return fillCounts(MainText::kItems, rows, 0);
}
