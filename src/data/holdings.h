// The three kinds of holding of a portfolio: security positions, cash and margin debt.
#pragma once

#include "data/currency.h"
#include "data/item.h"
#include "data/stockinfo.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

// Reads the leading decimal number of a text the way quote texts are read everywhere:
// leading blanks skipped, optional sign, digits with optional point and exponent, stop at the
// first other character; a text without a number gives 0. Independent of the C locale.
double readDecimalNumber(std::string_view text);

// A holding of a portfolio. Every level of the hierarchy that adds members writes its own
// object header with the most derived class name and version; the Item name is complemented.
class BVHoldingItem : public Item {
public:
    enum Kind : int32_t { Stock = 0, Cash = 1, Margin = 2 };

    int32_t portfolioId = 0;

    // The holding level: header, the Item part with the name complemented, portfolioId.
    int serialize(Archive& archive) override;

    virtual int32_t kind() const = 0;
    virtual BVCurrency currentValue() const = 0;
    virtual BVCurrency totalCost() const = 0;
    // The day's change of the holding's value in cents (64 bits: it is a product with the
    // quantity).
    virtual int64_t dayChangeCents() const = 0;
    // The quote's percent change times 100.
    virtual int32_t changePercentHundredths() const = 0;
    // A new element of the export document (owned by `doc`, not yet linked anywhere).
    virtual tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& doc) const = 0;

    // The Item part and portfolioId; false when `other` is absent.
    virtual bool copyHoldingTo(BVHoldingItem* other) const;
    virtual bool copyHoldingFrom(const BVHoldingItem* other);
};

// One purchase lot of one symbol. `name` is the symbol; the database keeps it equal to the
// name of the quote cache record `quoteId`. Sold exactly when salePricePerShare is not 0.
// Money members are cents (0 = not given); dates are seconds since 1970 UTC (0 = not given).
class BVStockHoldingItem : public BVHoldingItem {
public:
    static constexpr int32_t kVersion = 6;

    std::string_view className() const override { return "SH"; }
    int32_t version() const override { return kVersion; }
    // Reads versions 1 to 6; members an older version lacks become 0 / empty.
    int serialize(Archive& archive) override;
    bool copyTo(Item* other) const override;
    std::unique_ptr<Item> clone() const override;

    int32_t kind() const override { return Stock; }
    // The amounts that need a price (value, price, day change) are 0 for an unknown symbol
    // (quote exchange "N/A"); its cost and sale proceeds are what the user typed.
    // Value at the current price: lastTrade, or previousClose when lastTrade is empty.
    BVCurrency currentValue() const override;
    // buyPricePerShare * qty + buyCommision.
    BVCurrency totalCost() const override;
    int64_t dayChangeCents() const override;
    int32_t changePercentHundredths() const override;
    tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& doc) const override;

    // The current price (see currentValue) in cents, truncated.
    virtual uint32_t currentPriceCents() const;
    // salePricePerShare * qty - saleCommision.
    virtual BVCurrency saleValue() const;
    // The holding part and every member below, the quote as a whole; false for no other.
    virtual bool copyStockTo(BVStockHoldingItem* other) const;
    virtual bool copyStockFrom(const BVStockHoldingItem* other);
    // Only the members the position editor sets (quantity, prices, commissions, targets, margin,
    // dates, comment), never the identity, portfolio, symbol or quote. A full copy is this plus
    // those, so a member added here reaches both the copy and the database's add and edit.
    void copyEnteredValuesTo(BVStockHoldingItem& other) const;

    bool isSold() const { return salePricePerShare != 0; }
    bool isUnknownSymbol() const { return quote->exchange == "N/A"; }

    uint32_t qty = 0;
    uint32_t buyPricePerShare = 0;
    uint32_t buyCommision = 0;
    uint32_t salePricePerShare = 0;
    uint32_t saleCommision = 0;
    uint32_t perShareBuyTarget = 0;
    uint32_t perShareSellTarget = 0;
    uint32_t perShareStopLossTarget = 0;
    bool marginable = false;
    int32_t mgnEquity = 0; // percent, 0..100
    uint32_t mgnThreshold = 0;
    int64_t purchaseDate = 0;
    int64_t saleDate = 0;
    std::string comment;
    int32_t quoteId = 0;
    // The cached quote, shared with the cache record when the database hands the position out;
    // empty in the database's own records and not part of the stored form.
    SharedQuote quote;

private:
    // Reads a position stored by this version (three headers "SH" of version kVersion) in one
    // pass; false, with nothing read, for any other start (then serialize reads it level by
    // level).
    bool readPresentVersion(Archive& archive);
    // The members below the holding level, in the present layout.
    void ioPresentFields(Archive& archive);
    // The price number of currentPriceCents/currentValue, before scaling.
    double currentPrice() const;
};

// The common shape of cash and margin-debt entries: one amount in cents and a description
// (the Item name).
class BVAmountHoldingItem : public BVHoldingItem {
public:
    int serialize(Archive& archive) override;
    BVCurrency currentValue() const override { return BVCurrency::fromCents(amountCents()); }
    int64_t dayChangeCents() const override { return 0; }
    int32_t changePercentHundredths() const override { return 0; }

    // The holding part and the amount; false when `other` is absent or of another kind.
    virtual bool copyAmountTo(BVAmountHoldingItem* other) const;
    virtual bool copyAmountFrom(const BVAmountHoldingItem* other);
    // The amount member of the kind (`amount` or `amountOwed`), in cents.
    void setAmountCents(uint32_t cents) { amountRef() = cents; }
    uint32_t amountCents() const { return const_cast<BVAmountHoldingItem*>(this)->amountRef(); }

protected:
    virtual uint32_t& amountRef() = 0;
};

class BVCashHoldingItem : public BVAmountHoldingItem {
public:
    std::string_view className() const override { return "CH"; }
    int32_t version() const override { return 1; }
    bool copyTo(Item* other) const override;
    std::unique_ptr<Item> clone() const override;
    int32_t kind() const override { return Cash; }
    BVCurrency totalCost() const override { return BVCurrency::fromCents(amount); }
    tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& doc) const override;

    uint32_t amount = 0;

protected:
    uint32_t& amountRef() override { return amount; }
};

class BVMarginHoldingItem : public BVAmountHoldingItem {
public:
    std::string_view className() const override { return "MH"; }
    int32_t version() const override { return 1; }
    bool copyTo(Item* other) const override;
    std::unique_ptr<Item> clone() const override;
    int32_t kind() const override { return Margin; }
    // The debt is a value the summary subtracts; it has no cost.
    BVCurrency totalCost() const override { return BVCurrency(); }
    tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& doc) const override;

    uint32_t amountOwed = 0;

protected:
    uint32_t& amountRef() override { return amountOwed; }
};
