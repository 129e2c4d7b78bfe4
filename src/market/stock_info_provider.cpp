/*
 * Fetches quotes for a list of symbols in one request and fills the caller's records from the
 * answer by position: the first line goes to the first record, and so on. getQuotes() sets list_
 * before fetch(), because both the URL and the parsing work from it. Parsing moves one scan
 * position, inherited from the base class, through the whole text, so fields must be read in
 * exactly the order in which they were requested. parseRecord() takes a line up to the trailing
 * name and parseCurrency() takes what follows. refusedQuotesOf() stands apart and searches an
 * answer for its refusal lines.
 */
#include "market/stock_info_provider.h"

#include "base/messages.h"
#include "market/quote_currency.h"

// The prefix counts only right after a line break, so the same words inside a line are not taken.
// "Refused quote: ABC: too old" on its own line gives the symbol "ABC" and the reason "too old".
std::vector<RefusedQuote> refusedQuotesOf(const std::string& content)
{
    std::vector<RefusedQuote> out;
    const std::string prefix = std::string("\n") + kRefusedQuotePrefix;
    // The search goes on one byte after the last hit, not past the line end, because the line
    // break that ends this refusal may also be the one that begins the next.
    for (size_t at = content.find(prefix); at != std::string::npos; at = content.find(prefix, at + 1)) {
        const size_t start = at + prefix.size();
        size_t end = content.find('\n', start);
        std::string line = content.substr(start, (end == std::string::npos ? content.size() : end) - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // The first ": " separates, so the reason may contain further ones. Lines without a
        // separator or without a symbol are skipped, and the reason is cut to 500 bytes.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || colon == 0)
            continue;
        out.push_back({ line.substr(0, colon), line.substr(colon + 2, 500) });
    }
    return out;
}

// The pointers must not be null, since buildUrl() reads the symbol of each. list_ is emptied
// afterwards so that no pointer to the caller's records outlives the call.
void StockInfoProvider::getQuotes(const std::vector<StockInfo*>& list)
{
    list_ = list;
    fetch();
    list_.clear();
}

void StockInfoProvider::buildUrl(std::string& url)
{
    std::string symbols;
    for (size_t i = 0; i < list_.size(); ++i) {
        if (i)
            symbols += '+';
        // Each symbol is encoded by itself and the '+' is added outside, so it stays a plain
        // separator: AAA and BBB give "s=AAA+BBB".
        symbols += encodeQueryValue(list_[i]->symbol);
    }
    url = serviceBaseUrl(settings().quoteHost) + "/d/quotes.csv?s=" + symbols + "&f=" + kTags;
}

bool StockInfoProvider::readField(std::string& value, std::string* raw)
{
    // A quoted value ends at the next quote, so a comma inside it belongs to the value; the comma
    // after it is then skipped. A missing comma is no failure here, while an unquoted value needs
    // one to end at.
    if (atMarker("\"")) {
        skipPast("\"");
        if (!readUntil("\"", value))
            return false;
        if (raw)
            *raw = value;
        toPlainText(value);
        replaceAll(value, "\"", "");
        flattenLines(value);
        skipPast(",");
        return true;
    }
    if (!readUntil(",", value))
        return false;
    if (raw)
        *raw = value;
    toPlainText(value);
    unquote(value);
    flattenLines(value);
    return true;
}

// Returns false at the first field that cannot be read; the fields before it have then already
// been overwritten in `info`.
bool StockInfoProvider::parseRecord(StockInfo& info)
{
    // The line's own symbol is read only to get past it. After a quoted currency or a trailing
    // name the line break is still ahead, so this field then takes the unquoted path up to its
    // comma.
    std::string ignored;
    std::string deliveredName;
    if (!readField(ignored) || !readField(info.name, &deliveredName) || !readField(info.exchange))
        return false;

    // Pairs a record member with whether its value is cut to two decimals. The order of the table
    // is the order in the response; the size check below would not notice two swapped entries.
    struct Field {
        std::string StockInfo::*member;
        bool twoDecimals;
    };
    static const Field middle[] = {
        { &StockInfo::marketCap, false },
        { &StockInfo::marketCapRealtime, false },
        { &StockInfo::pegRatio, false },
        { &StockInfo::peRatio, false },
        { &StockInfo::priceSalesRatio, false },
        { &StockInfo::dividendPerShare, true },
        { &StockInfo::dividendYield, true },
        { &StockInfo::dividendPayDate, false },
        { &StockInfo::avgDailyVolume, false },
        { &StockInfo::yearLow, true },
        { &StockInfo::yearHigh, true },
        { &StockInfo::movingAvg50, true },
        { &StockInfo::movingAvg50Change, true },
        { &StockInfo::movingAvg50ChangePct, false },
        { &StockInfo::movingAvg200, true },
        { &StockInfo::movingAvg200Change, true },
        { &StockInfo::movingAvg200ChangePct, false },
        { &StockInfo::yearTargetPrice, false },
        { &StockInfo::peEstimateThisYear, false },
        { &StockInfo::peEstimateNextYear, false },
        { &StockInfo::epsEstimateNextQuarter, false },
        { &StockInfo::epsEstimateNextYear, false },
        { &StockInfo::epsEstimateThisYear, false },
        { &StockInfo::previousClose, false },
        { &StockInfo::lastTradeDate, false },
        { &StockInfo::tickerTrend, false },
        { &StockInfo::volume, false },
        { &StockInfo::open, true },
        { &StockInfo::bid, true },
        { &StockInfo::ask, true },
    };
    // The values from the market cap to the ask are read alike, one after another.
    static_assert(sizeof middle / sizeof middle[0]
        == static_cast<size_t>(QuoteField::Ask) - static_cast<size_t>(QuoteField::MarketCap) + 1);
    for (const Field& f : middle) {
        std::string& target = info.*(f.member);
        if (!readField(target))
            return false;
        // Cuts without rounding: "12.349" becomes "12.34".
        if (f.twoDecimals)
            truncateDecimals(target);
    }
    // Nothing in the line is read into these two, so values from an earlier use of the record are
    // removed.
    info.bidSize.clear();
    info.askSize.clear();

    if (!readField(info.shortRatio))
        return false;
    truncateDecimals(info.shortRatio);
    if (!readField(info.lastTrade))
        return false;
    numericOrNA(info.lastTrade);
    if (!readField(info.lastTradeTime))
        return false;

    std::string changeText;
    if (!readField(changeText))
        return false;
    // The change is the text before the first space and the percentage the text after the last
    // one: "+1.234 - +0.56%" gives "+1.23" and "+0.56%". Without a space no new value is taken for
    // either.
    size_t firstSpace = changeText.find(' ');
    if (!changeText.empty() && firstSpace != std::string::npos)
        info.change = changeText.substr(0, firstSpace);
    flattenLines(info.change);
    truncateDecimals(info.change);
    size_t lastSpace = changeText.rfind(' ');
    if (lastSpace != std::string::npos) {
        info.changePercent = changeText.substr(lastSpace + 1);
        flattenLines(info.changePercent);
    }

    std::string low;
    std::string high;
    if (!readField(info.dayRange) || !readField(low) || !readField(high))
        return false;
    // A range that is empty or holds "N/A" is rebuilt from the day's low and high when both are
    // usable: "10.1" and "10.9" give "10.1 - 10.9".
    if ((info.dayRange.empty() || containsText(info.dayRange, "N/A")) && !low.empty() && !high.empty()
        && !containsText(low, "N/A") && !containsText(high, "N/A"))
        info.dayRange = low + " - " + high;

    info.reserved1.clear();
    info.reserved2.clear();
    info.reserved3.clear();
    info.reserved4.clear();
    info.reserved5.clear();

    // f6 is the last unquoted value; it runs up to the opening quote of the trailing name.
    std::string floatText;
    if (!readUntilNoCase("\"", floatText))
        return false;
    // The text up to the quote ends with the separating comma, which becomes a space and is
    // trimmed away. Commas within the number survive: "1,234,000," gives "1,234,000".
    if (!floatText.empty() && floatText.back() == ',')
        floatText.back() = ' ';
    flattenLines(floatText);
    info.floatShares = floatText;

    // The trailing name is skipped by its text as it was delivered (entities still encoded).
    if (!skipPastNoCase(deliveredName) || !skipPastNoCase("\""))
        return false;
    return parseCurrency(info);
}

bool StockInfoProvider::parseCurrency(StockInfo& info)
{
    // Cleared first, so a line without a currency leaves it unknown instead of keeping the
    // record's former one.
    info.currency.clear();
    // An older service's line ends with the trailing name.
    if (!atMarker(","))
        return true;
    skipPast(",");
    std::string code;
    // The code may be quoted, end at a line break, or be the rest of the text when the last line
    // has no break.
    if (atMarker("\"")) {
        skipPast("\"");
        if (!readUntil("\"", code))
            return false;
    } else if (!readUntil("\n", code) && !readRest(code)) {
        return false;
    }
    while (!code.empty() && (code.back() == '\r' || code.back() == ' '))
        code.pop_back();
    // The symbol the request named: the line's own symbol field is not kept.
    if (applyQuoteCurrency(info, code) == QuoteCurrencyResult::Unreadable)
        unreadableCurrencies_.push_back({ info.symbol, code.substr(0, 40) });
    // An unreadable currency is only noted, not an error, so the quotes after it are still parsed.
    return true;
}

// The error is set in advance and cleared only after the last record, so each early return leaves
// it standing. Records parsed before a broken line keep their new values.
void StockInfoProvider::parse()
{
    unreadableCurrencies_.clear();
    setError(messageText(kMsgErrorParsing));
    for (StockInfo* info : list_) {
        if (!info || !parseRecord(*info))
            return;
    }
    clearError();
}
