// The 43 values of a quote line, in their order: the tags the program asks for, the names of the
// StockInfo fields they fill, and which values come in double quotes. The program's parser, the
// local finance service's writers and the field-mapping table all follow this one list.
//
// The first 42 are the old request's. The 43rd, "c4", is our own: the currency the prices are
// quoted in, as the source names it ("USD", "GBp"). The service writes it only to a request whose
// tags ask for it, so a client asking with the 42 old tags gets the line it always got, and the
// program still reads a line without it (currency unknown).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Positions on the line, in the order of kQuoteFields.
enum class QuoteField {
    Symbol,
    Name,
    Exchange,
    MarketCap,
    MarketCapRealtime,
    PegRatio,
    PeRatio,
    PriceSalesRatio,
    DividendPerShare,
    DividendYield,
    DividendPayDate,
    AvgDailyVolume,
    YearLow,
    YearHigh,
    MovingAvg50,
    MovingAvg50Change,
    MovingAvg50ChangePct,
    MovingAvg200,
    MovingAvg200Change,
    MovingAvg200ChangePct,
    YearTargetPrice,
    PeEstimateThisYear,
    PeEstimateNextYear,
    EpsEstimateNextQuarter,
    EpsEstimateNextYear,
    EpsEstimateThisYear,
    PreviousClose,
    LastTradeDate,
    TickerTrend,
    Volume,
    Open,
    Bid,
    Ask,
    ShortRatio,
    LastTrade,
    LastTradeTime,
    Change,
    DayRange,
    DayLow,
    DayHigh,
    FloatShares,
    NameAgain,
    Currency,
};

struct QuoteFieldInfo {
    QuoteField field;
    const char* tag;
    const char* name; // the StockInfo field, or what the value is when it fills none
    bool quoted; // the value comes in double quotes
};

inline constexpr std::array<QuoteFieldInfo, 43> kQuoteFields = { {
    { QuoteField::Symbol, "s", "symbol", true },
    { QuoteField::Name, "n", "name", true },
    { QuoteField::Exchange, "x", "exchange", true },
    { QuoteField::MarketCap, "j1", "marketCap", false },
    { QuoteField::MarketCapRealtime, "j3", "marketCapRealtime", false },
    { QuoteField::PegRatio, "r5", "pegRatio", false },
    { QuoteField::PeRatio, "r", "peRatio", false },
    { QuoteField::PriceSalesRatio, "p5", "priceSalesRatio", false },
    { QuoteField::DividendPerShare, "d", "dividendPerShare", false },
    { QuoteField::DividendYield, "y", "dividendYield", false },
    { QuoteField::DividendPayDate, "r1", "dividendPayDate", true },
    { QuoteField::AvgDailyVolume, "a2", "avgDailyVolume", false },
    { QuoteField::YearLow, "j", "yearLow", false },
    { QuoteField::YearHigh, "k", "yearHigh", false },
    { QuoteField::MovingAvg50, "m3", "movingAvg50", false },
    { QuoteField::MovingAvg50Change, "m7", "movingAvg50Change", false },
    { QuoteField::MovingAvg50ChangePct, "m8", "movingAvg50ChangePct", false },
    { QuoteField::MovingAvg200, "m4", "movingAvg200", false },
    { QuoteField::MovingAvg200Change, "m5", "movingAvg200Change", false },
    { QuoteField::MovingAvg200ChangePct, "m6", "movingAvg200ChangePct", false },
    { QuoteField::YearTargetPrice, "t8", "yearTargetPrice", false },
    { QuoteField::PeEstimateThisYear, "r6", "peEstimateThisYear", false },
    { QuoteField::PeEstimateNextYear, "r7", "peEstimateNextYear", false },
    { QuoteField::EpsEstimateNextQuarter, "e9", "epsEstimateNextQuarter", false },
    { QuoteField::EpsEstimateNextYear, "e8", "epsEstimateNextYear", false },
    { QuoteField::EpsEstimateThisYear, "e7", "epsEstimateThisYear", false },
    { QuoteField::PreviousClose, "p", "previousClose", false },
    { QuoteField::LastTradeDate, "d1", "lastTradeDate", true },
    { QuoteField::TickerTrend, "t7", "tickerTrend", true },
    { QuoteField::Volume, "v", "volume", false },
    { QuoteField::Open, "o", "open", false },
    { QuoteField::Bid, "b3", "bid", false },
    { QuoteField::Ask, "b2", "ask", false },
    { QuoteField::ShortRatio, "s7", "shortRatio", false },
    { QuoteField::LastTrade, "l1", "lastTrade", false },
    { QuoteField::LastTradeTime, "t1", "lastTradeTime", true },
    { QuoteField::Change, "c", "change, changePercent", true },
    { QuoteField::DayRange, "m", "dayRange", true },
    { QuoteField::DayLow, "g", "(day's low)", false },
    { QuoteField::DayHigh, "h", "(day's high)", false },
    { QuoteField::FloatShares, "f6", "floatShares", false },
    { QuoteField::NameAgain, "n", "(name again)", true },
    { QuoteField::Currency, "c4", "currency (kept beside the quote, not stored in it)", true },
} };

