#include "data/lists.h"

std::unique_ptr<Item> BVItemFactory::create(const std::string& className) const
{
    if (className == "P")
        return std::make_unique<BVPortfolioItem>();
    if (className == "SI")
        return std::make_unique<BVStockInfoItem>();
    if (className == "SH")
        return std::make_unique<BVStockHoldingItem>();
    if (className == "CH")
        return std::make_unique<BVCashHoldingItem>();
    if (className == "MH")
        return std::make_unique<BVMarginHoldingItem>();
    return nullptr;
}

const BVItemFactory& BVItemFactory::shared()
{
    static const BVItemFactory factory;
    return factory;
}
