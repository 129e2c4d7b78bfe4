// Positions and quotes for the view tests.
#pragma once

#include "data/holdings.h"
#include "view_test_env.h"

#include <memory>
#include <string>

// A full quote of a listed share as the service delivers it.
inline StockInfo fullQuote(const std::string& symbol = "IBM")
{
    // The figures agree with one another, so a change to one field means recomputing its partners.
    // The last trade of 159.00 is the previous close of 160.00 plus the change of -1.00, which is
    // -0.63% of that close. Both moving averages reach the same price: 160.12 - 1.12 and 140.00 +
    // 19.00.
    StockInfo q;
    q.symbol = symbol;
    q.name = "International Bus";
    q.exchange = "NYSE";
    q.floatShares = "1230000000";
    q.marketCap = "200.5B";
    q.marketCapRealtime = "N/A";
    q.pegRatio = "1.23";
    q.peRatio = "13.45";
    q.priceSalesRatio = "1.96";
    q.dividendPerShare = "2.60";
    q.dividendYield = "1.63";
    q.dividendPayDate = "10-Mar-11";
    q.avgDailyVolume = "5123456";
    q.yearLow = "116.00";
    q.yearHigh = "166.25";
    q.movingAvg50 = "160.12";
    q.movingAvg50Change = "-1.12";
    q.movingAvg50ChangePct = "-0.70%";
    q.movingAvg200 = "140.00";
    q.movingAvg200Change = "+19.00";
    q.movingAvg200ChangePct = "+13.57%";
    q.yearTargetPrice = "175.00";
    q.peEstimateThisYear = "11.90";
    q.peEstimateNextYear = "10.80";
    q.epsEstimateNextQuarter = "3.20";
    q.epsEstimateNextYear = "14.70";
    q.epsEstimateThisYear = "13.40";
    q.previousClose = "160.00";
    q.lastTradeDate = "3/4/2011";
    q.volume = "4567890";
    q.open = "160.50";
    q.bid = "158.99";
    q.ask = "159.01";
    q.shortRatio = "2.40";
    q.lastTrade = "159.00";
    q.lastTradeTime = "4:00pm";
    q.change = "-1.00";
    q.changePercent = "-0.63%";
    q.dayRange = "158.50 - 161.00";
    return q;
}

// The moment the tests look at the list: 5 March 2011, noon in New York.
inline int64_t testNow()
{
    // That day is a Saturday, one day after the quote's last trade date of 3/4/2011.
    return newYorkDate(2011, 3, 5, 12);
}

// 100 shares bought on 1 March 2010 at 120.00 plus 9.95 commission, with three targets.
inline BVStockHoldingItem heldPosition(const std::string& symbol = "IBM")
{
    // Amounts are whole cents, so the cost is 100 * 12000 + 995 = 1200995, or 12,009.95. The
    // quote's price of 159.00 lies above the buy target and the stop loss and below the sell
    // target.
    BVStockHoldingItem p;
    p.id = 1;
    p.portfolioId = 1;
    p.name = symbol;
    p.qty = 100;
    p.buyPricePerShare = 12000;
    p.buyCommision = 995;
    p.perShareBuyTarget = 15000;
    p.perShareSellTarget = 17000;
    p.perShareStopLossTarget = 14000;
    p.purchaseDate = newYorkDate(2010, 3, 1);
    p.comment = "long term";
    p.quote = fullQuote(symbol);
    return p;
}

// The amount is in cents and the caller owns the entry. heldPosition uses id 1, so an entry listed
// beside it needs another id.
inline std::unique_ptr<BVCashHoldingItem> cashEntry(
    int32_t id, uint32_t amount, const std::string& description)
{
    auto c = std::make_unique<BVCashHoldingItem>();
    c->id = id;
    c->portfolioId = 1;
    c->amount = amount;
    c->name = description;
    return c;
}

// The debt is passed as a positive number of cents; the field is unsigned and has no room for a
// sign.
inline std::unique_ptr<BVMarginHoldingItem> marginEntry(
    int32_t id, uint32_t owed, const std::string& description)
{
    auto m = std::make_unique<BVMarginHoldingItem>();
    m->id = id;
    m->portfolioId = 1;
    m->amountOwed = owed;
    m->name = description;
    return m;
}
