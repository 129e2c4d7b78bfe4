/*
 * Moves stock quotes between memory and the archive format and lets records share them until one
 * is changed. fields() is the backbone: equality and StockInfo::serialize() both walk it, so its
 * order is the order of the stored texts. BVStockInfoItem::serialize() writes its own header and
 * item part first, then the nested quote, then refCount, and reading must follow the same order.
 * Copying an item copies only the SharedQuote handle; the 47 texts are duplicated later, when
 * edit() finds the quote still shared.
 */
#include "data/stockinfo.h"

const std::array<std::string StockInfo::*, StockInfo::kFieldCount>& StockInfo::fields()
{
    // serialize() stores the texts in exactly this order, so moving an entry makes existing
    // records read into the wrong members. An entry too few still compiles and leaves a null
    // member pointer at the end of the array, which the loops would then follow.
    static const std::array<std::string StockInfo::*, kFieldCount> list = {
        &StockInfo::symbol,
        &StockInfo::name,
        &StockInfo::exchange,
        &StockInfo::floatShares,
        &StockInfo::marketCap,
        &StockInfo::marketCapRealtime,
        &StockInfo::pegRatio,
        &StockInfo::peRatio,
        &StockInfo::priceSalesRatio,
        &StockInfo::dividendPerShare,
        &StockInfo::dividendYield,
        &StockInfo::dividendPayDate,
        &StockInfo::avgDailyVolume,
        &StockInfo::yearLow,
        &StockInfo::yearHigh,
        &StockInfo::movingAvg50,
        &StockInfo::movingAvg50Change,
        &StockInfo::movingAvg50ChangePct,
        &StockInfo::movingAvg200,
        &StockInfo::movingAvg200Change,
        &StockInfo::movingAvg200ChangePct,
        &StockInfo::yearTargetPrice,
        &StockInfo::peEstimateThisYear,
        &StockInfo::peEstimateNextYear,
        &StockInfo::epsEstimateNextQuarter,
        &StockInfo::epsEstimateNextYear,
        &StockInfo::epsEstimateThisYear,
        &StockInfo::previousClose,
        &StockInfo::lastTradeDate,
        &StockInfo::tickerTrend,
        &StockInfo::volume,
        &StockInfo::open,
        &StockInfo::bid,
        &StockInfo::ask,
        &StockInfo::bidSize,
        &StockInfo::askSize,
        &StockInfo::shortRatio,
        &StockInfo::lastTrade,
        &StockInfo::lastTradeTime,
        &StockInfo::change,
        &StockInfo::changePercent,
        &StockInfo::dayRange,
        &StockInfo::reserved1,
        &StockInfo::reserved2,
        &StockInfo::reserved3,
        &StockInfo::reserved4,
        &StockInfo::reserved5,
    };
    return list;
}

const std::array<const char*, StockInfo::kFieldCount>& StockInfo::fieldNames()
{
    // Entry i names the member at entry i of fields(). No check ties the two lists together, so a
    // change to one has to be made at the same position in the other.
    static const std::array<const char*, kFieldCount> names = {
        "symbol",
        "name",
        "exchange",
        "floatShares",
        "marketCap",
        "marketCapRealtime",
        "pegRatio",
        "peRatio",
        "priceSalesRatio",
        "dividendPerShare",
        "dividendYield",
        "dividendPayDate",
        "avgDailyVolume",
        "yearLow",
        "yearHigh",
        "movingAvg50",
        "movingAvg50Change",
        "movingAvg50ChangePct",
        "movingAvg200",
        "movingAvg200Change",
        "movingAvg200ChangePct",
        "yearTargetPrice",
        "peEstimateThisYear",
        "peEstimateNextYear",
        "epsEstimateNextQuarter",
        "epsEstimateNextYear",
        "epsEstimateThisYear",
        "previousClose",
        "lastTradeDate",
        "tickerTrend",
        "volume",
        "open",
        "bid",
        "ask",
        "bidSize",
        "askSize",
        "shortRatio",
        "lastTrade",
        "lastTradeTime",
        "change",
        "changePercent",
        "dayRange",
        "reserved1",
        "reserved2",
        "reserved3",
        "reserved4",
        "reserved5",
    };
    return names;
}

bool StockInfo::operator==(const StockInfo& other) const
{
    for (auto field : fields())
        if (this->*field != other.*field)
            return false;
    return reservedStamp == other.reservedStamp;
}

