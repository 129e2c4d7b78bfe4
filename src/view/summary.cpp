/*
 * Adds up one view of a portfolio and turns the sums into the texts and coloured figures shown for
 * it. Data runs one way: holdings and their cached quotes into PortfolioTotals, from there into
 * SummaryTexts, and from both into a SummaryView. Sums are exact amounts; floating point comes in
 * for exchange rates and percentages. A holding that cannot be counted is left out and tallied,
 * and the tally later becomes a note. Nothing here fills in the dividends, so a caller that wants
 * them sets them on the totals before asking for texts or a view.
 */
#include "view/summary.h"

#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "view/holding_currencies.h"
#include "view/textformat.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

BVCurrency minus(BVCurrency a, const BVCurrency& b)
{
    a.subtract(b);
    return a;
}

bool isPositive(const BVCurrency& c)
{
    return !c.isZero() && !c.negative;
}

// Written from the exact units and cents, never through a double.
std::string amountText(const BVCurrency& value, const QLocale& locale)
{
    return formatLocaleNumber(value.decimalText(), locale);
}

// A quote not fetched yet has neither a last trade nor a previous close; a symbol the service
// does not know has no price either. Both are left out and named rather than counted as
// worth nothing.
bool lacksPrice(const BVStockHoldingItem& position)
{
    if (position.isUnknownSymbol())
        return true;
    // Only an empty last trade falls back to the previous close. A last trade of "N/A" is taken as
    // it stands, so the position counts as unpriced even when a previous close is there.
    const std::string& price
        = position.quote->lastTrade.empty() ? position.quote->previousClose : position.quote->lastTrade;
    return price.empty() || price == "N/A";
}

// An amount carried into the base at a rate: rounded once, to the nearest cent.
std::optional<BVCurrency> converted(const BVCurrency& amount, std::optional<double> rate)
{
    if (!rate)
        return std::nullopt;
    const auto exact = amount.exactCents();
    const auto cents = exact ? convertCents(*exact, *rate) : std::nullopt;
    return cents ? std::optional(BVCurrency::fromTotalCents(*cents)) : std::nullopt;
}

// A position in another currency as the totals count it: each amount at the rate that belongs
// to it. Nothing changed when a rate is missing or an amount does not fit once converted.
enum class Conversion { Done, NoRate, TooLarge };
Conversion convertPosition(BVStockHoldingItem& position, const HoldingCurrencies& currencies,
    BVCurrency& value, BVCurrency& cost, BVCurrency& sale, int64_t& dayChange)
{
    const auto today = currencies.rateToBase(position);
    const auto bought = currencies.purchaseRate(position);
    // A held position has no sale day, so today's rate stands in and the test below cannot fail
    // for want of a sale rate.
    const auto sold = position.isSold() ? currencies.saleRate(position) : today;
    if (!today || !bought || !sold)
        return Conversion::NoRate;
    // Value and cost use different rates, so the gain in the base includes the currency's own
    // movement: 1,000.00 for both becomes 1,100.00 and 1,000.00 at 1.10 today and 1.00 at
    // purchase, a gain of 100.00.
    const auto v = converted(value, today), c = converted(cost, bought), s = converted(sale, sold);
    const auto d = convertCents(dayChange, *today);
    if (!v || !c || !s || !d)
        return Conversion::TooLarge;
    // The caller's amounts are overwritten only once all four conversions have worked, so a
    // failure cannot leave them half in one currency and half in the other.
    value = *v;
    cost = *c;
    sale = *s;
    dayChange = *d;
    return Conversion::Done;
}

// Whether an amount's cents fit 64 bits: beyond, it can be neither converted nor added up.
bool fits(const BVCurrency& amount)
{
    return amount.exactCents().has_value();
}

} // namespace

