/*
 * Turns a chart request on the simulated market into PNG bytes in two stages: chartPicture gathers
 * lines of values with their times, and drawSeriesChart paints them; drawChart chains the two. The
 * painter works from the ChartPicture alone and never asks the market, so lines gathered elsewhere
 * can be painted too. For the time axis it calls timeAxisTicks, which tries units from hours to
 * five years until the labels fit. Times are seconds that already read as the exchange's local
 * clock, so the axis code converts no time zones.
 */
#include "tools/market/chart_image.h"

#include "base/messages.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

    // One row for each span code a request may carry; chartPicture returns nothing for a code
    // without a row.
    struct Span {
        int time;
        int days; // calendar days shown
        bool intraday; // drawn from five-minute marks
    };

    const Span kSpans[] = { { 1, 1, true }, { 3, 7, true }, { 4, 31, false }, { 6, 92, false },
        { 7, 183, false }, { 8, 365, false }, { 10, 1096, false }, { 12, 1826, false }, { 13, 3652, false } };

    constexpr int64_t kDay = 86400;

    // An instrument without a market follows usMarket(), so callers can read the session hours
    // without a null check.
    const MarketClock& clockOf(const Instrument& in)
    {
        return in.market ? *in.market : usMarket();
    }

    // The points of one instrument over the span, oldest first.
    ChartSeries pointsOf(Market& market, const Instrument& in, const Span& span, int64_t now)
    {
        ChartSeries series { in.symbol, {}, {}, ChartSeries::Line::Price };
        const MarketClock& clock = clockOf(in);
        Moment current = market.momentAt(in, now);
        if (span.intraday) {
            double path[Market::kPathPoints];
            // The current day is one of the days shown: for the 7-day span on day 100 the loop
            // runs from 94 to 100.
            int first = current.day - (span.days - 1);
            for (int day = first; day <= current.day; ++day) {
                if (!isTradingDay(day))
                    continue;
                market.dayPath(in, day, path);
                int last = Market::kPathPoints - 1;
                // Earlier days are drawn in full, but the current day stops at the mark reached so
                // far, so no price later than `now` appears. A fraction of 0.5 ends the line
                // halfway through the path.
                if (day == current.day)
                    last = static_cast<int>(current.fraction * (Market::kPathPoints - 1));
                for (int k = 0; k <= last; ++k) {
                    series.values.push_back(path[k]);
                    // Mark k lies 5 * k minutes after the open: with openMinute at 570, k = 6
                    // gives minute 600, which the axis reads as 10:00.
                    series.times.push_back(day * kDay + (clock.openMinute + 5 * k) * int64_t(60));
                }
            }
            return series;
        }
        // Long spans are sampled so that a chart never holds more than about 600 points.
        int step = std::max(1, span.days / 600);
        // The division rounds down, so 1096 days give a step of 1 and 3652 days a step of 6. The
        // current day is left out of the loop because its price comes from the moment, not from a
        // close.
        for (int day = current.day - span.days; day < current.day; day += step)
            if (isTradingDay(day)) {
                series.values.push_back(market.closeOf(in, day));
                series.times.push_back(day * kDay + clock.closeMinute * int64_t(60));
            }
        // The latest price is added without the step or the trading day check, so the line ends at
        // it wherever the sampling stopped.
        series.values.push_back(current.last);
        series.times.push_back(current.day * kDay + clock.closeMinute * int64_t(60));
        return series;
    }

    // `length` must be 50 or 200, since anything but 50 is labelled as the 200-day average.
    ChartSeries movingAverageOf(Market& market, const Instrument& in, const Span& span, int64_t now,
        int length, ChartSeries::Line line)
    {
        ChartSeries series { length == 50 ? "50-day MA" : "200-day MA", {}, {}, line };
        const MarketClock& clock = clockOf(in);
        Moment current = market.momentAt(in, now);
        int step = std::max(1, span.days / 600);
        for (int day = current.day - span.days; day <= current.day; day += step)
            if (isTradingDay(day)) {
                series.values.push_back(market.movingAverage(in, day, length));
                series.times.push_back(day * kDay + clock.closeMinute * int64_t(60));
            }
        return series;
    }

    // Rounds down where plain division rounds towards zero, so that times before 1970 land in the
    // right day: -1 / 86400 is 0 with a remainder of -1, the signs differ, and the result becomes
    // -1.
    int64_t floorDiv(int64_t a, int64_t b)
    {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
    }

    // The steps a time axis is labelled in, finest first.
    enum class Unit { Hour, Day, Week, Month, Quarter, Year, TwoYears, FiveYears };
    // The order matters: timeAxisTicks walks this list from the front and takes the first unit
    // that fits.
    constexpr Unit kUnits[] = { Unit::Hour, Unit::Day, Unit::Week, Unit::Month, Unit::Quarter, Unit::Year,
        Unit::TwoYears, Unit::FiveYears };

    const char* const kMonths[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

    // The hour, day, week (from Monday), month, ... that the time `t` falls in.
    int64_t stepOf(Unit unit, int64_t t)
    {
        const int64_t day = floorDiv(t, kDay);
        if (unit == Unit::Hour)
            return floorDiv(t, 3600);
        if (unit == Unit::Day)
            return day;
        // Adding 3 moves the edge of the week from Thursday to Monday: Sunday 4 January 1970 is
        // day 3 and gives 6 / 7 = 0, Monday is day 4 and gives 7 / 7 = 1.
        if (unit == Unit::Week)
            return floorDiv(day + 3, 7); // 1 January 1970 was a Thursday
        int year = 0, month = 0, dayOfMonth = 0;
        civilFromDays(static_cast<int>(day), year, month, dayOfMonth);
        switch (unit) {
        case Unit::Month:
            // Months are counted across years, so that the same month of two years differs:
            // December 2023 is 24287 and January 2024 is 24288.
            return year * 12 + month - 1;
        case Unit::Quarter:
            return floorDiv(year * 12 + month - 1, 3);
        case Unit::Year:
            return year;
        case Unit::TwoYears:
            return floorDiv(year, 2);
        // Only FiveYears gets here, as the hour, day and week have returned above; 2020 to 2024
        // all give 404.
        default:
            return floorDiv(year, 5);
        }
    }

    std::string tickText(Unit unit, int64_t t)
    {
        char text[32];
        if (unit == Unit::Hour) {
            // Minutes since midnight: the minutes since 1970 less those of the whole days before.
            const int64_t minute = floorDiv(t, 60) - floorDiv(t, kDay) * 24 * 60;
            std::snprintf(
                text, sizeof text, "%d:%02d", static_cast<int>(minute / 60), static_cast<int>(minute % 60));
            return text;
        }
        int year = 0, month = 0, dayOfMonth = 0;
        civilFromDays(static_cast<int>(floorDiv(t, kDay)), year, month, dayOfMonth);
        if (unit == Unit::Day || unit == Unit::Week)
            std::snprintf(text, sizeof text, "%s %d", kMonths[month - 1], dayOfMonth);
        else if ((unit == Unit::Month || unit == Unit::Quarter) && month != 1)
            std::snprintf(text, sizeof text, "%s", kMonths[month - 1]);
        else
            std::snprintf(text, sizeof text, "%d", year);
        return text;
    }

    // `times` must not be empty, because times[0] is read for hours and days; timeAxisTicks
    // returns early in that case.
    std::vector<TimeTick> ticksIn(Unit unit, const std::vector<int64_t>& times)
    {
        std::vector<TimeTick> ticks;
        // A chart by hours or days starts at a session's open, which is labelled too.
        if (unit == Unit::Hour || unit == Unit::Day)
            ticks.push_back({ 0, tickText(unit, times[0]) });
        // A tick goes to the first point whose step differs from that of the point before. The
        // step's exact start needs no point of its own: after a closed Monday, the week is
        // labelled at Tuesday.
        for (size_t i = 1; i < times.size(); ++i)
            if (stepOf(unit, times[i]) != stepOf(unit, times[i - 1]))
                ticks.push_back({ i, tickText(unit, times[i]) });
        return ticks;
    }

} // namespace

