// The chart window against the local finance service, started in this process on 127.0.0.1.
#include "ui/chart/chart_window.h"

#include "testutil/recording_transport.h"
#include "testutil/scripted_message_sink.h"
#include "testutil/temp_home.h"
#include "tools/market/market_server.h"
#include "ui/common/chart_window_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Monday 14 December 2026, 15:30 UTC: 10:30 in New York, markets open.
constexpr int64_t kMonday1030 = 1797262200;

// Hidden and system entries count too, so a leftover dot file or dangling link makes the list
// non-empty and fails the check in cleanup().
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

// Qt Test runs every slot on one object, with init() before a test and cleanup() after it. Server,
// folders and provider are built anew in init(), while the members held by value live on from test
// to test and are cleared or overwritten there.
class ChartWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::unique_ptr<QTemporaryDir> privateDir;
    std::unique_ptr<sim::MarketServer> server;
    ServiceSettings settings;
    // Declared before `charts`, which keeps a pointer to it, so at destruction the provider goes
    // first.
    RecordingTransport transport;
    std::unique_ptr<BigChartsChartProvider> charts;
    ScriptedMessageSink sink;

    // The last URL the chart provider asked for.
    QString lastUrl() const
    {
        // An empty string when nothing was recorded makes a URL check fail normally, where back()
        // on an empty container would be undefined.
        return transport.urls.empty() ? QString() : QString::fromStdString(transport.urls.back());
    }

    std::unique_ptr<CDlgChart> makeWindow()
    {
        // The window works on the fixture's provider, sink and private folder. As a local of the
        // test it is destroyed before cleanup() looks into that folder, so files it removes on
        // destruction are not counted as left over.
        auto w = std::make_unique<CDlgChart>(*charts, sink, privateDir->path().toStdString());
        w->setQuoteSettings(settings);
        return w;
    }
    // Opens the window and waits for its first drawing.
    void open(CDlgChart& w, const std::vector<std::string>& symbols, const ChartProviderParams& params = {})
    {
        // The wait is for a count of exactly 1, so this suits a window that has not drawn yet.
        // Later drawings go through redraw().
        w.openChart(symbols, params);
        QTRY_COMPARE_WITH_TIMEOUT(w.updateCount(), 1, 15000);
    }
    // Runs `action` and waits for the redraw it causes.
    template <typename F> void redraw(CDlgChart& w, F action)
    {
        // The count is read before the action because the action may redraw before it returns. The
        // wait wants exactly one more: if the count has already gone from 1 to 3 when it is looked
        // at, the comparison with 2 times out.
        const int before = w.updateCount();
        action();
        QTRY_COMPARE_WITH_TIMEOUT(w.updateCount(), before + 1, 15000);
    }