inline constexpr std::size_t kQuoteFieldCount = kQuoteFields.size();
// The old request's fields: all but the currency.
inline constexpr std::size_t kOldQuoteFieldCount = 42;

constexpr const QuoteFieldInfo& quoteFieldInfo(QuoteField field)
{
    return kQuoteFields[static_cast<std::size_t>(field)];
}

namespace quote_fields_detail {
constexpr bool inOrder()
{
    for (std::size_t i = 0; i < kQuoteFieldCount; ++i)
        if (static_cast<std::size_t>(kQuoteFields[i].field) != i)
            return false;
    return true;
}
static_assert(inOrder(), "kQuoteFields lists every field at its position");

constexpr std::size_t tagsLength(std::size_t count)
{
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k)
        n += std::string_view(kQuoteFields[k].tag).size();
    return n;
}

template <std::size_t Count> constexpr auto tagStorage()
{
    std::array<char, tagsLength(Count) + 1> out {};
    std::size_t at = 0;
    for (std::size_t k = 0; k < Count; ++k)
        for (char c : std::string_view(kQuoteFields[k].tag))
            out[at++] = c;
    return out;
}

inline constexpr auto kTagStorage = tagStorage<kQuoteFieldCount>();
inline constexpr auto kOldTagStorage = tagStorage<kOldQuoteFieldCount>();
} // namespace quote_fields_detail

// The tags one after another, as a quote request's "f" parameter carries them.
inline constexpr const char* kQuoteFieldTags = quote_fields_detail::kTagStorage.data();
// The old request's tags (no currency).
inline constexpr const char* kOldQuoteFieldTags = quote_fields_detail::kOldTagStorage.data();

// A quote line being written: each value set by its field, whatever the order of the calls; the
// caller quotes the values the table marks as quoted.
class QuoteLine {
public:
    void set(QuoteField field, std::string value)
    {
        values_[static_cast<std::size_t>(field)] = std::move(value);
    }

    // The first `count` values joined by commas (no line end): every field, or the old
    // request's 42.
    std::string text(std::size_t count = kQuoteFieldCount) const
    {
        std::string line;
        for (std::size_t k = 0; k < values_.size() && k < count; ++k) {
            if (k)
                line += ',';
            line += values_[k];
        }
        return line;
    }

private:
    std::array<std::string, kQuoteFieldCount> values_;
};

// The line for a symbol nobody knows: `name` (already cleaned by the caller) in the three name
// places, "N/A" everywhere else, quoted where the table says so; `count` values.
inline std::string unknownQuoteLineFor(const std::string& name, std::size_t count = kQuoteFieldCount)
{
    QuoteLine line;
    for (const auto& f : kQuoteFields) {
        std::string value = "N/A";
        if (f.field == QuoteField::Symbol || f.field == QuoteField::Name || f.field == QuoteField::NameAgain)
            value = name;
        else if (f.field == QuoteField::Change || f.field == QuoteField::DayRange)
            value = "N/A - N/A";
        line.set(f.field, f.quoted ? "\"" + value + "\"" : value);
    }
    return line.text(count);
}
