// The "Dividends and Splits" window against the simulated market started in the test, and the
// summary's "Dividends" line.
#include "analysis/store_link.h"
#include "base/messages.h"
#include "data/database_fixture.h"
#include "testutil/local_service.h"
#include "testutil/message_lines.h"
#include "tools/market/market_events.h"
#include "ui/history/history_dialog.h"
#include "ui/main/summary_panel.h"
#include "view/textformat.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Drives the window for dividends and splits, never shown on a screen, against a simulated finance
// service that lives as long as the test object. Each test gets a new database, store and link
// from init(), adds positions with buy(), makes a window with dialog() and scripts its answers
// before the call that asks for them. Results are read from the table models, from the event lists
// of the window, from the database through quantity() and from the messages that takeMessages()
// empties out of the shared sink. The last tests turn to the dialog for one dividend and to the
// summary panel.
int32_t day(const char* iso)
{
    return *parseIsoDay(iso);
}

} // namespace

class HistoryDialogTest : public QObject {
    Q_OBJECT
private:
    LocalFinanceService service; // Monday 14 December 2026
    // Fixed at the service's own moment, so the window and the simulated market agree on what
    // today is.
    FixedClock clock { LocalFinanceService::kMonday1030 };
    // Outlives the single test, which is why init() empties it.
    ScriptedMessageSink sink;
    // Held by pointer so that init() can replace the whole database, home folder included, between
    // tests.
    std::unique_ptr<ConnectedDatabase> data;
    Store store;
    // Built on data->db and store, so init() and cleanup() let go of it before they touch either.
    std::unique_ptr<StoreLink> link;
    int32_t portfolio = 0;
    std::string payer; // a dividend payer of the simulated market

    // The new id comes back through the last argument of addStockHolding. Prices are whole cents:
    // 10000 is 100.00 per share.
    int32_t buy(const std::string& symbol, uint32_t qty, uint32_t priceCents, const char* iso)
    {
        BVStockHoldingItem p;
        p.name = symbol;
        p.qty = qty;
        p.buyPricePerShare = priceCents;
        // The position keeps a moment, not a day number, so the day becomes its local midnight.
        p.purchaseDate = localMidnightOf(day(iso));
        int32_t id = 0;
        data->db.addStockHolding(data->conn, portfolio, p, id);
        return id;
    }
    // Reads the position from the database again and not from the window, so a split counts only
    // once it is stored.
    uint32_t quantity(int32_t id)
    {
        std::unique_ptr<BVHoldingItem> h;
        data->db.getHolding(data->conn, id, h);
        // A missing position or one of another kind makes the cast null and the result 0, which
        // matches neither the 10 nor the 20 the tests expect.
        auto* p = dynamic_cast<BVStockHoldingItem*>(h.get());
        return p ? p->qty : 0;
    }
    std::unique_ptr<CDlgHistory> dialog()
    {
        return std::make_unique<CDlgHistory>(
            data->db, data->conn, store, sink, service.settings(), clock, portfolio, "Growth");
    }

private slots:
    // Qt Test runs this once, before the first init(). It finds a symbol that pays dividends
    // instead of naming one, so the tests hold for whatever the simulated market lists.
    void initTestCase()
    {
        QVERIFY(service.isRunning());
        sim::Market& market = service.server().router().market();
        for (const sim::Instrument& i : market.instruments()) {
            const auto events = sim::corporateEvents(market, i, day("2026-01-01"), day("2026-12-01"));
            // The first event listed must be a dividend. ACME is left out because the tests hold
            // it beside the payer for its split: were both the same symbol, the load would count
            // one symbol and not two.
            if (!events.empty() && !events.front().split && i.symbol != "ACME") {
                payer = i.symbol;
                break;
            }
        }
        QVERIFY(!payer.empty());
    }
    // Runs before each test. The link goes first, then the store, then the database, because the
    // store's file lies in the home folder of the database that is about to be replaced.
    void init()
    {
        link.reset();
        store.close();
        data = std::make_unique<ConnectedDatabase>();
        QVERIFY(store.open(data->home.file(Store::kFileName), StoreAccess::Create).ok());
        link = std::make_unique<StoreLink>(data->db, store);
        link->setDatabaseLoaded();
        portfolio = data->addPortfolio("Growth");
        takeMessages(sink);
    }
    // Runs after each test, also after a failed one, and takes things down in the same order as
    // init().
    void cleanup()
    {
        link.reset();
        store.close();
        data.reset();
    }

