/*
 * Paints two lines over time, a portfolio's value and its invested capital, from the days given to
 * setSeries(). Each paint starts from scratch: legend, amount range, grid with amounts, dates, the
 * two lines and last the frame. The amount range has to be settled first, since the width of its
 * labels decides the width of the plot, and both axes are scaled to that plot. The series is
 * expected in ascending day order, as its first and last entries set the ends of the time axis.
 */
#include "ui/performance/performance_chart.h"

#include "base/civil_date.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const char* const kMonths[]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// Numbers months consecutively, so that they can be subtracted and stepped over across years.
// March 2024 gives 2024 * 12 + 3 - 1 = 24290; dividing by 12 gives back 2024, and the remainder 2
// is the index of "Mar" in kMonths.
int64_t monthOf(int32_t day)
{
    const CivilDate d = civilDateOfDay(day);
    return d.year * 12 + d.month - 1;
}

// A step of round amounts that cuts the range into about four.
double gridStep(double range)
{
    // Needs a range above zero, because of the logarithm. A range of 7000 gives raw 1750 and
    // magnitude 1000; 1000 is too small, so the step is 2000.
    const double raw = range / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : { 1.0, 2.0, 2.5, 5.0, 10.0 })
        if (raw <= m * magnitude)
            return m * magnitude;
    // raw lies between 1 and 10 times magnitude, so the loop normally returns; this covers a
    // rounding error at the upper end.
    return 10 * magnitude;
}

} // namespace

