// Chart images drawn from the simulated prices, as PNG bytes.
#pragma once

#include "tools/market/market_router.h"
#include "tools/market/market_sim.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The lines of a chart of the simulated market: the charted instrument, the compared ones and
// the moving averages asked for, with a note for an average that cannot be drawn. Empty for an
// unknown span code or charted symbol.
std::optional<ChartPicture> chartPicture(Market& market, const ChartRequest& request, int64_t now);
// Needs a QGuiApplication (the offscreen platform will do). False for an unknown span code.
bool drawChart(Market& market, const ChartRequest& request, int64_t now, std::string& png);
// Draws the lines (the first is the charted security) over a time axis, with the notes below.
bool drawSeriesChart(const ChartPicture& picture, std::string& png);

// The colour of the line at `index` of a chart. The moving averages have colours of their own,
// which no price line takes, so that an average is never mistaken for a compared index.
QColor chartLineColour(ChartSeries::Line line, size_t index);

// A label of the time axis, at the point `index`.
struct TimeTick {
    size_t index = 0;
    std::string text;
};

// Where the time axis of points at `times` (see ChartSeries), spread evenly over `plotWidth`,
// is labelled: at the first point of each hour ("10:00"), day or week ("Dec 8"), month ("Mar";
// January shows its year), quarter, year, two or five years, the finest of these whose labels
// (`textWidth` measures one) do not crowd each other.
std::vector<TimeTick> timeAxisTicks(const std::vector<int64_t>& times, double plotWidth,
    const std::function<double(const std::string&)>& textWidth);

} // namespace sim