std::vector<TimeTick> timeAxisTicks(const std::vector<int64_t>& times, double plotWidth,
    const std::function<double(const std::string&)>& textWidth)
{
    if (times.empty())
        return {};
    // At least 1, so that xOf does not divide by zero for a single point.
    const double last = static_cast<double>(std::max<size_t>(1, times.size() - 1));
    auto xOf = [&](const TimeTick& t) { return plotWidth * static_cast<double>(t.index) / last; };
    constexpr double kGap = 6;
    // The ticks whose labels keep their distance, each from the last one kept.
    auto spaced = [&](const std::vector<TimeTick>& ticks, bool all) {
        std::vector<TimeTick> kept;
        for (const TimeTick& t : ticks) {
            // Labels are centred on their ticks, so two neighbours need half of each width plus
            // the gap: widths of 30 and 40 need 41 pixels between the ticks.
            if (!kept.empty()
                && xOf(t) - xOf(kept.back()) < (textWidth(t.text) + textWidth(kept.back().text)) / 2 + kGap) {
                // With `all` set, one collision rejects the whole unit; the empty result sends the
                // caller on to the next coarser one.
                if (all)
                    return std::vector<TimeTick>();
                continue;
            }
            kept.push_back(t);
        }
        return kept;
    };
    // Hours only label the points of one day.
    const bool oneDay = times.back() - times.front() < kDay;
    // The ticks of the last unit that had two or more labels but no room for them, kept in case no
    // coarser unit does better.
    std::vector<TimeTick> crowded;
    for (Unit unit : kUnits) {
        if (unit == Unit::Hour && !oneDay)
            continue;
        std::vector<TimeTick> ticks = ticksIn(unit, times);
        if (ticks.size() < 2) {
            // Coarser steps label fewer points still: rather thin out the last crowded labels.
            if (!crowded.empty())
                return spaced(crowded, false);
            return ticks;
        }
        std::vector<TimeTick> fitting = spaced(ticks, true);
        if (!fitting.empty())
            return fitting;
        crowded = std::move(ticks);
    }
    // Even the five-year labels collide, so those that fit between their neighbours are kept.
    return spaced(crowded, false);
}

