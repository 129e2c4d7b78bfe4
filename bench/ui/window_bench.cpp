// The portfolio window at scale, offscreen: the first painted window on a large database, a
// refill of a 2,000-row list with 20 columns, and selection changes with the summary of the
// selected rows only.
#include "app/program_task_runner.h"
#include "base/clock.h"
#include "data/bvdatabase.h"
#include "large_database.h"
#include "market/chart_provider.h"
#include "tests/ui/main/window_widgets.h"
#include "testutil/scripted_message_sink.h"
#include "ui/common/chart_window_list.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"
#include "view/prefs.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

constexpr int64_t kNow = 1299528000; // Mon, Mar 7, 2011

// A data folder holding the large database file with `holdings` positions (2,000 of them, or
// all when fewer, in portfolio 1).
class Folder {
public:
    explicit Folder(int holdings)
    {
        ::setenv("BOURSELLE_HOME", path().c_str(), 1);
        std::ofstream(path() + "Bourselle.db", std::ios::binary) << largeDatabaseBytes(holdings);
    }
    std::string path() const { return dir_.path().toStdString() + "/"; }

private:
    QTemporaryDir dir_;
};

// What the application hands a window, without any network.
struct Shared {
    explicit Shared(const Folder& folder)
        : database(folder.path() + "Bourselle.db")
        , tasks(DataFolder(folder.path()))
    {
        prefs.setFile(folder.path() + "Bourselle.ini");
        prefs.general.showDisclaimer = false;
        prefs.general.defaultPortfolio = 1;
        shared = std::make_unique<WindowShared>(
            database, prefs, messages, charts, provider, clock, services, tasks);
        shared->connectionProbe = [] { return false; };
        shared->runDisclaimer = [](QWidget*, bool showAgain) { return showAgain; };
        windows = std::make_unique<WindowGroup>(*shared, CMainWindow::secondaryWindowFactory(*shared));
    }
    BVDatabase database;
    BVPrefs prefs;
    ScriptedMessageSink messages;
    ChartWindowList charts;
    BigChartsChartProvider provider;
    FixedClock clock { kNow };
    ServiceSettings services;
    ProgramTaskRunner tasks;
    std::unique_ptr<WindowShared> shared;
    std::unique_ptr<WindowGroup> windows;
};

// Tells when a widget has painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Twenty columns of the held view, numbers and texts mixed.
const std::vector<int> kTwentyColumns
    = { 0, 1, 3, 4, 8, 9, 14, 15, 2, 5, 6, 7, 10, 11, 12, 13, 16, 17, 18, 19 };

std::unique_ptr<CMainWindow> openWindow(Shared& s)
{
    auto window = std::make_unique<CMainWindow>(*s.shared, *s.windows);
    QSignalSpy started(window.get(), &CMainWindow::started);
    if (!started.wait(60000))
        std::abort();
    return window;
}

// From an unloaded database file to the first paint of the list, as a start of the program
// does it: the first connection loads the file, the window fills its lists and shows.
void BM_StartToFirstPaint(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Shared s(folder);
        QElapsedTimer timer;
        timer.start();
        auto window = openWindow(s);
        PaintWatch watch;
        shownList(window.get())->viewport()->installEventFilter(&watch);
        window->show();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        shownList(window.get())->viewport()->removeEventFilter(&watch);
        state.counters["rows"] = modelOf(window.get(), CMainWindow::Held)->rowCount();
    }
}
BENCHMARK(BM_StartToFirstPaint)
    ->Arg(10000)
    ->ArgName("holdings")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Reading both views again: view model, model reset, column widths, selection kept.
void BM_RefillList20Columns(benchmark::State& state)
{
    Folder folder(kLargeHoldings);
    Shared s(folder);
    auto window = openWindow(s);
    window->applyColumns(CMainWindow::Held, kTwentyColumns);
    window->show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        window->refillLists();
    state.counters["rows"] = modelOf(window.get(), CMainWindow::Held)->rowCount();
}
BENCHMARK(BM_RefillList20Columns)->Unit(benchmark::kMillisecond);

// A selection change in selected-only mode, as the window's timer tick sees it: the selected
// ids, then the summary of those rows. Alternates between all rows and one row.
void BM_SelectionSelectedOnly(benchmark::State& state)
{
    Folder folder(kLargeHoldings);
    Shared s(folder);
    auto window = openWindow(s);
    window->show();
    checkOf(window.get(), "selectedOnlyCheck")->setChecked(true);
    QCoreApplication::processEvents();
    HoldingListView* list = shownList(window.get());
    bool all = false;
    for (auto _ : state) {
        all = !all;
        if (all)
            list->selectAll();
        else
            list->selectRow(all ? 0 : 1);
    }
    state.counters["rows"] = modelOf(window.get(), CMainWindow::Held)->rowCount();
}
BENCHMARK(BM_SelectionSelectedOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
