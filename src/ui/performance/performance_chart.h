// The chart of a portfolio's daily value and invested capital, drawn with QPainter in the style
// of the chart images: a framed plot with a light grid, the amounts on the right, the dates
// below, the legend above.
#pragma once

#include "analysis/performance.h"

#include <QWidget>

#include <vector>

class PerformanceChart : public QWidget {
    Q_OBJECT
public:
    explicit PerformanceChart(QWidget* parent = nullptr);

    void setSeries(std::vector<PerformanceDay> series);
    const std::vector<PerformanceDay>& series() const { return series_; }

    QSize sizeHint() const override { return { 640, 300 }; }
    QSize minimumSizeHint() const override { return { 320, 180 }; }

    static QColor valueColour();
    static QColor investedColour();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PerformanceDay> series_;
};