BVDatabase::Result getPortfolioTotals(const BVDatabase& database, int32_t portfolioId, bool heldView,
    const std::vector<int32_t>* selection, PortfolioTotals& out, const HoldingCurrencies* currencies)
{
    out = PortfolioTotals {};
    if (currencies)
        out.currency = currencies->base();
    // Whether a holding is counted in another currency; false without currencies.
    auto foreign = [&](const BVHoldingItem& holding) { return currencies && !currencies->isInBase(holding); };
    // Looking the portfolio up first separates an unknown one (NotFound) from one without
    // holdings, which is Ok with all totals at zero.
    bool found = false;
    const BVPortfolioItemList& portfolios = database.storedPortfolios();
    for (int i = 0; i < portfolios.count() && !found; ++i)
        found = portfolios.at(i)->id == portfolioId;
    if (!found)
        return BVDatabase::NotFound;

    // Kept apart from V because equity falls back to the cash alone once the margin debt reaches
    // V.
    BVCurrency cash;
    BVCurrency pricedSales; // the part of S whose positions have a price, for P
    // Every total stays within 64 bits of cents: a sum beyond them marks the totals too large to
    // show, never a wrapped number. Each amount added fits (fits()), so no sum wraps before it
    // is caught.
    auto add = [&out](BVCurrency& total, const BVCurrency& amount) {
        total.add(amount);
        if (!fits(total))
            out.tooLarge = true;
    };
    const BVHoldingItemList& holdings = database.storedHoldings();
    for (int i = 0; i < holdings.count(); ++i) {
        BVHoldingItem* holding = holdings.holdingAt(i);
        if (holding->portfolioId != portfolioId)
            continue;
        // A null selection counts every holding of the portfolio, an empty one counts none.
        if (selection && std::find(selection->begin(), selection->end(), holding->id) == selection->end())
            continue;
        switch (holding->kind()) {
        case BVHoldingItem::Cash: {
            if (!heldView)
                break;
            BVCurrency amount = holding->currentValue();
            if (foreign(*holding)) {
                out.mixed = true;
                const auto inBase = converted(amount, currencies->rateToBase(*holding));
                if (!inBase) {
                    ++out.noRate;
                    break;
                }
                amount = *inBase;
            }
            // Cash goes into V and K alike: it cancels out of the gain but still enlarges the cost
            // that the gain's percentage is taken of.
            add(out.value, amount);
            add(out.cost, amount);
            add(cash, amount);
            break;
        }
        case BVHoldingItem::Margin: {
            if (!heldView)
                break;
            BVCurrency owed = holding->currentValue();
            if (foreign(*holding)) {
                out.mixed = true;
                const auto inBase = converted(owed, currencies->rateToBase(*holding));
                if (!inBase) {
                    ++out.noRate;
                    break;
                }
                owed = *inBase;
            }
            add(out.marginDebt, owed);
            break;
        }
        case BVHoldingItem::Stock: {
            auto* position = static_cast<BVStockHoldingItem*>(holding);
            if (position->isSold() == heldView)
                break;
            // Has to come before the amounts are read, as the value, the day change and the price
            // test below depend on the quote.
            database.refreshQuote(*position);
            BVCurrency value = position->currentValue();
            BVCurrency cost = position->totalCost();
            BVCurrency sale = position->saleValue();
            int64_t dayChange = position->dayChangeCents();
            if (!fits(value) || !fits(cost) || !fits(sale)) {
                ++out.tooLargeHoldings;
                break;
            }
            if (foreign(*position)) {
                out.mixed = true;
                const Conversion conversion
                    = convertPosition(*position, *currencies, value, cost, sale, dayChange);
                if (conversion == Conversion::NoRate)
                    ++out.noRate;
                if (conversion == Conversion::TooLarge)
                    ++out.tooLargeHoldings;
                if (conversion != Conversion::Done)
                    break;
            }
            // Comes after the conversion, so that the cost and proceeds of an unpriced sold
            // position are added in the base. A position without a rate is counted under noRate
            // alone.
            if (lacksPrice(*position)) {
                ++out.unpriced;
                // The sale stays out of pricedSales, so P compares like with like: a sale of
                // 500.00 now worth 550.00 and an unpriced sale of 300.00 give S 800.00 but P
                // 50.00.
                if (position->isSold()) {
                    add(out.cost, cost);
                    add(out.saleValue, sale);
                }
                break;
            }
            add(out.value, value);
            add(out.cost, cost);
            // The builtin stores a wrapped sum on overflow; the flag then keeps it from being
            // shown.
            if (__builtin_add_overflow(out.dayChange, dayChange, &out.dayChange))
                out.tooLarge = true;
            if (position->isSold()) {
                add(out.saleValue, sale);
                add(pricedSales, sale);
            } else if (position->marginable && position->qty != 0 && position->buyPricePerShare != 0
                && position->currentPriceCents() >= position->mgnThreshold) {
                // Only a held, marginable position with shares and a purchase price gets here, and
                // only while its price is at or above mgnThreshold. That test uses the unconverted
                // price, while value is already in the base.
                add(out.collateral, value.percentOf(position->mgnEquity));
            }
            break;
        }
        default:
            break;
        }
    }
    // With V 10,000.00, of which 2,000.00 is cash, a debt of 4,000.00 leaves 6,000.00 of equity; a
    // debt of 10,000.00 or more leaves the 2,000.00.
    out.equity = out.value.compare(out.marginDebt) > 0 ? minus(out.value, out.marginDebt) : cash;
    out.valueLessSales = minus(out.value, pricedSales);
    return BVDatabase::Ok;
}