    void loadingShowsProgressAndAsksAboutTheSplit()
    {
        const int32_t acme = buy("ACME", 10, 10000, "2026-01-05");
        buy(payer, 100, 2000, "2026-01-05");
        auto d = dialog();
        std::vector<int> seen;
        // A failed check in here leaves only this lambda, not the test; Qt Test still records the
        // failure.
        d->onProgress = [&](const HistoryProgress& p) {
            seen.push_back(p.done);
            QVERIFY(d->cancelButton()->isEnabled());
            QCOMPARE(d->progressBar()->maximum(), 2);
            QCOMPARE(d->progressBar()->value(), p.done);
        };
        // The question comes up inside loadHistory(), so the answer has to be waiting before the
        // call.
        sink.script({ MessageSink::Answer::Yes });
        d->loadHistory();
        // Two symbols give three reports: one before the first symbol and one after each.
        QCOMPARE(seen, (std::vector<int> { 0, 1, 2 }));
        QVERIFY(!d->cancelButton()->isEnabled());
        QCOMPARE(takeMessages(sink),
            QStringList {
                QStringLiteral("question(default No): ACME split 2:1 on 2026-03-02: apply to 1 position?") });
        // Two for one turns the 10 shares into 20.
        QCOMPARE(quantity(acme), 20u);
        QCOMPARE(d->splitsList()->model()->rowCount(), 0);
        QVERIFY(d->dividendsList()->model()->rowCount() > 0);

        // Loaded again, nothing is asked for that is held, and the split is not offered again.
        d->loadHistory();
        QCOMPARE(takeMessages(sink), QStringList());
        // Still 20: the split applied a second time would have made it 40.
        QCOMPARE(quantity(acme), 20u);
    }

    // Answering No leaves the 10 shares alone and the split in the list. Applying it from there
    // asks once more, and Yes then doubles the shares and empties the list.
    void aSplitAnsweredNoStaysListed()
    {
        const int32_t acme = buy("ACME", 10, 10000, "2026-01-05");
        auto d = dialog();
        sink.script({ MessageSink::Answer::No });
        d->loadHistory();
        QCOMPARE(quantity(acme), 10u);
        QCOMPARE(d->splitsList()->model()->rowCount(), 1);
        QCOMPARE(d->splitsList()->model()->index(0, 2).data().toString(), QStringLiteral("2:1"));
        takeMessages(sink);
        sink.script({ MessageSink::Answer::Yes });
        d->applySelectedSplit();
        QCOMPARE(quantity(acme), 20u);
        QCOMPARE(d->splitsList()->model()->rowCount(), 0);
    }

    void cancelStopsBeforeTheNextSymbol()
    {
        buy("ACME", 1, 100, "2026-01-05");
        buy("HWF", 1, 100, "2026-01-05");
        buy(payer, 1, 100, "2026-01-05");
        auto d = dialog();
        d->onProgress = [&](const HistoryProgress& p) {
            // Clicks once the first symbol is done. The click is handled at once, inside the
            // progress report, so the load sees it before it turns to the second symbol.
            if (p.done == 1)
                QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        };
        d->loadHistory();
        // The only message is the one about cancelling, so a cancelled load does not ask about the
        // ACME split either.
        QCOMPARE(takeMessages(sink),
            QStringList {
                QStringLiteral("information: ") + QString::fromUtf8(messageText(kMsgHistoryCancelled)) });
        std::vector<DayRange> held;
        QVERIFY(store.historyCoverage("ACME", held).ok());
        // What was loaded before the cancel is kept, as one unbroken range of days.
        QCOMPARE(held.size(), size_t(1));
        QVERIFY(store.historyCoverage("HWF", held).ok());
        // The vector still held ACME's range, so 0 also shows that historyCoverage() replaces its
        // contents and does not append.
        QCOMPARE(held.size(), size_t(0));
    }

