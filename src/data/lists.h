// The record lists of the database and the factory that recreates their records.
#pragma once

#include "data/holdings.h"
#include "data/item.h"
#include "data/portfolio.h"
#include "data/stockinfo.h"

// Makes "P", "SI", "SH", "CH" and "MH" records (exact, case-sensitive names); null otherwise.
// It does not check which list asks.
class BVItemFactory : public IItemFactory {
public:
    std::unique_ptr<Item> create(std::string_view className) const override;
    static const BVItemFactory& shared();
};

class BVPortfolioItemList : public ItemList {
public:
    std::string_view className() const override { return "PIList"; }
    const IItemFactory* getFactory() const override { return &BVItemFactory::shared(); }
    BVPortfolioItem* portfolioAt(int index) const { return itemAt<BVPortfolioItem>(*this, index); }
};

// All holdings of all portfolios in the database; callers also use it to receive copies.
class BVHoldingItemList : public ItemList {
public:
    std::string_view className() const override { return "HIList"; }
    const IItemFactory* getFactory() const override { return &BVItemFactory::shared(); }
    BVHoldingItem* holdingAt(int index) const { return itemAt<BVHoldingItem>(*this, index); }
};

class BVStockInfoItemList : public ItemList {
public:
    std::string_view className() const override { return "SIIList"; }
    const IItemFactory* getFactory() const override { return &BVItemFactory::shared(); }
    BVStockInfoItem* quoteAt(int index) const { return itemAt<BVStockInfoItem>(*this, index); }
};
