#include "data/lists.h"

std::unique_ptr<Item> BVItemFactory::create(std::string_view name) const
{
    // Called once per record of a file: the names are told apart by their letters, not by
    // comparing whole texts one after the other.
    if (name.size() == 1)
        return name[0] == 'P' ? std::make_unique<BVPortfolioItem>() : nullptr;
    if (name.size() != 2)
        return nullptr;
    if (name[1] == 'H') {
        switch (name[0]) {
        case 'S':
            return std::make_unique<BVStockHoldingItem>();
        case 'C':
            return std::make_unique<BVCashHoldingItem>();
        case 'M':
            return std::make_unique<BVMarginHoldingItem>();
        default:
            return nullptr;
        }
    }
    return name == "SI" ? std::make_unique<BVStockInfoItem>() : nullptr;
}

const BVItemFactory& BVItemFactory::shared()
{
    static const BVItemFactory factory;
    return factory;
}