namespace {

// The first stored version that holds a field; fields not listed are in every version.
int32_t firstVersionOf(std::string StockInfo::*field)
{
    // For a record stored as version 3 this makes serialize() clear previousClose, bidSize,
    // askSize and shortRatio, while floatShares and priceSalesRatio are read. A new field needs a
    // line here, or older records would be read as if they held it.
    if (field == &StockInfo::priceSalesRatio)
        return 2;
    if (field == &StockInfo::floatShares)
        return 3;
    if (field == &StockInfo::previousClose)
        return 4;
    if (field == &StockInfo::bidSize || field == &StockInfo::askSize || field == &StockInfo::shortRatio)
        return 5;
    return 1;
}

} // namespace

int StockInfo::serialize(Archive& archive)
{
    return guardSerialize([&] {
        int32_t stored = 0;
        // When reading, `stored` receives the version the record was written with, which decides
        // below which texts are in the stream.
        if (int r = archive.header(className(), version(), &stored); r != kSerializeOk)
            return r;
        // A field the stored version lacks must not touch the archive: reading it would consume
        // the bytes of the next field and shift everything after it. When writing, the version
        // test is not reached and all the texts go out.
        for (auto field : fields()) {
            if (archive.isReading() && stored < firstVersionOf(field))
                (this->*field).clear();
            else
                archive.ioComplementedText(this->*field);
        }
        archive.io(reservedStamp);
        // These texts still had to be read above, because shortRatio and the stamp come after some
        // of them in the stream. Clearing comes last for that reason.
        if (archive.isReading()) {
            // Values the system never uses again: keep them out of memory whatever was stored.
            for (auto field :
                { &StockInfo::bidSize, &StockInfo::askSize, &StockInfo::reserved1, &StockInfo::reserved2,
                    &StockInfo::reserved3, &StockInfo::reserved4, &StockInfo::reserved5 })
                (this->*field).clear();
        }
        return int(kSerializeOk);
    });
}

namespace {

// Quote records come from the record pool like the records that hold them.
template <typename... Args> std::shared_ptr<StockInfo> makeQuote(Args&&... args)
{
    // allocate_shared places the quote and its reference count in one block taken from the pool.
    return std::allocate_shared<StockInfo>(recordpool::Allocator<StockInfo>(), std::forward<Args>(args)...);
}

} // namespace

SharedQuote::SharedQuote(StockInfo info)
    : data_(makeQuote(std::move(info)))
{
}

StockInfo& SharedQuote::edit()
{
    // Three cases: no quote yet gives a new empty one, a quote others hold is copied first, and a
    // quote held here alone is changed in place. The returned reference is private only until this
    // handle is copied again, so call edit() anew for a later change instead of keeping the
    // reference.
    if (!data_)
        data_ = makeQuote();
    else if (data_.use_count() > 1)
        data_ = makeQuote(*data_);
    return *data_;
}

const StockInfo& SharedQuote::empty()
{
    // One constant quote built on first use serves all handles without data, so reading through
    // such a handle needs no null check.
    static const StockInfo quote;
    return quote;
}

int BVStockInfoItem::serialize(Archive& archive)
{
    return guardSerialize([&] {
        if (int r = archive.header(className(), version()); r != kSerializeOk)
            return r;
        // The symbol is stored complemented, like every text of the cache.
        int r = serializeItemPart(archive, true);
        // The quote follows the item part in the stream, so a failure here has to end the call
        // before any of it is read. When reading, edit() detaches the record first, and position
        // copies keep showing the old quote. The const_cast is needed because one non-const
        // serialize() does both directions.
        if (r != kSerializeOk)
            return r;
        // Writing only reads the fields, so a shared quote is written as it is, not copied first.
        StockInfo& fields = archive.isReading() ? info.edit() : const_cast<StockInfo&>(*info);
        if (r = fields.serialize(archive); r != kSerializeOk)
            return r;
        archive.io(refCount);
        return int(kSerializeOk);
    });
}

bool BVStockInfoItem::copyTo(Item* other) const
{
    // The type is checked before the base part is copied, so a target of another class is left
    // unchanged. Assigning `info` shares the quote rather than duplicating its texts.
    auto* target = dynamic_cast<BVStockInfoItem*>(other);
    if (!target || !Item::copyTo(other))
        return false;
    target->info = info;
    target->refCount = refCount;
    return true;
}

bool BVStockInfoItem::copyFrom(const Item* other)
{
    // The work is left to the source's virtual copyTo(), so the source's class decides whether
    // this item is a fitting target. A null source gives false.
    return other && other->copyTo(this);
}

std::unique_ptr<Item> BVStockInfoItem::clone() const
{
    auto item = std::make_unique<BVStockInfoItem>();
    copyTo(item.get());
    return item;
}
