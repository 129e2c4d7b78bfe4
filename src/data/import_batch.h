// A list of changes that the database carries out as one: an import (or the undoing of one)
// adds portfolios and holdings and sells lots, and is saved once, so a failure leaves the
// database file as it was.
#pragma once

#include "data/holdings.h"
#include "data/portfolio.h"

#include <cstdint>
#include <string>
#include <vector>

struct ImportStep {
    enum Kind {
        AddPortfolio, // `newPortfolio`; on a name clash the name gets " (2)", " (3)", ...
        AddStock, // `position` into `portfolio`
        AddCash, // `amount` and `description` into `portfolio`
        AddMargin, // the same as a margin-debt entry
        Sell, // `qty` of the lot `lot` at `price`, `commission`, `date`
        Unsell, // takes back the sale of `holding`, merging the held rest `lot` (0: none) into it
        Remove, // deletes `holding`
    };
    Kind kind = AddStock;
    // A portfolio id, or -(n + 1) for the portfolio that step n adds.
    int32_t portfolio = 0;
    BVPortfolioItem newPortfolio;
    BVStockHoldingItem position;
    uint32_t amount = 0;
    std::string description;
    // A holding id, or -(n + 1) for the position step n adds. A sale always sells from the
    // lot's held part: after a partial sale that is the rest split off from it.
    int32_t lot = 0;
    int32_t holding = 0;
    uint32_t qty = 0;
    uint32_t price = 0;
    uint32_t commission = 0;
    int64_t date = 0;
};

// What each step made: the new portfolio's or holding's id; for a sale the id of the holding
// that was sold and the id of the held rest (0 when the whole lot was sold).
struct ImportStepResult {
    int32_t id = 0;
    int32_t rest = 0;
    std::string portfolioName; // an added portfolio's name as stored
};