BVDatabase::Result getPortfolioTotals(BVDatabase& database, const BVDatabaseConn* connection,
    int32_t portfolioId, bool heldView, const std::vector<int32_t>* selection, PortfolioTotals& out,
    const HoldingCurrencies* currencies)
{
    // Held until the sums are done, since holdings and quotes are read and refreshed on the way.
    // The mutex is recursive, so a thread that already holds it may call this.
    std::lock_guard<std::recursive_mutex> lock(database.mutex());
    if (!database.isConnected(connection))
        return BVDatabase::Failed;
    return getPortfolioTotals(
        static_cast<const BVDatabase&>(database), portfolioId, heldView, selection, out, currencies);
}

SummaryTexts summaryTexts(const PortfolioTotals& t, bool heldView, const QLocale& locale)
{
    SummaryTexts s;
    const bool valuePositive = isPositive(t.value);
    const double value = t.value.toDouble();

    s.currentValue = amountText(t.value, locale);

    // The percentage is of the current value: a rise of 25.00 on a value of 1,000.00 gives 2.50%.
    // With a value of zero or below it is left out, which also avoids dividing by zero.
    const double change = double(t.dayChange) / 100.0;
    s.change = formatLocaleNumber(formatSignedCents(t.dayChange), locale);
    if (valuePositive)
        s.change += "  (" + formatFixed(change / value * 100) + "%)";

    // Held positions gain by market value, sold ones by proceeds. A cost of 2,000.00 and a value
    // of 1,850.00 give -150.00 and -7.50%; without a cost there is nothing to divide by, so the
    // amount stands alone.
    const BVCurrency gain = minus(heldView ? t.value : t.saleValue, t.cost);
    if (t.cost.isZero())
        s.gain = amountText(gain, locale);
    else if (!gain.isZero())
        s.gain = amountText(gain, locale) + "  (" + formatFixed(gain.toDouble() / t.cost.toDouble() * 100)
            + "%)";
    else
        s.gain = "0.00";

    s.equity = amountText(t.equity, locale);
    if (valuePositive)
        s.equity += "  (" + formatFixed(t.equity.toDouble() / value * 100, 2, 0) + "%)";

    s.marginableEquity = amountText(t.collateral, locale);
    s.marginOwed = amountText(t.marginDebt, locale);
    // Never negative: once the debt reaches or passes the collateral, nothing is left to borrow.
    s.marginAvailable = amountText(
        t.collateral.compare(t.marginDebt) > 0 ? minus(t.collateral, t.marginDebt) : BVCurrency(), locale);
    s.netProceeds = amountText(t.saleValue, locale);
    s.postSaleGain = amountText(t.valueLessSales, locale);
    if (t.unpriced == 1)
        s.unpriced = messageText(kMsgSummaryOneUnpriced);
    else if (t.unpriced > 1)
        s.unpriced = formatMessage(kMsgSummaryUnpriced, t.unpriced);
    if (t.noRate == 1)
        s.noRate = formatMessage(kMsgSummaryOneNoRate, t.currency);
    else if (t.noRate > 1)
        s.noRate = formatMessage(kMsgSummaryNoRate, t.noRate, t.currency);
    if (t.mixed)
        s.currency = formatMessage(kMsgSummaryBaseCurrency, t.currency);
    if (t.tooLarge) {
        // Figures beyond 64 bits of cents are not shown at all: a wrapped number would be believed.
        s = SummaryTexts {};
        s.tooLarge = messageText(kMsgTotalsTooLarge);
        return s;
    }
    if (t.tooLargeHoldings > 0)
        s.tooLarge = formatMessage(kMsgSummaryTooLarge, t.tooLargeHoldings);
    // Presence decides, not the amount: recorded dividends that net to zero still give a line.
    if (t.dividends) {
        s.dividends = formatLocaleNumber(formatSignedCents(t.dividends->netCents), locale);
        if (t.dividends->noRate > 0)
            s.dividendsNoRate = formatMessage(kMsgSummaryDividendsNoRate, t.dividends->noRate, t.currency);
    }
    return s;
}

