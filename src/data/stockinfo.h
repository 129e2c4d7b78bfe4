// The cached quote of one symbol: the texts as the quote service delivered them, and the
// cache record that holds one per symbol in the database.
#pragma once

#include "data/item.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// 47 texts plus a stamp. "N/A" and the empty text both mean "no value". Field order is the
// stored order; fields() lists them in that order.
class StockInfo : public ISerializable {
public:
    static constexpr int32_t kVersion = 5;
    static constexpr int kFieldCount = 47;

    std::string_view className() const override { return "SI"; }
    int32_t version() const override { return kVersion; }
    // Writes every field; reading accepts versions 1 to 5 and leaves the fields an older
    // version lacks empty. bidSize, askSize and reserved1..5 are emptied after every read.
    int serialize(Archive& archive) override;

    // Copies all 47 texts and the stamp into `other`.
    void copy(StockInfo& other) const { other = *this; }
    // An index symbol such as "^DJI".
    bool isIndex() const { return !symbol.empty() && symbol[0] == '^'; }

    // The 47 text members in stored order (1 symbol ... 47 reserved5).
    static const std::array<std::string StockInfo::*, kFieldCount>& fields();
    // Their member names, in the same order.
    static const std::array<const char*, kFieldCount>& fieldNames();

    // Every stored text and the stamp equal (the currency is not compared).
    bool operator==(const StockInfo& other) const;

    std::string symbol; // 1  set by the caller, never by the parser
    std::string name; // 2
    std::string exchange; // 3  "N/A" for an unknown symbol
    std::string floatShares; // 4  (stored from version 3)
    std::string marketCap; // 5
    std::string marketCapRealtime; // 6
    std::string pegRatio; // 7
    std::string peRatio; // 8
    std::string priceSalesRatio; // 9  (stored from version 2)
    std::string dividendPerShare; // 10
    std::string dividendYield; // 11
    std::string dividendPayDate; // 12
    std::string avgDailyVolume; // 13
    std::string yearLow; // 14
    std::string yearHigh; // 15
    std::string movingAvg50; // 16
    std::string movingAvg50Change; // 17
    std::string movingAvg50ChangePct; // 18
    std::string movingAvg200; // 19
    std::string movingAvg200Change; // 20
    std::string movingAvg200ChangePct; // 21
    std::string yearTargetPrice; // 22
    std::string peEstimateThisYear; // 23
    std::string peEstimateNextYear; // 24
    std::string epsEstimateNextQuarter; // 25
    std::string epsEstimateNextYear; // 26
    std::string epsEstimateThisYear; // 27
    std::string previousClose; // 28 (stored from version 4)
    std::string lastTradeDate; // 29
    std::string tickerTrend; // 30
    std::string volume; // 31
    std::string open; // 32
    std::string bid; // 33
    std::string ask; // 34
    std::string bidSize; // 35 (stored from version 5; always emptied)
    std::string askSize; // 36 (stored from version 5; always emptied)
    std::string shortRatio; // 37 (stored from version 5)
    std::string lastTrade; // 38
    std::string lastTradeTime; // 39
    std::string change; // 40
    std::string changePercent; // 41
    std::string dayRange; // 42
    std::string reserved1; // 43..47 spare, always emptied
    std::string reserved2;
    std::string reserved3;
    std::string reserved4;
    std::string reserved5;
    int64_t reservedStamp = 0;

    // Not stored, not one of fields(): the currency the money fields are in, as a major
    // currency code ("GBP" once pence were divided), as the last quote download named it; empty
    // when it did not (an older service, a quote read from the database). The stored byte
    // format has no place for it: the companion store keeps it per symbol.
    std::string currency;
};

// A quote held by many records at once: the cache record of a symbol and every position copy
// handed out for it. Copies share one StockInfo until a holder changes its quote through
// edit(), which first gives that holder its own copy when others still read the shared one, so
// what a copy shows never changes under it. A handle that was never given a quote reads as the
// empty quote and allocates nothing.
class SharedQuote {
public:
    SharedQuote() = default;
    // Implicit, so a quote can be assigned as a whole.
    SharedQuote(StockInfo info);

    const StockInfo& operator*() const { return data_ ? *data_ : empty(); }
    const StockInfo* operator->() const { return &**this; }
    // The quote for writing, no longer shared with any other handle.
    StockInfo& edit();
    // Both handles read the very same quote object (not merely equal texts).
    bool sharesWith(const SharedQuote& other) const { return data_ == other.data_; }

    friend bool operator==(const SharedQuote& a, const SharedQuote& b) { return *a == *b; }

private:
    static const StockInfo& empty();

    std::shared_ptr<StockInfo> data_;
};

// One record of the database's quote cache. `name` is the symbol (upper case when the
// database creates it); `refCount` counts the positions that were pointed at it (stored,
// but the cache is purged by looking at the positions, not at this count).
class BVStockInfoItem : public Item {
public:
    static constexpr int32_t kVersion = 1;

    std::string_view className() const override { return "SI"; }
    int32_t version() const override { return kVersion; }
    int serialize(Archive& archive) override;
    bool copyTo(Item* other) const override;
    bool copyFrom(const Item* other) override;
    std::unique_ptr<Item> clone() const override;

    // Shared with the position copies handed out; a quote update edits the record's own copy.
    SharedQuote info;
    int32_t refCount = 0;
};
