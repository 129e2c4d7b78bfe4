// The historical price finder against the local finance service started in the test.
#include "market/historical_price.h"
#include "testutil/local_service.h"
#include "testutil/message_lines.h"
#include "testutil/temp_home.h"
#include "ui/research/price_finder_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

// Opens the price finder dialog on a finance service running for the test and compares its table
// with rows a HistoricalPriceProvider fetches from that same service. Opening with a symbol starts
// a request that ends later, so those tests create a spy on findFinished before show() and wait on
// it. Tests that call find() themselves read the result straight after it returns. Service and
// message sink are shared by the whole class, so init() takes the messages left over before each
// test.
class PriceFinderTest : public QObject {
    Q_OBJECT
private:
    TempHome home;
    LocalFinanceService service;
    ScriptedMessageSink sink;

    // February 2008 of HWF straight from the provider, for comparison.
    std::vector<std::unique_ptr<HistoricalPrice>> february2008()
    {
        // Given the same settings as the dialogs, the provider reads the same service, so the
        // expected figures need not be typed into the tests.
        HistoricalPriceProvider p;
        p.setSettings(service.settings());
        std::vector<std::unique_ptr<HistoricalPrice>> rows;
        // First and last month are the same, which limits the request to that one month.
        p.getPrices("HWF", 2, 2008, 2, 2008, rows);
        return rows;
    }

private slots:
    // Qt Test runs none of the test functions once initTestCase() has failed, so a service that
    // did not start is reported once, here.
    void initTestCase() { QVERIFY(service.isRunning()); }
    void init() { takeMessages(sink); }

    void openingWithASymbolFetchesAtOnce()
    {
        const auto expected = february2008();
        // Also guards the loop below: with 21 rows on both sides, expected[r] stays in range for r
        // from 0 to 20.
        QCOMPARE(expected.size(), size_t(21));
        CDlgHistoricalPriceFinder d(sink, service.settings());
        d.setInitial(QStringLiteral("HWF"), 2, 2008);
        // The spy has to exist before show(), which starts the request; a signal sent earlier
        // would go uncounted.
        QSignalSpy done(&d, &CDlgHistoricalPriceFinder::findFinished);
        d.show();
        QVERIFY(done.wait(10000));
        QCOMPARE(takeMessages(sink), QStringList());
        // A month is chosen, not a day, so the picker stands on the first of it.
        QCOMPARE(d.periodPicker()->date(), QDate(2008, 2, 1));
        QCOMPARE(d.resultsLabel()->text(), QStringLiteral("&Historical prices for HWF:"));
        QCOMPARE(d.header(2), QStringLiteral("Close"));
        QCOMPARE(d.rowCount(), 21);
        // Low comes before high in the table, in columns 3 and 4. Column 0 is not compared.
        for (int r = 0; r < d.rowCount(); ++r) {
            QCOMPARE(d.cell(r, 1), QString::fromStdString(expected[r]->dateText));
            QCOMPARE(d.cell(r, 2), QString::fromStdString(expected[r]->close));
            QCOMPARE(d.cell(r, 3), QString::fromStdString(expected[r]->low));
            QCOMPARE(d.cell(r, 4), QString::fromStdString(expected[r]->high));
        }
        QVERIFY(d.selectButton()->isEnabled());

        // Every date fits on one line of its column, and the columns fit beside the scroll bar.
        QTableView* list = d.priceList();
        QVERIFY(!list->wordWrap());
        // The cast is needed to compile: sizeHintForColumn() is public in QAbstractItemView but
        // protected in QTableView.
        QVERIFY2(list->columnWidth(1) >= static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(1),
            qPrintable(QStringLiteral("%1 < %2")
                           .arg(list->columnWidth(1))
                           .arg(static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(1))));
        QVERIFY(list->columnWidth(1) >= 80);
        // A date broken over two lines would make its row taller than the others, so equal heights
        // show that none is.
        const int rowHeight = list->rowHeight(0);
        for (int r = 1; r < d.rowCount(); ++r)
            QCOMPARE(list->rowHeight(r), rowHeight);
        int columns = 0;
        for (int c = 1; c < 5; ++c)
            columns += list->columnWidth(c);
        QVERIFY(columns <= list->viewport()->width());
    }

