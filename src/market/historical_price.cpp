/*
 * Fetches a security's daily price table as CSV and turns its lines into price rows that can be
 * archived. The symbol and months of a request are kept in members, since the inherited fetch
 * takes no arguments: buildUrl reads them for the address, and parse appends rows through result_.
 * An error is set before the work and cleared only once a row has been read, so an early return
 * reports failure.
 */
#include "market/historical_price.h"

#include "base/calendar_names.h"
#include "base/messages.h"

#include <chrono>
#include <cstdio>
#include <ctime>

int HistoricalPrice::serialize(Archive& archive)
{
    return guardSerialize([&] {
        int32_t stored = 0;
        if (int r = archive.header(className(), version(), &stored); r != kSerializeOk)
            return r;
        archive.ioComplementedText(symbol);
        archive.ioComplementedText(dateText);
        // Version 1 data holds no time, so reading it leaves the member as it was. The order of
        // these calls is the stored layout.
        if (archive.isWriting() || stored > 1)
            archive.io(time);
        for (std::string* field : { &open, &high, &low, &close, &volume, &adjClose })
            archive.ioComplementedText(*field);
        return static_cast<int>(kSerializeOk);
    });
}

int daysInMonth(int month, int year)
{
    if (month < 1 || month > 12)
        return 0;
    // Leap years repeat every 400 years; moving the year into 1601..2399 keeps a year beyond
    // std::chrono's range (32,767) exact.
    const std::chrono::year inRange { 2000 + year % 400 };
    // February 1900 is looked up as February 2300, also a common year, and gives 28.
    const std::chrono::year_month_day_last last { inRange,
        std::chrono::month_day_last { std::chrono::month(static_cast<unsigned>(month)) } };
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::string formatDayMonthYear(int64_t time)
{
    time_t t = static_cast<time_t>(time);
    struct tm local { };
    if (!localtime_r(&t, &local))
        return {};
    char buffer[32];
    // tm_mon counts from 0 and tm_year from 1900, so day 3, month 0, year 111 gives 3-Jan-2011.
    std::snprintf(buffer, sizeof buffer, "%d-%s-%d", local.tm_mday, kMonthAbbreviations[local.tm_mon % 12],
        local.tm_year + 1900);
    return buffer;
}

void HistoricalPriceProvider::getPrices(const std::string& symbol, int fromMonth, int fromYear, int toMonth,
    int toYear, std::vector<std::unique_ptr<HistoricalPrice>>& result)
{
    setError(messageText(kMsgErrorParsing));
    std::string trimmed = symbol;
    trimText(trimmed);
    // A range such as March to January of one year ends here with the error still set.
    if (trimmed.empty() || toYear < fromYear || (toYear == fromYear && toMonth < fromMonth))
        return;
    symbol_ = trimmed;
    fromMonth_ = fromMonth;
    fromYear_ = fromYear;
    toMonth_ = toMonth;
    toYear_ = toYear;
    result_ = &result;
    fetch();
    result_ = nullptr;
}

void HistoricalPriceProvider::buildUrl(std::string& url)
{
    // Months are sent counted from 0 and days from 1: January to March 2011 gives a=0, b=1,
    // c=2011, d=2, e=31, f=2011.
    url = serviceBaseUrl(settings().quoteHost) + "/table.csv?s=" + encodeQueryValue(symbol_)
        + "&a=" + std::to_string(fromMonth_ - 1) + "&b=1&c=" + std::to_string(fromYear_)
        + "&d=" + std::to_string(toMonth_ - 1) + "&e=" + std::to_string(daysInMonth(toMonth_, toYear_))
        + "&f=" + std::to_string(toYear_) + "&g=d&ignore=.csv" + (refresh ? "&refresh=1" : "");
}

namespace {

// Reads exactly three whole numbers separated by white space, as "%d %d %d" does.
bool readThreeNumbers(const std::string& text, int& a, int& b, int& c)
{
    if (text.size() >= 32)
        return false;
    return std::sscanf(text.c_str(), "%d %d %d", &a, &b, &c) == 3;
}

} // namespace

void HistoricalPriceProvider::parse()
{
    setError(messageText(kMsgErrorParsing));
    if (!skipPastNoCase("Date,Open,High,Low,Close,Volume,Adj Close"))
        return;
    int added = 0;
    while (true) {
        std::string date;
        if (!readUntilNoCase(",", date))
            break;
        flattenLines(date);
        // With the dashes left in, %d would take them as minus signs and read 2011-01-03 as 2011,
        // -1, -3.
        for (char& c : date)
            if (c == '-' || c == '/' || c == '.')
                c = ' ';
        std::string values[6];
        bool ok = true;
        for (int i = 0; i < 5 && ok; ++i)
            ok = readUntilNoCase(",", values[i]);
        ok = ok && readUntilNoCase("\n", values[5]);
        int year = 0;
        int month = 0;
        int day = 0;
        // A row that does not read ends the table, and the rows before it still count as success.
        // The returns below instead leave the error set, though rows already appended stay in the
        // result.
        if (!ok || !readThreeNumbers(date, year, month, day))
            break;
        for (std::string& v : values)
            flattenLines(v);
        if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
            return;
        struct tm local { };
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        // A negative value lets mktime work out daylight saving; 0 would shift summer days by an
        // hour.
        local.tm_isdst = -1;
        time_t t = mktime(&local);
        if (t == static_cast<time_t>(-1))
            return;
        auto row = std::make_unique<HistoricalPrice>();
        row->symbol = symbol_;
        row->time = static_cast<int64_t>(t);
        row->dateText = formatDayMonthYear(row->time);
        row->open = values[0];
        row->high = values[1];
        row->low = values[2];
        row->close = values[3];
        row->volume = values[4];
        row->adjClose = values[5];
        if (result_)
            result_->push_back(std::move(row));
        ++added;
    }
    if (added > 0)
        clearError();
}
