// The portfolio summary: the totals of one view of a portfolio, and the figures (label, text,
// colour) the summary panel, the report and the command line show of them.
#pragma once

#include "data/bvdatabase.h"
#include "data/currency.h"

#include <QLocale>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class HoldingCurrencies;

// The dividends recorded for a portfolio's positions, net of tax and fee, in its base currency
// (each carried there at the rate of its pay day), and how many were left out for want of that
// rate.
struct DividendsTotal {
    int64_t netCents = 0;
    int noRate = 0;
    bool operator==(const DividendsTotal&) const = default;
};

struct PortfolioTotals {
    BVCurrency value; // V: counted securities at market value, plus cash
    BVCurrency cost; // K: their cost, plus cash
    int64_t dayChange = 0; // D: change since the previous close, in cents
    BVCurrency equity; // E: V - O when V > O, otherwise the cash total
    BVCurrency collateral; // M: marginable equity of the held marginable securities
    BVCurrency marginDebt; // O
    BVCurrency saleValue; // S: net proceeds of the counted sold securities
    BVCurrency valueLessSales; // P: V - S
    // Counted securities whose quote has no price yet (before their first Update, or a symbol
    // the service does not know). They are left out of V, K, D, M and P, since a missing price
    // is no loss; a sold one still counts in S and K, whose difference does not need a price.
    int unpriced = 0;
    // Holdings in another currency than the base are carried into it (value and day change at
    // today's rate, cost at the purchase rate, proceeds at the rate of the sale day). One
    // without every rate it needs is left out of every total, never counted one to one.
    std::string currency; // the base; empty when the totals know no currencies
    bool mixed = false; // some counted holding is in another currency
    int noRate = 0;
    // Positions left out because an amount of theirs does not fit 64 bits of cents (a record no
    // entry accepts any more), and whether a total went beyond them: its figures are then not
    // shown at all, rather than as a wrapped number.
    int tooLargeHoldings = 0;
    bool tooLarge = false;
    // The recorded dividends, when the portfolio has any (given by a caller that reads them from
    // the companion store): the summary then has a "Dividends" line, else it reads as before.
    std::optional<DividendsTotal> dividends;
};

// Adds up the holdings of a portfolio that belong to the view (held: held securities, cash and
// margin debt; sold: sold securities), only those in `selection` when one is given. Each
// counted stored position first gets the current copy of its cached quote. Runs under the
// caller's lock. Ok, or NotFound when the portfolio does not exist.
// With `currencies`, every amount is carried into their base.
BVDatabase::Result getPortfolioTotals(const BVDatabase& database, int32_t portfolioId, bool heldView,
    const std::vector<int32_t>* selection, PortfolioTotals& out,
    const HoldingCurrencies* currencies = nullptr);
// Takes the database's lock, checks the connection (Failed when unknown) and adds up (NotFound
// for an unknown portfolio).
BVDatabase::Result getPortfolioTotals(BVDatabase& database, const BVDatabaseConn* connection,
    int32_t portfolioId, bool heldView, const std::vector<int32_t>* selection, PortfolioTotals& out,
    const HoldingCurrencies* currencies = nullptr);

// The label of the dividends line in the panel and the report ("Dividends" on the command line).
inline constexpr const char* kDividendsLabel = "Dividends:";

// The nine texts as the command line prints them.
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
    // How many were left out for want of an exchange rate; empty when none was.
    std::string noRate;
    // The base currency named, when some holding is in another one; empty otherwise, so a
    // portfolio of one currency reads as it always has.
    std::string currency;
    // The net dividends recorded; empty when none is. The dividends left out for want of a rate;
    // empty when none was.
    std::string dividends;
    std::string dividendsNoRate;
    // What was too large to be added up; empty when nothing was.
    std::string tooLarge;
};

SummaryTexts summaryTexts(const PortfolioTotals& totals, bool heldView, const QLocale& locale);

// getPortfolioTotals with the lock, then the nine texts.
BVDatabase::Result getPortfolioSummary(BVDatabase& database, const BVDatabaseConn* connection,
    int32_t portfolioId, bool heldView, const std::vector<int32_t>* selection, const QLocale& locale,
    SummaryTexts& out, const HoldingCurrencies* currencies = nullptr);

// How the panel colours a figure: a loss, margin owed and a rise after a sale in red, a
// realised gain and margin still available in dark green. Decided on the amounts, never on the
// texts, so a locale's "0,00" is as much zero as "0.00".
enum class SummaryTone { Plain, Red, DarkGreen };

struct SummaryFigure {
    std::string label; // "Current Value:"
    std::string text; // "1,000.00  (2.50%)"
    SummaryTone tone = SummaryTone::Plain;
    bool operator==(const SummaryFigure&) const = default;
};

// What the summary panel shows of one view: its figures in columns side by side, each column
// read from the top (held: value, change and gain; equity; the three margin figures. Sold: net
// proceeds, gain and post-sale gain), and a note below them.
struct SummaryView {
    bool heldView = true;
    std::vector<std::vector<SummaryFigure>> columns;
    // What was left out (for want of a price or of a rate) and the base currency when holdings
    // are in several; empty when there is nothing to say.
    std::string note;
    bool operator==(const SummaryView&) const = default;
};

SummaryView summaryView(const PortfolioTotals& totals, bool heldView, const QLocale& locale);

// What the summary panel shows: nothing without a portfolio, the note when only selected rows
// count and none is selected, otherwise the table.
enum class SummaryPanelState { Hidden, Note, Table };
SummaryPanelState summaryPanelState(bool hasPortfolio, bool selectedOnly, int selectedRows);
