// The Performance window: computed from the history held, loaded from the simulated market
// started in the test, its period picker, its deposits and withdrawals, and a close during a
// load.
#include "analysis/store_link.h"
#include "base/messages.h"
#include "data/database_fixture.h"
#include "testutil/local_service.h"
#include "testutil/message_lines.h"
#include "ui/performance/cash_flows_dialog.h"
#include "ui/performance/performance_chart.h"
#include "ui/performance/performance_window.h"
#include "view/textformat.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int32_t day(const char* iso)
{
    // The text must be a valid ISO day, as the result is used without a check.
    return *parseIsoDay(iso);
}

QString text(const PerformanceWindow& w, const char* name)
{
    // A missing label yields a marker text, so the comparison fails and shows it instead of
    // crashing on null.
    QLabel* label = w.figure(name);
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

// init() gives each test a new database, store and link, while the service, clock and sink are
// shared. Tests put their trades, flows and closes in place first and then call window(), because
// the window computes on opening.
class PerformanceWindowTest : public QObject {
    Q_OBJECT
private:
    LocalFinanceService service; // Monday 14 December 2026
    FixedClock clock { LocalFinanceService::kMonday1030 };
    ScriptedMessageSink sink;
    // Held by pointer so that each test can replace the database together with its temporary
    // folder; the Store object is reused and reopened instead.
    std::unique_ptr<ConnectedDatabase> data;
    Store store;
    std::unique_ptr<StoreLink> link;
    int32_t portfolio = 0;

    int32_t buy(const std::string& symbol, uint32_t qty, uint32_t priceCents, const char* iso)
    {
        BVStockHoldingItem p;
        p.name = symbol;
        p.qty = qty;
        // Prices are in cents, so 10000 is 100.00 a share; no commission is set.
        p.buyPricePerShare = priceCents;
        p.purchaseDate = localMidnightOf(day(iso));
        int32_t id = 0;
        data->db.addStockHolding(data->conn, portfolio, p, id);
        return id;
    }
    std::unique_ptr<PerformanceWindow> window()
    {
        return std::make_unique<PerformanceWindow>(
            data->db, store, sink, service.settings(), clock, portfolio, "Growth");
    }

private slots:
    void init()
    {
        // The link refers to both the database and the store, so it goes before either is closed
        // or replaced.
        link.reset();
        store.close();
        data = std::make_unique<ConnectedDatabase>();
        QVERIFY(store.open(data->home.file(Store::kFileName), StoreAccess::Create).ok());
        link = std::make_unique<StoreLink>(data->db, store);
        link->setDatabaseLoaded();
        portfolio = data->addPortfolio("Growth");
        // Empties the shared sink, so a test's closing check sees only its own messages.
        takeMessages(sink);
    }
    void cleanup()
    {
        link.reset();
        store.close();
        // The store's file lies in this object's folder, so the store is closed before the
        // folder's owner goes.
        data.reset();
    }

    void opensOnTheHistoryHeldAndFollowsThePeriod()
    {
        // Bought at 100.00 on 2025-12-01, closing at 110.00 from 2026-06-01: +10% in all.
        buy("ACME", 10, 10000, "2025-12-01");
        std::vector<DailyClose> closes
            = { { day("2025-12-01"), 100000000 }, { day("2026-06-01"), 110000000 } };
        // Writing the closes straight into the store spares this test a download and makes its
        // figures exact.
        QVERIFY(store.putHistory("ACME", closes, {}, std::nullopt).ok());
        auto w = window();
        QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("periodCombo"))->currentText(),
            QStringLiteral("Since start"));
        QCOMPARE(w->findChild<QDateEdit*>(QStringLiteral("fromDate"))->date(), QDate(2025, 12, 1));
        // The series has one entry for each calendar day, both ends included: 378 days from
        // 2025-12-01 to 2026-12-14 make 379 entries.
        QCOMPARE(w->result().series.size(), size_t(day("2026-12-14") - day("2025-12-01") + 1));
        // Ten shares go from 1,000.00 to 1,100.00 with no money moved in between, hence 10.00 %.
        // Formatting with QLocale() follows the decimal sign of the machine running the test.
        QCOMPARE(text(*w, "ttwrorValue"), QLocale().toString(10.0, 'f', 2) + QStringLiteral(" %"));
        QCOMPARE(text(*w, "endValue"), QLocale().toString(1100.0, 'f', 2));
        // No cash flow is recorded, so the invested sum comes from the purchase: 10 shares at
        // 100.00. The status text checked below says that trades stood in for flows.
        QCOMPARE(text(*w, "investedValue"), QLocale().toString(1000.0, 'f', 2));
        // The period is longer than a year, so a yearly rate exists; the shorter period below
        // shows "n/a" instead.
        QVERIFY(w->result().figures.timeWeightedYearly.has_value());
        // The rate is a fraction, so it is multiplied by 100 for display.
        QCOMPARE(text(*w, "irrValue"),
            QLocale().toString(*w->result().figures.internalRate * 100, 'f', 2) + QStringLiteral(" %"));
        QCOMPARE(w->chart()->series().size(), w->result().series.size());
        // Every figure says what it means; values are plain text.
        for (const char* name : { "ttwrorValue", "ttwrorYearlyValue", "irrValue", "gainValue",
                 "dividendsValue", "feesValue", "startValue", "endValue", "investedValue" }) {
            QVERIFY2(!w->figure(name)->toolTip().isEmpty(), name);
            // Plain text keeps a value from being read as markup.
            QCOMPARE(w->figure(name)->textFormat(), Qt::PlainText);
        }
        QVERIFY(
            w->statusLabel()->text().contains(QString::fromUtf8(messageText(kMsgPerformanceFlowsTrades))));

        // This year: from the close of 2025-12-31 (100.00) on; under a year, not annualised.
        w->setPeriod(PerformancePeriod::ThisYear);
        QCOMPARE(w->result().figures.fromDay, day("2026-01-01"));
        // The close of 2025-12-01 still applies at the start of the year, as the next one comes in
        // June: 10 times 100.00.
        QCOMPARE(text(*w, "startValue"), QLocale().toString(1000.0, 'f', 2));
        QCOMPARE(text(*w, "ttwrorYearlyValue"), QStringLiteral("n/a"));
        // A preset period fixes its own end, so the end date cannot be edited.
        QVERIFY(!w->findChild<QDateEdit*>(QStringLiteral("toDate"))->isEnabled());

        // A custom period whose days are the wrong way round says so and shows nothing.
        w->setCustomPeriod(day("2026-07-01"), day("2026-03-01"));
        QVERIFY(w->result().series.empty());
        QCOMPARE(w->statusLabel()->text(),
            QString::fromStdString(formatMessage(kMsgPerformanceFromAfterTo, "2026-07-01", "2026-03-01")));
        // A valid period after the refused one must bring the series back, with both its end days
        // included.
        w->setCustomPeriod(day("2026-03-01"), day("2026-07-01"));
        QCOMPARE(w->result().series.front().day, day("2026-03-01"));
        QCOMPARE(w->result().series.back().day, day("2026-07-01"));
        QCOMPARE(takeMessages(sink), QStringList());
    }

    // Deposit 1,000, buy 10 ACME at 30, withdraw 1,500: the value went below zero on 3 December
    // and the factor of that day (-1) turned the sign of the return. The days below zero now
    // break the chain and the window names them; a custom end after today ends today.
    void daysWorthLessThanNothingAreNamedAndTheEndStopsAtToday()
    {
        buy("ACME", 10, 3000, "2026-12-01");
        for (const auto& [iso, cents] : { std::pair { "2026-12-01", 100000 }, { "2026-12-02", -150000 } }) {
            CashFlow flow { 0, day(iso), cents, "" };
            QVERIFY(store.addCashFlow(portfolio, flow).ok());
        }
        std::vector<DailyClose> closes;
        for (const auto& [iso, close] : { std::pair { "2026-12-01", 30 }, { "2026-12-02", 90 },
                 { "2026-12-03", 70 }, { "2026-12-04", 75 }, { "2026-12-07", 95 }, { "2026-12-08", 100 } })
            closes.push_back({ day(iso), int64_t { close } * 1000000 });
        QVERIFY(store.putHistory("ACME", closes, {}, std::nullopt).ok());
        // After the purchase 700 in cash is left beside 300 in shares. On 2 December the shares
        // are worth 900, so 1,600 / 1,000 = 1.6; the withdrawal then leaves -800 in cash. The
        // value is -100 on the 3rd, -50 on the 4th, 150 on the 7th and 200 on the 8th, so 200 /
        // 150 = 4/3. 1.6 times 4/3 is 2.1333, a return of 113.33 %.
        auto w = window();
        // 1.6 on 2 December, 4/3 on 8 December; 3 to 7 December are left out.
        QCOMPARE(text(*w, "ttwrorValue"), QLocale().toString(113.33, 'f', 2) + QStringLiteral(" %"));
        // The run takes in the weekend of 5 and 6 December. It ends on the 7th, although that day
        // closes above zero, because its factor would start from a negative value.
        QCOMPARE(w->result().figures.unchained,
            (std::vector<DayRun> { { day("2026-12-03"), day("2026-12-07") } }));
        QVERIFY2(w->statusLabel()->text().contains(QString::fromStdString(
                     formatMessage(kMsgPerformanceUnchained, "2026-12-03 to 2026-12-07"))),
            qPrintable(w->statusLabel()->text()));

        w->setCustomPeriod(day("2026-12-02"), day("9999-12-31"));
        // The date field must show the shortened end as well, so that picker and result agree.
        QCOMPARE(w->findChild<QDateEdit*>(QStringLiteral("toDate"))->date(), QDate(2026, 12, 14));
        QCOMPARE(w->result().figures.toDay, day("2026-12-14"));
        QCOMPARE(takeMessages(sink), QStringList());
    }

    void loadingFetchesTheClosesFromTheMarket()
    {
        buy("ACME", 10, 10000, "2026-01-05");
        buy("HWF", 20, 3000, "2026-02-02");
        auto w = window();
        // Nothing held yet: valued at cost, and the window says so without downloading.
        QCOMPARE(w->result().valuedAtCost, (std::vector<std::string> { "ACME", "HWF" }));
        std::vector<DayRange> held;
        // Empty coverage proves that opening the window fetched nothing.
        QVERIFY(store.historyCoverage("ACME", held).ok());
        QVERIFY(held.empty());

        int steps = 0;
        // The callback runs inside the load, which makes it the place to try a second start.
        w->onProgress = [&](const HistoryProgress&) {
            ++steps;
            w->loadHistory(); // a second start while loading is ignored
        };
        // The click returns only when the load is over, so the results can be checked right after
        // it.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("loadButton")), Qt::LeftButton);
        // Two symbols give three reports, one more than there are symbols; a nested load that
        // really started would add to the count.
        QCOMPARE(steps, 3);
        QCOMPARE(takeMessages(sink), QStringList());
        QVERIFY(w->result().valuedAtCost.empty());
        QVERIFY(!w->result().series.empty());
        // The button must be usable again once the load has ended.
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("loadButton"))->isEnabled());
        QVERIFY(text(*w, "ttwrorValue") != QStringLiteral("n/a"));
    }

    void closingDuringALoadWaitsForTheSymbolBeingLoaded()
    {
        buy("ACME", 1, 100, "2026-01-05");
        buy("HWF", 1, 100, "2026-01-05");
        auto w = window();
        w->show();
        QSignalSpy closed(w.get(), &PerformanceWindow::closed);
        // The close is asked for when one of the two symbols is done, while loadHistory() is still
        // running.
        w->onProgress = [&](const HistoryProgress& p) {
            if (p.done == 1)
                w->reject();
            // The closed signal must not come from inside the callback: its receiver could delete
            // the window while the load is still using it.
            QCOMPARE(closed.count(), 0);
        };
        w->loadHistory();
        // Once loadHistory() has returned, the postponed close has happened, and just once.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w->isVisible());
        std::vector<DayRange> held;
        // ACME is loaded first, so HWF is the symbol that must have no history.
        QVERIFY(store.historyCoverage("HWF", held).ok());
        QVERIFY2(held.empty(), "the close stopped the load before the next symbol");
        QCOMPARE(takeMessages(sink), QStringList());
    }

    // The cash flows' dialog refused "12,5" where the position editor takes the number form the
    // lists show: every typed amount takes both that form and the plain one.
    void cashFlowsTakeTheListsNumberForm()
    {
        // In German form the comma is the decimal sign and the dot groups thousands. This is set
        // before the window is made.
        setViewLocale(QLocale(QLocale::German, QLocale::Germany));
        auto w = window();
        // The hook stands in for showing the dialog modally, so the test can fill in the fields
        // itself.
        w->runCashFlows = [&](QDialog& dialog) {
            auto& flows = static_cast<CashFlowsDialog&>(dialog);
            flows.dateField()->setText(QStringLiteral("2026-01-02"));
            flows.amountField()->setText(QStringLiteral("12,5"));
            QVERIFY(flows.addEntered());
            flows.amountField()->setText(QStringLiteral("-1.234,56"));
            QVERIFY(flows.addEntered());
            // 7.25 is the plain form; reading its dot as a thousands separator would give 725.00
            // instead of 7.25.
            flows.amountField()->setText(QStringLiteral("7.25"));
            QVERIFY(flows.addEntered());
            QCOMPARE(takeMessages(sink), QStringList());
        };
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cashFlowsButton")), Qt::LeftButton);
        // The view locale is shared by the whole program, so it is put back for the tests that
        // follow. A failed check inside the hook leaves only the hook, so this line is still
        // reached.
        resetViewLocale();
        std::vector<CashFlow> flows;
        QVERIFY(store.cashFlows(portfolio, flows).ok());
        QCOMPARE(flows.size(), size_t(3));
        std::vector<int64_t> amounts;
        for (const CashFlow& f : flows)
            amounts.push_back(f.amountCents);
        // The three flows share one date, so sorting by amount keeps the check independent of the
        // order in which the store returns them.
        std::sort(amounts.begin(), amounts.end());
        // In cents: -1.234,56 is -123456, 7.25 is 725 and 12,5 is 1250.
        QCOMPARE(amounts, (std::vector<int64_t> { -123456, 725, 1250 }));
    }

    void depositsAndWithdrawalsBecomeTheFlows()
    {
        buy("ACME", 10, 10000, "2026-01-05");
        auto w = window();
        w->runCashFlows = [&](QDialog& dialog) {
            auto& flows = static_cast<CashFlowsDialog&>(dialog);
            flows.dateField()->setText(QStringLiteral("2026-01-02"));
            flows.amountField()->setText(QStringLiteral("12,5"));
            // Without the German locale "12,5" is no valid amount: it is refused with a warning
            // and nothing is added, as the row count of 2 further down confirms.
            QVERIFY(!flows.addEntered());
            QCOMPARE(takeMessages(sink),
                QStringList { QStringLiteral("warning: ")
                    + QString::fromStdString(formatMessage(kMsgCashFlowBadAmount, "12,5")) });
            flows.amountField()->setText(QStringLiteral("2000"));
            flows.noteField()->setText(QStringLiteral("<b>first</b>"));
            QVERIFY(flows.addEntered());
            flows.dateField()->setText(QStringLiteral("2026-06-01"));
            flows.amountField()->setText(QStringLiteral("-500"));
            QVERIFY(flows.addEntered());
            QCOMPARE(flows.list()->model()->rowCount(), 2);
            // The note must come back with its tags as typed, neither stripped nor interpreted.
            QCOMPARE(flows.list()->model()->index(0, 2).data().toString(), QStringLiteral("<b>first</b>"));
            // The withdrawal is removed again after a Yes.
            flows.list()->selectRow(1);
            // The answer has to be queued before removeSelected() asks its question.
            sink.script({ MessageSink::Answer::Yes });
            flows.removeSelected();
            QCOMPARE(flows.flows().size(), size_t(1));
            // Drops the recorded question, which is not checked here.
            takeMessages(sink);
        };
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cashFlowsButton")), Qt::LeftButton);
        std::vector<CashFlow> flows;
        // Read back from the store, so this checks what was saved and not just what the dialog
        // listed.
        QVERIFY(store.cashFlows(portfolio, flows).ok());
        QCOMPARE(flows.size(), size_t(1));
        QCOMPARE(flows[0].amountCents, int64_t(200000));
        QVERIFY(w->result().cashFlowsRecorded);
        // With a flow recorded, the invested sum is the deposit of 2,000.00 and no longer the
        // 1,000.00 paid for the shares.
        QCOMPARE(text(*w, "investedValue"), QLocale().toString(2000.0, 'f', 2));
        QVERIFY(
            w->statusLabel()->text().contains(QString::fromUtf8(messageText(kMsgPerformanceFlowsRecorded))));
    }
};

// Supplies main() with the application object the widgets need. The generated moc file is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PerformanceWindowTest)
#include "performance_window_test.moc"
