// The main window's chart, print, options, column and about commands, driven offscreen.
#include "window_fixture.h"

#include "store/store.h"
#include "ui/chart/chart_window.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/columns_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main/actions.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/main_commands.h"
#include "ui/performance/performance_window.h"
#include "ui/widgets/color_button.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs `action` on the next modal dialog of type T as soon as it shows.
template <typename T, typename F> void whenModal(F action)
{
    // The zero timer is only queued here and fires in the event loop that the modal dialog runs,
    // so call this before the command that opens the dialog. It fires once: a second dialog needs
    // a second call. The action must end in accept() or reject(), or the command under test does
    // not return.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // QVERIFY returns from this lambda only. A missing dialog marks the test as failed, but
        // the test function itself runs on.
        QVERIFY(dialog);
        action(dialog);
    });
}

} // namespace

// Commands run on a real main window, while hooks and records in the fixture replace what would
// leave the process: printer choice, message boxes, browser, source switch. The usual order is to
// set the hooks, open the window, queue the dialog's handler, run the command and then compare
// preferences, windows or messages.
class ResearchCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void chartWindowsOpenAndCloseAtExit()
    {
        WindowFixture f(true);
        f.chartProvider.setSettings(f.services);
        QTemporaryDir passing;
        // QTemporaryDir::path() has no slash at its end, so one is added here.
        f.shared->temporaryFolder = passing.path().toStdString() + "/";
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        w->commands()->openChart({ "acme", "cnts" });
        w->commands()->quoteBarChart(u"^dji"_s);
        w->commands()->quoteBarChart(QString()); // an empty chart window
        QCOMPARE(f.charts.count(), 3);
        // QPointer turns null when its window is deleted, so the list can still be read after exit
        // has closed the charts.
        QList<QPointer<CDlgChart>> charts;
        for (QWidget* c : f.charts.windows())
            charts << qobject_cast<CDlgChart*>(c);
        for (const auto& c : charts) {
            QVERIFY(c);
            // Polls with the event loop running, for up to 15 seconds, until the window has
            // updated exactly once. The chart without symbols has to count its one update too.
            QTRY_COMPARE_WITH_TIMEOUT(c->updateCount(), 1, 15000);
        }
        // The symbols were given in lower case and the title shows them in upper case. The windows
        // come in the order they were opened.
        QCOMPARE(charts[0]->windowTitle(), u"Chart for ACME, CNTS"_s);
        QCOMPARE(charts[1]->windowTitle(), u"Chart for ^DJI"_s);
        QCOMPARE(charts[2]->windowTitle(), u"Chart"_s);
        QVERIFY(charts[0]->showsImage());

        // Exit with chart windows open asks first, then closes them all.
        f.messages.script({ MessageSink::Answer::Yes });
        // The scripted Yes has to be in place before this call, because exit() puts its question
        // while it runs.
        QVERIFY(w->group().exit());
        QCOMPARE(f.messages.lastText(), std::string("Are you sure you want to exit Bourselle?"));
        // Compared without waiting, so the windows must have left the list by the time exit()
        // returns.
        QCOMPARE(f.charts.count(), 0);
        for (const auto& c : charts)
            QVERIFY(!c || !c->isVisible());
        // Drawing and closing the charts must leave no file behind in the temporary folder.
        QCOMPARE(QDir(passing.path()).entryList(QDir::Files), QStringList());
    }

    void printWritesThePdfTheUserChose()
    {
        WindowFixture f;
        QTemporaryDir passing, out;
        f.shared->temporaryFolder = passing.path().toStdString() + "/";
        const QString pdf = out.filePath(u"report.pdf"_s);
        // The hook takes the place of the printer dialog: it points the printer at a PDF file, and
        // true lets the printing go ahead.
        f.shared->choosePrinter = [pdf](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        };
        const int32_t id = f.addPortfolio("Growth & Co");
        f.addCash(id, 150000, "Rainy day");
        CMainWindow* w = f.open(id);
        w->runCommand(Action::Print);
        // QFileInfo gives size 0 for a file that does not exist, so this one check covers both a
        // missing and an empty PDF.
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(f.messages.entries().empty());
        // The words on the page are checked only where pdftotext is installed; elsewhere the test
        // rests on the file size alone.
        if (!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()) {
            QProcess p;
            p.start(u"pdftotext"_s, { pdf, u"-"_s });
            QVERIFY(p.waitForFinished(60000));
            // No-break spaces become plain ones, since contains() compares character by character
            // and the expected texts use plain spaces.
            const QString text = QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xA0), u' ');
            // The ampersand must reach the page as typed, and the cash holding must not count as a
            // position, hence a total of 0.
            for (const QString& s : { u"Growth & Co"_s, u"Rainy day"_s, u"Total: 0 position(s)"_s })
                QVERIFY2(text.contains(s), qPrintable(text));
        }
    }

    void optionsChangeMarketAndColours()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        whenModal<CDlgOptions>([](CDlgOptions* d) {
            // The blank before the name is part of the item's text. findText matches the whole
            // text by default and would return -1 without it.
            d->marketList()->setCurrentIndex(d->marketList()->findText(u" Canada"_s));
            d->alternateColorButton()->setColor(QColor(1, 2, 3));
            d->accept();
        });
        w->runCommand(Action::Options);
        QCOMPARE(f.prefs.general.market, 5);
        QCOMPARE(f.prefs.general.alternateRowColor, (RgbColor { 1, 2, 3 }));
        // This time the market is changed and the dialog cancelled, so the 5 saved by the first
        // round must still stand.
        whenModal<CDlgOptions>([](CDlgOptions* d) {
            d->marketList()->setCurrentIndex(0);
            d->reject();
        });
        w->runCommand(Action::Options);
        QCOMPARE(f.prefs.general.market, 5);
    }

    void optionsSwitchTheSourceOfPricesAndTheNote()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        w->runCommand(Action::NewWindow);
        QCOMPARE(f.windowList().size(), 1);
        // Two windows are open now but the list holds one, which is taken as the window the
        // command just made.
        CMainWindow* second = f.windowList().first();
        // Without the application's switch the dialog offers no choice of source.
        whenModal<CDlgOptions>([](CDlgOptions* d) {
            QVERIFY(!d->liveButton());
            d->reject();
        });
        w->runCommand(Action::Options);
        // isHidden() asks about the label's own state, so the answer does not depend on whether
        // its window is on screen.
        QVERIFY(!labelOf(w, "sourceNote")->isHidden());
        QCOMPARE(labelOf(w, "sourceNote")->text(), u"Simulated prices, not real market data"_s);

        std::vector<ServiceSettings::Source> switched;
        // The hook records the call and also writes the new source to the shared services, as the
        // later steps count on it having changed. True reports that the switch worked.
        f.shared->switchSource = [&](ServiceSettings::Source s) {
            switched.push_back(s);
            f.shared->services.source = s;
            return true;
        };
        whenModal<CDlgOptions>([](CDlgOptions* d) {
            QVERIFY(d->simulatedButton()->isChecked());
            d->liveButton()->setChecked(true);
            d->accept();
        });
        w->runCommand(Action::Options);
        QCOMPARE(switched, std::vector<ServiceSettings::Source> { ServiceSettings::Source::Live });
        QVERIFY(labelOf(w, "sourceNote")->isHidden());
        // The command ran from the first window, yet the note must go from the second as well.
        QVERIFY(labelOf(second, "sourceNote")->isHidden());

        // Cancel and an unchanged choice switch nothing.
        whenModal<CDlgOptions>([](CDlgOptions* d) {
            d->simulatedButton()->setChecked(true);
            d->reject();
        });
        w->runCommand(Action::Options);
        // Live is already the source here, so accepting the dialog untouched must not call the
        // hook again; the count stays at 1.
        whenModal<CDlgOptions>([](CDlgOptions* d) { d->accept(); });
        w->runCommand(Action::Options);
        QCOMPARE(switched.size(), size_t(1));

        whenModal<CDlgOptions>([](CDlgOptions* d) {
            d->simulatedButton()->setChecked(true);
            d->accept();
        });
        second->runCommand(Action::Options);
        QCOMPARE(switched.back(), ServiceSettings::Source::Simulated);
        QVERIFY(!labelOf(w, "sourceNote")->isHidden());
        QVERIFY(!labelOf(second, "sourceNote")->isHidden());
    }

    void chosenColumnsShowAtOnce()
    {
        WindowFixture f;
        const int32_t id = f.addPortfolio("P");
        f.addPosition(id, "ACME", 10, 1000);
        CMainWindow* w = f.open(id);
        // Taking out row 0 leaves a list that starts with column 1, so the table's first header
        // becomes Name.
        whenModal<CDlgChooseColumnsNew>([](CDlgChooseColumnsNew* d) {
            d->list()->setCurrentRow(0);
            d->removeColumn();
            d->accept();
        });
        w->runCommand(Action::ChooseColumns);
        const std::vector<int> expected = { 1, 3, 4, 8, 9, 14, 15 };
        QCOMPARE(w->columns(CMainWindow::Held), expected);
        QCOMPARE(modelOf(w, CMainWindow::Held)->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            u"Name"_s);
        // The preferences are compared only after storeState(), so the test does not claim that
        // accepting the dialog already saves them.
        w->storeState();
        QCOMPARE(f.prefs.general.heldColumns, expected);
    }

    void aboutBoxOpensTheHomePage()
    {
        WindowFixture f;
        CMainWindow* w = f.open();
        whenModal<CDlgAbout>([](CDlgAbout* d) {
            QVERIFY(d->linkButton()->isVisible());
            d->linkButton()->click();
            d->accept();
        });
        w->runCommand(Action::About);
        QCOMPARE(f.openedUrls.size(), size_t(1));
        QVERIFY(QString::fromStdString(f.openedUrls[0]).startsWith(u"http://bourselle.localhost"_s));
    }

    void aboutLinkWithoutABrowserGivesTheAddress()
    {
        WindowFixture f;
        f.browserFailure = "Unable to detect a web browser to launch";
        f.messages.script({ MessageSink::Answer::No }); // no first portfolio now
        CMainWindow* w = f.open();
        // The question comes from the event loop after open() returns. Waiting for it here keeps
        // it apart from the browser message, which must then be the second entry.
        QTRY_COMPARE(f.messages.entries().size(), size_t(1)); // the welcome question
        whenModal<CDlgAbout>([](CDlgAbout* d) {
            d->linkButton()->click();
            d->accept();
        });
        w->runCommand(Action::About);
        // The address is recorded even though the launch fails, and the message must name that
        // same address.
        QCOMPARE(f.openedUrls.size(), size_t(1));
        QCOMPARE(f.messages.entries().size(), size_t(2));
        QCOMPARE(f.messages.lastText(), formatMessage(kMsgBrowserFailed, f.openedUrls[0]));
    }

    void printPreviewFromTheFileMenu()
    {
        WindowFixture f;
        QTemporaryDir passing;
        f.shared->temporaryFolder = passing.path().toStdString() + "/";
        const int32_t id = f.addPortfolio("Growth");
        f.addCash(id, 150000, "Rainy day");
        CMainWindow* w = f.open(id);
        QAction* item = menuItemOf(w, Action::PrintPreview);
        QVERIFY(item);
        QCOMPARE(item->text(), u"Print Pre&view..."_s);
        const QList<QAction*> file = w->menuBar()->actions().constFirst()->menu()->actions();
        // Preview must stand directly below Print in the first menu.
        QCOMPARE(file.indexOf(item), file.indexOf(menuItemOf(w, Action::Print)) + 1);
        bool shown = false;
        whenModal<QPrintPreviewDialog>([&shown](QPrintPreviewDialog* d) {
            shown = true;
            d->reject();
        });
        item->trigger();
        QVERIFY(shown);
        QVERIFY(f.messages.entries().empty());
        // Without a portfolio there is nothing to preview.
        w->showPortfolio(0);
        bool again = false;
        // whenModal would fail the test when no dialog is up, which is the expected result here.
        // Should a preview open all the same, it is noted and closed so that the test can go on.
        QTimer::singleShot(0, [&again] {
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
                again = true;
                d->reject();
            }
        });
        item->trigger();
        // With no dialog there is no inner event loop, so this wait lets the timer run before the
        // flag is read and while the flag still exists.
        QTest::qWait(20);
        QVERIFY(!again);
    }

    void performanceOpensOneWindowPerPortfolio()
    {
        WindowFixture f;
        const int32_t first = f.addPortfolio("P");
        const int32_t second = f.addPortfolio("Q");
        CMainWindow* w = f.open(first);
        // Without the store there is no history to compute from: said, nothing opened.
        menuItemOf(w, Action::Performance)->trigger();
        QCOMPARE(f.messages.lastText(), std::string(messageText(kMsgHistoryStoreNeeded)));
        QCOMPARE(f.charts.count(), 0);

        Store store;
        QVERIFY(store.open(f.home.file(Store::kFileName), StoreAccess::Create).ok());
        f.shared->store = &store;
        QPushButton* button = w->findChild<QPushButton*>(u"PerformanceButton"_s);
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Button and menu are both used for the same portfolio, and the second request must not
        // add a window: the count stays at 1.
        menuItemOf(w, Action::Performance)->trigger();
        QCOMPARE(f.charts.count(), 1);
        auto* opened = qobject_cast<PerformanceWindow*>(f.charts.windows().constFirst());
        QVERIFY(opened && opened->isVisible());
        QCOMPARE(opened->windowTitle(), u"Performance - P"_s);
        w->showPortfolio(second);
        menuItemOf(w, Action::Performance)->trigger();
        QCOMPARE(f.charts.count(), 2);

        // Closing one drops it from the list; Exit closes the others.
        opened->reject();
        // Polled, as the window may leave the list only once events have run.
        QTRY_COMPARE(f.charts.count(), 1);
        f.messages.script({ MessageSink::Answer::Yes });
        QVERIFY(w->group().exit());
        QCOMPARE(f.charts.count(), 0);
        // The store is declared after the fixture and so destroyed before it; clearing the pointer
        // keeps the fixture from holding a dead store while it is torn down.
        f.shared->store = nullptr;
    }

    void disclaimerAtStartUntilTurnedOff()
    {
        WindowFixture f;
        int shown = 0;
        // Replaces the disclaimer dialog and counts its showings. The false it returns is what
        // must turn the preference off.
        f.shared->runDisclaimer = [&shown](QWidget*, bool) {
            ++shown;
            return false; // "Don't show this message again" checked, OK
        };
        f.prefs.general.showDisclaimer = true;
        f.open();
        QTRY_COMPARE(shown, 1);
        QVERIFY(!f.prefs.general.showDisclaimer);
    }
};

QTEST_MAIN(ResearchCommandsTest)
#include "research_commands_test.moc"
