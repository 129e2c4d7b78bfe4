// Inside the view model: one security position as the column table sees it, with the figures
// several columns share. Not for use outside the cells and the column table.
#pragma once

#include "data/holdings.h"
#include "view/cell_value.h"
#include "view/cells.h"
#include "view/holding_currencies.h"

#include <optional>
#include <string>

class StockCells {
public:
    StockCells(const BVStockHoldingItem& position, const CellContext& context);

    const BVStockHoldingItem& p() const { return p_; }
    const StockInfo& q() const { return q_; }
    const QLocale& locale() const { return c_.locale; }
    int64_t now() const { return c_.now; }
    bool isIndex() const { return index_; }
    bool hasTrade() const;

    // The shown text of another column, finished as the list shows it.
    std::string text(int column) const;
    CellValue value(int column) const;

    // The money figures behind the Gain, Post-Sale Gain and Sale Value columns, exact in cents;
    // zero where the column has no value.
    BVCurrency gain() const;
    BVCurrency sale() const;
    BVCurrency sinceSale() const;
    // The shown trade price in whole cents (149.985 shows and counts as 149.99); none without one.
    std::optional<int64_t> shownTradeCents() const;
    // The shown trade price less the sale price, per share, in cents.
    int64_t priceSinceSaleCents() const;
    // The delivered trade price in whole cents (12.345 counts as 1234), as the distances use it.
    int64_t tradeCents() const;
    // Whole days held (up to the sale date when sold); none without a purchase date.
    std::optional<int64_t> heldDays() const;
    std::optional<int64_t> saleAgeDays() const;
    double cagrPercent() const;
    AlertKind alert() const;

    // The currency the position's amounts are in; empty when the list knows no currencies.
    std::string currency() const;
    // Whether the position's currency differs from the base the totals are in.
    bool isForeign() const;
    // The Curr Value and Gain amounts carried into the base currency (the value at today's
    // rate, the cost at the purchase rate, proceeds at the rate of the sale day); none without
    // a rate. The currency gain is the purchase amount times the change of the rate since.
    std::optional<int64_t> valueInBase() const;
    std::optional<int64_t> gainInBase() const;
    std::optional<int64_t> currencyGain() const;

    // Distance of the delivered trade price from a per-share target, signed, in cents; none
    // without a target or a trade.
    std::optional<int64_t> targetDistanceCents(uint32_t target) const;
    std::string targetDistance(uint32_t target) const;
    // Distance of the current price from a target, in cents; none without either.
    std::optional<int64_t> priceDistanceCents(uint32_t target) const;
    std::string percentDistance(uint32_t target) const;
    CellValue percentDistanceValue(uint32_t target) const;

    // A quote value in the locale's form, empty when that is "0.00"; other texts stay.
    std::string localeQuoteValue(const std::string& field) const;
    // The value behind such a cell: the delivered decimal in whole cents, none when it shows
    // nothing or no number.
    std::optional<int64_t> quoteCents(const std::string& field) const;
    // Ratios: as delivered, but an index shows only real values.
    std::string ratio(const std::string& field) const;
    std::string nonIndex(const std::string& field) const;
    // Sizes: locale form without a final ".00"; "N/A" and "0" show nothing.
    std::string size(const std::string& field) const;
    // A delivered volume without its fraction, in the locale's form; "N/A" stays.
    std::string volumeText(const std::string& field) const;
    // The delivered volume, its fraction cut off after rounding to two decimals.
    CellValue volumeValue(const std::string& field) const;
    std::string marketCapText() const;
    CellValue marketCapValue() const;
    std::string changeText() const;
    CellValue changeValue() const;

private:
    const BVStockHoldingItem& p_;
    const StockInfo& q_;
    const CellContext& c_;
    const bool index_;
};

// A delivered text that is a quote value: not empty and not "N/A".
bool isQuoteValue(const std::string& text);
// The currencies of the cells' holdings: the context's, or one currency for all without them.
const HoldingCurrencies& currenciesOf(const CellContext& context);
// An amount computed in floating point, in whole cents rounded to the nearest; none when it is
// not finite or beyond any real amount.
std::optional<int64_t> centsOfAmount(double amount);
// A number the quote service wrote, as the list reads it: "%" and "," dropped, read when what
// remains passes isNumericText; none otherwise.
std::optional<double> deliveredNumber(const std::string& text);