private slots:
    void init()
    {
        home = std::make_unique<TempHome>();
        privateDir = std::make_unique<QTemporaryDir>();
        sim::ServerConfig config;
        // A fixed clock keeps the served market data independent of the day and hour the test
        // runs.
        config.clock = [] { return kMonday1030; };
        server = std::make_unique<sim::MarketServer>(config);
        const int port = server->start(0);
        QVERIFY(port > 0);
        // The port is known only once the server has started, so the host names are put together
        // after that. All three lead to the same server.
        const std::string p = ":" + std::to_string(port);
        settings.quoteHost = "finance.localhost" + p;
        settings.chartHost = "charts.localhost" + p;
        settings.siteHost = "bourselle.localhost" + p;
        settings.timeoutMs = 10000;
        // The recorder outlives a test, so URLs from the previous one must go or lastUrl() could
        // return them.
        transport.urls.clear();
        charts = std::make_unique<BigChartsChartProvider>(&transport);
        charts->setSettings(settings);
        sink.clear();
    }
    void cleanup()
    {
        // failedDownloadShowsTheFailureText() has already stopped the server when it gets here, so
        // stop() must put up with a second call.
        server->stop();
        // Charts and pages never stay behind: not in the data folder, not in the private one.
        QCOMPARE(entries(QString::fromStdString(home->path())), QStringList());
        QCOMPARE(entries(privateDir->path()), QStringList());
        // A window that set a busy cursor for a download must have taken it back, or it would stay
        // for the whole application.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void oneSymbolShowsChartAndQuoteLine()
    {
        auto w = makeWindow();
        // The symbol goes in as lower case; the title, the field and the request below all expect
        // capitals.
        open(*w, { "acme" });
        QCOMPARE(w->windowTitle(), u"Chart for ACME"_s);
        QCOMPARE(w->symbolsField()->text(), u"ACME"_s);
        QVERIFY(w->showsImage());
        QCOMPARE(w->image().size(), QSize(579, 335));
        QVERIFY2(w->page().contains(u"<img src=\"chart:image-1\">"_s), qPrintable(w->page()));
        QVERIFY2(
            w->quoteLine().startsWith(u"ACME (Acme Widgets Corporation)  "_s), qPrintable(w->quoteLine()));
        QVERIFY2(w->quoteLine().contains(u"  Vol: "_s), qPrintable(w->quoteLine()));
        QVERIFY(w->removeButton()->isEnabled());
        QVERIFY(lastUrl().contains(u"symb=ACME&size=1&time=1&freq=9&type=64&style=320"_s));
        QVERIFY(sink.entries().empty());
    }

    void indexQuoteLineHasNoVolume()
    {
        auto w = makeWindow();
        open(*w, { "^dji" });
        // The index line begins with a space, unlike the line for a stock in the test above.
        QVERIFY2(w->quoteLine().startsWith(u" ^DJI (Dow Jones Industrial Average)  "_s),
            qPrintable(w->quoteLine()));
        QVERIFY(!w->quoteLine().contains(u"Vol:"_s));
    }

    void unknownSymbolIsNamedInTheQuoteLine()
    {
        auto w = makeWindow();
        open(*w, { "zzzzq" });
        QCOMPARE(w->quoteLine(), u" No such ticker symbol \"ZZZZQ\""_s);
    }

    void severalSymbolsSortedWithoutDuplicatesAndNoQuoteLine()
    {
        auto w = makeWindow();
        // Four inputs come down to two symbols: blanks are trimmed and letters raised first, so
        // "acme" equals "ACME" and " cnts " equals "cnts", and what remains is sorted.
        open(*w, { "cnts", "ACME", "acme", " cnts " });
        QCOMPARE(w->symbolsField()->text(), u"ACME  CNTS"_s);
        QCOMPARE(w->windowTitle(), u"Chart for ACME, CNTS"_s);
        QCOMPARE(w->quoteLine(), QString());
        QVERIFY(w->showsImage());
        // The first symbol in sorted order becomes `symb` and the other goes to `comp`. The style
        // also changes, from 320 for a single symbol to 330 here.
        QVERIFY2(lastUrl().contains(u"symb=ACME&comp=CNTS&size=1"_s), qPrintable(lastUrl()));
        QVERIFY(lastUrl().endsWith(u"&type=64&style=330"_s));
    }

    void everyIntervalAndOptionReachesTheRequest()
    {
        auto w = makeWindow();
        open(*w, { "ACME" });
        const char* const times[9] = { "&time=1&freq=9", "&time=3&freq=8", "&time=4&freq=1", "&time=6&freq=1",
            "&time=7&freq=1", "&time=8&freq=1", "&time=10&freq=2", "&time=12&freq=2", "&time=13&freq=3" };
        // Counting down leaves interval 0 for last. A window opens with that one (time=1&freq=9),
        // so starting there would choose what is already set; this way each step is a real change.
        for (int i = 8; i >= 0; --i) {
            redraw(*w, [&] { w->chooseInterval(i); });
            QVERIFY2(lastUrl().contains(QLatin1StringView(times[i])), qPrintable(lastUrl()));
            QCOMPARE(w->intervalButton()->text(), CDlgChart::intervalLabel(i).remove(u'&'));
            // Each interval action carries its index as data. The result stays -1 if no action is
            // checked, which matches no interval.
            int checked = -1;
            for (QAction* a : w->intervalMenu()->actions())
                if (a->isChecked())
                    checked = a->data().toInt();
            QCOMPARE(checked, i);
        }
        QCOMPARE(w->intervalMenu()->actions().size(), 11); // nine intervals, two separators

        struct Case {
            int box;
            const char* expected;
        };
        // The clicks add up, as no box is cleared between rows: row 1 expects ma=4 because box 0
        // is still checked, and the index list grows from DJIA to all three. The order of the rows
        // therefore matters.
        const Case cases[] = {
            { 0, "&ma=1&maval=50" },
            { 1, "&ma=4&maval=50" }, // both averages
            { 2, "&compidx=DJIA" },
            { 3, "&compidx=DJIA+NASDAQ" },
            { 4, "&compidx=DJIA+NASDAQ+SP500" },
        };
        for (const Case& c : cases) {
            redraw(*w, [&] { w->optionBox(c.box)->click(); });
            QVERIFY2(lastUrl().contains(QLatin1StringView(c.expected)), qPrintable(lastUrl()));
        }
        // A second click clears box 0, so of the two averages only the 200 one is left and ma goes
        // back from 4 to 1.
        redraw(*w, [&] { w->optionBox(0)->click(); });
        QVERIFY2(lastUrl().contains(u"&ma=1&maval=200"_s), qPrintable(lastUrl()));
        QVERIFY(w->params().compareSP500 && w->params().showMovingAvg200 && !w->params().showMovingAvg50);
        QVERIFY(w->showsImage());
    }

    void openTakesTheCallersParameters()
    {
        auto w = makeWindow();
        ChartProviderParams params;
        // Interval 5 is the sixth entry of the table in the test above, time=8&freq=1, and its
        // label is "Last Year".
        params.interval = 5;
        params.showMovingAvg200 = true;
        params.compareNasdaq = true;
        // The flag turns into size=2 in the request; the default parameters give size=1.
        params.sizeFlag = false;
        open(*w, { "ACME" }, params);
        QCOMPARE(w->intervalButton()->text(), u"Last Year"_s);
        QVERIFY(
            w->optionBox(1)->isChecked() && w->optionBox(3)->isChecked() && !w->optionBox(0)->isChecked());
        QVERIFY2(lastUrl().contains(u"symb=ACME&compidx=NASDAQ&size=2&time=8&freq=1&ma=1&maval=200"_s),
            qPrintable(lastUrl()));
    }

    void failedDownloadShowsTheFailureText()
    {
        auto w = makeWindow();
        server->stop(); // nothing answers any more
        // A failed download still counts as an update, otherwise open() would time out here.
        open(*w, { "ACME" });
        QVERIFY(!w->showsImage());
        QVERIFY2(w->page().contains(u"Unable to obtain stock chart"_s), qPrintable(w->page()));
        QCOMPARE(w->quoteLine(), u" Unable to get quote - please check your internet connection"_s);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(w->isVisible()); // still usable
        // The failure is told in the page and the quote line, with no message box on top.
        QVERIFY(sink.entries().empty());
    }

    void addEnterAndRemoveSymbols()
    {
        auto w = makeWindow();
        // Opening without symbols also counts as one update, though there is nothing to chart.
        open(*w, {});
        QCOMPARE(w->windowTitle(), u"Chart"_s);
        QVERIFY(!w->removeButton()->isEnabled());

        w->addSymbol(); // empty edit
        QCOMPARE(
            QString::fromStdString(sink.transcript()), u"Warning: Please specify the position's symbol.\n"_s);
        // The refused empty symbol must not cause a redraw, so the count stays where open() left
        // it.
        QCOMPARE(w->updateCount(), 1);

        // The second "msft" is a duplicate: it still redraws, which redraw() waits for, but the
        // list stays at three symbols.
        for (const char* s : { "ibm", "aapl", "MSFT", "msft" })
            redraw(*w, [&] {
                w->symbolEdit()->setText(QString::fromLatin1(s));
                w->addSymbol();
            });
        QCOMPARE(w->symbolsField()->text(), u"AAPL  IBM  MSFT"_s);
        QCOMPARE(w->windowTitle(), u"Chart for AAPL, IBM, MSFT"_s);
        QCOMPARE(w->symbolEdit()->text(), QString());

        // A caret inside IBM removes IBM only.
        w->symbolsField()->setCursorPosition(7);
        redraw(*w, [&] { w->removeSymbols(); });
        QCOMPARE(w->symbolsField()->text(), u"AAPL  MSFT"_s);
        // A selection from inside AAPL to inside MSFT removes both.
        w->symbolsField()->setSelection(2, 7);
        // In "AAPL  MSFT" the selection covers positions 2 to 8, from the second A of AAPL to the
        // F of MSFT. Touching part of a symbol is enough to remove it.
        redraw(*w, [&] { w->removeSymbols(); });
        QCOMPARE(w->symbolsField()->text(), QString());
        QCOMPARE(w->windowTitle(), u"Chart"_s);
        QCOMPARE(w->quoteLine(), QString());
        QCOMPARE(w->page(), QString());
        QVERIFY(!w->removeButton()->isEnabled());

        // Enter replaces the charted symbols by the typed one.
        redraw(*w, [&] {
            w->symbolEdit()->setText(u"ibm"_s);
            w->addSymbol();
        });
        // addSymbol() would have given "CNTS  IBM"; the Return key drops IBM.
        redraw(*w, [&] {
            w->symbolEdit()->setText(u"cnts"_s);
            QTest::keyClick(w->symbolEdit(), Qt::Key_Return);
        });
        QCOMPARE(w->symbolsField()->text(), u"CNTS"_s);
        QCOMPARE(w->symbolEdit()->text(), QString()); // typed letters became capitals, then the edit cleared

        // Escape redraws instead of closing.
        redraw(*w, [&] { QTest::keyClick(w.get(), Qt::Key_Escape); });
        QVERIFY(w->isVisible());
        // The one entry is the warning for the empty edit at the start; nothing since then has
        // added another.
        QCOMPARE(sink.entries().size(), size_t(1));
    }

    void typedSymbolBecomesUpperCase()
    {
        auto w = makeWindow();
        QTest::keyClicks(w->symbolEdit(), u"vod.l"_s);
        QCOMPARE(w->symbolEdit()->text(), u"VOD.L"_s);
    }

    void symbolFinderFillsTheSymbolEdit()
    {
        auto w = makeWindow();
        int asked = 0;
        w->setSymbolPicker([&](QWidget* parent, QString& symbol) {
            ++asked;
            // On failure QCOMPARE executes a plain `return;`, which does not compile in a lambda
            // returning bool. The inner lambda returns void and so gives it a place to stand.
            [&] { QCOMPARE(parent, static_cast<QWidget*>(w.get())); }();
            symbol = u"cnts"_s;
            return true;
        });
        w->symbolEdit()->setText(u"XX"_s);
        w->finderButton()->click();
        QCOMPARE(asked, 1);
        QCOMPARE(w->symbolEdit()->text(), u"CNTS"_s);
        // This picker changes the symbol and then returns false, which shows that the result
        // decides and not the changed text.
        w->setSymbolPicker([](QWidget*, QString& symbol) {
            symbol = u"ZZZ"_s;
            return false;
        });
        w->findSymbol();
        QCOMPARE(w->symbolEdit()->text(), u"CNTS"_s); // cancelled: unchanged
    }

    void severalWindowsAllClosedAtExit()
    {
        ChartWindowList list;
        // A QPointer becomes null when its window is deleted, so the loops below can tell closed
        // windows from deleted ones.
        QList<QPointer<CDlgChart>> windows;
        for (const char* s : { "ACME", "CNTS", "^DJI" }) {
            auto* w = new CDlgChart(*charts, sink, privateDir->path().toStdString());
            w->setQuoteSettings(settings);
            // The handler refers to the local `list`, so the windows must be gone before this
            // function returns.
            connect(w, &CDlgChart::closed, this, [&list](CDlgChart* closed) { list.remove(closed); });
            list.add(w);
            w->openChart({ s }, {});
            windows.append(w);
        }
        for (const auto& w : windows)
            QTRY_COMPARE_WITH_TIMEOUT(w->updateCount(), 1, 15000);
        QCOMPARE(list.count(), 3);

        // One closed by the user first: it leaves the list and is deleted.
        windows[1]->close();
        // Deletion may wait for the event loop, hence a check that keeps trying.
        QTRY_VERIFY(windows[1].isNull());
        QCOMPARE(list.count(), 2);

        list.closeAll();
        QCOMPARE(list.count(), 0);
        for (const auto& w : windows)
            QVERIFY(!w || !w->isVisible());
        // closeAll empties the list first, so the closed windows are deleted by whoever owns them;
        // here nobody does, so delete what is left.
        for (const auto& w : windows)
            delete w.data();
    }

    void closingDuringADownloadWaitsForIt()
    {
        auto* w = new CDlgChart(*charts, sink, privateDir->path().toStdString());
        w->setQuoteSettings(settings);
        QPointer<CDlgChart> guard(w);
        // The spy has to exist before openChart(), or a signal sent during that call would be
        // missed.
        QSignalSpy closed(w, &CDlgChart::closed);
        // Close as soon as the chart request is under way (its events are dispatched meanwhile).
        connect(
            w, &CDlgChart::windowTitleChanged, w, [w] { QTimer::singleShot(0, w, [w] { w->close(); }); },
            Qt::SingleShotConnection);
        // Setting the title triggers the handler above. Its zero timer puts the close off until
        // events are next handled, which happens while the request is running, and the single-shot
        // connection keeps later title changes from closing again.
        w->openChart({ "ACME" }, {});
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
        // The drawing was completed although the close was asked for during the download, so the
        // window's data was not pulled away from under it.
        QCOMPARE(w->updateCount(), 1);
        QVERIFY(!w->isVisible());
        // The guard is null if the window has been deleted by then, and deleting null does
        // nothing.
        delete guard.data();
    }
};

QTEST_MAIN(ChartWindowTest)
#include "chart_window_test.moc"
