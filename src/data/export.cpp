// The export elements of the records; the document itself is built by the database.
#include "data/holdings.h"
#include "data/portfolio.h"

#include <tinyxml2.h>

namespace {

// Dates go out as the low 32 bits of the time, unsigned.
unsigned low32(int64_t time)
{
    return static_cast<unsigned>(static_cast<uint64_t>(time) & 0xFFFFFFFFu);
}

} // namespace

tinyxml2::XMLElement* BVStockHoldingItem::toXml(tinyxml2::XMLDocument& doc) const
{
    tinyxml2::XMLElement* e = doc.NewElement("BVStock");
    e->SetAttribute("version", 6);
    e->SetAttribute("symbol", name.c_str());
    e->SetAttribute("qty", unsigned(qty));
    e->SetAttribute("buyPricePerShare", unsigned(buyPricePerShare));
    e->SetAttribute("buyCommision", unsigned(buyCommision));
    e->SetAttribute("salePricePerShare", unsigned(salePricePerShare));
    e->SetAttribute("saleCommision", unsigned(saleCommision));
    e->SetAttribute("perShareBuyTarget", unsigned(perShareBuyTarget));
    e->SetAttribute("perShareSellTarget", unsigned(perShareSellTarget));
    e->SetAttribute("perShareStopLossTarget", unsigned(perShareStopLossTarget));
    e->SetAttribute("marginable", marginable ? 1 : 0);
    e->SetAttribute("mgnEquity", int(mgnEquity));
    e->SetAttribute("mgnThreshold", unsigned(mgnThreshold));
    e->SetAttribute("purchaseDate", low32(purchaseDate));
    e->SetAttribute("saleDate", low32(saleDate));
    e->SetAttribute("comment", comment.c_str());
    return e;
}

tinyxml2::XMLElement* BVCashHoldingItem::toXml(tinyxml2::XMLDocument& doc) const
{
    tinyxml2::XMLElement* e = doc.NewElement("BVCash");
    e->SetAttribute("version", 1);
    e->SetAttribute("amount", unsigned(amount));
    e->SetAttribute("comment", name.c_str());
    return e;
}

tinyxml2::XMLElement* BVMarginHoldingItem::toXml(tinyxml2::XMLDocument& doc) const
{
    tinyxml2::XMLElement* e = doc.NewElement("BVMargin");
    e->SetAttribute("version", 1);
    e->SetAttribute("amountOwed", unsigned(amountOwed));
    e->SetAttribute("comment", name.c_str());
    return e;
}

tinyxml2::XMLElement* BVPortfolioItem::toXml(tinyxml2::XMLDocument& doc) const
{
    tinyxml2::XMLElement* e = doc.NewElement("BVPortfolio");
    e->SetAttribute("version", 1);
    e->SetAttribute("name", name.c_str());
    e->SetAttribute("create", low32(create));
    e->SetAttribute("modified", low32(modified));
    e->SetAttribute("comment", comment.c_str());
    return e;
}
