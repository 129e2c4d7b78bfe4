// The finders as the portfolio window opens them: Tools "Symbol Finder" and "Historical Price"
// in browse mode, and the quote bar's "S" and "H".
#include "tests/ui/main/window_fixture.h"

#include "tests/ui/main/dialog_driver.h"

#include "testutil/message_lines.h"
#include "ui/main/actions.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/quote_bar.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/research/symbol_finder_dialog.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// What the price finder showed when it opened.
struct PriceFinderSeen {
    QString symbol;
    QDate period;
    bool selectShown = true;
};

// Runs the window's command, which should open the price finder; notes what it shows and closes
// it (a lookup it started on its own is let finish first).
bool priceFinderOf(CMainWindow* w, Action command, PriceFinderSeen& seen)
{
    std::shared_ptr<Drive> state = drive<CDlgHistoricalPriceFinder>([&seen](CDlgHistoricalPriceFinder* d) {
        seen.symbol = d->symbolEdit()->text();
        seen.period = d->periodPicker()->date();
        seen.selectShown = d->selectButton()->isVisibleTo(d);
        d->reject();
    });
    w->runCommand(command);
    state->over = true;
    return state->ran;
}

// The quote bar's button with that caption ("S", "C", "I", "H").
QPushButton* quoteBarButton(CMainWindow* w, const QString& text)
{
    for (QPushButton* b : quoteBarOf(w)->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class FinderCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void symbolFinderBrowsesFromToolsAndPicksForTheQuoteBar()
    {
        WindowFixture f(true);
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        CMainWindow* w = f.open(p);

        std::shared_ptr<Drive> browsed = drive<CDlgSymbolFinder>([](CDlgSymbolFinder* d) {
            QCOMPARE(d->windowTitle(), u"Symbol Finder"_s);
            QVERIFY(!d->selectionMode());
            QVERIFY(!d->selectButton()->isVisibleTo(d));
            d->reject();
        });
        w->runCommand(Action::SymbolFinder);
        browsed->over = true;
        QVERIFY(browsed->ran);
        QVERIFY(!browsed->leftOpen);

        // "S": the symbol picked goes into the quote bar's edit.
        std::shared_ptr<Drive> picked = drive<CDlgSymbolFinder>([](CDlgSymbolFinder* d) {
            QVERIFY(d->selectionMode());
            QTest::keyClicks(d->searchEdit(), u"tailspin"_s);
            d->find();
            QCOMPARE(d->rowCount(), 1);
            d->resultList()->selectRow(0);
            d->select();
        });
        QVERIFY(quoteBarButton(w, u"S"_s));
        quoteBarButton(w, u"S"_s)->click();
        picked->over = true;
        QVERIFY(picked->ran);
        QVERIFY(!picked->leftOpen);
        QCOMPARE(namedChild<QLineEdit>(quoteBarOf(w), "quoteSymbol")->text(), u"TLSP"_s);
        QCOMPARE(takeMessages(f.messages), QStringList());
    }

    void priceFinderStartsOnTheSelectedSecurity()
    {
        WindowFixture f(true);
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        const int32_t cash = f.addCash(p, 100000, "Savings");
        const int32_t acme = f.addPosition(
            p, "ACME", 100, 2550, QDateTime(QDate(2024, 3, 5), QTime(10, 0)).toSecsSinceEpoch());
        const int32_t old = f.addPosition(p, "CNTS", 10, 12000, 0); // no purchase date
        CMainWindow* w = f.open(p);
        const QDate thisMonth(2026, 12, 1); // the fixture's clock

        // Cash rows are passed over; the first security names the symbol and the month.
        listOf(w, CMainWindow::Held)->selectIds({ cash, acme });
        PriceFinderSeen seen;
        QVERIFY(priceFinderOf(w, Action::Price, seen));
        QCOMPARE(seen.symbol, u"ACME"_s);
        QCOMPARE(seen.period, QDate(2024, 3, 1));
        QVERIFY(!seen.selectShown); // browse mode

        // A purchase date of 0 is the first moment of 1970 in UTC: its local month when that is
        // still 1970, else (west of Greenwich, 1969) the current month.
        listOf(w, CMainWindow::Held)->selectIds({ old });
        QVERIFY(priceFinderOf(w, Action::Price, seen));
        QCOMPARE(seen.symbol, u"CNTS"_s);
        const QDate epoch = QDateTime::fromSecsSinceEpoch(0).date();
        QCOMPARE(seen.period, epoch.year() == 1970 ? QDate(1970, 1, 1) : thisMonth);

        // Nothing selected: no symbol, the current month.
        listOf(w, CMainWindow::Held)->selectIds({});
        QVERIFY(priceFinderOf(w, Action::Price, seen));
        QCOMPARE(seen.symbol, QString());
        QCOMPARE(seen.period, thisMonth);

        // "H" of the quote bar: the symbol typed there, the current month.
        QTest::keyClicks(namedChild<QLineEdit>(quoteBarOf(w), "quoteSymbol"), u"hwf"_s);
        std::shared_ptr<Drive> state
            = drive<CDlgHistoricalPriceFinder>([&seen](CDlgHistoricalPriceFinder* d) {
                  seen.symbol = d->symbolEdit()->text();
                  seen.period = d->periodPicker()->date();
                  seen.selectShown = d->selectButton()->isVisibleTo(d);
                  d->reject();
              });
        QVERIFY(quoteBarButton(w, u"H"_s));
        quoteBarButton(w, u"H"_s)->click();
        state->over = true;
        QVERIFY(state->ran);
        QCOMPARE(seen.symbol, u"HWF"_s);
        QCOMPARE(seen.period, thisMonth);
        QVERIFY(!seen.selectShown);
        QCOMPARE(takeMessages(f.messages), QStringList());
    }
};

QTEST_MAIN(FinderCommandsTest)
#include "finder_commands_test.moc"
