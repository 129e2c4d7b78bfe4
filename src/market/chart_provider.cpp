/*
 * Builds the address of a chart image and saves the image to a file. The base class checks the
 * symbols, picks the transport and keeps the reason of a failure, while the derived class supplies
 * the address through getChartUrl. The address grows by appending, starting with the charted
 * symbol, then the comparisons, and last the display options.
 */
#include "market/chart_provider.h"

#include "market/text_scan.h"
#include "market/web_resource_provider.h"

#include <memory>

ChartProvider::ChartProvider(IHttpTransport* transport)
    : transport_(transport)
{
}

bool ChartProvider::downloadChart(
    const std::vector<const StockInfo*>& symbols, const ChartProviderParams& params, const std::string& path)
{
    // Cleared before the checks, so that a request refused before any download does not show the
    // reason of an earlier one.
    failureReason_.clear();
    if (symbols.empty())
        return false;
    for (const StockInfo* s : symbols)
        if (!s || s->symbol.empty())
            return false;
    std::string url;
    if (!getChartUrl(symbols, params, url))
        return false;
    // Holds a transport made for this call until the function returns, so its last error can still
    // be read after a failed download.
    std::unique_ptr<IHttpTransport> own;
    IHttpTransport* transport = transport_;
    if (!transport) {
        own = std::make_unique<QtHttpTransport>();
        transport = own.get();
    }
    if (transport->download(url, path, settings_.timeoutMs, serviceHeaders(settings_)))
        return true;
    failureReason_ = transport->lastError();
    return false;
}

std::string BigChartsChartProvider::applyExchangeSuffix(const std::string& symbol)
{
    struct Suffix {
        const char* suffix;
        const char* country;
    };
    static const Suffix suffixes[] = {
        { ".AX", "AU" },
        { ".TO", "CA" },
        { ".PA", "FR" },
        { ".BE", "DE" },
        { ".BM", "DE" },
        { ".DU", "DE" },
        { ".F", "DE" },
        { ".HM", "DE" },
        { ".HA", "DE" },
        { ".MU", "DE" },
        { ".SG", "DE" },
        { ".DE", "DE" },
        { ".HK", "HK" },
        { ".AS", "NL" },
        { ".NZ", "NZ" },
        { ".OL", "NO" },
        { ".MI", "IT" },
        { ".BC", "ES" },
        { ".BI", "ES" },
        { ".MF", "ES" },
        { ".MC", "ES" },
        { ".MA", "ES" },
        { ".ST", "SE" },
        { ".SW", "CH" },
        { ".L", "UK" },
    };
    // Each suffix has its only dot at the front, so at most one can end a given symbol and the
    // order of the table does not matter. "ABC.DE" gives "DE%3AABC"; the "%3A" is an encoded colon
    // already and is therefore added outside the encoding.
    for (const Suffix& s : suffixes) {
        std::string_view suffix(s.suffix);
        size_t at = symbol.find(suffix);
        // Only a suffix whose first occurrence is at the very end counts.
        if (at != std::string::npos && at + suffix.size() == symbol.size())
            return std::string(s.country) + "%3A" + encodeQueryValue(symbol.substr(0, at));
    }
    return encodeQueryValue(symbol);
}

bool BigChartsChartProvider::getChartUrl(
    const std::vector<const StockInfo*>& symbols, const ChartProviderParams& params, std::string& url)
{
    url = serviceBaseUrl(settings().chartHost) + "/kaavio.Webhost/charts/big.chart?symb=";
    if (!symbols.empty() && symbols[0] && !symbols[0]->symbol.empty()) {
        std::string first = symbols[0]->symbol;
        if (first[0] == '^')
            first.erase(0, 1);
        replaceAll(first, ".OB", "");
        url += applyExchangeSuffix(first);
    }
    std::string comparison;
    // Starts at 1, as the first symbol is the charted one.
    for (size_t i = 1; i < symbols.size(); ++i) {
        if (!symbols[i])
            continue;
        std::string s = symbols[i]->symbol;
        trimText(s);
        // The suffix table is in upper case and compared exactly, so "vod.l" must become "VOD.L"
        // to be recognised.
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        if (!s.empty() && s[0] == '^')
            s.erase(0, 1);
        if (!comparison.empty())
            comparison += '+';
        comparison += applyExchangeSuffix(s);
    }
    if (!comparison.empty())
        url += "&comp=" + comparison;

    std::string indexes;
    auto addIndex = [&](bool on, const char* name) {
        if (!on)
            return;
        if (!indexes.empty())
            indexes += '+';
        indexes += name;
    };
    addIndex(params.compareDJIA, "DJIA");
    addIndex(params.compareNasdaq, "NASDAQ");
    addIndex(params.compareSP500, "SP500");
    // Indexes join the list of compared symbols when there is one, else they get a parameter of
    // their own: with B compared and the first index on, "&comp=B+DJIA"; without B,
    // "&compidx=DJIA".
    if (!indexes.empty())
        url += (comparison.empty() ? "&compidx=" : "+") + indexes;

    url += params.sizeFlag ? "&size=1" : "&size=2";

    static const char* intervals[] = { "&time=1&freq=9", "&time=3&freq=8", "&time=4&freq=1", "&time=6&freq=1",
        "&time=7&freq=1", "&time=8&freq=1", "&time=10&freq=2", "&time=12&freq=2", "&time=13&freq=3" };
    // Guards the table of nine entries; an interval outside it adds no time parameters.
    if (params.interval >= 0 && params.interval <= 8)
        url += intervals[params.interval];

    // With both averages on, `maval` still names 50 alone and the change of `ma` from 1 to 4 marks
    // the pair.
    if (params.showMovingAvg50)
        url += params.showMovingAvg200 ? "&ma=4&maval=50" : "&ma=1&maval=50";
    else if (params.showMovingAvg200)
        url += "&ma=1&maval=200";

    // Only the passed symbols count here: one symbol compared with indexes alone still takes the
    // first style.
    url += symbols.size() == 1 ? "&type=64&style=320" : "&type=64&style=330";
    return true;
}
