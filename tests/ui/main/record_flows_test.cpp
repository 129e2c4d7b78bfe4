// The record commands of the portfolio window from end to end: the window opens the real
// dialogs, the test fills them in as a user would, and checks what the database then holds,
// the events it raised and the messages the user saw.
#include "tests/ui/main/window_fixture.h"

#include "tests/ui/main/dialog_driver.h"

#include "base/safe_save.h"
#include "store/store.h"
#include "testutil/database_file.h"
#include "testutil/message_lines.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/sell_dialog.h"
#include "ui/dialogs/stock_holding_page.h"
#include "ui/dialogs/stock_subpages.h"
#include "ui/main/actions.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/widgets/fields.h"
#include "view/columns.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads the first column from the top row down, so the result is in the order the view shows. That
// can differ from stored order: a cash holding added last still comes out first, as "[Cash]".
QStringList symbolsShown(CMainWindow* w, CMainWindow::View view)
{
    QStringList out;
    HoldingTableModel* m = modelOf(w, view);
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->textAt(r, 0);
    return out;
}

// Swaps the record into an empty vector, so each call returns just the events raised since the
// previous one and leaves the listener empty. A step whose events are not taken leaves them to
// turn up in the next check, which is why steps that should raise none are followed by a call too.
std::vector<std::string> takeEvents(RecordingListener& listener)
{
    std::vector<std::string> out;
    out.swap(listener.events);
    return out;
}

using Events = std::vector<std::string>;

// "type:portfolio:holding", as the recording listener writes events.
std::string eventLine(BVDatabaseEvent::Type type, int32_t portfolio, int32_t holding = 0)
{
    // The holding part defaults to 0, which is what portfolio events carry: adding portfolio 2
    // gives the type name followed by ":2:0".
    return eventTypeName(type) + ":" + std::to_string(portfolio) + ":" + std::to_string(holding);
}

// A stored holding read through the set-up connection; null when it is gone.
std::unique_ptr<BVHoldingItem> stored(WindowFixture& f, int32_t id)
{
    std::unique_ptr<BVHoldingItem> h;
    // The status is dropped because the pointer already tells the caller whether there is a
    // holding. Reading through the set-up connection checks the database itself, not what the
    // window believes.
    f.database.getHolding(f.setup, id, h);
    return h;
}

// Returns a copy, so the result outlives the holding that was read. An id that is gone or belongs
// to cash or margin debt gives a default-built item; the comparisons that follow then fail with
// readable values instead of dereferencing null.
BVStockHoldingItem storedPosition(WindowFixture& f, int32_t id)
{
    std::unique_ptr<BVHoldingItem> h = stored(f, id);
    if (!h || h->kind() != BVHoldingItem::Stock)
        return BVStockHoldingItem();
    // The cast is valid only because of the kind check above, and the copy is made before `h`
    // frees the object on return.
    return static_cast<const BVStockHoldingItem&>(*h);
}

// Noon is far from both midnights, so a shift of an hour or a dialog that uses another time of day
// does not push the value into a neighbouring day when `localDay` turns it back.
int64_t localNoon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toSecsSinceEpoch();
}

// Drops the time of day in the local time zone, the zone `localNoon` builds its values in. Dates
// picked in a dialog carry a time the tests do not control, so only days are compared.
QDate localDay(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).date();
}

// The portfolio's holdings as "symbol qty" (held) or "symbol qty sold" lines, in stored order.
QStringList holdingLines(WindowFixture& f, int32_t portfolio)
{
    QStringList out;
    BVHoldingItemList list;
    // The two flags ask for held and for sold holdings; passing true for both brings the whole
    // portfolio in one list.
    f.database.getHoldings(f.setup, portfolio, true, true, list);
    for (int i = 0; i < list.count(); ++i) {
        const auto* h = itemAt<BVHoldingItem>(list, i);
        // Whatever is not a stock holding is read as an amount holding and printed in cents:
        // 1000.00 of cash named Savings becomes "cash 100000 Savings".
        if (h->kind() != BVHoldingItem::Stock) {
            const auto* a = static_cast<const BVAmountHoldingItem*>(h);
            out << QStringLiteral("%1 %2 %3")
                       .arg(h->kind() == BVHoldingItem::Cash ? u"cash"_s : u"margin"_s)
                       .arg(a->amountCents())
                       .arg(QString::fromStdString(h->name));
            continue;
        }
        const auto* s = static_cast<const BVStockHoldingItem*>(h);
        // A sale price of zero marks a position as still held and adds no suffix. Forty shares
        // sold at 60.00 give "ACME 40 sold at 6000", while the sixty kept give "ACME 60".
        out << QStringLiteral("%1 %2%3")
                   .arg(QString::fromStdString(s->name))
                   .arg(s->qty)
                   .arg(s->salePricePerShare ? QStringLiteral(" sold at %1").arg(s->salePricePerShare)
                                             : QString());
    }
    return out;
}

// Runs `body` while every save fails for want of space.
template <typename F> void withFullDisk(F body)
{
    // The failure stays in force until the second call ends it, so anything that must be saved has
    // to happen outside `body`. A failed Qt check inside `body` returns from `body` alone, and the
    // second call is still reached.
    setSafeSaveFailureForTesting("write", ENOSPC);
    body();
    setSafeSaveFailureForTesting("");
}

// The detail text of the last message.
std::string lastDetail(const ScriptedMessageSink& sink)
{
    // Has to be called before `takeMessages`, which empties the sink; afterwards there is no entry
    // left and the result is an empty string.
    return sink.entries().empty() ? std::string() : sink.entries().back().detail;
}

} // namespace

