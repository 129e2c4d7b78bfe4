/*
 * Works out an instrument's dividends and splits from its seed, its yield and a fixed list, and
 * builds the range answer from them and the market's daily prices. Nothing is stored between
 * calls: the ex-dates follow from the seed alone. historyRangeTable asks corporateEvents twice,
 * once for the events to print and once up to today for the adjusted close. Its walk back through
 * the days relies on the day order that corporateEvents gives.
 */
#include "tools/market/market_events.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

    int nextTradingDay(int day)
    {
        while (!isTradingDay(day))
            ++day;
        return day;
    }

    // Steps back before testing, so the result is earlier than `day` even when `day` is a trading
    // day; nextTradingDay may return its argument.
    int previousTradingDay(int day)
    {
        do
            --day;
        while (!isTradingDay(day));
        return day;
    }

    // A payer's ex-dates fall in the same three months of every quarter, on a day of its own.
    std::vector<RangeEvent> dividends(Market& market, const Instrument& instrument, int fromDay, int toDay)
    {
        std::vector<RangeEvent> out;
        if (instrument.kind != Kind::Stock || instrument.dividendYield <= 0 || toDay < fromDay)
            return out;
        const int phase = static_cast<int>(instrument.seed % 3);
        const int dayOfMonth = 5 + static_cast<int>((instrument.seed >> 8) % 20);
        int fromYear = 0, m = 0, d = 0, toYear = 0;
        civilFromDays(std::max(fromDay, 0), fromYear, m, d);
        civilFromDays(toDay, toYear, m, d);
        for (int year = fromYear; year <= toYear; ++year) {
            for (int quarter = 0; quarter < 4; ++quarter) {
                // With phase 1 the third quarter falls in month 1 + 1 + 3 * 2 = 8. A day without
                // trading moves the ex-date forward, so the range is tested on the moved day.
                const int ex = nextTradingDay(daysFromCivil(year, 1 + phase + 3 * quarter, dayOfMonth));
                if (ex < fromDay || ex > toDay)
                    continue;
                const double before = market.closeOf(instrument, previousTradingDay(ex));
                // The yield is a yearly percentage paid in four parts: a close of 100 and a yield
                // of 2.4 give 100 * 2.4 / 400 = 0.60, kept to four decimals.
                const double amount = std::round(before * instrument.dividendYield / 400 * 10000) / 10000;
                RangeEvent e;
                e.day = ex;
                e.amount = std::max(0.01, amount);
                out.push_back(e);
            }
        }
        return out;
    }

} // namespace

const std::vector<ListedSplit>& listedSplits()
{
    static const std::vector<ListedSplit> list = {
        { "DNB", 2025, 6, 16, 1, 10 },
        { "ACME", 2026, 3, 2, 2, 1 },
    };
    return list;
}

std::vector<RangeEvent> corporateEvents(Market& market, const Instrument& instrument, int fromDay, int toDay)
{
    std::vector<RangeEvent> out = dividends(market, instrument, fromDay, toDay);
    for (const ListedSplit& s : listedSplits()) {
        if (instrument.symbol != s.symbol)
            continue;
        const int day = daysFromCivil(s.year, s.month, s.day);
        if (day < fromDay || day > toDay)
            continue;
        RangeEvent e;
        e.day = day;
        e.split = true;
        e.splitTo = s.splitTo;
        e.splitFrom = s.splitFrom;
        out.push_back(e);
    }
    // On a shared day the dividend comes before the split, as false sorts before true.
    std::sort(out.begin(), out.end(), [](const RangeEvent& a, const RangeEvent& b) {
        return a.day != b.day ? a.day < b.day : a.split < b.split;
    });
    return out;
}

bool historyRangeTable(Market& market, const std::string& symbol, int fromDay, int toDay, int64_t now,
    std::string& out, bool withCurrency)
{
    const Instrument* instrument = market.find(symbol);
    if (!instrument)
        return false;
    const int today = market.momentAt(*instrument, now).day;
    const std::vector<DayPrices> days = market.dailyPrices(*instrument, fromDay, toDay, now);
    std::vector<RangeEvent> events = corporateEvents(market, *instrument, fromDay, std::min(toDay, today));
    // The adjusted close takes out every dividend paid after the day, up to today.
    const std::vector<RangeEvent> later = corporateEvents(market, *instrument, fromDay, today);
    std::vector<RangeRow> rows(days.size());
    double factor = 1;
    auto next = later.rbegin();
    // Goes from the newest day to the oldest so that one pass gathers the factor; both lists must
    // be in rising day order. The test is strict, so a dividend does not lower the close of its
    // own ex-date. An amount of 0.60 after a close of 100 multiplies the factor by 0.994 for the
    // earlier days.
    for (size_t k = days.size(); k-- > 0;) {
        const DayPrices& p = days[k];
        for (; next != later.rend() && next->day > p.day; ++next)
            if (!next->split)
                factor *= 1 - next->amount / market.closeOf(*instrument, previousTradingDay(next->day));
        rows[k] = { p.day, p.open, p.high, p.low, p.close, p.close * factor, p.volume };
    }
    // A rate carries more decimals than a share's four.
    const int decimals = instrument->kind == Kind::Currency ? 8 : 4;
    out = writeRangeTable(rows, events, withCurrency ? instrument->currency : std::string(), decimals);
    return true;
}

} // namespace sim