PerformanceChart::PerformanceChart(QWidget* parent)
    : QWidget(parent)
{
    // Tells Qt not to clear the background, so paintEvent() must fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor PerformanceChart::valueColour()
{
    return QColor(0, 51, 153);
}

QColor PerformanceChart::investedColour()
{
    return QColor(0, 136, 0);
}

void PerformanceChart::setSeries(std::vector<PerformanceDay> series)
{
    series_ = std::move(series);
    update();
}

void PerformanceChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255));
    p.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetricsF metrics(font());
    const double lineHeight = metrics.height();
    const QColor grid(225, 225, 225);
    const QColor label(90, 90, 90);
    const QLocale locale;

    // The legend above the plot.
    double legendX = 8;
    const std::pair<QString, QColor> legend[]
        = { { u"Value"_s, valueColour() }, { u"Invested capital"_s, investedColour() } };
    for (const auto& [text, colour] : legend) {
        p.setPen(QPen(colour, 2));
        p.drawLine(QPointF(legendX, lineHeight / 2 + 4), QPointF(legendX + 16, lineHeight / 2 + 4));
        p.setPen(label);
        p.drawText(QPointF(legendX + 20, lineHeight + 1), text);
        legendX += 20 + metrics.horizontalAdvance(text) + 18;
    }

    // Starting both at zero keeps the zero line in the chart, whatever the amounts are.
    double low = 0, high = 0;
    for (const PerformanceDay& d : series_) {
        low = std::min({ low, static_cast<double>(d.valueCents), static_cast<double>(d.investedCents) });
        high = std::max({ high, static_cast<double>(d.valueCents), static_cast<double>(d.investedCents) });
    }
    low /= 100;
    high /= 100;
    // Happens when there are no days or all amounts are zero. gridStep() and yOf() both need a
    // range above zero.
    if (!(high > low))
        high = low + 1;
    const double step = gridStep(high - low);
    // Widened outwards to whole steps, so the lowest and highest grid lines are the plot's edges.
    // With a step of 2000, a range of 0 to 7000 becomes 0 to 8000.
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;

    // Room on the right for the widest amount.
    double amountWidth = 0;
    // The extra half step keeps the top amount in the loop when repeated addition ends slightly
    // above high. The drawing loop below uses the same bounds, so it draws the labels measured
    // here.
    for (double v = low; v <= high + step / 2; v += step)
        amountWidth = std::max(amountWidth, metrics.horizontalAdvance(locale.toString(v, 'f', 0)));
    const QRectF plot(8, lineHeight + 12, width() - 8 - amountWidth - 12, height() - lineHeight * 2 - 22);
    // Too small for a useful plot: only the background and the legend are shown.
    if (plot.width() < 20 || plot.height() < 20)
        return;
    // Widget coordinates grow downwards, so larger amounts are subtracted from the bottom edge.
    auto yOf = [&](double amount) { return plot.bottom() - plot.height() * (amount - low) / (high - low); };

    for (double v = low; v <= high + step / 2; v += step) {
        const double y = yOf(v);
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(label);
        p.drawText(QRectF(plot.right() + 6, y - lineHeight / 2, amountWidth + 4, lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter, locale.toString(v, 'f', 0));
    }

    if (series_.size() >= 2) {
        const int32_t first = series_.front().day;
        // At least 1, so that entries of a single day do not cause a division by zero.
        const double span = std::max(1, series_.back().day - first);
        auto xOf = [&](int32_t day) { return plot.left() + plot.width() * (day - first) / span; };

        // Dates below: months, or every 2, 3, 6, 12, 24 or 60 months, whichever leaves room.
        const int64_t firstMonth = monthOf(first);
        const int64_t months = monthOf(series_.back().day) - firstMonth + 1;
        const double widest = metrics.horizontalAdvance(u"Sep 2000"_s) + 12;
        int every = 60;
        // The first interval whose labels fit wins. With 36 months, a plot 500 wide and labels 60
        // wide, every 3 months leaves about 42 per label and every 6 about 83, so 6 is taken. If
        // none fits, it stays at 60.
        for (int candidate : { 1, 2, 3, 6, 12, 24, 60 })
            if (plot.width() / (static_cast<double>(months) / candidate) >= widest) {
                every = candidate;
                break;
            }
        // Starts with the second month, because the first day of the first one may lie left of the
        // plot.
        for (int64_t m = firstMonth + 1; m <= monthOf(series_.back().day); ++m) {
            // Tests the absolute month number, not the distance from the start, so marks fall on
            // the same calendar months in any period: 6 gives January and July, 12 gives January.
            if (m % every != 0)
                continue;
            const int year = static_cast<int>(m / 12);
            const int month = static_cast<int>(m % 12);
            const int32_t day = static_cast<int32_t>(dayOfCivilDate(year, month + 1, 1));
            const double x = xOf(day);
            p.setPen(grid);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(QColor(150, 150, 150));
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
            // A year's first month, or every label of a chart by years, names the year.
            const QString text
                = every >= 12 || month == 0 ? QString::number(year) : QString::fromLatin1(kMonths[month]);
            const double w = metrics.horizontalAdvance(text);
            p.setPen(label);
            // Centred under its mark, but never beyond the widget's edges.
            const double left = std::max(1.0, std::min(x - w / 2, width() - 1 - w));
            p.drawText(
                QRectF(left, plot.bottom() + 4, w + 1, lineHeight), Qt::AlignLeft | Qt::AlignTop, text);
        }

        auto line = [&](auto amountOf, const QColor& colour, double widthPx) {
            QPainterPath path;
            for (size_t i = 0; i < series_.size(); ++i) {
                const QPointF point(
                    xOf(series_[i].day), yOf(static_cast<double>(amountOf(series_[i])) / 100));
                if (i == 0)
                    path.moveTo(point);
                else
                    path.lineTo(point);
            }
            p.setPen(QPen(colour, widthPx));
            p.drawPath(path);
        };
        // Invested capital goes first, so the value line lies on top where they cross.
        line([](const PerformanceDay& d) { return d.investedCents; }, investedColour(), 1.2);
        line([](const PerformanceDay& d) { return d.valueCents; }, valueColour(), 1.6);
    } else {
        p.setPen(label);
        p.drawText(plot, Qt::AlignCenter, u"No values in this period"_s);
    }
    p.setPen(QColor(150, 150, 150));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
}