BVDatabase::Result getPortfolioSummary(BVDatabase& database, const BVDatabaseConn* connection,
    int32_t portfolioId, bool heldView, const std::vector<int32_t>* selection, const QLocale& locale,
    SummaryTexts& out, const HoldingCurrencies* currencies)
{
    PortfolioTotals totals;
    const BVDatabase::Result result
        = getPortfolioTotals(database, connection, portfolioId, heldView, selection, totals, currencies);
    if (result == BVDatabase::Ok)
        out = summaryTexts(totals, heldView, locale);
    return result;
}

SummaryPanelState summaryPanelState(bool hasPortfolio, bool selectedOnly, int selectedRows)
{
    // Tested first, so without a portfolio the selection does not matter.
    if (!hasPortfolio)
        return SummaryPanelState::Hidden;
    if (selectedOnly && selectedRows == 0)
        return SummaryPanelState::Note;
    return SummaryPanelState::Table;
}

namespace {

bool isNegative(const BVCurrency& c)
{
    return c.negative && !c.isZero();
}

SummaryTone redWhen(bool condition)
{
    return condition ? SummaryTone::Red : SummaryTone::Plain;
}

SummaryTone darkGreenWhen(bool condition)
{
    return condition ? SummaryTone::DarkGreen : SummaryTone::Plain;
}

} // namespace

SummaryView summaryView(const PortfolioTotals& t, bool heldView, const QLocale& locale)
{
    // When a total is too large these texts are empty but for tooLarge, so the figures below keep
    // their labels with nothing beside them.
    const SummaryTexts s = summaryTexts(t, heldView, locale);
    // Must follow the same formula as the gain in summaryTexts, or the colour and the text could
    // disagree.
    const BVCurrency gain = minus(heldView ? t.value : t.saleValue, t.cost);
    SummaryView v;
    v.heldView = heldView;
    for (const std::string* part : { &s.tooLarge, &s.unpriced, &s.noRate, &s.dividendsNoRate, &s.currency }) {
        if (!part->empty())
            v.note += (v.note.empty() ? "" : "  ") + *part;
    }
    if (heldView) {
        const BVCurrency available
            = t.collateral.compare(t.marginDebt) > 0 ? minus(t.collateral, t.marginDebt) : BVCurrency();
        v.columns = {
            {
                { "Current Value:", s.currentValue, SummaryTone::Plain },
                { "Change:", s.change, redWhen(t.dayChange < 0) },
                { "Gain:", s.gain, redWhen(isNegative(gain)) },
            },
            { { "Equity:", s.equity, SummaryTone::Plain } },
            {
                { "Marginable Equity:", s.marginableEquity, SummaryTone::Plain },
                { "Margin Owed:", s.marginOwed, redWhen(!t.marginDebt.isZero()) },
                { "Margin Available:", s.marginAvailable, darkGreenWhen(!available.isZero()) },
            },
        };
    } else {
        // A rise after the sale is money left on the table.
        const bool rose = isPositive(t.valueLessSales);
        // The gain has three outcomes here: red for a loss, dark green for a profit, plain for
        // exactly zero. A held gain does not turn green.
        v.columns = { {
            { "Net Proceeds:", s.netProceeds, SummaryTone::Plain },
            { "Gain:", s.gain, isNegative(gain) ? SummaryTone::Red : darkGreenWhen(!gain.isZero()) },
            { "Post-Sale Gain:", s.postSaleGain, redWhen(rose) },
        } };
    }
    // Only a portfolio with recorded dividends gets the figure, in a column of its own, so every
    // other portfolio's summary stays exactly as it was.
    if (t.dividends)
        v.columns.push_back({ { kDividendsLabel, s.dividends, SummaryTone::Plain } });
    return v;
}
