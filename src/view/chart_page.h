// What the chart window shows, free of widgets: its list of symbols, the removal of symbols
// picked out of the joined text, the caption, the page around the chart image and the quote line.
#pragma once

#include "base/text.h"
#include "data/stockinfo.h"

#include <QLocale>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Symbols in upper case, sorted, each once.
class ChartSymbolList {
public:
    // Trims the symbol, turns it to upper case and inserts it at its sorted place. False when it
    // is empty after trimming or already listed.
    bool add(std::string_view symbol);
    void clear() { symbols_.clear(); }
    bool empty() const { return symbols_.empty(); }
    size_t size() const { return symbols_.size(); }
    const std::vector<std::string>& symbols() const { return symbols_; }

    // The symbols joined with two blanks, as the read-only field shows them.
    std::string joined() const;
    // "Chart", or "Chart for AAPL, IBM, MSFT".
    std::string caption() const;
    // Empties the list and adds every blank-separated word of `text`.
    void setFromText(std::string_view text);

private:
    std::vector<std::string> symbols_;
};

struct TextRange {
    int start = 0;
    int end = 0;
    bool operator==(const TextRange&) const = default;
};

// The part of the joined symbols that Remove cuts out: the selection [start, end) widened to
// whole symbols. Nothing (nullopt) for a bare caret at either end of the text or before a blank.
std::optional<TextRange> widenToSymbols(QStringView text, int start, int end);

// The page shown around the chart: the image at `imageSource` (a name the page's viewer
// resolves), or the failure text "Unable to obtain stock chart". The source is escaped.
std::string chartPageHtml(bool haveImage, std::string_view imageSource);

// The one-line quote under a chart of one symbol. `fetchFailed`: the quote request failed.
std::string chartQuoteLine(const StockInfo& quote, bool fetchFailed, const QLocale& locale);
