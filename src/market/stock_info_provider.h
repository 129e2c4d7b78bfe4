// Quotes: one request for a list of symbols, parsed field by field into StockInfo records.
#pragma once

#include "data/quote_service.h"
#include "data/stockinfo.h"
#include "market/quote_fields.h"
#include "market/web_resource_provider.h"

#include <string>
#include <vector>

// The live service's quote answer may end, after the last quote line, with one line per symbol
// whose quote it refused: the prefix, the symbol, ": " and the reason. The symbol's own line
// is still there (the lines go by position) but must not be taken.
inline constexpr const char* kRefusedQuotePrefix = "Refused quote: ";
// The refusals of a quote answer, in their order.
std::vector<RefusedQuote> refusedQuotesOf(const std::string& content);

class StockInfoProvider : public CWebResourceProvider {
public:
    using CWebResourceProvider::CWebResourceProvider;

    // The 43 field tags asked for, in the order of every response line (an older service's
    // lines stop after the 42nd).
    static constexpr const char* kTags = kQuoteFieldTags;

    // Fills the records (not owned; each has its symbol set) in place from one request.
    virtual void getQuotes(const std::vector<StockInfo*>& list);

    void buildUrl(std::string& url) override;
    void parse() override;

    // Parses `text` as the response for `list` (not owned), as getQuotes does after a download.
    void parseResponse(std::string text, const std::vector<StockInfo*>& list)
    {
        list_ = list;
        setContent(std::move(text));
        parse();
        list_.clear();
    }

    // Reads one comma-separated field at the scan position; `raw`, when given, receives the
    // text as delivered, before any clean-up.
    bool readField(std::string& value, std::string* raw = nullptr);

    // The quotes of the last parse whose currency value was no currency code: the symbol and
    // the value as delivered (cut to 40 bytes). Their prices were taken as they came and their
    // currency left unknown.
    const std::vector<RefusedQuote>& unreadableCurrencies() const { return unreadableCurrencies_; }

private:
    bool parseRecord(StockInfo& info);
    // The currency after the trailing name, when the line has one; false for a broken line.
    bool parseCurrency(StockInfo& info);

    std::vector<RefusedQuote> unreadableCurrencies_;

    std::vector<StockInfo*> list_; // not owned; valid during getQuotes
};
