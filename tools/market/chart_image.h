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

} // namespace sim
