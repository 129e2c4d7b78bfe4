#include "analysis/held_positions.h"

#include "base/local_day.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<const BVStockHoldingItem*> positionsOf(const BVHoldingItemList& list)
{
    std::vector<const BVStockHoldingItem*> out;
    for (int i = 0; i < list.count(); ++i)
        if (const auto* p = dynamic_cast<const BVStockHoldingItem*>(list.holdingAt(i)))
            out.push_back(p);
    return out;
}

// Copies of the positions (held and sold) of the portfolio, or of every portfolio for 0.
bool readPositions(BVDatabase& db, BVDatabaseConn* conn, int32_t portfolioId, BVHoldingItemList& out)
{
    if (portfolioId != 0)
        return db.getHoldings(conn, portfolioId, true, true, out) == BVDatabase::Ok;
    BVPortfolioItemList portfolios;
    if (db.getPortfolios(conn, portfolios) != BVDatabase::Ok)
        return false;
    for (int i = 0; i < portfolios.count(); ++i) {
        BVHoldingItemList one;
        if (db.getHoldings(conn, portfolios.portfolioAt(i)->id, true, true, one) != BVDatabase::Ok)
            return false;
        for (int k = 0; k < one.count(); ++k)
            out.add(one.holdingAt(k)->clone());
    }
    return true;
}

int32_t saleDayOf(const BVStockHoldingItem& p)
{
    if (!p.isSold())
        return std::numeric_limits<int32_t>::max();
    // A sale without a date counts as made on the day of purchase's end of record: at once.
    return p.saleDate != 0 ? localDayOf(p.saleDate) : std::numeric_limits<int32_t>::min();
}

// Held over the split: bought before its day and not sold before it.
bool heldOverSplit(const BVStockHoldingItem& p, int32_t day)
{
    return p.purchaseDate != 0 && localDayOf(p.purchaseDate) < day && saleDayOf(p) >= day;
}

bool hasApplied(const std::vector<AppliedSplit>& applied, int32_t day)
{
    return std::any_of(applied.begin(), applied.end(), [day](const AppliedSplit& a) { return a.day == day; });
}

int64_t valueCents(double shares, int64_t micros)
{
    return std::llround(shares * static_cast<double>(micros) / 10000.0);
}

PositionKey positionKeyOf(const BVStockHoldingItem& p)
{
    return { p.id, p.purchaseDate != 0 ? localDayOf(p.purchaseDate) : 0, p.qty };
}