    void dividendsAreConfirmedEditedAndDismissed()
    {
        const int32_t id = buy(payer, 100, 2000, "2026-01-05");
        auto d = dialog();
        d->loadHistory();
        takeMessages(sink);
        // A copy, because the steps below change the window's own list.
        const auto suggested = d->events().dividends;
        // One is needed to confirm and another to dismiss.
        QVERIFY(suggested.size() >= 2);
        QCOMPARE(suggested[0].holdingId, id);

        d->dividendsList()->selectRow(0);
        d->confirmSelectedDividend();
        QCOMPARE(d->events().recordedDividends.size(), size_t(1));
        QCOMPARE(d->events().recordedDividends[0].dividend.amountCents, suggested[0].amountCents);
        QCOMPARE(d->events().dividends.size(), suggested.size() - 1);

        // The recorded one is the last row now; its tax is edited.
        d->editDividend = [](QWidget*, const std::string&, DividendEntry& entry) {
            // A tenth of the amount in whole cents; the integer division drops the rest, as it
            // does in the expected value below.
            entry.taxCents = entry.amountCents / 10;
            return true;
        };
        d->dividendsList()->selectRow(d->dividendsList()->model()->rowCount() - 1);
        d->editSelectedDividend();
        QCOMPARE(d->events().recordedDividends[0].dividend.taxCents, suggested[0].amountCents / 10);

        sink.script({ MessageSink::Answer::Yes });
        // The first suggestion was confirmed, so this row now holds the second one.
        d->dividendsList()->selectRow(0);
        d->dismissSelectedDividend();
        // One less for the confirmed dividend and one less for the dismissed one.
        QCOMPARE(d->events().dividends.size(), suggested.size() - 2);
        QCOMPARE(takeMessages(sink).size(), 1);
    }