    void openingWithoutSymbolWaitsForFind()
    {
        CDlgHistoricalPriceFinder d(sink, service.settings());
        QSignalSpy done(&d, &CDlgHistoricalPriceFinder::findFinished);
        d.show();
        // Passes when the 300 ms run out without a signal: with no symbol set, opening must not
        // start a request.
        QVERIFY(!done.wait(300));
        QCOMPARE(d.rowCount(), 0);
        const QDate today = QDate::currentDate();
        QCOMPARE(d.periodPicker()->date().year(), today.year());
        QCOMPARE(d.periodPicker()->date().month(), today.month());
        QVERIFY(!d.selectButton()->isEnabled());
        d.find();
        QCOMPARE(takeMessages(sink),
            QStringList { QStringLiteral("warning: Please specify the position's symbol.") });
        // Asks the dialog, not the application, for its focus widget, which gives an answer even
        // when the window is not the active one.
        QCOMPARE(d.focusWidget(), d.symbolEdit());
    }

    void adjustedRowsAndTheSelectedPriceAgree()
    {
        const auto expected = february2008();
        CDlgHistoricalPriceFinder d(sink, service.settings());
        // The month is set but the symbol left out, so show() fetches nothing and the box can be
        // ticked before the only request.
        d.setInitial(QString(), 2, 2008);
        d.show();
        d.symbolEdit()->insert(QStringLiteral("hwf")); // as if pasted
        QCOMPARE(d.symbolEdit()->text(), QStringLiteral("HWF"));
        d.adjustBox()->setChecked(true);
        d.find();
        QCOMPARE(d.resultsLabel()->text(), QStringLiteral("Adjusted &historical prices for HWF:"));
        QCOMPARE(d.header(2), QStringLiteral("Adj. Close"));
        QCOMPARE(d.rowCount(), 21);
        QCOMPARE(d.cell(3, 2), QString::fromStdString(expected[3]->adjClose));
        // Makes sure the two closes differ in the row used; otherwise the checks on row 3 would
        // pass with either price.
        QVERIFY(expected[3]->adjClose != expected[3]->close);

        // The box is cleared after the rows came: the rows still show adjusted closes, and the
        // price handed back is the one shown.
        d.adjustBox()->setChecked(false);
        QCOMPARE(d.header(2), QStringLiteral("Adj. Close"));
        d.priceList()->selectRow(3);
        d.select();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.selectedPrice(), QString::fromStdString(expected[3]->adjClose));
        QCOMPARE(d.selectedDate(), expected[3]->time);
    }

    // "Adj. Close" was cut to "dj. Close" by a column sized for "Close".
    void headersFitTheirColumns()
    {
        // Each pass gets a fresh dialog, and the box is set before show() because the request made
        // on opening decides which close is shown.
        for (bool adjusted : { false, true }) {
            CDlgHistoricalPriceFinder d(sink, service.settings());
            d.setInitial(QStringLiteral("HWF"), 2, 2008);
            d.adjustBox()->setChecked(adjusted);
            QSignalSpy done(&d, &CDlgHistoricalPriceFinder::findFinished);
            d.show();
            QVERIFY(done.wait(10000));
            QCOMPARE(d.header(2), adjusted ? QStringLiteral("Adj. Close") : QStringLiteral("Close"));
            QTableView* list = d.priceList();
            int columns = 0;
            for (int c = 1; c < 5; ++c) {
                // sectionSizeHint() is the width the header wants for its own label, separate from
                // the width the cells below it need.
                const int needed = list->horizontalHeader()->sectionSizeHint(c);
                QVERIFY2(list->columnWidth(c) >= needed,
                    qPrintable(QStringLiteral("%1: %2 < %3")
                                   .arg(d.header(c))
                                   .arg(list->columnWidth(c))
                                   .arg(needed)));
                columns += list->columnWidth(c);
            }
            // Still no horizontal scrolling.
            QVERIFY(columns <= list->viewport()->width());
        }
    }

    void unadjustedSelection()
    {
        const auto expected = february2008();
        CDlgHistoricalPriceFinder d(sink, service.settings());
        d.setInitial(QStringLiteral("HWF"), 2, 2008);
        QSignalSpy done(&d, &CDlgHistoricalPriceFinder::findFinished);
        d.show();
        QVERIFY(done.wait(10000));
        // No row is highlighted yet, so select() must warn and leave the dialog open. The
        // comparison also shows that the fetch before it left no message.
        d.select();
        QCOMPARE(takeMessages(sink),
            QStringList {
                QStringLiteral("warning: Please highlight the historical price you want\nto select.") });
        QVERIFY(d.isVisible());
        d.adjustBox()->setChecked(true); // after the request: no effect on the rows or the result
        d.priceList()->selectRow(0);
        d.select();
        QCOMPARE(d.selectedPrice(), QString::fromStdString(expected[0]->close));
        QCOMPARE(d.selectedDate(), expected[0]->time);
    }

    void failedDownload_data()
    {
        // Two ways to fail, one warning: either the service answers but does not know the symbol,
        // or there is no service to answer.
        QTest::addColumn<bool>("deadService");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("unknown symbol") << false << QStringLiteral("NOSUCH");
        QTest::newRow("no service") << true << QStringLiteral("HWF");
    }
    void failedDownload()
    {
        QFETCH(bool, deadService);
        QFETCH(QString, symbol);
        CDlgHistoricalPriceFinder d(
            sink, deadService ? LocalFinanceService::deadSettings() : service.settings());
        // The symbol is typed in only after show(), so opening starts no request and the single
        // find() accounts for the single warning.
        d.setInitial(QString(), 1, 2010);
        d.show();
        d.symbolEdit()->setText(symbol);
        d.find();
        QCOMPARE(takeMessages(sink),
            QStringList {
                QStringLiteral("warning: [%1]\n\nBourselle was unable to retrieve historical prices\n"
                               "for this security for the selected period.")
                    .arg(symbol) });
        QCOMPARE(d.rowCount(), 0);
        // After a failure the heading falls back to its neutral text and must not name the symbol
        // that brought no rows.
        QCOMPARE(d.resultsLabel()->text(), QStringLiteral("&Results:"));
        QVERIFY(!d.selectButton()->isEnabled());
        QVERIFY(d.isVisible());
    }

    void browseMode()
    {
        CDlgHistoricalPriceFinder d(sink, service.settings());
        d.setSelectionMode(false);
        d.setInitial(QStringLiteral("HWF"), 2, 2008);
        QSignalSpy done(&d, &CDlgHistoricalPriceFinder::findFinished);
        d.show();
        QVERIFY(done.wait(10000));
        // isVisibleTo() tells whether the button itself was hidden, apart from the state of the
        // window around it.
        QVERIFY(!d.selectButton()->isVisibleTo(&d));
        QVERIFY(!d.selectButton()->isEnabled());
        QTableView* list = d.priceList();
        // visualRect() is in viewport coordinates, so the double click goes to the viewport and
        // not to the table widget.
        const QRect cell = list->visualRect(list->model()->index(0, 1));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(d.isVisible());
        // 0 is both the starting result and QDialog::Rejected, so it rules out acceptance only;
        // the visibility check before it shows that the dialog did not close.
        QCOMPARE(d.result(), 0);
    }
};

QTEST_MAIN(PriceFinderTest)
#include "price_finder_test.moc"