QColor chartLineColour(ChartSeries::Line line, size_t index)
{
    if (line == ChartSeries::Line::MovingAverage50)
        return QColor(255, 153, 0);
    if (line == ChartSeries::Line::MovingAverage200)
        return QColor(110, 110, 110);
    static const QColor prices[] = { QColor(0, 51, 153), QColor(204, 0, 0), QColor(0, 136, 0),
        QColor(128, 0, 128), QColor(0, 153, 153), QColor(153, 102, 51) };
    return prices[index % std::size(prices)];
}

std::optional<ChartPicture> chartPicture(Market& market, const ChartRequest& request, int64_t now)
{
    const Span* span = nullptr;
    for (const Span& s : kSpans)
        if (s.time == request.time)
            span = &s;
    if (!span)
        return std::nullopt;
    const Instrument* main = market.find(request.symbol);
    if (!main)
        return std::nullopt;

    ChartPicture picture;
    // Set by the request, not by what is found: the chart stays in percent even when no compared
    // symbol is known.
    picture.relative = !request.compare.empty();
    picture.size = request.size;
    // The charted instrument must go in first, because drawSeriesChart takes the time axis from
    // the first line and draws it thicker.
    picture.series.push_back(pointsOf(market, *main, *span, now));
    for (const std::string& symbol : request.compare)
        if (const Instrument* other = market.find(symbol))
            picture.series.push_back(pointsOf(market, *other, *span, now));
    // One note stands in for the averages, whether one or both were asked for. A comparison is
    // tested first, so an intraday comparison gets the note about comparing.
    if (request.movingAvg50 || request.movingAvg200) {
        if (picture.relative) {
            picture.notes.push_back(messageText(kMsgChartAveragesCompared));
        } else if (span->intraday) {
            picture.notes.push_back(messageText(kMsgChartAveragesInterval));
        } else {
            if (request.movingAvg50)
                picture.series.push_back(
                    movingAverageOf(market, *main, *span, now, 50, ChartSeries::Line::MovingAverage50));
            if (request.movingAvg200)
                picture.series.push_back(
                    movingAverageOf(market, *main, *span, now, 200, ChartSeries::Line::MovingAverage200));
        }
    }
    return picture;
}

bool drawChart(Market& market, const ChartRequest& request, int64_t now, std::string& png)
{
    const std::optional<ChartPicture> picture = chartPicture(market, request, now);
    return picture && drawSeriesChart(*picture, png);
}