    // The lists showed bare holding ids ("Holding 3", "Positions 1, 2") and no currency; Confirm
    // lost the selection and took the ex-date for the pay date; a dismissed dividend was gone
    // for good.
    void rowsNamePositionsAndCurrencyAndDismissedOnesComeBack()
    {
        buy("ACME", 10, 10000, "2026-01-05");
        buy(payer, 100, 2000, "2026-01-05");
        // Set before the load, so that the rows have a currency to show.
        QVERIFY(store.setInstrumentCurrency(payer, "USD").ok());
        auto d = dialog();
        sink.script({ MessageSink::Answer::No }); // the ACME split stays waiting
        d->loadHistory();
        takeMessages(sink);
        QAbstractItemModel* splits = d->splitsList()->model();
        QCOMPARE(splits->rowCount(), 1);
        QCOMPARE(splits->index(0, 3).data().toString(), u"10 bought 2026-01-05"_qs);

        QAbstractItemModel* rows = d->dividendsList()->model();
        // Finds the column by its header, so the order of the columns may change. A header that is
        // not there gives a text no expected value equals, which names the missing column in the
        // failure.
        auto cell = [rows](int row, const char* header) {
            for (int c = 0; c < rows->columnCount(); ++c)
                if (rows->headerData(c, Qt::Horizontal).toString() == QString::fromLatin1(header))
                    return rows->index(row, c).data().toString();
            return u"(no column %1)"_qs.arg(QString::fromLatin1(header));
        };
        const size_t suggested = d->events().dividends.size();
        QVERIFY(suggested >= 2);
        int first = 0; // the payer's first dividend
        // ACME's rows may stand first, so the payer's are searched for. Without a match the loop
        // ends at the row count and the next check fails.
        while (first < rows->rowCount() && cell(first, "Symbol") != QString::fromStdString(payer))
            ++first;
        QVERIFY(first < rows->rowCount());
        QCOMPARE(cell(first, "Status"), u"Suggested"_qs);
        QCOMPARE(cell(first, "Position"), u"100 bought 2026-01-05"_qs);
        QCOMPARE(cell(first, "Shares"), u"100"_qs);
        QCOMPARE(cell(first, "Currency"), u"USD"_qs);
        const QString exDate = cell(first, "Ex-Date");

        // Confirmed: the same dividend stays selected, now recorded, with no pay date yet.
        d->dividendsList()->selectRow(first);
        d->confirmSelectedDividend();
        QCOMPARE(d->events().dividends.size(), suggested - 1);
        // With nothing selected, value(0) gives an invalid index with row -1, so a lost selection
        // fails the checks below instead of reading past the list.
        const int selected = d->dividendsList()->selectionModel()->selectedRows().value(0).row();
        QCOMPARE(cell(selected, "Status"), u"Recorded"_qs);
        QCOMPARE(cell(selected, "Ex-Date"), exDate);
        QCOMPARE(cell(selected, "Paid"), QString());
        QCOMPARE(cell(selected, "Currency"), u"USD"_qs);
        QVERIFY(!d->events().recordedDividends[0].dividend.payDayKnown);

        // Dismissed, it shows with "Show dismissed" and is restored from there.
        sink.script({ MessageSink::Answer::Yes });
        d->dividendsList()->selectRow(0);
        // Read before dismissing, since another dividend moves into row 0 afterwards.
        const QString dismissedDate = cell(0, "Ex-Date");
        d->dismissSelectedDividend();
        QCOMPARE(takeMessages(sink).size(), 1);
        QCOMPARE(d->events().dismissedDividends.size(), size_t(1));
        // The window is never shown, so isVisible() would be false for every widget; isHidden()
        // tells whether this button itself was hidden.
        QVERIFY(d->restoreButton()->isHidden());
        d->showDismissedBox()->setChecked(true);
        // Dismissed rows are listed after the suggested and the recorded ones.
        const int last = rows->rowCount() - 1;
        QCOMPARE(cell(last, "Status"), u"Dismissed"_qs);
        QCOMPARE(cell(last, "Ex-Date"), dismissedDate);
        d->dividendsList()->selectRow(last);
        QVERIFY(d->restoreButton()->isEnabled());
        QVERIFY(!d->confirmButton()->isEnabled());
        d->restoreSelectedDividend();
        QCOMPARE(takeMessages(sink), QStringList());
        QVERIFY(d->events().dismissedDividends.empty());
        // One short of the first count, because the confirmed dividend stays recorded.
        QCOMPARE(d->events().dividends.size(), suggested - 1);
        // The row moves back among the suggestions and the selection goes with it.
        const int back = d->dividendsList()->selectionModel()->selectedRows().value(0).row();
        QCOMPARE(cell(back, "Status"), u"Suggested"_qs);
        QCOMPARE(cell(back, "Ex-Date"), dismissedDate);
    }

