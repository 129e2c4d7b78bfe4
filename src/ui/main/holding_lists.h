// The held and the sold list of a portfolio window: each list's model, columns, sort and last
// selection, the refill from the database, and the currencies of the portfolio shown, read again
// at every refill. The window makes the list widgets and shows the item count and the summary;
// this class keeps what the lists show and why.
#pragma once

#include "ui/main/portfolio_window.h"
#include "view/holding_currencies.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class BVDatabaseConn;
class BVGeneralPrefs;
class HoldingListView;
class HoldingTableModel;
struct RgbColor;
struct WindowShared;

class HoldingLists {
public:
    using View = PortfolioWindow::View;

    // One of the two lists (held, sold) with its state.
    struct List {
        HoldingTableModel* model = nullptr; // owned by the window
        HoldingListView* list = nullptr; // owned by the window
        std::vector<int> columns;
        int sortColumn = 0;
        bool ascending = true;
        std::vector<int32_t> lastSelected;
    };

    explicit HoldingLists(WindowShared& shared);

    // The lists' columns, sort and row colouring from the preferences (before the widgets are
    // made), and back into them.
    void loadState(const BVGeneralPrefs& prefs);
    void storeState(BVGeneralPrefs& prefs) const;

    List& operator[](View view) { return lists_[view]; }
    const List& operator[](View view) const { return lists_[view]; }

    // Hands each model its columns, sort and row colours, once the widgets are made.
    void applyToModels();
    // Reads both lists of the portfolio (0: none) again through the connection, keeping each
    // list's selection by ids. False, after its message, when the holdings could not be read:
    // the lists then stay as they were.
    bool refill(BVDatabaseConn* connection, int32_t portfolioId);
    // While a refill runs, the lists' selection changes are the refill's, not the user's.
    bool isRefilling() const { return refilling_; }
    // After a refill has been shown: says that the currencies or rates could not be read; once,
    // not at every refill, until they read again.
    void reportCurrencyFailure();
    // The currencies of the portfolio shown, as the lists and the summary use them.
    const HoldingCurrencies& currencies() const { return currencies_; }

    // A header click: the order of the column, the other way round on a second click. False
    // for a column that cannot be sorted: nothing changed.
    bool sortBy(View view, int columnId);
    bool alternateRows() const { return alternateRows_; }
    void setAlternateRows(bool on);
    void setColors(const RgbColor& alternateRow, const RgbColor& sortedColumn);
    // "No items", "%d item(s)" or "%d item(s), %d selected" for the view.
    QString itemCountText(View view) const;

private:
    // Reads the currencies of the portfolio; why it failed, or "".
    std::string loadCurrencies(int32_t portfolioId);

    WindowShared& shared_;
    std::array<List, 2> lists_;
    bool alternateRows_ = true;
    bool refilling_ = false;
    HoldingCurrencies currencies_;
    // Why the last refill could not read the portfolio's currencies, or "".
    std::string currencyFailure_;
    bool currencyReadFailed_ = false; // said once, not at every refill
};