bool drawSeriesChart(const ChartPicture& picture, std::string& png)
{
    // A copy, because a compared chart rewrites the values below and the caller's picture must
    // stay as it is.
    std::vector<ChartSeries> series = picture.series;
    const bool relative = picture.relative;
    // Compared charts show the change in percent from the first point.
    if (relative)
        for (ChartSeries& s : series) {
            // An empty line or one starting at 0 is divided by 1 instead. Otherwise closes of 50
            // and 55 become 0 and 10 percent.
            double first = s.values.empty() || s.values.front() == 0 ? 1 : s.values.front();
            for (double& v : s.values)
                v = (v / first - 1) * 100;
        }

    const int width = picture.size == 2 ? 352 : 579;
    const int height = picture.size == 2 ? 240 : 335;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setPixelSize(picture.size == 2 ? 9 : 11);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height();

    // Below the plot: the time axis's labels, then the notes.
    const double below = lineHeight + 6 + lineHeight * static_cast<double>(picture.notes.size());
    // The margins hold the legend above and the value labels to the right: an image 579 wide has
    // its plot from x = 8 to 523, which leaves 56 pixels for a label.
    const QRectF plot(8, 22, width - 64, height - 22 - below);
    double low = 1e300;
    double high = -1e300;
    for (const ChartSeries& s : series)
        for (double v : s.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    // A flat line has no height to scale by and would divide by zero later. A constant 20 gets the
    // range 19 to 21, and the padding makes it 18.9 to 21.1. `high` must be set before `low` is
    // moved.
    if (!(high > low)) {
        high = low + 1;
        low -= 1;
    }
    double pad = (high - low) * 0.05;
    low -= pad;
    high += pad;

    // Grid and axis labels.
    const QColor grid(225, 225, 225);
    const QColor label(90, 90, 90);
    for (int k = 0; k <= 4; ++k) {
        double y = plot.top() + plot.height() * k / 4;
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        double value = high - (high - low) * k / 4;
        p.setPen(label);
        QString text = relative ? QString::number(value, 'f', 1) + u'%' : QString::number(value, 'f', 2);
        p.drawText(QRectF(plot.right() + 4, y - 8, 56, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // Two points are the least that give the axis a length; with one, `last` would be 0 and the
    // division below would fail.
    if (!series.empty() && series.front().times.size() >= 2) {
        const std::vector<int64_t>& times = series.front().times;
        const double last = static_cast<double>(times.size() - 1);
        const auto ticks = timeAxisTicks(times, plot.width(),
            [&](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); });
        for (const TimeTick& tick : ticks) {
            const double x = plot.left() + plot.width() * static_cast<double>(tick.index) / last;
            p.setPen(grid);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(QColor(150, 150, 150));
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
            const QString text = QString::fromStdString(tick.text);
            const double w = metrics.horizontalAdvance(text);
            // Centred under its point, but never beyond the image's edges.
            const double left = std::clamp(x - w / 2, 1.0, width - 1 - w);
            p.setPen(label);
            p.drawText(
                QRectF(left, plot.bottom() + 4, w + 1, lineHeight), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    p.setPen(QColor(150, 150, 150));
    p.drawRect(plot);

    double legendX = plot.left();
    for (size_t k = 0; k < series.size(); ++k) {
        const ChartSeries& s = series[k];
        const QColor colour = chartLineColour(s.line, k);
        // A single point has no line to draw and would divide by zero, but its label still goes
        // into the legend.
        if (s.values.size() >= 2) {
            QPainterPath path;
            for (size_t i = 0; i < s.values.size(); ++i) {
                // Points are spaced by their count and not by their time, so nights and weekends
                // take up no width. The ticks above are placed by the same rule.
                double x = plot.left() + plot.width() * i / (s.values.size() - 1);
                // Image rows grow downwards, hence the distance from `high`: the highest value
                // lies nearest the top.
                double y = plot.top() + plot.height() * (high - s.values[i]) / (high - low);
                if (i == 0)
                    path.moveTo(x, y);
                else
                    path.lineTo(x, y);
            }
            p.setPen(QPen(colour, k == 0 ? 1.6 : 1.0));
            p.drawPath(path);
        }
        p.setPen(colour);
        QString text = QString::fromStdString(s.label);
        p.drawText(QPointF(legendX, 15), text);
        legendX += p.fontMetrics().horizontalAdvance(text) + 14;
    }

    p.setPen(label);
    // The notes start one text line below the axis labels, in the room that `below` has set aside
    // for them.
    double noteY = plot.bottom() + 6 + lineHeight;
    for (const std::string& note : picture.notes) {
        p.drawText(QRectF(plot.left(), noteY, width - plot.left() - 4, lineHeight),
            Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(note));
        noteY += lineHeight;
    }
    // Painting has to be finished before the image is read for saving.
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    // The caller's string is written only here, so a failed save leaves it as it was.
    png.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

} // namespace sim
