// A portfolio window on a temporary data folder, with the scripted message sink, a fixed clock
// and, when asked for, the local finance service running in this process.
#pragma once

#include "app/program_task_runner.h"
#include "base/clock.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/portfolio.h"
#include "market/chart_provider.h"
#include "tests/ui/main/window_widgets.h"
#include "testutil/database_file.h"
#include "testutil/scripted_message_sink.h"
#include "testutil/scripted_notification_sink.h"
#include "testutil/temp_home.h"
#include "tools/market/market_server.h"
#include "ui/common/chart_window_list.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"
#include "view/alerts.h"
#include "view/prefs.h"
#include "view/textformat.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

// A Monday, 10:30 in New York: the simulated markets are open.
constexpr int64_t kMonday1030 = 1797262200;

class WindowFixture {
public:
    explicit WindowFixture(bool withService = false)
    {
        setViewLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        database.create();
        prefs.setFile(home.file("Bourselle.ini"));
        prefs.load();
        if (withService)
            startService();
        shared = std::make_unique<WindowShared>(
            database, prefs, messages, charts, chartProvider, clock, services, tasks);
        windows = std::make_unique<WindowGroup>(*shared, CMainWindow::secondaryWindowFactory(*shared));
        shared->dataFolder = home.path();
        shared->temporaryFolder = home.path();
        shared->connectionProbe = [this] { return online; };
        shared->openUrl = [this](const std::string& url, std::string& reason) {
            openedUrls.push_back(url);
            reason = browserFailure;
            return browserFailure.empty();
        };
        // Alerts are looked at after every Update; their notifications are recorded.
        shared->alertState = &alertState;
        shared->notifier = &notifications;
        shared->chooseExportFile = [this](const std::string&) { return exportPath; };
        // The start-up disclaimer is answered at once, leaving the setting as it is.
        shared->runDisclaimer = [](QWidget*, bool showAgain) { return showAgain; };
        // The data is set up through a connection of its own, as another window would.
        setup = database.connect(&setupWindow);
        // A record dialog that a command opens and no test drives (the new-portfolio dialog after
        // the welcome question, say) is cancelled, so no test waits on it.
        dialogCloser.setInterval(50);
        QObject::connect(&dialogCloser, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && cancelUndrivenDialogs)
                dialog->reject();
        });
        dialogCloser.start();
    }
    ~WindowFixture()
    {
        for (const QPointer<CMainWindow>& w : windowList()) {
            if (w && w != window.get())
                delete w.data();
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (server)
            server->stop();
        resetViewLocale();
    }

    void startService()
    {
        sim::ServerConfig config;
        config.clock = [this] { return clock.now(); };
        config.version = { 0, 15, 9 };
        server = std::make_unique<sim::MarketServer>(config);
        const int port = server->start(0);
        const std::string p = ":" + std::to_string(port);
        services.quoteHost = "finance.localhost" + p;
        services.chartHost = "charts.localhost" + p;
        services.siteHost = "bourselle.localhost" + p;
        services.timeoutMs = 10000;
    }

    int32_t addPortfolio(const std::string& name)
    {
        BVPortfolioItem p;
        p.name = name;
        database.addPortfolio(setup, p);
        return p.id;
    }
    int32_t addPosition(int32_t portfolio, const std::string& symbol, uint32_t qty, uint32_t priceCents,
        int64_t bought = kMonday1030 - 400 * 86400)
    {
        BVStockHoldingItem s;
        s.name = symbol;
        s.qty = qty;
        s.buyPricePerShare = priceCents;
        s.purchaseDate = bought;
        int32_t id = 0;
        database.addStockHolding(setup, portfolio, s, id);
        return id;
    }
    int32_t addCash(int32_t portfolio, uint32_t cents, const std::string& description)
    {
        int32_t id = 0;
        database.addCashHolding(setup, portfolio, cents, description, id);
        return id;
    }
    int32_t addMargin(int32_t portfolio, uint32_t cents, const std::string& description)
    {
        int32_t id = 0;
        database.addMarginHolding(setup, portfolio, cents, description, id);
        return id;
    }

    // Opens the main window on the portfolio (0: none) and waits for its start-up.
    CMainWindow* open(int32_t portfolio = 0)
    {
        prefs.general.defaultPortfolio = portfolio;
        window = std::make_unique<CMainWindow>(*shared, *windows);
        QSignalSpy started(window.get(), &CMainWindow::started);
        if (!started.wait(5000))
            qWarning("the window did not start");
        window->checkConnection();
        return window.get();
    }

    QList<QPointer<CMainWindow>> windowList() const
    {
        QList<QPointer<CMainWindow>> open;
        for (GroupedWindow* w : windows->secondaryWindows())
            open.append(qobject_cast<CMainWindow*>(w->widget()));
        return open;
    }

    TempHome home;
    BVDatabase database { home.file("Bourselle.db") };
    BVPrefs prefs;
    ScriptedMessageSink messages;
    AlertState alertState { home.file("Bourselle.alerts") };
    ScriptedNotificationSink notifications;
    ChartWindowList charts;
    BigChartsChartProvider chartProvider;
    FixedClock clock { kMonday1030 };
    ServiceSettings services;
    std::unique_ptr<sim::MarketServer> server;
    ProgramTaskRunner tasks { DataFolder(home.path()) };
    std::unique_ptr<WindowShared> shared;
    std::unique_ptr<WindowGroup> windows;
    FakeWindow setupWindow;
    BVDatabaseConn* setup = nullptr;
    bool online = true;
    std::string exportPath;
    std::vector<std::string> openedUrls;
    // Not empty: no browser can be started, for this reason.
    std::string browserFailure;
    std::unique_ptr<CMainWindow> window;
    QTimer dialogCloser;
    bool cancelUndrivenDialogs = true;
};
