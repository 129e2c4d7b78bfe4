// The portfolio summary: the totals of one view of a portfolio, their texts and colours, and
// the markup the summary panel draws.
#pragma once

#include "data/currency.h"

#include <QLocale>

#include <cstdint>
#include <string>
#include <vector>

class BVDatabase;
class BVDatabaseConn;

struct PortfolioTotals {
    BVCurrency value; // V: counted securities at market value, plus cash
    BVCurrency cost; // K: their cost, plus cash
    int64_t dayChange = 0; // D: change since the previous close, in cents
    BVCurrency equity; // E: V - O when V > O, otherwise the cash total
    BVCurrency collateral; // M: marginable equity of the held marginable securities
    BVCurrency marginDebt; // O
    BVCurrency saleValue; // S: net proceeds of the counted sold securities
    BVCurrency valueLessSales; // P: V - S
    // Counted securities whose quote has no price yet (before their first Update). They are
    // left out of V, K, D, M and P, since a missing price is no loss; a sold one still counts in
    // S and K, whose difference does not need a price.
    int unpriced = 0;
};

// Adds up the holdings of a portfolio that belong to the view (held: held securities, cash and
// margin debt; sold: sold securities), only those in `selection` when one is given. Each
// counted stored position first gets the current copy of its cached quote. Runs under the
// caller's lock. 0, or 3 when the portfolio does not exist.
int getPortfolioTotals(const BVDatabase& database, int32_t portfolioId, bool heldView,
    const std::vector<int32_t>* selection, PortfolioTotals& out);

struct SummaryTexts {
    std::string currentValue;
    std::string change;
    std::string gain;
    std::string equity;
    std::string marginableEquity;
    std::string marginOwed;
    std::string marginAvailable;
    std::string netProceeds;
    std::string postSaleGain;
    // How many positions were left out for want of a price; empty when none was.
    std::string unpriced;
};

SummaryTexts summaryTexts(const PortfolioTotals& totals, bool heldView, const QLocale& locale);

// Takes the database's lock, checks the connection (1 when unknown), adds up (3 for an unknown
// portfolio) and makes the nine texts: 0.
int getPortfolioSummary(BVDatabase& database, const BVDatabaseConn* connection, int32_t portfolioId,
    bool heldView, const std::vector<int32_t>* selection, const QLocale& locale, SummaryTexts& out);

// Colour names of the panel's markup.
std::string changeColor(const std::string& change);
std::string gainColor(const std::string& gain, bool heldView);
std::string marginOwedColor(const std::string& marginOwed);
std::string marginAvailableColor(const std::string& marginAvailable);
std::string postSaleGainColor(const std::string& postSaleGain);

// The panel's table in the markup subset its text control draws, on one line.
std::string summaryMarkup(const SummaryTexts& texts, bool heldView);

// What the summary panel shows: nothing without a portfolio, the note when only selected rows
// count and none is selected, otherwise the table.
enum class SummaryPanelState { Hidden, Note, Table };
SummaryPanelState summaryPanelState(bool hasPortfolio, bool selectedOnly, int selectedRows);

// The panel shows the note kMsgSummarySelectionNote instead of the table when only selected rows
// count and none is.
