// A portfolio of 100 positions held over ten years, with a close for every weekday of every
// symbol and a dividend recorded each quarter, in a database and a store of a temporary folder:
// what the performance benchmarks compute from.
#pragma once

#include "analysis/dividends.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "store/store.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

// Builds its whole data set in the constructor, and afterwards only hands out references, the
// connection and the day range. Positions go into the database, while closes and dividends go into
// the store, joined by symbol and by holding id. Prices come from a formula rather than a random
// source, so each run computes from the same figures. A failed setup step that is checked aborts
// the process, so no benchmark measures a half-built portfolio. It is its own connection target
// and ignores the commands sent to it.
class PerformancePortfolio : private IBVConnectionTarget {
public:
    static constexpr int kPositions = 100;
    static constexpr int kYears = 10;

    PerformancePortfolio()
        : database_(dir_.path().toStdString() + "/Bourselle.db")
    {
        if (database_.create() != BVDatabase::Ok || !(connection_ = database_.connect(this)))
            std::abort();
        BVPortfolioItem portfolio;
        portfolio.name = "Ten years";
        database_.addPortfolio(connection_, portfolio);
        portfolioId_ = portfolio.id;
        if (!store_.open(dir_.path().toStdString() + "/" + Store::kFileName, StoreAccess::Create).ok())
            std::abort();
        firstDay_ = *parseIsoDay("2015-01-05");
        // Both ends count, which makes 3,653 days, ten calendar years with three leap days: Monday
        // 2015-01-05 to Saturday 2025-01-04. The last close is therefore that of Friday the 3rd.
        lastDay_ = firstDay_ + kYears * 365 + 2;
        std::vector<SymbolCloses> batch;
        for (int i = 0; i < kPositions; ++i) {
            const std::string symbol = "S" + std::to_string(i);
            // Bought over the first year, a fifth of them sold in the ninth.
            BVStockHoldingItem p;
            p.name = symbol;
            p.qty = 10 + i;
            p.buyPricePerShare = 2000 + 37 * i;
            p.buyCommision = 995;
            const int32_t bought = firstDay_ + 3 * i;
            p.purchaseDate = localMidnightOf(bought);
            int32_t id = 0;
            if (database_.addStockHolding(connection_, portfolioId_, p, id) != BVDatabase::Ok)
                std::abort();
            // Positions 0, 5, 10 and so on, 20 in all, are sold whole at 5.00 a share above their
            // buying price, one to a day.
            if (i % 5 == 0) {
                int32_t rest = 0;
                database_.sellHolding(connection_, id, p.qty, p.buyPricePerShare + 500, 995,
                    localMidnightOf(firstDay_ + 8 * 365 + i), rest);
            }
            SymbolCloses closes { symbol, {} };
            double price = (2000 + 37 * i) / 100.0;
            // Starts two weeks early, so closes already exist before the first purchase.
            for (int32_t day = firstDay_ - 14; day <= lastDay_; ++day) {
                if ((day + 3) % 7 >= 5) // 1970-01-01 was a Thursday: skip Saturdays and Sundays
                    continue;
                // The remainder less 100 lies between -100 and 100, so a day moves the price by at
                // most 1% plus a drift of 0.03%. With day numbers near 20,000 the products stay
                // far below the int limit and are never negative.
                price *= 1.0 + 0.0003 + 0.01 * (((day * 7919 + i * 104729) % 201) - 100) / 100.0;
                // Closes are kept in millionths, while the database prices above are in
                // hundredths: 20.00 is 20,000,000 here and 2000 there.
                closes.closes.push_back({ day, static_cast<int64_t>(price * 1e6) });
            }
            batch.push_back(std::move(closes));
            for (int32_t quarter = bought + 60; quarter < lastDay_; quarter += 91) {
                // Both amounts grow with the quantity, 10 + i: 250 and 40 for the first position,
                // which gets 40 such records.
                DividendRecord d { 0, quarter, quarter + 14, 25 * (10 + i), 4 * (10 + i), 0, "USD" };
                if (store_.recordDividend(id, portfolioId_, d, false).ok() == false)
                    std::abort();
            }
        }
        if (!store_.putDailyCloses(batch).ok())
            std::abort();
    }

    BVDatabase& database() { return database_; }
    BVDatabaseConn* connection() { return connection_; }
    Store& store() { return store_; }
    int32_t portfolioId() const { return portfolioId_; }
    int32_t firstDay() const { return firstDay_; }
    int32_t lastDay() const { return lastDay_; }

private:
    void postCommand(int32_t) override { }

    // Declared before the database and the store, so the folder outlives both.
    QTemporaryDir dir_;
    BVDatabase database_;
    BVDatabaseConn* connection_ = nullptr;
    Store store_;
    int32_t portfolioId_ = 0;
    int32_t firstDay_ = 0;
    int32_t lastDay_ = 0;
};
