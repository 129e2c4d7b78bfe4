#include "view/summary.h"

#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "view/textformat.h"

#include <algorithm>
#include <mutex>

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

bool startsWithMinus(const std::string& text)
{
    return !text.empty() && text[0] == '-';
}

// A quote not fetched yet has neither a last trade nor a previous close. An unknown symbol is
// no such case: its amounts are all 0 anyway, cost included.
bool lacksPrice(const BVStockHoldingItem& position)
{
    if (position.isUnknownSymbol())
        return false;
    const std::string& price
        = position.quote->lastTrade.empty() ? position.quote->previousClose : position.quote->lastTrade;
    return price.empty() || price == "N/A";
}

} // namespace

int getPortfolioTotals(const BVDatabase& database, int32_t portfolioId, bool heldView,
    const std::vector<int32_t>* selection, PortfolioTotals& out)
{
    out = PortfolioTotals {};
    bool found = false;
    const BVPortfolioItemList& portfolios = database.storedPortfolios();
    for (int i = 0; i < portfolios.count() && !found; ++i)
        found = portfolios.at(i)->id == portfolioId;
    if (!found)
        return 3;

    BVCurrency cash;
    BVCurrency pricedSales; // the part of S whose positions have a price, for P
    const BVHoldingItemList& holdings = database.storedHoldings();
    for (int i = 0; i < holdings.count(); ++i) {
        BVHoldingItem* holding = holdings.holdingAt(i);
        if (holding->portfolioId != portfolioId)
            continue;
        if (selection && std::find(selection->begin(), selection->end(), holding->id) == selection->end())
            continue;
        switch (holding->kind()) {
        case BVHoldingItem::Cash: {
            if (!heldView)
                break;
            const BVCurrency amount = holding->currentValue();
            out.value.add(amount);
            out.cost.add(amount);
            cash.add(amount);
            break;
        }
        case BVHoldingItem::Margin:
            if (heldView)
                out.marginDebt.add(holding->currentValue());
            break;
        case BVHoldingItem::Stock: {
            auto* position = static_cast<BVStockHoldingItem*>(holding);
            if (position->isSold() == heldView)
                break;
            database.refreshQuote(*position);
            if (lacksPrice(*position)) {
                ++out.unpriced;
                if (position->isSold()) {
                    out.cost.add(position->totalCost());
                    out.saleValue.add(position->saleValue());
                }
                break;
            }
            const BVCurrency value = position->currentValue();
            out.value.add(value);
            out.cost.add(position->totalCost());
            out.dayChange += position->dayChangeCents();
            if (position->isSold()) {
                out.saleValue.add(position->saleValue());
                pricedSales.add(position->saleValue());
            } else if (position->marginable && position->qty != 0 && position->buyPricePerShare != 0
                && position->currentPriceCents() >= position->mgnThreshold) {
                out.collateral.add(value.percentOf(position->mgnEquity));
            }
            break;
        }
        default:
            break;
        }
    }
    out.equity = out.value.compare(out.marginDebt) > 0 ? minus(out.value, out.marginDebt) : cash;
    out.valueLessSales = minus(out.value, pricedSales);
    return 0;
}

SummaryTexts summaryTexts(const PortfolioTotals& t, bool heldView, const QLocale& locale)
{
    SummaryTexts s;
    const bool valuePositive = isPositive(t.value);
    const double value = t.value.toDouble();

    s.currentValue = amountText(t.value, locale);

    const double change = double(t.dayChange) / 100.0;
    s.change = formatLocaleNumber(formatSignedCents(t.dayChange), locale);
    if (valuePositive)
        s.change += "  (" + formatFixed(change / value * 100) + "%)";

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
    s.marginAvailable = amountText(
        t.collateral.compare(t.marginDebt) > 0 ? minus(t.collateral, t.marginDebt) : BVCurrency(), locale);
    s.netProceeds = amountText(t.saleValue, locale);
    s.postSaleGain = amountText(t.valueLessSales, locale);
    if (t.unpriced == 1)
        s.unpriced = messageText(kMsgSummaryOneUnpriced);
    else if (t.unpriced > 1)
        s.unpriced = formatMessage(kMsgSummaryUnpriced, t.unpriced);
    return s;
}

