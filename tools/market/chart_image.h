// Chart images drawn from the simulated prices, as PNG bytes.
#pragma once

#include "tools/market/market_router.h"
#include "tools/market/market_sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Needs a QGuiApplication (the offscreen platform will do). False for an unknown span code.
bool drawChart(Market& market, const ChartRequest& request, int64_t now, std::string& png);
// Draws lines (the first is the charted security); `relative` shows each line's change in
// percent from its first point, as compared charts do. `size` 1 large, 2 small.
bool drawSeriesChart(std::vector<ChartSeries> series, bool relative, int size, std::string& png);

} // namespace sim
