// A named portfolio. Its holdings point to it by id (BVHoldingItem::portfolioId).
#pragma once

#include "data/item.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

// `name` is unique among portfolios without regard to case. Times are seconds since 1970 UTC.
class BVPortfolioItem : public Item {
public:
    std::string_view className() const override { return "P"; }
    int32_t version() const override { return 1; }
    // Portfolio header, then the Item part with the name complemented, comment (complemented),
    // create, modified.
    int serialize(Archive& archive) override;
    bool copyTo(Item* other) const override;
    std::unique_ptr<Item> clone() const override;

    // The Item part, comment, create and modified; false when `other` is absent.
    virtual bool copyPortfolioTo(BVPortfolioItem* other) const;
    virtual bool copyPortfolioFrom(const BVPortfolioItem* other);
    // A new "BVPortfolio" element owned by `doc`, without children.
    tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& doc) const;

    std::string comment;
    int64_t create = 0;
    int64_t modified = 0;
};