int getPortfolioSummary(BVDatabase& database, const BVDatabaseConn* connection, int32_t portfolioId,
    bool heldView, const std::vector<int32_t>* selection, const QLocale& locale, SummaryTexts& out)
{
    std::lock_guard<std::recursive_mutex> lock(database.mutex());
    if (!database.isConnected(connection))
        return 1;
    PortfolioTotals totals;
    const int result = getPortfolioTotals(database, portfolioId, heldView, selection, totals);
    if (result != 0)
        return result;
    out = summaryTexts(totals, heldView, locale);
    return 0;
}

SummaryPanelState summaryPanelState(bool hasPortfolio, bool selectedOnly, int selectedRows)
{
    if (!hasPortfolio)
        return SummaryPanelState::Hidden;
    if (selectedOnly && selectedRows == 0)
        return SummaryPanelState::Note;
    return SummaryPanelState::Table;
}

std::string changeColor(const std::string& change)
{
    return startsWithMinus(change) ? "red" : "black";
}

std::string gainColor(const std::string& gain, bool heldView)
{
    if (startsWithMinus(gain))
        return "red";
    return !heldView && gain != "0.00" ? "darkgreen" : "black";
}

std::string marginOwedColor(const std::string& marginOwed)
{
    return marginOwed != "0.00" ? "red" : "black";
}

std::string marginAvailableColor(const std::string& marginAvailable)
{
    return marginAvailable != "0.00" ? "darkgreen" : "black";
}

std::string postSaleGainColor(const std::string& postSaleGain)
{
    // A rise after the sale is money left on the table.
    return !postSaleGain.empty() && postSaleGain != "0.00" && !startsWithMinus(postSaleGain) ? "red"
                                                                                             : "black";
}

namespace {

std::string label(const char* text)
{
    return std::string("          <td width=50 align=right><font name=Tahoma size=13>") + text
        + "</font></td>";
}
std::string plainValue(const std::string& value)
{
    return "          <td><font name=Tahoma size=13>" + value + "</font></td>";
}
std::string colouredValue(const std::string& color, const std::string& value)
{
    return "          <td><font name=Tahoma size=13 color=" + color + ">" + value + "</font></td>";
}

} // namespace

std::string summaryMarkup(const SummaryTexts& s, bool heldView)
{
    const std::string background = heldView ? "whitesmoke" : "honeydew";
    std::string m = "<table align=left width=4096 border=0 cellspacing=0 cellpadding=0 bgcolor=" + background
        + " bgendcolor=" + background + " bgeffect=vgradient>";
    m += "  <tr>";
    m += "    <td align=left><table width=100 align=left border=0 cellspacing=0 cellpadding=0>";
    m += "        <tr>";
    if (heldView) {
        m += label("  Current Value:  ") + plainValue(s.currentValue);
        m += label("           Equity:  ") + plainValue(s.equity);
        m += label("           Marginable Equity:  ") + plainValue(s.marginableEquity);
        m += "        </tr>";
        m += "        <tr>";
        m += label("  Change:  ") + colouredValue(changeColor(s.change), s.change);
        m += "          <td width=50 align=right></td>";
        m += "          <td></td>";
        m += label("           Margin Owed:  ") + colouredValue(marginOwedColor(s.marginOwed), s.marginOwed);
        m += "        </tr>";
        m += "        <tr>";
        m += label("  Gain:  ") + colouredValue(gainColor(s.gain, true), s.gain);
        m += "          <td width=50 align=right></td>";
        m += "          <td></td>";
        m += label("           Margin Available:  ")
            + colouredValue(marginAvailableColor(s.marginAvailable), s.marginAvailable);
        m += "        </tr>";
    } else {
        m += label("  Net Proceeds:  ") + plainValue(s.netProceeds);
        m += "        </tr>";
        m += "        <tr>";
        m += label("  Gain:  ") + colouredValue(gainColor(s.gain, false), s.gain);
        m += "        </tr>";
        m += "        <tr>";
        m += label("  Post-Sale Gain:  ") + colouredValue(postSaleGainColor(s.postSaleGain), s.postSaleGain);
        m += "        </tr>";
    }
    m += "      </table>";
    m += "    </td>";
    m += "  </tr>";
    // A row of its own below the figures, so it does not widen their columns.
    if (!s.unpriced.empty()) {
        m += "  <tr>";
        m += "    <td align=left><font name=Tahoma size=13>  " + s.unpriced + "</font></td>";
        m += "  </tr>";
    }
    m += "</table>";
    return m;
}
