// The Performance window opening on a portfolio of 100 positions with ten years of history in
// the store: built, computed since the start, shown and painted, offscreen.
#include "base/clock.h"
#include "performance_portfolio.h"
#include "testutil/scripted_message_sink.h"
#include "ui/performance/performance_chart.h"
#include "ui/performance/performance_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Tells when a widget has painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // Returning false passes the event on, so the chart paints just as it would unwatched.
        return false;
    }
};

void BM_PerformanceWindowOpens(benchmark::State& state)
{
    PerformancePortfolio data;
    ScriptedMessageSink messages;
    // Twelve hours past local midnight of the last day with data, so the window's today is the day
    // the history ends on.
    FixedClock clock { localMidnightOf(data.lastDay()) + 12 * 3600 };
    ServiceSettings services;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PerformanceWindow window(
            data.database(), data.store(), messages, services, clock, data.portfolioId(), "Ten years");
        PaintWatch watch;
        window.chart()->installEventFilter(&watch);
        window.show();
        // The paint arrives through the event loop, so events are pumped in turns of at most 10 ms
        // until the filter has seen it. The loop has no other end: a chart that never paints would
        // hang here.
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // With UseManualTime only this span is reported, in seconds. It covers the constructor,
        // show and the first paint, while destroying the window stays out.
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        window.chart()->removeEventFilter(&watch);
        state.counters["days"] = static_cast<double>(window.result().series.size());
    }
}
BENCHMARK(BM_PerformanceWindowOpens)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("TZ", "America/New_York", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform when the application is built, so the environment is set before. The
    // last argument 0 keeps a platform the caller has chosen, and the 1 overrides any TZ.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
