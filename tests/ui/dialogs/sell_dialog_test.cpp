// Selling and unselling: the sell dialog's checks, the window's Sell and Unsell commands and
// what they leave in the database.
#include "tests/ui/dialogs/editor_fixture.h"
#include "ui/dialogs/sell_dialog.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/widgets/fields.h"
#include "view/textformat.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// Checks a sale at three levels: the dialog's own tests on what is typed, the commands' tests on
// what is selected, and the database's test on the dates. Amounts are typed as text and come back
// as whole hundredths, so the view locale is fixed for the whole class before the first test runs.
// Sales made through the window fill in the modal dialog from a callback registered beforehand.
// The outcome is then read from the stored positions, the listener's events and the sink's
// messages.
class SellDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Amounts are typed as an English list writes them, whatever the machine's locale.
    void initTestCase() { setViewLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The locale set above holds for the whole process, so it is put back once the last test is
    // done.
    void cleanupTestCase() { resetViewLocale(); }

    // Qt Test calls this for the test named checks and then runs checks() once for each row. Rows
    // with an empty box are the accepted ones; their field number is not looked at.
    void checks_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("commission");
        QTest::addColumn<QString>("box"); // empty: accepted
        QTest::addColumn<int>("field"); // 0 quantity, 1 price, 2 commission
        // The upper limit of 100 is the size of the position that checks() creates. The rows try
        // both ends and one step beyond each: 1 and 100 pass, 0 and 101 do not.
        const QString range
            = u"warning: Please specify the number of shares sold\nas a quantity between 1 and 100."_qs;
        const QString price = u"warning: The per-share sale price is invalid or missing."_qs;
        const QString commission = u"warning: The sale commission cannot be a negative amount."_qs;
        // The commission is left empty here and the sale is still accepted, so of the three
        // amounts it is the only one that may be missing.
        QTest::newRow("1 share") << u"1"_qs << u"10"_qs << QString() << QString() << 0;
        QTest::newRow("all 100") << u"100"_qs << u"10"_qs << u"2"_qs << QString() << 0;
        QTest::newRow("0 shares") << u"0"_qs << u"10"_qs << QString() << range << 0;
        QTest::newRow("101 shares") << u"101"_qs << u"10"_qs << QString() << range << 0;
        QTest::newRow("no quantity") << QString() << u"10"_qs << QString() << range << 0;
        QTest::newRow("price 0") << u"5"_qs << u"0"_qs << QString() << price << 1;
        QTest::newRow("no price") << u"5"_qs << QString() << QString() << price << 1;
        // Prices are kept in hundredths, 12.5 as 1250, so 0.001 is less than the smallest amount
        // that can be stored. It gets the same warning as a price of 0.
        QTest::newRow("price 0.001") << u"5"_qs << u"0.001"_qs << QString() << price << 1;
        QTest::newRow("commission -1") << u"5"_qs << u"10"_qs << u"-1"_qs << commission << 2;
        // The quantity field keeps what is typed; a point or a letter is refused, never dropped.
        const QString whole = u"warning: Quantities are whole shares."_qs;
        const QString form = u"warning: Please write the amount as 1234.56 or 1,234.56."_qs;
        QTest::newRow("1.5 shares") << u"1.5"_qs << u"10"_qs << QString() << whole << 0;
        QTest::newRow("5a shares") << u"5a"_qs << u"10"_qs << QString() << whole << 0;
        QTest::newRow("price 1,000") << u"5"_qs << u"1,000"_qs << u"1,000.00"_qs << QString() << 0;
        // A comma is taken only where it groups thousands, as in 1,000. In "10,5" just one digit
        // follows it, so the text is refused rather than read as 10.5 or 105.
        QTest::newRow("price 10,5") << u"5"_qs << u"10,5"_qs << QString() << form << 1;
        QTest::newRow("commission abc") << u"5"_qs << u"10"_qs << u"abc"_qs << form << 2;
    }
    void checks()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, commission);
        QFETCH(QString, box);
        QFETCH(int, field);
        EditorFixture f;
        const int32_t id = f.d.addPosition(f.folio, "HWF", 100);
        CDlgSellHolding d(f.sink, f.service.settings());
        d.setPosition(*f.storedPosition(id));
        QVERIFY(showActive(&d));
        QVERIFY(d.titleField()->text().startsWith(u"(HWF) "_qs));
        QCOMPARE(d.ofLabel()->text(), u"of 100"_qs);
        QCOMPARE(d.windowTitle(), u"Sell Position"_qs);
        QVERIFY(!d.dateField()->isChecked());
        QCOMPARE(d.priceFinderButton()->toolTip(), u"Find Historical Price"_qs);
        d.quantityEdit()->setFocus();
        // The quantity is typed key by key, not set with setText(), because the point is what the
        // field does with each key. The comparison after it shows that "1.5" and "5a" stay as
        // typed, so they reach the check whole and are not turned into 15 or 5.
        QTest::keyClicks(d.quantityEdit(), quantity);
        QCOMPARE(d.quantityEdit()->text(), quantity);
        d.priceEdit()->setText(price);
        d.commissionEdit()->setText(commission);
        // The focus is moved to the last field before Return is pressed. For a bad quantity or
        // price the dialog then has to bring it back itself, which the focus check at the end
        // relies on.
        d.commissionEdit()->setFocus();
        QTest::keyClick(d.commissionEdit(), Qt::Key_Return);
        if (box.isEmpty()) {
            QCOMPARE(takeMessages(f.sink), QStringList());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(d.answers().qtySold, quantity.toUInt());
            return;
        }
        QCOMPARE(takeMessages(f.sink), QStringList { box });
        QVERIFY(d.isVisible());
        // The order must match the field column of the data: 0 quantity, 1 price, 2 commission.
        QLineEdit* edits[] = { d.quantityEdit(), d.priceEdit(), d.commissionEdit() };
        QCOMPARE(QApplication::focusWidget(), edits[field]);
        // The whole text of the faulty field is selected, so typing replaces it. For an empty
        // field both sides are empty strings.
        QCOMPARE(edits[field]->selectedText(), edits[field]->text());
    }

    // Every reason for which Sell refuses to open its dialog, tried one after another. No callback
    // is registered, since none of these selections may get as far as the dialog.
    void sellCommandRefusals()
    {
        EditorFixture f;
        const int32_t a = f.d.addPosition(f.folio, "HWF", 100);
        const int32_t empty = f.d.addPosition(f.folio, "PMS", 0);
        int32_t cash = 0;
        f.d.db.addCashHolding(f.d.conn, f.folio, 100, "c", cash);
        const int32_t sold = f.d.addPosition(f.folio, "HWF", 5);
        int32_t rest = 0;
        // Sells all 5 shares of a position of 5, so it counts as sold and nothing is left over to
        // be held.
        f.d.db.sellHolding(f.d.conn, sold, 5, 100, 0, 0, rest);
        f.d.clearRecords();
        // The order here is the order of the messages expected below. The pair { a, empty } is
        // answered with the warning about a single position, so the number selected is looked at
        // before the shares of either one.
        const std::vector<std::vector<int32_t>> selections { {}, { a, empty }, { 99 }, { cash }, { sold },
            { empty } };
        for (const auto& s : selections)
            QVERIFY(!f.commands.sell(s));
        QCOMPARE(takeMessages(f.sink),
            (QStringList { u"information: Please select the position you want to sell."_qs,
                u"warning: Please select a single position."_qs,
                u"warning: That position no longer exists."_qs,
                u"information: A cash or margin debt position cannot be sold."_qs,
                u"information: The selected position has already been sold."_qs,
                u"warning: The selected position doesn't contain any shares."_qs }));
        // The events of the setup were cleared before the loop, so an empty list means that none
        // of the six refusals changed a position.
        QVERIFY(f.d.listener.events.empty());
    }

    void partialSaleKeepsTheRestHeld()
    {
        EditorFixture f;
        const int32_t id = f.d.addPosition(f.folio, "HWF", 100);
        f.d.clearRecords();
        // One day of 86400 seconds after the purchase, so the date cannot be the reason for a
        // refusal.
        const int64_t saleDay = f.storedPosition(id)->purchaseDate + 86400;
        onNextModal<CDlgSellHolding>([saleDay](CDlgSellHolding* d) {
            d->quantityEdit()->setText(u"40"_qs);
            d->priceEdit()->setText(u"12.5"_qs);
            d->commissionEdit()->setText(u"7"_qs);
            d->dateField()->pick(saleDay);
            d->accept();
        });
        QVERIFY(f.commands.sell({ id }));
        QCOMPARE(takeMessages(f.sink), QStringList());
        // The unsold shares become a position of their own. It is the next one added after id,
        // hence the next number.
        const int32_t rest = id + 1;
        // The order matters too: the position sold is reported as changed before the remainder is
        // reported as added.
        QCOMPARE(f.d.listener.events,
            (std::vector<std::string> {
                "HoldingChanged:1:" + std::to_string(id), "HoldingAdded:1:" + std::to_string(rest) }));
        BVStockHoldingItem* p = f.storedPosition(id);
        // The original id keeps the sold part, 40 shares, with 12.5 stored as 1250 and 7 as 700. A
        // reference to the old id therefore leads to the sale, not to what is still held.
        QCOMPARE(p->qty, 40u);
        QCOMPARE(p->salePricePerShare, 1250u);
        QCOMPARE(p->saleCommision, 700u);
        QCOMPARE(p->saleDate, saleDay);
        BVStockHoldingItem* r = f.storedPosition(rest);
        // 100 less 40 leaves 60. The remainder takes over the purchase price of 1000 and has no
        // sale price, which marks it as still held.
        QCOMPARE(r->qty, 60u);
        QCOMPARE(r->salePricePerShare, 0u);
        QCOMPARE(r->buyPricePerShare, 1000u);
        QCOMPARE(f.holdingCount(false), 1);
        QCOMPARE(f.holdingCount(true), 1);
    }

    // The dialog accepts a sale date five days before the purchase without a warning; it is the
    // database that turns it down, and the command reports that as an error.
    void saleBeforePurchaseIsRefusedByTheDatabase()
    {
        EditorFixture f;
        const int32_t id = f.d.addPosition(f.folio, "HWF", 100);
        f.d.clearRecords();
        // A copy of the whole file, compared after the refusal. This catches any write at all,
        // including one to a field the test would not think of reading.
        const std::string before = f.d.fileBytes();
        const int64_t early = f.storedPosition(id)->purchaseDate - 5 * 86400;
        onNextModal<CDlgSellHolding>([early](CDlgSellHolding* d) {
            d->quantityEdit()->setText(u"100"_qs);
            d->priceEdit()->setText(u"12"_qs);
            d->dateField()->pick(early);
            d->accept();
        });
        QVERIFY(!f.commands.sell({ id }));
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"error: Bourselle was unable to mark the selected\nposition as sold."_qs });
        QCOMPARE(f.d.fileBytes(), before);
        QVERIFY(f.d.listener.events.empty());
    }

    // The pickers keep a time of day the user never sees: selling on the purchase day at an
    // earlier clock time is a sale on that day, not one before the purchase.
    void saleOnThePurchaseDay()
    {
        EditorFixture f;
        BVStockHoldingItem p;
        p.name = "HWF";
        p.qty = 10;
        p.buyPricePerShare = 1000;
        p.purchaseDate = QDateTime(QDate(2024, 3, 5), QTime(15, 0)).toSecsSinceEpoch();
        int32_t id = 0;
        QCOMPARE(f.d.db.addStockHolding(f.d.conn, f.folio, p, id), BVDatabase::Ok);
        // Six hours before the purchase at 15:00, on the same day. Compared in seconds the sale
        // would come 21600 too early; compared by day it is allowed.
        const int64_t morning = QDateTime(QDate(2024, 3, 5), QTime(9, 0)).toSecsSinceEpoch();
        onNextModal<CDlgSellHolding>([morning](CDlgSellHolding* d) {
            d->quantityEdit()->setText(u"10"_qs);
            d->priceEdit()->setText(u"12"_qs);
            d->dateField()->pick(morning);
            d->accept();
        });
        QVERIFY(f.commands.sell({ id }));
        QCOMPARE(takeMessages(f.sink), QStringList());
        BVStockHoldingItem* sold = f.storedPosition(id);
        QCOMPARE(sold->salePricePerShare, 1200u);
        // Only the day is compared, so the test does not settle which time of day is stored. The
        // seconds were made from local time and are turned back into local time, so the machine's
        // time zone does not matter.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(sold->saleDate).date(), QDate(2024, 3, 5));
    }

    void unsell()
    {
        EditorFixture f;
        const int32_t id = f.d.addPosition(f.folio, "HWF", 100);
        int32_t rest = 0;
        // Sells 40 of the 100 shares directly in the database. The other 60 come back as a new
        // position whose id is written to rest.
        f.d.db.sellHolding(f.d.conn, id, 40, 1000, 0, 0, rest);
        const int32_t held = f.d.addPosition(f.folio, "PMS", 3);
        f.d.clearRecords();

        // No answer is scripted yet: an empty selection is turned down before the question is
        // asked.
        QVERIFY(!f.commands.unsell({}));
        f.sink.script({ MessageSink::Answer::No });
        QVERIFY(!f.commands.unsell({ id }));
        QCOMPARE(takeMessages(f.sink),
            (QStringList { u"information: Please select the position(s) you want to unsell."_qs,
                u"question(default No): Are you sure you want to unsell the selected\nposition(s)?"_qs }));
        QVERIFY(f.d.listener.events.empty());

        // A held position and a missing one are passed over without a message.
        f.sink.script({ MessageSink::Answer::Yes });
        // One question covers all three ids. The command succeeds because one of them, id, could
        // be unsold, and the single event below shows that the other two were left alone.
        QVERIFY(f.commands.unsell({ held, 99, id }));
        QCOMPARE(takeMessages(f.sink).size(), 1);
        QCOMPARE(
            f.d.listener.events, (std::vector<std::string> { "HoldingChanged:1:" + std::to_string(id) }));
        BVStockHoldingItem* p = f.storedPosition(id);
        QCOMPARE(p->qty, 40u);
        QCOMPARE(p->salePricePerShare, 0u);
        QCOMPARE(f.storedPosition(rest)->qty, 60u); // the rest is not merged back
        // Three held positions: the 40 shares that were unsold, the 60 left over from the sale,
        // and the 3 of PMS. Merging would have given two.
        QCOMPARE(f.holdingCount(false), 3);
    }

    // The price finder is opened from the sell dialog with the symbol and month of the sale, and
    // the row chosen there sets both price and date.
    void priceFinderFillsTheSale()
    {
        EditorFixture f;
        const int32_t id = f.d.addPosition(f.folio, "HWF", 100);
        CDlgSellHolding d(f.sink, f.service.settings());
        d.setPosition(*f.storedPosition(id));
        d.show();
        d.dateField()->pick(QDateTime(QDate(2008, 2, 20), QTime(9, 0)).toSecsSinceEpoch());
        QString shown;
        onNextModal<CDlgHistoricalPriceFinder>(
            [&](CDlgHistoricalPriceFinder* p) {
                // The prices arrive after the finder has opened, so the callback waits up to ten
                // seconds for the first row before it reads or selects anything.
                QVERIFY(QTest::qWaitFor([p] { return p->rowCount() > 0; }, 10000));
                QCOMPARE(p->symbolEdit()->text(), u"HWF"_qs);
                // The finder starts from the sale date but works by month, so 20 February becomes
                // the first of February.
                QCOMPARE(p->periodPicker()->date(), QDate(2008, 2, 1));
                p->priceList()->selectRow(0);
                // The price is noted as the finder displays it, before select() ends the choice,
                // and the sell dialog must then show exactly that text.
                shown = p->cell(0, 2);
                p->select();
            },
            &d);
        d.priceFinderButton()->click();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(d.priceEdit()->text(), shown);
        // The date was picked as the 20th, and the chosen row moves it to the 29th: the finder's
        // date replaces the user's and leaves the date field switched on.
        QVERIFY(d.dateField()->isChecked());
        QCOMPARE(d.dateField()->picker()->date(), QDate(2008, 2, 29));
    }
};

QTEST_MAIN(SellDialogTest)
#include "sell_dialog_test.moc"