    // The dividend's dialog: the pay date is empty (its box unchecked) until known, the amounts
    // name their currency.
    void dividendDialogLeavesAnUnknownPayDateEmpty()
    {
        // The last value is the pay day, where 0 stands for not known; 12345 is an amount of
        // 123.45.
        CDlgDividend unknown(sink, "ACME", { 1, day("2026-03-16"), 12345, 0, 0, 0 }, nullptr, "USD");
        QVERIFY(!unknown.paidBox()->isChecked());
        QVERIFY(!unknown.paidEdit()->isEnabled());
        QStringList labels;
        for (const QLabel* l : unknown.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY2(labels.contains(u"&Amount (USD):"_qs), qPrintable(labels.join(u", "_qs)));
        unknown.accept();
        // Accepting with the box unchecked must not fill in a day: 0 goes in and 0 comes out.
        QCOMPARE(unknown.entry().payDay, 0);

        CDlgDividend known(sink, "ACME", { 1, day("2026-03-16"), 12345, 0, 0, day("2026-03-30") });
        QVERIFY(known.paidBox()->isChecked());
        known.accept();
        QCOMPARE(known.entry().payDay, day("2026-03-30"));
        QCOMPARE(takeMessages(sink), QStringList());
    }

    // The dividend's dialog refused "12,5" where the position editor takes the number form the
    // lists show: every typed amount takes both that form and the plain one.
    void dividendDialogTakesTheListsNumberForm()
    {
        // The view locale is shared by the whole program, so the end of the test puts it back.
        setViewLocale(QLocale(QLocale::German, QLocale::Germany));
        // In German the comma marks the decimals and the dot groups thousands. "12.5" cannot be a
        // grouped number, so the plain form applies and gives 1250 cents; "1.000" could be a
        // thousand or one, so it is refused.
        const struct {
            const char* typed;
            int64_t cents; // -1: refused
        } cases[] = { { "12,5", 1250 }, { "12.5", 1250 }, { "1.234,56", 123456 }, { "1.000", -1 } };
        for (const auto& c : cases) {
            CDlgDividend dialog(sink, "ACME", { 1, day("2026-03-16"), 0, 0, 0, 0 });
            dialog.amountField()->setText(QString::fromUtf8(c.typed));
            dialog.accept();
            if (c.cents < 0) {
                QCOMPARE(takeMessages(sink),
                    QStringList { QStringLiteral("warning: ")
                        + QString::fromStdString(messageText(kMsgDividendAmount)) });
                // Rejected is also the result of a dialog that was never closed, so this shows
                // that accept() went back without accepting.
                QCOMPARE(dialog.result(), int(QDialog::Rejected));
            } else {
                QCOMPARE(takeMessages(sink), QStringList());
                QCOMPARE(dialog.entry().amountCents, c.cents);
            }
        }
        resetViewLocale();
    }

    void summaryShowsDividendsOnlyWhenRecorded()
    {
        const int32_t id = buy(payer, 100, 2000, "2026-01-05");
        SummaryPanel panel(data->db, sink);
        // The panel asks for the total through this callback, which here reads the store directly.
        panel.dividendsTotal
            = [&](BVDatabaseConn* connection, int32_t portfolioId, const HoldingCurrencies*) {
                  return recordedDividendsTotal(data->db, connection, store, portfolioId);
              };
        QVERIFY(panel.refresh(data->conn, portfolio, true, false, {}));
        QVERIFY(!panel.isDividendsShown());
        // Kept to compare with the text after a dividend is recorded.
        const std::string without = panel.shownText();

        std::string message;
        QVERIFY(recordDividend(
            data->db, data->conn, store, { id, day("2026-03-16"), 12345, 1000, 345, 0 }, false, message)
                    .ok());
        QVERIFY(panel.refresh(data->conn, portfolio, true, false, {}));
        QVERIFY(panel.isDividendsShown());
        // The same figures with one more: the net of 123.45 less 10.00 tax and 3.45 fee.
        std::string with = panel.shownText();
        const std::string line = "Dividends: 110.00\n";
        const size_t at = with.find(line);
        // Checked first because erase() throws when it is given npos.
        QVERIFY(at != std::string::npos);
        // erase() returns the string without the line; it has to equal the earlier text exactly,
        // so nothing else in the summary moved.
        QCOMPARE(with.erase(at, line.size()), without);
    }
};

// The class has Q_OBJECT and is defined in a source file, so the moc output is included after it.
QTEST_MAIN(HistoryDialogTest)
#include "history_dialog_test.moc"
