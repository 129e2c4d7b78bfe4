#include "tools/market/chart_image.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

    struct Span {
        int time;
        int days; // calendar days shown
        bool intraday; // drawn from five-minute marks
    };

    const Span kSpans[] = { { 1, 1, true }, { 3, 7, true }, { 4, 31, false }, { 6, 92, false },
        { 7, 183, false }, { 8, 365, false }, { 10, 1096, false }, { 12, 1826, false }, { 13, 3652, false } };

    using Series = ChartSeries;

    // The points of one instrument over the span, oldest first.
    std::vector<double> pointsOf(Market& market, const Instrument& in, const Span& span, int64_t now)
    {
        std::vector<double> points;
        Moment current = market.momentAt(in, now);
        if (span.intraday) {
            double path[Market::kPathPoints];
            int first = current.day - (span.days - 1);
            for (int day = first; day <= current.day; ++day) {
                if (!isTradingDay(day))
                    continue;
                market.dayPath(in, day, path);
                int last = Market::kPathPoints - 1;
                if (day == current.day)
                    last = static_cast<int>(current.fraction * (Market::kPathPoints - 1));
                for (int k = 0; k <= last; ++k)
                    points.push_back(path[k]);
            }
            return points;
        }
        // Long spans are sampled so that a chart never holds more than about 600 points.
        int step = std::max(1, span.days / 600);
        for (int day = current.day - span.days; day < current.day; day += step)
            if (isTradingDay(day))
                points.push_back(market.closeOf(in, day));
        points.push_back(current.last);
        return points;
    }

    std::vector<double> movingAverageOf(
        Market& market, const Instrument& in, const Span& span, int64_t now, int length)
    {
        std::vector<double> points;
        Moment current = market.momentAt(in, now);
        int step = std::max(1, span.days / 600);
        for (int day = current.day - span.days; day <= current.day; day += step)
            if (isTradingDay(day))
                points.push_back(market.movingAverage(in, day, length));
        return points;
    }

} // namespace

bool drawChart(Market& market, const ChartRequest& request, int64_t now, std::string& png)
{
    const Span* span = nullptr;
    for (const Span& s : kSpans)
        if (s.time == request.time)
            span = &s;
    if (!span)
        return false;
    const Instrument* main = market.find(request.symbol);
    if (!main)
        return false;

    const bool relative = !request.compare.empty();
    std::vector<Series> series;
    series.push_back({ main->symbol, pointsOf(market, *main, *span, now) });
    for (const std::string& symbol : request.compare)
        if (const Instrument* other = market.find(symbol))
            series.push_back({ other->symbol, pointsOf(market, *other, *span, now) });
    if (!span->intraday && !relative) {
        if (request.movingAvg50)
            series.push_back({ "50-day MA", movingAverageOf(market, *main, *span, now, 50) });
        if (request.movingAvg200)
            series.push_back({ "200-day MA", movingAverageOf(market, *main, *span, now, 200) });
    }
    return drawSeriesChart(series, relative, request.size, png);
}

bool drawSeriesChart(std::vector<ChartSeries> series, bool relative, int size, std::string& png)
{
    // Compared charts show the change in percent from the first point.
    if (relative)
        for (Series& s : series) {
            double first = s.values.empty() || s.values.front() == 0 ? 1 : s.values.front();
            for (double& v : s.values)
                v = (v / first - 1) * 100;
        }

    const int width = size == 2 ? 352 : 579;
    const int height = size == 2 ? 240 : 335;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setPixelSize(size == 2 ? 9 : 11);
    p.setFont(font);

    const QRectF plot(8, 22, width - 64, height - 44);
    double low = 1e300;
    double high = -1e300;
    for (const Series& s : series)
        for (double v : s.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    if (!(high > low)) {
        high = low + 1;
        low -= 1;
    }
    double pad = (high - low) * 0.05;
    low -= pad;
    high += pad;

    // Grid and axis labels.
    p.setPen(QColor(225, 225, 225));
    for (int k = 0; k <= 4; ++k) {
        double y = plot.top() + plot.height() * k / 4;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        double value = high - (high - low) * k / 4;
        p.setPen(QColor(90, 90, 90));
        QString text = relative ? QString::number(value, 'f', 1) + u'%' : QString::number(value, 'f', 2);
        p.drawText(QRectF(plot.right() + 4, y - 8, 56, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
        p.setPen(QColor(225, 225, 225));
    }
    p.setPen(QColor(150, 150, 150));
    p.drawRect(plot);

    static const QColor colours[] = { QColor(0, 51, 153), QColor(204, 0, 0), QColor(0, 136, 0),
        QColor(255, 153, 0), QColor(128, 0, 128), QColor(0, 153, 153) };
    double legendX = plot.left();
    for (size_t k = 0; k < series.size(); ++k) {
        const Series& s = series[k];
        QColor colour = colours[k % std::size(colours)];
        if (s.values.size() >= 2) {
            QPainterPath path;
            for (size_t i = 0; i < s.values.size(); ++i) {
                double x = plot.left() + plot.width() * i / (s.values.size() - 1);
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
        QString label = QString::fromStdString(s.label);
        p.drawText(QPointF(legendX, 15), label);
        legendX += p.fontMetrics().horizontalAdvance(label) + 14;
    }
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    png.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

} // namespace sim
