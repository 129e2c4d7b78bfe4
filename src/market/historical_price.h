// Daily prices of one security from the historical-prices table.
#pragma once

#include "data/item.h"
#include "market/web_resource_provider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HistoricalPrice : public ISerializable {
public:
    static constexpr int32_t kVersion = 2;
    std::string_view className() const override { return "HP"; }
    int32_t version() const override { return kVersion; }
    int serialize(Archive& archive) override;

    std::string symbol;
    std::string dateText; // "%#d-%b-%Y": day without a leading zero
    int64_t time = 0; // local midnight of the day
    std::string open;
    std::string high;
    std::string low;
    std::string close;
    std::string volume;
    std::string adjClose;
};

// Days of `month` (1..12) in `year`; 0 for a month outside 1..12.
int daysInMonth(int month, int year);
// "3-Jan-2011" style text of a local time.
std::string formatDayMonthYear(int64_t time);

class HistoricalPriceProvider : public CWebResourceProvider {
public:
    using CWebResourceProvider::CWebResourceProvider;

    // Appends the rows of the months from..to to `result` (owned by the caller).
    virtual void getPrices(const std::string& symbol, int fromMonth, int fromYear, int toMonth, int toYear,
        std::vector<std::unique_ptr<HistoricalPrice>>& result);

    void buildUrl(std::string& url) override;
    void parse() override;

    // Asks the service not to answer from its cache and to replace what it keeps: for a month
    // whose kept answer the user does not trust.
    bool refresh = false;

    // Parses `text` as a downloaded table, appending rows to `result`.
    void parseTable(std::string text, std::vector<std::unique_ptr<HistoricalPrice>>& result)
    {
        result_ = &result;
        setContent(std::move(text));
        parse();
        result_ = nullptr;
    }

private:
    std::string symbol_;
    int fromMonth_ = 1;
    int fromYear_ = 2007;
    int toMonth_ = 1;
    int toYear_ = 2007;
    std::vector<std::unique_ptr<HistoricalPrice>>* result_ = nullptr; // not owned
};