// Drives the window's record commands against a real database file. Each slot builds its own
// fixture, fills it through the set-up connection, opens the window, and then passes `runThrough`
// a command and a lambda that acts as the user in the dialog. Afterwards it compares messages,
// events and stored records, emptying the message and event records as it goes so that one step
// does not leak into the next. A check that fails inside a lambda leaves only that lambda, so
// results that matter are checked again outside it.
class RecordFlowsTest : public QObject {
    Q_OBJECT
private slots:
    // The steps build on each other: the portfolio added first becomes the current one, and the
    // edits that follow act on whatever portfolio the window shows.
    void newAndEditPortfolio()
    {
        // Declared before the fixture so that it is destroyed after it. A failed check returns
        // from the slot before `removeListener` runs, and the database must not be left holding a
        // pointer to a dead listener while it still exists.
        RecordingListener events;
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t income = f.addPortfolio("Income");
        CMainWindow* w = f.open(income);
        // Registered only after the set-up and the opening of the window, so the first
        // `takeEvents` sees nothing but what the command under test raised.
        f.database.addListener(&events);

        // A blank name is refused inside the dialog; the name and the comment are stored trimmed
        // and the window shows the new portfolio.
        QVERIFY(runThrough<CDlgPortfolio>(w, Action::NewPortfolio, [&f](CDlgPortfolio* d) {
            QCOMPARE(d->windowTitle(), u"New Portfolio"_s);
            d->nameEdit()->setText(u"   "_s);
            d->accept();
            // Taken while the dialog is still up, which shows that the refusal comes from the
            // dialog's own accept. Taking it here also keeps it out of the checks made after the
            // dialog has closed.
            QCOMPARE(takeMessages(f.messages),
                QStringList { u"warning: Please specify a portfolio name or click\nCancel to quit."_s });
            QVERIFY(d->isVisible());
            // The refusal leaves the dialog open with the focus in the field at fault, so the same
            // lambda can correct the name and accept again.
            QCOMPARE(d->focusWidget(), d->nameEdit());
            d->nameEdit()->setText(u" Growth "_s);
            d->commentEdit()->setPlainText(u"  long term  "_s);
            d->accept();
        }));
        // The window switches to the portfolio it has just added, and that is how the test learns
        // the new id.
        const int32_t growth = w->currentPortfolioId();
        QVERIFY(growth != income);
        QCOMPARE(w->windowTitle(), u"Bourselle - Growth"_s);
        BVPortfolioItem portfolio;
        QCOMPARE(f.database.getPortfolio(f.setup, growth, portfolio), BVDatabase::Ok);
        QCOMPARE(portfolio.name, std::string("Growth"));
        QCOMPARE(portfolio.comment, std::string("long term"));
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::PortfolioAdded, growth) });

        // A name that exists in another case is refused; the window stays where it was.
        QVERIFY(runThrough<CDlgPortfolio>(w, Action::NewPortfolio, [](CDlgPortfolio* d) {
            // Differs from the stored "Income" in case alone. Unlike the blank name, this is not
            // caught while the dialog is up: the lambda makes no second attempt, and the warning
            // is read once the dialog has closed.
            d->nameEdit()->setText(u"INCOME"_s);
            d->accept();
        }));
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"warning: \"INCOME\"\n\nThis portfolio already exists."_s });
        QCOMPARE(w->currentPortfolioId(), growth);
        QVERIFY(takeEvents(events).empty());

        // Renaming onto another portfolio's name is refused, naming the portfolio as it was.
        QVERIFY(runThrough<CDlgPortfolio>(w, Action::EditPortfolio, [](CDlgPortfolio* d) {
            QCOMPARE(d->windowTitle(), u"Edit Portfolio"_s);
            // The dialog is filled from the stored record, so the spaces typed around the name and
            // the comment earlier are gone.
            QCOMPARE(d->nameEdit()->text(), u"Growth"_s);
            QCOMPARE(d->commentEdit()->toPlainText(), u"long term"_s);
            d->nameEdit()->setText(u"income"_s);
            d->accept();
        }));
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"warning: \"Growth\"\n\nBourselle was unable to modify this portfolio."_s });
        QVERIFY(takeEvents(events).empty());

        QVERIFY(runThrough<CDlgPortfolio>(w, Action::EditPortfolio, [](CDlgPortfolio* d) {
            d->nameEdit()->setText(u"Long Term"_s);
            d->accept();
        }));
        // A rename keeps the id: the one event names the same portfolio, and both the title and
        // the portfolio button follow it.
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::PortfolioChanged, growth) });
        QCOMPARE(w->windowTitle(), u"Bourselle - Long Term"_s);
        // The two leading spaces are part of the button's text.
        QCOMPARE(portfolioButtonOf(w)->text(), u"  Long Term"_s);

        QVERIFY(runThrough<CDlgPortfolio>(w, Action::EditPortfolio, [](CDlgPortfolio* d) {
            d->nameEdit()->setText(u"Never"_s);
            d->reject();
        }));
        QVERIFY(takeEvents(events).empty());

        // Saves that fail say so, with the system's reason, and store nothing.
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        // Declared outside because `withFullDisk` returns nothing. The result is carried out
        // through this variable and checked after saving works again, where a failed check ends
        // the slot and not merely the lambda.
        bool ran = false;
        withFullDisk([&] {
            ran = runThrough<CDlgPortfolio>(w, Action::NewPortfolio, [](CDlgPortfolio* d) {
                d->nameEdit()->setText(u"Spare"_s);
                d->accept();
            });
        });
        QVERIFY(ran);
        // The reason is the system's text for ENOSPC, the error `withFullDisk` injects. It stands
        // in the detail, apart from the main text compared next.
        QVERIFY2(lastDetail(f.messages).find("No space left on device") != std::string::npos,
            lastDetail(f.messages).c_str());
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"warning: \"Spare\"\n\nBourselle was unable to add this portfolio."_s });
        withFullDisk([&] {
            ran = runThrough<CDlgPortfolio>(w, Action::EditPortfolio, [](CDlgPortfolio* d) {
                d->nameEdit()->setText(u"Renamed"_s);
                d->accept();
            });
        });
        QVERIFY(ran);
        QVERIFY(lastDetail(f.messages).find("No space left on device") != std::string::npos);
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"warning: \"Long Term\"\n\nBourselle was unable to modify this portfolio."_s });
        // One comparison covers both failed saves, the add and the rename, since the snapshot was
        // taken before either. Comparing whole files also catches a partly written change.
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
        QVERIFY(takeEvents(events).empty());
        // The failed rename must not show in the window either: the title keeps the last name that
        // was stored.
        QCOMPARE(w->windowTitle(), u"Bourselle - Long Term"_s);
        f.database.removeListener(&events);
    }

    // One dialog adds all three kinds, and the tab that is current on accept decides which: 0 for
    // a security, 1 for cash, 2 for margin debt. The first lambda sets no tab because the dialog
    // opens on the security page.
    void newPositionsOfEachKind()
    {
        RecordingListener events;
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        CMainWindow* w = f.open(p);
        f.database.addListener(&events);

        // A security position with every field the editor offers; the symbol typed in lower case.
        QVERIFY(runThrough<CDlgHolding>(w, Action::NewPosition, [](CDlgHolding* d) {
            QCOMPARE(d->windowTitle(), u"New Position"_s);
            QCOMPARE(d->tabs()->count(), 3);
            CDlgStockHolding* s = d->securityPage();
            // Typed key by key instead of set, so the text passes through the field's input
            // handling as a user's would; "acme" already reads "ACME" before the dialog is
            // accepted.
            QTest::keyClicks(s->symbolEdit(), u"acme"_s);
            QCOMPARE(s->symbolEdit()->text(), u"ACME"_s);
            QTest::keyClicks(s->quantityEdit(), u"100"_s);
            QCOMPARE(s->quantityEdit()->text(), u"100"_s);
            s->commentEdit()->setText(u" core "_s);
            s->purchasePage()->priceEdit()->setText(u"25.50"_s);
            s->purchasePage()->commissionEdit()->setText(u"9.99"_s);
            // The date is optional and has a check of its own, which is switched on before the day
            // is picked.
            s->purchasePage()->dateField()->setChecked(true);
            s->purchasePage()->dateField()->picker()->setDate(QDate(2024, 1, 2));
            s->targetsPage()->sellEdit()->setText(u"40"_s);
            s->marginPage()->marginableBox()->setChecked(true);
            s->marginPage()->equityEdit()->setText(u"50"_s);
            d->accept();
        }));
        // A new position becomes the sole selection in the list. The tests rely on this to find
        // its id, since the dialog does not hand it back.
        QCOMPARE(w->selectedIds().size(), size_t(1));
        const int32_t acme = w->selectedIds().front();
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::HoldingAdded, p, acme) });
        const BVStockHoldingItem a = storedPosition(f, acme);
        QCOMPARE(a.name, std::string("ACME"));
        QCOMPARE(a.qty, 100u);
        // Prices and commissions are stored in whole cents: "25.50" becomes 2550, "9.99" becomes
        // 999 and the target "40" becomes 4000. The margin equity is not scaled, so "50" stays 50.
        QCOMPARE(a.buyPricePerShare, 2550u);
        QCOMPARE(a.buyCommision, 999u);
        QCOMPARE(localDay(a.purchaseDate), QDate(2024, 1, 2));
        QCOMPARE(a.perShareSellTarget, 4000u);
        // A position's comment keeps its outer spaces, unlike a portfolio's comment or the
        // description of a cash holding, which are trimmed.
        QCOMPARE(a.comment, std::string(" core "));
        QVERIFY(a.marginable);
        QCOMPARE(a.mgnEquity, 50);

        // Cash: a zero amount is refused in the page, then Enter in the description stores it.
        QVERIFY(runThrough<CDlgHolding>(w, Action::NewPosition, [&f](CDlgHolding* d) {
            d->tabs()->setCurrentIndex(1);
            CDlgAmountHolding* cash = d->cashPage();
            cash->amountEdit()->setText(u"0"_s);
            cash->descriptionEdit()->setText(u" Savings "_s);
            d->accept();
            QCOMPARE(takeMessages(f.messages), QStringList { u"warning: Please specify an amount."_s });
            // Polls while events are processed, so the check also holds when the focus reaches the
            // field a little after `accept` has returned.
            QTRY_COMPARE(d->focusWidget(), cash->amountEdit());
            cash->amountEdit()->setText(u"1000"_s);
            cash->descriptionEdit()->setFocus();
            // No `accept` follows here: the key press alone has to close the dialog and store the
            // holding, or the command would not finish.
            QTest::keyClick(cash->descriptionEdit(), Qt::Key_Return);
        }));
        const int32_t cash = w->selectedIds().front();
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::HoldingAdded, p, cash) });

        // Margin debt, and a blank description refused first.
        QVERIFY(runThrough<CDlgHolding>(w, Action::NewPosition, [&f](CDlgHolding* d) {
            d->tabs()->setCurrentIndex(2);
            CDlgAmountHolding* margin = d->marginPage();
            margin->amountEdit()->setText(u"250.50"_s);
            margin->descriptionEdit()->setText(u"  "_s);
            d->accept();
            QCOMPARE(takeMessages(f.messages), QStringList { u"warning: Please specify a description."_s });
            QTRY_COMPARE(d->focusWidget(), margin->descriptionEdit());
            margin->descriptionEdit()->setText(u"Broker loan"_s);
            d->accept();
        }));
        const int32_t margin = w->selectedIds().front();
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::HoldingAdded, p, margin) });
        // Stored order is the order of adding. The amounts are in cents, 250.50 as 25050, and "
        // Savings " has lost its spaces.
        QCOMPARE(holdingLines(f, p),
            (QStringList { u"ACME 100"_s, u"cash 100000 Savings"_s, u"margin 25050 Broker loan"_s }));
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 3);

        // Cancel adds nothing.
        QVERIFY(runThrough<CDlgHolding>(w, Action::NewPosition, [](CDlgHolding* d) {
            QTest::keyClicks(d->securityPage()->symbolEdit(), u"HWF"_s);
            d->reject();
        }));
        QVERIFY(takeEvents(events).empty());

        // A save that fails names the symbol and the reason, and stores nothing.
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        bool ran = false;
        withFullDisk([&] {
            ran = runThrough<CDlgHolding>(w, Action::NewPosition, [](CDlgHolding* d) {
                // A symbol is enough to get past the dialog even with no quantity or price
                // entered, so the failure reported here comes from the save and not from a check
                // of the fields. The message shows the symbol in capitals, as the field turned it.
                QTest::keyClicks(d->securityPage()->symbolEdit(), u"cnts"_s);
                d->accept();
            });
        });
        QVERIFY(ran);
        QVERIFY(lastDetail(f.messages).find("No space left on device") != std::string::npos);
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"warning: \"CNTS\"\n\nBourselle was unable to add this position."_s });
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
        // The list must not keep a row for a position that was never stored, so it still shows the
        // three added above.
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 3);
        QVERIFY(takeEvents(events).empty());
        f.database.removeListener(&events);
    }

    // The currency chosen in the editor is stored after the database's change: the list shows
    // it at once, not only after the next refill.
    void aChosenCurrencyShowsInTheListAtOnce()
    {
        // Needs a store beside the database, because the currency is not part of the holding's
        // database record. The store is attached before the window opens.
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        Store store;
        QVERIFY(store.open(f.home.file(Store::kFileName), StoreAccess::Create).ok());
        f.shared->store = &store;
        const int32_t p = f.addPortfolio("Abroad");
        CMainWindow* w = f.open(p);
        // Fixes the layout so that the currency is column 1, the column read from the model at the
        // end.
        w->applyColumns(CMainWindow::Held, { ColSymbol, ColCurrency });
        QVERIFY(runThrough<CDlgHolding>(w, Action::NewPosition, [](CDlgHolding* d) {
            d->tabs()->setCurrentIndex(1);
            CDlgAmountHolding* cash = d->cashPage();
            cash->amountEdit()->setText(u"1000"_s);
            cash->currencyCombo()->setCurrentText(u"CHF"_s);
            cash->descriptionEdit()->setText(u"Francs"_s);
            d->accept();
        }));
        const int32_t id = w->selectedIds().front();
        // The store keeps the currency under the holding's id, and that id exists only once the
        // database has added the holding. This is why the currency can arrive only after the
        // change the window has already been told of.
        QCOMPARE(store.cashCurrency(id), std::optional<std::string>("CHF"));
        HoldingTableModel* model = modelOf(w, CMainWindow::Held);
        QCOMPARE(model->rowCount(), 1);
        // Read without reloading the view first, so a row drawn before the currency was stored and
        // not refreshed since would fail here.
        QCOMPARE(model->index(0, 1).data().toString(), u"CHF"_s);
        // The store was declared after the fixture and is destroyed before it, so the shared
        // pointer is cleared while the store still exists.
        f.shared->store = nullptr;
    }

    void editPositionsAndChangeSymbol()
    {
        RecordingListener events;
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        const int32_t acme = f.addPosition(p, "ACME", 100, 2550);
        const int32_t cnts = f.addPosition(p, "CNTS", 10, 12000);
        const int32_t cash = f.addCash(p, 100000, "Savings");
        CMainWindow* w = f.open(p);
        f.database.addListener(&events);

        // Run with nothing selected, then with two positions selected. The messages are taken
        // together, so their order is checked as well, and neither run opens a dialog.
        w->runCommand(Action::EditPosition);
        listOf(w, CMainWindow::Held)->selectIds({ acme, cnts });
        w->runCommand(Action::EditPosition);
        QCOMPARE(takeMessages(f.messages),
            (QStringList { u"information: Please select the position you want to edit."_s,
                u"warning: Please select a single position."_s }));
        QCOMPARE(w->focusWidget(), shownList(w));

        // A new symbol through Change symbol (blanks refused there first) and a new quantity.
        listOf(w, CMainWindow::Held)->selectIds({ acme });
        // Editing offers one tab, for the kind of the selected holding, so it cannot turn a
        // position into cash. The symbol field is hidden behind a button that opens a dialog of
        // its own.
        QVERIFY(runThrough<CDlgHolding>(w, Action::EditPosition, [&f](CDlgHolding* d) {
            QCOMPARE(d->windowTitle(), u"Edit Position"_s);
            QCOMPARE(d->tabs()->count(), 1);
            QCOMPARE(d->tabs()->tabText(0), u" Security "_s);
            CDlgStockHolding* s = d->securityPage();
            QVERIFY(!s->symbolEdit()->isVisibleTo(d));
            QVERIFY(s->changeSymbolButton()->isVisibleTo(d));
            QCOMPARE(s->quantityEdit()->text(), u"100"_s);
            QCOMPARE(s->purchasePage()->priceEdit()->text(), u"25.50"_s);
            // The driver for the inner dialog has to be in place before the click, because the
            // click does not return until that dialog has closed. The check of `ran` straight
            // after it depends on this.
            std::shared_ptr<Drive> changed = drive<CDlgChangeSymbol>(
                [&f](CDlgChangeSymbol* c) {
                    QCOMPARE(c->windowTitle(), u"Change Symbol"_s);
                    c->newSymbolEdit()->setText(u"   "_s);
                    c->accept();
                    QCOMPARE(takeMessages(f.messages),
                        QStringList { u"warning: Please specify the new symbol or click Cancel to quit."_s });
                    // Cleared first because key clicks add to the text already in the field, here
                    // the three spaces from the refused attempt.
                    c->newSymbolEdit()->clear();
                    QTest::keyClicks(c->newSymbolEdit(), u"acmx"_s);
                    c->accept();
                },
                d);
            s->changeSymbolButton()->click();
            // Ends the driver's wait once the click has returned; `ran` then tells whether its
            // lambda was reached.
            changed->over = true;
            QVERIFY(changed->ran);
            // So far the change exists only in the open editor. It is stored, together with the
            // new quantity, when the outer dialog is accepted.
            QCOMPARE(s->titleField()->text(), u"Symbol changed from ACME to ACMX"_s);
            s->quantityEdit()->setText(u"120"_s);
            d->accept();
        }));
        // Symbol and quantity arrive as one change of the same holding: a single event, and the id
        // stays valid under the new symbol.
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::HoldingChanged, p, acme) });
        const BVStockHoldingItem a = storedPosition(f, acme);
        QCOMPARE(a.name, std::string("ACMX"));
        QCOMPARE(a.qty, 120u);
        QCOMPARE(a.buyPricePerShare, 2550u);
        // The cash holding was added last but is listed first, and ACMX takes the place ACME had.
        QCOMPARE(symbolsShown(w, CMainWindow::Held), (QStringList { u"[Cash]"_s, u"ACMX"_s, u"CNTS"_s }));

        // A cash holding opens on its own tab with its amount as money text.
        listOf(w, CMainWindow::Held)->selectIds({ cash });
        QVERIFY(runThrough<CDlgHolding>(w, Action::EditPosition, [](CDlgHolding* d) {
            QCOMPARE(d->tabs()->count(), 1);
            QCOMPARE(d->tabs()->tabText(0), u" Cash "_s);
            QCOMPARE(d->cashPage()->amountEdit()->text(), u"1000.00"_s);
            QCOMPARE(d->cashPage()->descriptionEdit()->text(), u"Savings"_s);
            d->cashPage()->amountEdit()->setText(u"1200"_s);
            d->accept();
        }));
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::HoldingChanged, p, cash) });
        // The temporary pointer returned by `stored` lives until the end of the full expression,
        // long enough for the amount to be read. "1200" is stored as 120000 cents.
        QCOMPARE(static_cast<const BVAmountHoldingItem&>(*stored(f, cash)).amountCents(), 120000u);

        // A save that fails says so with the reason and changes nothing.
        listOf(w, CMainWindow::Held)->selectIds({ cnts });
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        bool ran = false;
        withFullDisk([&] {
            ran = runThrough<CDlgHolding>(w, Action::EditPosition, [](CDlgHolding* d) {
                d->securityPage()->commentEdit()->setText(u"never stored"_s);
                d->accept();
            });
        });
        QVERIFY(ran);
        QVERIFY(lastDetail(f.messages).find("No space left on device") != std::string::npos);
        // A failed edit is reported as an error and names no symbol, whereas a failed add is a
        // warning that quotes it.
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"error: Bourselle was unable to modify this position."_s });
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
        QVERIFY(takeEvents(events).empty());
        f.database.removeListener(&events);
    }

    // Covers a window whose list is out of date. The commands must look the position up again
    // instead of relying on the row that is still drawn.
    void positionThatVanishedAfterTheListWasDrawn()
    {
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        const int32_t acme = f.addPosition(p, "ACME", 100, 2550);
        CMainWindow* w = f.open(p);
        listOf(w, CMainWindow::Held)->selectIds({ acme });
        // Another window deletes the position before this one hears of it.
        f.database.removeListener(w);
        QCOMPARE(f.database.deleteHolding(f.setup, acme), BVDatabase::Ok);
        f.database.addListener(w);
        // Makes sure that the stale row is still selected. Without it the commands would stop at
        // the message for an empty selection and the test would miss the case it is meant for.
        QCOMPARE(w->selectedIds(), std::vector<int32_t> { acme });
        // No dialog is driven, so each command has to notice the missing record before opening
        // one. The selection also survives the first command, or the second would give a different
        // message.
        for (Action command : { Action::EditPosition, Action::Sell }) {
            w->runCommand(command);
            QCOMPARE(takeMessages(f.messages), QStringList { u"warning: That position no longer exists."_s });
            QCOMPARE(w->focusWidget(), shownList(w));
        }
    }

    // Walks one portfolio through refused, partial and full sales. Later steps use what earlier
    // ones left behind, so their order matters: the rest of the partial sale is the position used
    // for the sale that is dated too early.
    void sellFullAndPartial()
    {
        RecordingListener events;
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        const int32_t acme = f.addPosition(p, "ACME", 100, 2550, localNoon(2024, 1, 2));
        const int32_t cnts = f.addPosition(p, "CNTS", 10, 12000, localNoon(2024, 3, 1));
        // A position with no shares, listed but with nothing to sell.
        const int32_t watch = f.addPosition(p, "HWF", 0, 0);
        const int32_t cash = f.addCash(p, 100000, "Savings");
        CMainWindow* w = f.open(p);
        f.database.addListener(&events);

        const struct {
            std::vector<int32_t> selected;
            QString message;
        } refused[] = {
            { {}, u"information: Please select the position you want to sell."_s },
            { { acme, cnts }, u"warning: Please select a single position."_s },
            { { cash }, u"information: A cash or margin debt position cannot be sold."_s },
            { { watch }, u"warning: The selected position doesn't contain any shares."_s },
        };
        // Each of these cases is turned away before the sell dialog opens, and the focus goes back
        // to the list. An empty id list clears the selection.
        for (const auto& c : refused) {
            listOf(w, CMainWindow::Held)->selectIds(c.selected);
            w->runCommand(Action::Sell);
            QCOMPARE(takeMessages(f.messages), QStringList { c.message });
            QCOMPARE(w->focusWidget(), shownList(w));
        }

        // 40 of 100 shares: the dialog refuses 101 first; the rest stays held as a new position.
        listOf(w, CMainWindow::Held)->selectIds({ acme });
        QVERIFY(runThrough<CDlgSellHolding>(w, Action::Sell, [&f](CDlgSellHolding* d) {
            QCOMPARE(d->windowTitle(), u"Sell Position"_s);
            QCOMPARE(d->ofLabel()->text(), u"of 100"_s);
            // One more than the position holds. The dialog stays open and keeps its other fields,
            // so the price entered here still applies when the quantity is corrected to 40.
            d->quantityEdit()->setText(u"101"_s);
            d->priceEdit()->setText(u"60"_s);
            d->accept();
            QCOMPARE(takeMessages(f.messages),
                QStringList {
                    u"warning: Please specify the number of shares sold\nas a quantity between 1 and 100."_s });
            QCOMPARE(d->focusWidget(), d->quantityEdit());
            d->quantityEdit()->setText(u"40"_s);
            d->dateField()->setChecked(true);
            d->dateField()->picker()->setDate(QDate(2025, 6, 2));
            d->commissionEdit()->setText(u"9.99"_s);
            d->accept();
        }));
        const std::vector<int32_t> selected = w->selectedIds();
        QCOMPARE(selected.size(), size_t(1));
        // After a partial sale the selection moves to the part still held, and this gives the id
        // of the new position.
        const int32_t rest = selected.front();
        // The original record becomes the sold part, so it is reported as changed, and the rest is
        // reported as added afterwards. Selling 40 of 100 leaves `acme` with 40 and `rest` with
        // 60.
        QCOMPARE(takeEvents(events),
            (Events { eventLine(BVDatabaseEvent::HoldingChanged, p, acme),
                eventLine(BVDatabaseEvent::HoldingAdded, p, rest) }));
        const BVStockHoldingItem sold = storedPosition(f, acme);
        QCOMPARE(sold.qty, 40u);
        QCOMPARE(sold.salePricePerShare, 6000u);
        QCOMPARE(sold.saleCommision, 999u);
        QCOMPARE(localDay(sold.saleDate), QDate(2025, 6, 2));
        const BVStockHoldingItem held = storedPosition(f, rest);
        QCOMPARE(held.name, std::string("ACME"));
        QCOMPARE(held.qty, 60u);
        QCOMPARE(held.salePricePerShare, 0u);
        // The rest takes over the purchase price and the purchase date of the original, to the
        // second, so both parts share one cost basis.
        QCOMPARE(held.buyPricePerShare, 2550u);
        QCOMPARE(held.purchaseDate, sold.purchaseDate);
        QCOMPARE(symbolsShown(w, CMainWindow::Sold), QStringList { u"ACME"_s });

        // The sold part cannot be sold again.
        w->setView(CMainWindow::Sold);
        // The command works on the selection of the view being shown, hence the switch to the sold
        // view before and back to the held view afterwards.
        listOf(w, CMainWindow::Sold)->selectIds({ acme });
        w->runCommand(Action::Sell);
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"information: The selected position has already been sold."_s });
        w->setView(CMainWindow::Held);

        // All 10 shares, on the purchase day whatever the clock time: no rest.
        listOf(w, CMainWindow::Held)->selectIds({ cnts });
        QVERIFY(runThrough<CDlgSellHolding>(w, Action::Sell, [](CDlgSellHolding* d) {
            QCOMPARE(d->ofLabel()->text(), u"of 10"_s);
            d->quantityEdit()->setText(u"10"_s);
            d->priceEdit()->setText(u"130"_s);
            d->dateField()->setChecked(true);
            // The purchase is stored at noon, while the picker may carry an earlier time. The sale
            // must still be accepted, as both fall on the same day.
            d->dateField()->picker()->setDate(QDate(2024, 3, 1));
            d->accept();
        }));
        QCOMPARE(takeMessages(f.messages), QStringList());
        // A full sale raises a single change event. No second position appears, because nothing is
        // left over.
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::HoldingChanged, p, cnts) });
        QCOMPARE(storedPosition(f, cnts).qty, 10u);
        QCOMPARE(storedPosition(f, cnts).salePricePerShare, 13000u);
        QCOMPARE(localDay(storedPosition(f, cnts).saleDate), QDate(2024, 3, 1));

        // A sale before the purchase passes the dialog and is refused by the database.
        listOf(w, CMainWindow::Held)->selectIds({ rest });
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        QVERIFY(runThrough<CDlgSellHolding>(w, Action::Sell, [](CDlgSellHolding* d) {
            d->quantityEdit()->setText(u"10"_s);
            d->priceEdit()->setText(u"70"_s);
            d->dateField()->setChecked(true);
            // Earlier than 2024-01-02, the purchase date the rest took over from the original
            // position. The message is the window's report of the database's refusal.
            d->dateField()->picker()->setDate(QDate(2023, 12, 1));
            d->accept();
        }));
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"error: Bourselle was unable to mark the selected\nposition as sold."_s });
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
        QVERIFY(takeEvents(events).empty());
        // Sold positions keep their place in stored order and the rest of the split comes last,
        // because it was added last. The refused sale has left it at 60 shares.
        QCOMPARE(holdingLines(f, p),
            (QStringList { u"ACME 40 sold at 6000"_s, u"CNTS 10 sold at 13000"_s, u"HWF 0"_s,
                u"cash 100000 Savings"_s, u"ACME 60"_s }));
        f.database.removeListener(&events);
    }

    void unsellAsksFirst()
    {
        RecordingListener events;
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        const int32_t acme = f.addPosition(p, "ACME", 100, 2550);
        const int32_t cnts = f.addPosition(p, "CNTS", 10, 12000);
        int32_t rest = 0;
        // The sales are made through the database before the window opens and before the listener
        // is added, so they leave no events. Selling 40 of 100 puts the id of the new 60-share
        // holding into `rest`.
        QCOMPARE(f.database.sellHolding(f.setup, acme, 40, 6000, 0, 0, rest), BVDatabase::Ok);
        int32_t none = 0;
        QCOMPARE(f.database.sellHolding(f.setup, cnts, 10, 13000, 0, 0, none), BVDatabase::Ok);
        CMainWindow* w = f.open(p);
        f.database.addListener(&events);
        // Tab positions match the values of the view enumeration, so the enumerator serves as the
        // index.
        viewTabsOf(w)->setCurrentIndex(CMainWindow::Sold);

        w->runCommand(Action::Unsell);
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"information: Please select the position(s) you want to unsell."_s });

        // The prefix records which answer the question offers as its default, so a change of that
        // default would fail here as well.
        const QString question
            = u"question(default No): Are you sure you want to unsell the selected\nposition(s)?"_s;
        listOf(w, CMainWindow::Sold)->selectIds({ acme, cnts });
        // The answer has to be scripted before the command runs, because the command asks and acts
        // within the one call.
        f.messages.script({ MessageSink::Answer::No });
        w->runCommand(Action::Unsell);
        QCOMPARE(takeMessages(f.messages), QStringList { question });
        QVERIFY(takeEvents(events).empty());
        QCOMPARE(w->focusWidget(), shownList(w));

        // Yes: both are held again with the quantity they were sold with; the earlier rest
        // stays a position of its own.
        f.messages.script({ MessageSink::Answer::Yes });
        // Nothing is selected again: answering No left both positions selected, and this run works
        // on the same two.
        w->runCommand(Action::Unsell);
        QCOMPARE(takeMessages(f.messages), QStringList { question });
        QCOMPARE(takeEvents(events),
            (Events { eventLine(BVDatabaseEvent::HoldingChanged, p, acme),
                eventLine(BVDatabaseEvent::HoldingChanged, p, cnts) }));
        // Unselling does not undo the split. The 40 shares return to the held list beside the 60,
        // and the two are not merged back into 100.
        QCOMPARE(holdingLines(f, p), (QStringList { u"ACME 40"_s, u"CNTS 10"_s, u"ACME 60"_s }));
        // The sale date is reset to 0, the value of a position that was not sold.
        QCOMPARE(storedPosition(f, acme).saleDate, 0);
        QCOMPARE(modelOf(w, CMainWindow::Sold)->rowCount(), 0);
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 3);

        // A save that fails stops at once, with the reason, and leaves the file alone.
        int32_t again = 0;
        QCOMPARE(f.database.sellHolding(f.setup, acme, 40, 6000, 0, 0, again), BVDatabase::Ok);
        w->setView(CMainWindow::Sold);
        listOf(w, CMainWindow::Sold)->selectIds({ acme });
        // The sale just above was made through the database with the listener attached. Its events
        // are thrown away so that the last check sees only those of the failed unsell.
        takeEvents(events);
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        f.messages.script({ MessageSink::Answer::Yes });
        // The command asks its question as usual, so the scripted Yes is used up and the question
        // stands before the error in the messages.
        withFullDisk([&] { w->runCommand(Action::Unsell); });
        QVERIFY(lastDetail(f.messages).find("No space left on device") != std::string::npos);
        QCOMPARE(takeMessages(f.messages),
            (QStringList {
                question, u"error: Bourselle was unable to unsell all the\nselected position(s)."_s }));
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
        QVERIFY(takeEvents(events).empty());
        f.database.removeListener(&events);
    }

    // The copy comes before the move on purpose: it leaves a second ACME in the portfolio, which
    // shows later that a move takes only the selected holdings.
    void copyAndMoveThroughTheChooser()
    {
        RecordingListener events;
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        const int32_t other = f.addPortfolio("Income");
        const int32_t acme = f.addPosition(p, "ACME", 100, 2550);
        const int32_t cnts = f.addPosition(p, "CNTS", 10, 12000);
        CMainWindow* w = f.open(p);
        f.database.addListener(&events);

        // Nothing selected: the user is told, and no chooser opens.
        w->runCommand(Action::CopyToPortfolio);
        w->runCommand(Action::MoveToPortfolio);
        QCOMPARE(takeMessages(f.messages),
            (QStringList { u"information: Please select the position(s) you want to copy."_s,
                u"information: Please select the position(s) you want to move."_s }));
        QCOMPARE(w->focusWidget(), shownList(w));

        // Copy offers every portfolio, the current one too; a copy into it adds a row.
        listOf(w, CMainWindow::Held)->selectIds({ acme });
        QVERIFY(runThrough<CDlgSelectPortfolio>(w, Action::CopyToPortfolio, [p](CDlgSelectPortfolio* d) {
            QCOMPARE(d->names(), (QStringList { u"Growth"_s, u"Income"_s }));
            // Choosing the current portfolio as the target duplicates the position in place.
            d->selectPortfolio(p);
            d->accept();
        }));
        QCOMPARE(symbolsShown(w, CMainWindow::Held), (QStringList { u"ACME"_s, u"ACME"_s, u"CNTS"_s }));
        // The event names the holding that was copied, so that row stays selected.
        QCOMPARE(takeEvents(events), Events { eventLine(BVDatabaseEvent::HoldingAdded, p, acme) });
        QCOMPARE(w->selectedIds(), std::vector<int32_t> { acme });
        BVHoldingItemList copies;
        // Asks for held positions only and finds three: ACME, its copy and CNTS.
        QCOMPARE(f.database.getHoldings(f.setup, p, true, false, copies), BVDatabase::Ok);
        QCOMPARE(copies.count(), 3);

        // Cancel in the chooser copies nothing.
        listOf(w, CMainWindow::Held)->selectIds({ cnts });
        QVERIFY(runThrough<CDlgSelectPortfolio>(
            w, Action::CopyToPortfolio, [](CDlgSelectPortfolio* d) { d->reject(); }));
        QVERIFY(takeEvents(events).empty());

        // Move leaves the current portfolio out of the list.
        listOf(w, CMainWindow::Held)->selectIds({ acme, cnts });
        // The selected ACME is the original and not the copy, since `acme` is still the id it was
        // added with.
        QVERIFY(runThrough<CDlgSelectPortfolio>(w, Action::MoveToPortfolio, [other](CDlgSelectPortfolio* d) {
            QCOMPARE(d->names(), QStringList { u"Income"_s });
            d->selectPortfolio(other);
            d->accept();
        }));
        // Positions move one at a time, each as a removal from the old portfolio followed by an
        // addition to the new one. The holding keeps its id, so both events of a pair name the
        // same one.
        QCOMPARE(takeEvents(events),
            (Events { eventLine(BVDatabaseEvent::HoldingRemoved, p, acme),
                eventLine(BVDatabaseEvent::HoldingAdded, other, acme),
                eventLine(BVDatabaseEvent::HoldingRemoved, p, cnts),
                eventLine(BVDatabaseEvent::HoldingAdded, other, cnts) }));
        // The ACME still listed is the copy, which was not part of the selection.
        QCOMPARE(symbolsShown(w, CMainWindow::Held), QStringList { u"ACME"_s });
        BVHoldingItemList moved;
        QCOMPARE(f.database.getHoldings(f.setup, other, true, true, moved), BVDatabase::Ok);
        QCOMPARE(moved.count(), 2);
        QVERIFY(takeMessages(f.messages).isEmpty());
        QCOMPARE(w->focusWidget(), shownList(w));
        f.database.removeListener(&events);
    }

    // Starts with a single portfolio, and the second is added only for the failing move, because
    // the first check depends on there being no other target.
    void moveWithOnePortfolioAndFailedCopiesAndMoves()
    {
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        const int32_t acme = f.addPosition(p, "ACME", 100, 2550);
        CMainWindow* w = f.open(p);
        listOf(w, CMainWindow::Held)->selectIds({ acme });

        // With a single portfolio there is nowhere to move to: nothing opens, nothing is said.
        w->runCommand(Action::MoveToPortfolio);
        // No lambda is waiting here, so a chooser that opened would not be answered.
        QVERIFY(takeMessages(f.messages).isEmpty());

        // A copy whose save fails says so and leaves the file as it was.
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        setSafeSaveFailureForTesting("write", ENOSPC);
        const bool ran
            = runThrough<CDlgSelectPortfolio>(w, Action::CopyToPortfolio, [p](CDlgSelectPortfolio* d) {
                  d->selectPortfolio(p);
                  d->accept();
              });
        // Has to run before the check of `ran`. A failed check returns from the slot, and saves
        // would go on failing in whatever runs next.
        setSafeSaveFailureForTesting("");
        QVERIFY(ran);
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"error: Bourselle was unable to copy all the\nselected positions."_s });
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);

        // So does a move whose save fails.
        const int32_t other = f.addPortfolio("Income");
        // A fresh snapshot is needed, because adding the second portfolio has changed the file and
        // `before` no longer matches it.
        const std::string beforeMove = readFileBytes(f.home.file("Bourselle.db"));
        bool moved = false;
        withFullDisk([&] {
            moved = runThrough<CDlgSelectPortfolio>(
                w, Action::MoveToPortfolio, [other](CDlgSelectPortfolio* d) {
                    d->selectPortfolio(other);
                    d->accept();
                });
        });
        QVERIFY(moved);
        QVERIFY(lastDetail(f.messages).find("No space left on device") != std::string::npos);
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"error: Bourselle was unable to move all the\nselected positions."_s });
        // A move takes a holding out of one portfolio and puts it into another. The unchanged file
        // shows that neither half was stored.
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), beforeMove);
    }
};

// Creates the application object the widgets need and runs the private slots as tests. The moc
// output is included below because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(RecordFlowsTest)
#include "record_flows_test.moc"
