// Chart images drawn from the simulated prices, as PNG bytes.
#pragma once

#include "tools/market/market_sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ChartRequest {
    std::string symbol; // the charted instrument
    std::vector<std::string> compare; // compared instruments (symbols)
    int time = 8; // span code: 1 intraday, 3 week, 4 month ... 13 ten years
    int size = 1; // 1 large, 2 small
    bool movingAvg50 = false;
    bool movingAvg200 = false;
};

// Needs a QGuiApplication (the offscreen platform will do). False for an unknown span code.
bool drawChart(Market& market, const ChartRequest& request, int64_t now, std::string& png);

} // namespace sim
