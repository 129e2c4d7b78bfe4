#include "ui/main/mainwindow.h"

#include "analysis/holding_currencies_store.h"
#include "base/local_day.h"
#include "base/messages.h"
#include "base/safe_save.h"
#include "store/store.h"
#include "tests/market/scripted_transport.h"
#include "tests/ui/main/window_fixture.h"
#include "ui/common/busy_guard.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/main/actions.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/main_commands.h"
#include "ui/main/main_texts.h"
#include "ui/main/quote_bar.h"
#include "ui/main/summary_panel.h"
#include "ui/main/window_update_cycle.h"
#include "view/columns.h"
#include "view/summary.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Header texts of one view from left to right, sort marks included. The loop stops one short of
// columnCount(), so the model's last section is left out and a model with a single section gives
// an empty list.
QStringList headerTexts(CMainWindow* w, CMainWindow::View view)
{
    QStringList out;
    HoldingTableModel* m = modelOf(w, view);
    for (int c = 0; c < m->columnCount() - 1; ++c)
        out << m->headerText(c);
    return out;
}

// Texts of one column from the top row down, in the order the list is sorted now. It reads the
// view the window shows, and `section` is a position among the shown columns, not a column id. A
// row with an empty cell still adds an empty string, so one blank row gives a list of one and
// differs from having no rows.
QStringList columnTexts(CMainWindow* w, int section)
{
    QStringList out;
    HoldingTableModel* m = modelOf(w, w->view());
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->textAt(r, section);
    return out;
}

} // namespace

// Each slot builds its own WindowFixture, so no database, preference or message carries over from
// one test to the next. The QCOMPARE and QVERIFY macros return from the slot as soon as they fail.
// Anything that has to be put back after a command is therefore put back before the checks that
// follow it.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // With no portfolio stored, the commands that work on positions are disabled and the window
    // asks the welcome question. The scripted No ends the start there; Yes would lead on to the
    // dialog for a new portfolio, as welcomeYesCreatesFirstPortfolioThroughItsDialog() shows.
    void emptyDatabaseStartsWithNoPortfolioAndAsksWelcome()
    {
        WindowFixture f;
        f.messages.script({ MessageSink::Answer::No });
        CMainWindow* w = f.open();
        // The question comes from the event loop after the window has opened, so it is waited for.
        // The count of one also guards the call of front() further down, which needs an entry.
        QTRY_COMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(w->windowTitle(), u"Bourselle!"_s);
        QCOMPARE(portfolioButtonOf(w)->text(), u"  (None)"_s);
        QVERIFY(!portfolioButtonOf(w)->isEnabled());
        for (Action id : { Action::NewPosition, Action::EditPosition, Action::DeletePosition, Action::Sell,
                 Action::ChooseColumns, Action::Chart, Action::Info, Action::Price })
            QVERIFY2(!buttonOf(w, id)->isEnabled(), qPrintable(buttonOf(w, id)->text()));
        // Update does not depend on a portfolio being shown; newerVersionIsOfferedOnceAWeek() runs
        // it in such a window.
        QVERIFY(buttonOf(w, Action::Update)->isEnabled());
        QCOMPARE(labelOf(w, "itemCount")->text(), u"No items"_s);
        const auto& e = f.messages.entries().front();
        QCOMPARE(e.kind, MessageSink::Kind::Question);
        QCOMPARE(e.text, std::string(messageText(kMsgWelcome)));
    }

    // The disclaimer is replaced by a callback that keeps the event loop turning for a while and
    // then counts the messages. A welcome question posted too early would be asked inside that
    // loop and make the count 1 instead of 0.
    void welcomeQuestionWaitsForTheDisclaimer()
    {
        WindowFixture f;
        f.prefs.general.showDisclaimer = true;
        size_t messagesWhileShown = 0;
        bool disclaimerClosed = false;
        // The callback writes to locals of this test by reference, so the test has to stay in
        // scope until the callback has run. It hands back the value it was given, standing for a
        // user who leaves the choice as it is.
        f.shared->runDisclaimer = [&](QWidget*, bool showAgain) {
            // The disclaimer's own event loop: whatever the window posted runs meanwhile.
            QTest::qWait(100);
            messagesWhileShown = f.messages.entries().size();
            disclaimerClosed = true;
            return showAgain;
        };
        f.messages.script({ MessageSink::Answer::No });
        f.open();
        // The wait has to come before the next check: messagesWhileShown starts at 0, so comparing
        // it before the callback has run would prove nothing.
        QTRY_VERIFY(disclaimerClosed);
        QCOMPARE(messagesWhileShown, size_t(0));
        QTRY_COMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(f.messages.lastText(), std::string(messageText(kMsgWelcome)));
    }

    // Follows the hint of an empty list through its states: no portfolio stored, one stored but
    // none shown, one shown, and none shown again.
    void emptyWindowSaysHowToGoOn()
    {
        WindowFixture f;
        f.messages.script({ MessageSink::Answer::No });
        CMainWindow* w = f.open();
        QTRY_COMPARE(f.messages.entries().size(), size_t(1));
        // After "No" to the welcome question: how to create a portfolio, in both views.
        for (CMainWindow::View v : { CMainWindow::Held, CMainWindow::Sold })
            QCOMPARE(listOf(w, v)->placeholderText(), QString::fromUtf8(MainText::kHintNoPortfolios));
        QVERIFY(QString::fromUtf8(MainText::kHintNoPortfolios).contains(u"Portfolio > New"_s));
        // A portfolio made elsewhere: there is one to choose now.
        const int32_t p = f.addPortfolio("Growth");
        // The portfolio is added while the window is already open, so the hint has to change
        // without a command in this window. It may do so in a later turn of the event loop, hence
        // the polling.
        QTRY_COMPARE(listOf(w, CMainWindow::Held)->placeholderText(),
            QString::fromUtf8(MainText::kHintChoosePortfolio));
        // A portfolio shown, even an empty one, needs no hint.
        w->showPortfolio(p);
        QCOMPARE(listOf(w, CMainWindow::Held)->placeholderText(), QString());
        // Id 0 stands for no portfolio. The stored one still exists, so the hint goes back to
        // choosing one and not to creating one.
        w->showPortfolio(0);
        QCOMPARE(listOf(w, CMainWindow::Held)->placeholderText(),
            QString::fromUtf8(MainText::kHintChoosePortfolio));
    }

    // Goes the whole way from the welcome question to a stored portfolio. The dialog is modal and
    // runs its own event loop, so a timer that fires inside that loop plays the user.
    void welcomeYesCreatesFirstPortfolioThroughItsDialog()
    {
        WindowFixture f;
        // Turns off the fixture's own closer, which would otherwise cancel the dialog that the
        // timer below has to fill in.
        f.cancelUndrivenDialogs = false;
        f.messages.script({ MessageSink::Answer::Yes });
        // The welcome question is answered Yes; the new-portfolio dialog that follows is filled
        // in and confirmed like a user would, and the window then shows the stored portfolio.
        bool filled = false;
        QTimer driver;
        driver.setInterval(20);
        // At a tick without the portfolio dialog the cast gives null and the timer simply tries
        // again 20 ms later. `filled` is set before accept(), so a tick that arrives while the
        // dialog is still closing does not accept it a second time.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CDlgPortfolio*>(QApplication::activeModalWidget());
            if (!dialog || filled)
                return;
            filled = true;
            dialog->nameEdit()->setText(u"Growth"_s);
            dialog->accept();
        });
        // The timer has to run before the window opens, since nothing else would end the dialog
        // once it is up.
        driver.start();
        CMainWindow* w = f.open();
        QTRY_VERIFY(filled);
        // `filled` turns true before the dialog is accepted, so the name can reach the window
        // later than that and is polled separately.
        QTRY_COMPARE(w->currentPortfolioName(), std::string("Growth"));
        QCOMPARE(f.messages.entries().size(), size_t(1));
        BVPortfolioItemList portfolios;
        // Reads through the window's own connection and finds one portfolio, which shows that the
        // dialog stored it once.
        QCOMPARE(f.database.getPortfolios(w->connection(), portfolios), int(BVDatabase::Ok));
        QCOMPARE(portfolios.count(), 1);
    }

    void noWelcomeWhenPortfoliosExist()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Growth");
        CMainWindow* w = f.open(p);
        // The absence of a question cannot be polled for. The pause gives a question posted during
        // the start the time to appear, so that the empty message list means something.
        QTest::qWait(50);
        QVERIFY(f.messages.entries().empty());
        QCOMPARE(w->windowTitle(), u"Bourselle - Growth"_s);
        QCOMPARE(portfolioButtonOf(w)->text(), u"  Growth"_s);
        QVERIFY(portfolioButtonOf(w)->isEnabled());
        QVERIFY(buttonOf(w, Action::NewPosition)->isEnabled());
        // isVisibleTo() tells whether the button would show if the window does, so the answer does
        // not depend on the window being on the screen. Of the Sell and Unsell pair the held view
        // offers Sell; soldViewSwapsSellAndUnsell() checks the other side.
        QVERIFY(buttonOf(w, Action::Sell)->isVisibleTo(w));
        QVERIFY(!buttonOf(w, Action::Unsell)->isVisibleTo(w));
    }

    // A position added to the shown portfolio through another connection appears in the list and
    // becomes the whole selection. A selection is asked for beforehand, so the last check also
    // rules out that the new row merely joins it.
    void addedHoldingIsSelected()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "ACME", 10, 1000);
        f.addPosition(p, "CNTS", 20, 2000);
        CMainWindow* w = f.open(p);
        listOf(w, CMainWindow::Held)->selectIds({ 1 });
        // The checks follow without a wait, so the window has to take up the new row before
        // addPosition() returns.
        const int32_t added = f.addPosition(p, "HWF", 5, 500);
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 3);
        QCOMPARE(w->selectedIds(), std::vector<int32_t>({ added }));
    }

    // Events of a portfolio that is not shown must not touch the list: the position added to Q
    // leaves P's count at 1. Deleting the shown portfolio, on the other hand, has to empty the
    // window and take its id back to 0.
    void otherPortfolioEventsLeaveTheListAlone()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        const int32_t q = f.addPortfolio("Q");
        f.addPosition(p, "ACME", 10, 1000);
        CMainWindow* w = f.open(p);
        f.addPosition(q, "CNTS", 20, 2000);
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 1);
        f.database.deletePortfolio(f.setup, p);
        QCOMPARE(w->currentPortfolioId(), 0);
        QCOMPARE(w->windowTitle(), u"Bourselle!"_s);
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 0);
    }

    void renamedPortfolioShowsNewName()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Old");
        CMainWindow* w = f.open(p);
        BVPortfolioItem item;
        // The item is read before it is changed, so modifyPortfolio() gets the stored values for
        // the rest of its fields and the new name is the one difference.
        f.database.getPortfolio(f.setup, p, item);
        item.name = "New";
        f.database.modifyPortfolio(f.setup, item);
        QCOMPARE(w->windowTitle(), u"Bourselle - New"_s);
        QCOMPARE(portfolioButtonOf(w)->text(), u"  New"_s);
    }

    // A first click on the Gain header sorts the largest gain to the top, unlike Symbol, which
    // starts out ascending. The costs of 300, 100 and 200 give gains of -300, -100 and -200, so
    // descending order is BBB, CCC, AAA and the second click turns it round.
    void gainSortsDescendingFirstThenAscending()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        // With no quotes the gain is minus the cost: the cheapest position gains most.
        f.addPosition(p, "AAA", 1, 300);
        f.addPosition(p, "BBB", 1, 100);
        f.addPosition(p, "CCC", 1, 200);
        CMainWindow* w = f.open(p);
        const int gainSection = 7; // Symbol, Name, Trade, Change, Qty, Curr Value, Total Paid, Gain
        // Section 7 is a position on the screen and 15 the id of the column shown there. The check
        // ties the two together, so a change of the default columns fails here and not in the
        // sorting checks below.
        QCOMPARE(w->columns(CMainWindow::Held)[gainSection], 15);
        HoldingListView* list = listOf(w, CMainWindow::Held);
        // Emits the header's signal directly, which has the effect of a click without depending on
        // where the section lies on the screen.
        emit list->horizontalHeader()->sectionClicked(gainSection);
        QCOMPARE(w->sortColumn(CMainWindow::Held), 15);
        QCOMPARE(modelOf(w, CMainWindow::Held)->headerText(gainSection), u"Gain  v"_s);
        QCOMPARE(columnTexts(w, 0), QStringList({ u"BBB"_s, u"CCC"_s, u"AAA"_s }));
        emit list->horizontalHeader()->sectionClicked(gainSection);
        QCOMPARE(modelOf(w, CMainWindow::Held)->headerText(gainSection), u"Gain  ^"_s);
        QCOMPARE(columnTexts(w, 0), QStringList({ u"AAA"_s, u"CCC"_s, u"BBB"_s }));
        // The sort mark belongs to one header at a time: Symbol, by which the list was sorted at
        // first, has lost its mark.
        QCOMPARE(modelOf(w, CMainWindow::Held)->headerText(0), u"Symbol"_s);
    }

    // A click on a column that cannot be sorted leaves the sort column, the marks and the row
    // order as they were.
    void timeHeaderIsNotSortable()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "BBB", 1, 100);
        f.addPosition(p, "AAA", 1, 300);
        // The preference holds column ids. Id 2 comes second and so lies at section 1, the one
        // clicked below. It has to be set before the window opens, because the window takes its
        // columns from there.
        f.prefs.general.heldColumns = { 0, 2, 15 };
        CMainWindow* w = f.open(p);
        // Headers and rows are taken before the click to be compared afterwards. BBB was added
        // first, but the list starts sorted by Symbol ascending, so AAA is on top.
        const QStringList headers = headerTexts(w, CMainWindow::Held);
        const QStringList order = columnTexts(w, 0);
        emit listOf(w, CMainWindow::Held)->horizontalHeader()->sectionClicked(1);
        QCOMPARE(w->sortColumn(CMainWindow::Held), 0);
        QCOMPARE(headerTexts(w, CMainWindow::Held), headers);
        QCOMPARE(columnTexts(w, 0), order);
        QCOMPARE(headers.first(), u"Symbol  ^"_s);
    }

    // The selection belongs to the positions and not to row numbers, so it has to follow them when
    // a sort moves the rows.
    void selectionSurvivesRefill()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        const int32_t a = f.addPosition(p, "AAA", 1, 100);
        f.addPosition(p, "BBB", 1, 100);
        const int32_t c = f.addPosition(p, "CCC", 1, 100);
        CMainWindow* w = f.open(p);
        // The ids go in as c, a and come back as a, c: selectedIds() answers in row order,
        // whatever order the selection was made in. After the sort is reversed below, the same two
        // come back as c, a.
        listOf(w, CMainWindow::Held)->selectIds({ c, a });
        QCOMPARE(w->selectedIds(), std::vector<int32_t>({ a, c }));
        QCOMPARE(labelOf(w, "itemCount")->text(), u"3 item(s), 2 selected"_s);
        emit listOf(w, CMainWindow::Held)->horizontalHeader()->sectionClicked(0); // Symbol descending now
        QCOMPARE(w->selectedIds(), std::vector<int32_t>({ c, a }));
        listOf(w, CMainWindow::Held)->clearSelection();
        QCOMPARE(labelOf(w, "itemCount")->text(), u"3 item(s)"_s);
    }

    // A whole Update against the simulated market server. runCommand() returns when the download,
    // the save and the refill are done, so the checks need no waiting.
    void updateRefreshesMarketLineAndLists()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "ACME", 10, 1000);
        CMainWindow* w = f.open(p);
        // Section 2 is the Trade column. The expected list holds one empty string: the position
        // has its row but no quote yet.
        QCOMPARE(columnTexts(w, 2), QStringList({ QString() }));
        w->runCommand(Action::Update);
        QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
        QVERIFY(labelOf(w, "marketLine")->text().startsWith(u"Updated: "_s));
        QVERIFY(!labelOf(w, "marketLine")->text().contains(u"not available"_s));
        QVERIFY(!columnTexts(w, 2).first().isEmpty());
        QVERIFY(w->statusText().startsWith(u" Connected  |  "_s));
        // The successful Update also notes the time of its check for a newer version, taken from
        // the fixture's clock; newerVersionIsOfferedOnceAWeek() relies on that time.
        QCOMPARE(f.prefs.general.lastUpgradeCheck, kMonday1030);
    }

    // At the window's minimum size the summary's columns ran into each other
    // ("(100.0arginable Equity"): now a column that does not fit starts a line of its own.
    void summaryFiguresDoNotOverlapAtMinimumSize()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        BVStockHoldingItem s;
        s.name = "ACME";
        // Large figures make the summary as wide as it gets here: 123456 shares at 98765 cost
        // 12,193,131,840 in the unit of the stored price, which is also more than 32 bits can
        // hold.
        s.qty = 123456;
        s.buyPricePerShare = 98765;
        s.purchaseDate = kMonday1030 - 400 * 86400;
        // A marginable position with its equity percentage brings the marginable equity into the
        // summary. The check for that text below makes sure the layout is tested with those
        // figures present.
        s.marginable = true;
        s.mgnEquity = 50;
        int32_t id = 0;
        QCOMPARE(f.database.addStockHolding(f.setup, p, s, id), BVDatabase::Ok);
        f.addCash(p, 987654321, "Savings");
        f.addMargin(p, 123456789, "Loan");
        CMainWindow* w = f.open(p);
        w->runCommand(Action::Update);
        QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
        SummaryPanel* panel = summaryOf(w);
        QVERIFY(panel->isTableShown());
        QVERIFY2(
            panel->shownText().find("Marginable Equity") != std::string::npos, panel->shownText().c_str());
        // The size goes from the minimum to the larger one in the same window, so the summary also
        // has to lay itself out again when it gets more room.
        for (const QSize size : { w->minimumSize(), QSize(860, 560) }) {
            w->resize(size);
            // The window system may apply a new size later, so the geometry is read after the
            // window reports it. The two rounds of events that follow let a layout request posted
            // during the first be handled in the second.
            QTRY_COMPARE(w->size(), size);
            QApplication::processEvents();
            QApplication::processEvents();
            QList<QLabel*> labels;
            // Hidden labels and blank ones are left out: they show nothing, so an overlap with
            // them would not be seen.
            for (QLabel* l : panel->findChildren<QLabel*>())
                if (l->isVisible() && !l->text().trimmed().isEmpty())
                    labels << l;
            // Faults are collected and not checked one by one, so that a failure names all the
            // labels concerned at that size.
            QStringList faults;
            for (qsizetype i = 0; i < labels.size(); ++i) {
                // A label's own position counts from its direct parent. Mapping both rectangles to
                // the panel makes labels from different parents comparable.
                const QRect a(labels[i]->mapTo(panel, QPoint(0, 0)), labels[i]->size());
                // Every label as wide as its text, and inside the panel.
                if (labels[i]->width() < labels[i]->sizeHint().width())
                    faults << u"\"%1\" is cut"_s.arg(labels[i]->text());
                if (!panel->rect().contains(a))
                    faults << u"\"%1\" is outside the panel"_s.arg(labels[i]->text());
                // Starting at i + 1 tests a pair once and no label against itself. Labels that
                // merely touch pass: one at x 0 with a width of 50 covers the pixels 0 to 49 and
                // does not intersect one that starts at 50.
                for (qsizetype k = i + 1; k < labels.size(); ++k) {
                    const QRect b(labels[k]->mapTo(panel, QPoint(0, 0)), labels[k]->size());
                    if (a.intersects(b))
                        faults << u"\"%1\" overlaps \"%2\""_s.arg(labels[i]->text(), labels[k]->text());
                }
            }
            QVERIFY2(faults.isEmpty(),
                qPrintable(u"%1x%2: "_s.arg(size.width()).arg(size.height()) + faults.join(u"; "_s)));
        }
    }

    // At the default width the buttons' row was wider than the window and "Performance" lost
    // the end of its label.
    void buttonLabelsAreWholeAtDefaultAndMinimumSize()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        CMainWindow* w = f.open(p);
        for (const QSize size : { QSize(860, 560), w->minimumSize() }) {
            w->resize(size);
            QTRY_COMPARE(w->size(), size);
            QApplication::processEvents();
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                // Buttons hidden in this view, such as Unsell, have no settled place in the row,
                // and a button without text has nothing to cut.
                if (!b->isVisible() || b->text().isEmpty())
                    continue;
                // The option carries the button's state, font and rectangle to the style, which
                // then tells how much width remains for the contents inside the frame and margins.
                // Comparing the text with the button's full width would miss a text that runs into
                // the frame.
                QStyleOptionButton option;
                option.initFrom(b);
                option.text = b->text();
                const int room
                    = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
                // The text is measured as it is stored, with a mnemonic's & counted as a
                // character, so the demand is slightly stricter than what is drawn.
                QVERIFY2(room >= b->fontMetrics().horizontalAdvance(b->text()),
                    qPrintable(u"%1 at %2: %3 pixels for %4"_s.arg(b->text())
                                   .arg(size.width())
                                   .arg(room)
                                   .arg(b->fontMetrics().horizontalAdvance(b->text()))));
            }
        }
    }

    // An Update that cannot reach the server gives one warning with the reason of the network and
    // leaves the database file byte for byte as it was.
    void failedUpdateWarnsAndLeavesTheFileAlone()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "ACME", 10, 1000);
        // The server stops but the window keeps the server's old port, so the connection is
        // refused. The timeouts of 2000 ms keep the test short should the attempt hang instead.
        f.server->stop();
        f.services.timeoutMs = 2000;
        f.shared->services.timeoutMs = 2000;
        CMainWindow* w = f.open(p);
        // Read after the window has opened, so that a write during the start would not count
        // against the Update.
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        w->runCommand(Action::Update);
        QCOMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Warning);
        QCOMPARE(f.messages.entries()[0].text, std::string(messageText(kMsgUpdateFailed)));
        // The detail says what the network said, not only that the answer was unusable.
        const std::string& detail = f.messages.entries()[0].detail;
        QVERIFY2(detail.find("Connection refused") != std::string::npos, detail.c_str());
        // No Update has succeeded yet, so there is no earlier time to keep.
        // failedUpdateKeepsTheLastTimeAndSaysItFailed() covers the case where there is one.
        QCOMPARE(labelOf(w, "marketLine")->text(),
            u"Updated: (Market time not available)  (the last attempt failed)"_s);
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
    }

    // A failed Update once blanked the "Updated:" line and left " Connected" alone in the status
    // bar, as if the quotes were fresh.
    void failedUpdateKeepsTheLastTimeAndSaysItFailed()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "ACME", 10, 1000);
        CMainWindow* w = f.open(p);
        w->runCommand(Action::Update);
        QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
        // The complete line of the successful Update is kept. The later check expects the same
        // text plus a suffix, so the time shown must not change at all.
        const QString updated = labelOf(w, "marketLine")->text();
        QVERIFY(updated.startsWith(u"Updated: "_s));
        QVERIFY(!updated.contains(u"not available"_s));
        QVERIFY(!w->statusText().contains(u"failed"_s));

        f.server->stop();
        f.shared->services.timeoutMs = 2000;
        w->runCommand(Action::Update);
        QCOMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(labelOf(w, "marketLine")->text(), updated + u"  (the last attempt failed)"_s);
        // The connection state and the result of the last Update are separate parts of the status
        // text: the line stays connected although the server is gone, and the failure is added at
        // the end.
        QVERIFY2(w->statusText().startsWith(u" Connected  |  "_s), qPrintable(w->statusText()));
        QVERIFY2(w->statusText().endsWith(u"  |  Last update failed"_s), qPrintable(w->statusText()));
    }

    // A quote refused as implausible keeps the stored one; the Update still succeeds and the
    // warning names the symbol, with the reason as its detail.
    void updateThatRefusesAQuoteWarnsAndKeepsTheStoredOne()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "ACME", 10, 1000);
        CMainWindow* w = f.open(p);
        w->runCommand(Action::Update);
        QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
        // The trade price of a good Update, which the refused quote must not replace.
        const QString trade = columnTexts(w, 2).first();
        QVERIFY(!trade.isEmpty());

        // A number of 400 digits is beyond the range of a double, which ends near 1.8e308, yet it
        // consists of digits alone and so looks like a number to a reader of the text.
        const std::string huge(400, '9');
        std::string line = "\"ACME\",\"Acme\",\"NYSE\",";
        // Builds the answer line field by field. Three quoted fields and 31 unavailable ones come
        // first, which makes the huge price the 35th field; seven more follow it, 42 in all.
        for (int i = 0; i < 31; ++i)
            line += "N/A,";
        line += huge + ",\"4:00pm\",\"+1.00 - +1.00%\",\"N/A - N/A\",N/A,N/A,N/A,\"Acme\"\r\n";
        ScriptedTransport transport;
        transport.fallback = { true, 200, line };
        // The scripted transport takes the place of the network for this one command. It is a
        // local that dies before the fixture does, so the pointer is cleared right after the
        // command and ahead of the checks.
        f.shared->transport = &transport;
        w->runCommand(Action::Update);
        f.shared->transport = nullptr;
        QCOMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Warning);
        QCOMPARE(f.messages.entries()[0].text, formatMessage(kMsgQuotesRefused, "ACME"));
        // The detail quotes the first 40 digits of the price and not the 400 received, so a broken
        // answer cannot flood the message.
        QCOMPARE(f.messages.entries()[0].detail, "ACME: implausible price " + huge.substr(0, 40));
        QCOMPARE(columnTexts(w, 2).first(), trade);
        QVERIFY(labelOf(w, "marketLine")->text().startsWith(u"Updated: "_s));
    }

    // The window's Update keeps the quotes' currencies and the rates of the store; rates it
    // could not keep are named after the quotes, which stand.
    void updateKeepsCurrenciesAndNamesTheRatesItCouldNotKeep()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "ACME", 10, 1000);
        f.addPosition(p, "TBRG.L", 1000, 200);
        Store store;
        // The window works on a store opened here and handed over by pointer; the test keeps the
        // ownership and takes the pointer back at the end, before the store is destroyed.
        QVERIFY(store.open(f.home.file(Store::kFileName), StoreAccess::Create).ok());
        f.shared->store = &store;
        CMainWindow* w = f.open(p);
        w->runCommand(Action::Update);
        QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
        QCOMPARE(store.instrumentCurrency("TBRG.L"), std::optional<std::string>("GBP"));
        QCOMPARE(store.instrumentCurrency("ACME"), std::optional<std::string>("USD"));
        // The store keeps rates by day. Dividing the clock's seconds by 86400 gives the number of
        // days since 1970, the day under which the Update must have filed the rate.
        QVERIFY(store.exchangeRate("GBP", "USD", static_cast<int32_t>(kMonday1030 / 86400)).has_value());

        // A store that may not be written: the quotes are updated, the two warnings say what was
        // not kept, with the store's reason.
        store.close();
        // The same file is opened again for reading, so the store's reads work and its writes
        // fail.
        QVERIFY(store.open(f.home.file(Store::kFileName), StoreAccess::Read).ok());
        w->runCommand(Action::Update);
        // Failing to keep currencies or rates is not a failed Update: the line still shows a time
        // and the status text does not speak of a failure.
        QVERIFY(labelOf(w, "marketLine")->text().startsWith(u"Updated: "_s));
        QVERIFY(!w->statusText().contains(u"failed"_s));
        QCOMPARE(f.messages.entries().size(), size_t(2));
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Warning);
        QCOMPARE(f.messages.entries()[0].text, std::string(messageText(kMsgCurrencyStoreFailed)));
        QVERIFY(!f.messages.entries()[0].detail.empty());
        // The currencies' warning comes first, then the one for the rates. GBP alone is named,
        // since the other position is in USD, the currency the rates lead to.
        QCOMPARE(f.messages.entries()[1].text, formatMessage(kMsgRatesFailed, "GBP"));
        // rfind() with position 0 can match at the very start and nowhere else, so this tests a
        // prefix. The store's own reason follows it and is not pinned down.
        QVERIFY2(f.messages.entries()[1].detail.rfind("GBP: the rates could not be stored: ", 0) == 0,
            f.messages.entries()[1].detail.c_str());
        f.shared->store = nullptr;
    }

    // The first Update after a holding in a new currency once filled the list from the new quotes
    // before their currencies were stored: the Canadian share showed "USD", its value counted
    // unconverted in the totals, and only a second Update put it right. Before any Update its
    // currency is not known and the list names none.
    void firstUpdateShowsANewCurrencyConverted()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "ACME", 10, 1000);
        f.addPosition(p, "OTTB.TO", 100, 2000);
        Store store;
        QVERIFY(store.open(f.home.file(Store::kFileName), StoreAccess::Create).ok());
        f.shared->store = &store;
        CMainWindow* w = f.open(p);
        // Two columns are enough here and put the currency at section 1, where columnTexts() reads
        // it.
        w->applyColumns(CMainWindow::Held, { ColSymbol, ColCurrency });
        // Both rows are there with empty currency cells, as the store knows neither symbol's
        // currency yet.
        QCOMPARE(columnTexts(w, 1), QStringList({ QString(), QString() }));

        w->runCommand(Action::Update);
        QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
        QCOMPARE(columnTexts(w, 0), QStringList({ u"ACME"_s, u"OTTB.TO"_s }));
        QCOMPARE(columnTexts(w, 1), QStringList({ u"USD"_s, u"CAD"_s }));
        // The totals are those the command line reads from the same store.
        HoldingCurrencies currencies;
        // The rates are loaded for the day the fixture's clock shows, the same day the window's
        // Update worked with. Another day could give other rates and so another total.
        QVERIFY(loadHoldingCurrencies(store, p, QLocale(), localDayOf(kMonday1030), currencies).ok());
        SummaryTexts expected;
        QCOMPARE(getPortfolioSummary(f.database, f.setup, p, true, nullptr, QLocale(), expected, &currencies),
            BVDatabase::Ok);
        const std::string shown = summaryOf(w)->shownText();
        // The newline is part of the text searched for, so the figure has to end where the
        // expected one ends and cannot match the beginning of a longer number.
        QVERIFY2(shown.find("Current Value: " + expected.currentValue + "\n") != std::string::npos,
            (shown + " | " + expected.currentValue).c_str());
        QVERIFY2(shown.find("Totals in USD.") != std::string::npos, shown.c_str());
        // A Canadian dollar is worth less than a US one: unconverted, the value would be higher.
        PortfolioTotals unconverted;
        // The same totals without currencies. If they came out equal to the converted ones, the
        // comparison above would pass even if the window had converted nothing.
        QCOMPARE(getPortfolioTotals(f.database, f.setup, p, true, nullptr, unconverted), BVDatabase::Ok);
        QVERIFY(expected.currentValue != summaryTexts(unconverted, true, QLocale()).currentValue);
        f.shared->store = nullptr;
    }

    // The quotes arrive but the database cannot be saved. The user gets a message of its own for
    // this, with the system's reason, and the file keeps its old contents.
    void updateWhoseSaveFailsSaysSoWithTheReason()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "ACME", 10, 1000);
        CMainWindow* w = f.open(p);
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        // Makes the write step of the save fail as a full disk would. The setting is not tied to
        // this fixture, so the call after the command comes before the checks, which could leave
        // the test early.
        setSafeSaveFailureForTesting("write", ENOSPC);
        w->runCommand(Action::Update);
        setSafeSaveFailureForTesting("");
        QCOMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Warning);
        QVERIFY2(f.messages.entries()[0].text == std::string(messageText(kMsgUpdateSaveFailed)),
            f.messages.entries()[0].text.c_str());
        QVERIFY2(f.messages.entries()[0].detail.find("No space left on device") != std::string::npos,
            f.messages.entries()[0].detail.c_str());
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
    }

    // Follows the question about a newer version over a week of the fixture's clock. The limit is
    // 604800 seconds, 7 times 86400: after exactly that long the question is not asked again, one
    // second later it is.
    void newerVersionIsOfferedOnceAWeek()
    {
        WindowFixture f(true);
        f.server->stop();
        sim::ServerConfig config;
        // The server reads the fixture's clock whenever it needs the time, so setting that clock
        // below moves the window and the server together.
        config.clock = [&f] { return f.clock.now(); };
        config.version = { 0, 15, 10 };
        f.server = std::make_unique<sim::MarketServer>(config);
        // Port 0 lets the system pick a free port. The number returned goes into both host names,
        // since the window still has those of the server that was replaced.
        const int port = f.server->start(0);
        const std::string p = ":" + std::to_string(port);
        f.shared->services.quoteHost = "finance.localhost" + p;
        f.shared->services.siteHost = "bourselle.localhost" + p;
        CMainWindow* w = f.open();
        // Answers are used up in the order of the questions, so the first belongs to the welcome
        // question. Waiting for that question before running Update keeps the Yes for the new
        // version.
        f.messages.script({ MessageSink::Answer::No, MessageSink::Answer::Yes });
        // The welcome question comes first (No), then the new-version question (Yes).
        QTRY_COMPARE(f.messages.entries().size(), size_t(1));
        w->runCommand(Action::Update);
        QCOMPARE(f.messages.lastText(), std::string(messageText(kMsgNewVersion)));
        // The Yes opens one page. The count stays at 1 to the end, because the later question is
        // answered No.
        QCOMPARE(f.openedUrls.size(), size_t(1));
        f.clock.set(kMonday1030 + 604800);
        // Exactly a week after the first check nothing is asked. This run must not move the stored
        // time of the check either: otherwise the next one, a second later, would find it only one
        // second old.
        w->runCommand(Action::Update);
        QCOMPARE(f.messages.entries().size(), size_t(2));
        f.clock.set(kMonday1030 + 604801);
        f.messages.script({ MessageSink::Answer::No });
        w->runCommand(Action::Update);
        QCOMPARE(f.messages.entries().size(), size_t(3));
        QCOMPARE(f.openedUrls.size(), size_t(1));
    }

    void quoteBarTexts()
    {
        WindowFixture f(true);
        CMainWindow* w = f.open();
        QuoteBar* bar = quoteBarOf(w);
        // One request to the quote bar: the text typed, whether Enter or the button sends it, how
        // the answer begins, whether it gives a volume, and what the edit holds afterwards.
        struct Case {
            const char* typed;
            bool enter;
            const char* starts;
            bool volume;
            const char* editAfter;
        };
        const Case cases[] = {
            { "^DJI", true, " ^DJI (", false, "" },
            { "zzqx", false, " No such ticker symbol \"zzqx\"", false, "zzqx" },
            { "  acme ", false, " acme (Acme Widgets Corporation)  ", true, "  acme " },
        };
        // The cases share one bar and their order matters: the checks after the loop expect the
        // symbol of the last case.
        for (const Case& c : cases) {
            namedChild<QLineEdit>(bar, "quoteSymbol")->setText(QString::fromUtf8(c.typed));
            if (c.enter)
                QTest::keyClick(namedChild<QLineEdit>(bar, "quoteSymbol"), Qt::Key_Return);
            else
                namedChild<QPushButton>(bar, "quoteButton")->click();
            const QString text = namedChild<QLabel>(bar, "quoteText")->text();
            QVERIFY2(text.startsWith(QString::fromUtf8(c.starts)),
                qPrintable(QString::fromUtf8(c.typed) + u" -> "_s + text));
            QCOMPARE(text.contains(u"Vol: "_s), c.volume);
            QCOMPARE(namedChild<QLineEdit>(bar, "quoteSymbol")->text(), QString::fromUtf8(c.editAfter));
        }
        // The symbol is remembered without the blanks typed around it, but in the case the user
        // typed. With the edit cleared, currentSymbol() falls back on it.
        QCOMPARE(bar->lastQuotedSymbol(), u"acme"_s);
        namedChild<QLineEdit>(bar, "quoteSymbol")->clear();
        QCOMPARE(bar->currentSymbol(), u"acme"_s);
    }

    void failedQuoteSaysSo()
    {
        WindowFixture f(true);
        f.server->stop();
        f.shared->services.timeoutMs = 2000;
        CMainWindow* w = f.open();
        // The answer to a failed request appears in the bar where the quote would stand. The click
        // returns when the request is over, so the text can be read at once.
        namedChild<QLineEdit>(quoteBarOf(w), "quoteSymbol")->setText(u"ACME"_s);
        namedChild<QPushButton>(quoteBarOf(w), "quoteButton")->click();
        QCOMPARE(namedChild<QLabel>(quoteBarOf(w), "quoteText")->text(),
            u" Unable to get quote - please check your internet connection"_s);
    }

    // A position and a cash entry are selected together. Cash has no symbol to look up, so one
    // page opens, the one for ACME.
    void infoOpensQuotePage()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        const int32_t a = f.addPosition(p, "ACME", 1, 100);
        const int32_t cash = f.addCash(p, 1000, "Savings");
        CMainWindow* w = f.open(p);
        listOf(w, CMainWindow::Held)->selectIds({ a, cash });
        w->runCommand(Action::Info);
        QCOMPARE(f.openedUrls.size(), size_t(1));
        QVERIFY(QString::fromStdString(f.openedUrls[0]).endsWith(u"/q?s=ACME"_s));
    }

    void pagesWithoutABrowserGiveTheAddress()
    {
        WindowFixture f;
        // Makes the fixture's page opener report this reason, which has to come back unchanged as
        // the detail of the warning.
        f.browserFailure = "Unable to detect a web browser to launch";
        const int32_t p = f.addPortfolio("P");
        const int32_t a = f.addPosition(p, "ACME", 1, 100);
        CMainWindow* w = f.open(p);
        listOf(w, CMainWindow::Held)->selectIds({ a });
        // Two ways lead to the same page, the Info command for the selected position and the quote
        // bar's button with its symbol. Both have to report a failure alike.
        const struct {
            const char* name;
            std::function<void()> open;
        } routes[] = {
            { "Info", [w] { w->runCommand(Action::Info); } },
            { "the quote bar's I", [w] { w->commands()->quoteBarInfo(u"ACME"_s); } },
        };
        for (const auto& route : routes) {
            // Messages and addresses are cleared before each route, so that the counts of one
            // below belong to that route alone.
            f.messages.clear();
            f.openedUrls.clear();
            route.open();
            // The address is recorded although the opening failed, which gives the exact text the
            // warning has to contain.
            QCOMPARE(f.openedUrls.size(), size_t(1));
            QVERIFY2(f.messages.entries().size() == 1, route.name);
            const auto& e = f.messages.entries().front();
            QCOMPARE(e.kind, MessageSink::Kind::Warning);
            // The address itself is in the text, where it can be selected and copied.
            QCOMPARE(e.text, formatMessage(kMsgBrowserFailed, f.openedUrls[0]));
            QVERIFY(e.text.find(f.openedUrls[0]) != std::string::npos);
            QCOMPARE(e.detail, f.browserFailure);
        }
    }

    // Follows a secondary window from its opening to its end: its menu lacks items the main window
    // has, and it makes leaving the program a question.
    void secondaryWindowAndExitQuestion()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        CMainWindow* w = f.open(p);
        CMainWindow* second = newWindowOf(w);
        // The spy is set up before the event loop runs again, since the new window finishes its
        // start there. The window's contents are checked after that signal.
        QSignalSpy started(second, &CMainWindow::started);
        QVERIFY(started.wait(2000));
        QVERIFY(!second->isMainWindow());
        // A lookup that finds no item gives null, so these lines check which items exist: the
        // secondary window has Close in place of Exit, and neither About nor the copying between
        // portfolios.
        QVERIFY(menuItemOf(second, Action::Close));
        QVERIFY(!menuItemOf(second, Action::Exit));
        QVERIFY(!menuItemOf(second, Action::About));
        QVERIFY(!menuItemOf(second, Action::CopyToPortfolio));
        QCOMPARE(menuItemOf(second, Action::NewWindow)->text(), u"&New Window     "_s);
        QVERIFY(menuItemOf(w, Action::CopyToPortfolio));
        QCOMPARE(second->currentPortfolioId(), p);

        f.messages.script({ MessageSink::Answer::No });
        // exit() tells whether the program may end. After No it returns false and the windows stay
        // open.
        QVERIFY(!w->group().exit());
        QCOMPARE(f.messages.lastText(), std::string(messageText(kMsgExitConfirm)));
        QCOMPARE(f.messages.entries().back().defaultAnswer, MessageSink::Answer::No);
        QVERIFY(w->isVisible());

        // A QPointer turns null when its window is destroyed, so the end of the window can be
        // checked without touching freed memory.
        QPointer<CMainWindow> watch(second);
        QSignalSpy exited(&w->group(), &WindowGroup::exited);
        f.messages.script({ MessageSink::Answer::Yes });
        QVERIFY(w->group().exit());
        QCOMPARE(exited.count(), 1);
        // The window may be destroyed in a later turn of the event loop, after exit() has
        // returned, so this is polled.
        QTRY_VERIFY(watch.isNull());
        // The secondary window is gone from the listeners: an event now reaches nobody freed.
        f.addPosition(p, "ACME", 1, 100);
    }

    // With a single window there is nothing to ask about. Leaving also stores the shown portfolio
    // as the default one, here id 1, the first portfolio of the database.
    void exitWithoutOtherWindowsDoesNotAsk()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        QVERIFY(w->group().exit());
        QVERIFY(f.messages.entries().empty());
        QCOMPARE(f.prefs.general.defaultPortfolio, 1);
    }

    // A download in one window holds up the exit of the whole group. This is checked ahead of the
    // usual question: the user is told about the task and gets no choice.
    void exitRefusesWhileASecondaryWindowIsBusy()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        CMainWindow* second = newWindowOf(w);
        QSignalSpy started(second, &CMainWindow::started);
        QVERIFY(started.wait(2000));
        {
            // The guard marks the window as busy until the end of the block, as a running download
            // would. Once it is gone, the same exit() gets as far as its question.
            BusyGuard busy(second->busy());
            QVERIFY(!w->group().exit());
            QCOMPARE(f.messages.lastText(), std::string(messageText(kMsgTasksInProgress)));
            QCOMPARE(f.messages.entries().back().kind, MessageSink::Kind::Information);
        }
        f.messages.script({ MessageSink::Answer::Yes });
        QVERIFY(w->group().exit());
    }

    // Closing a busy window is put off and not refused: the window stays while the task runs and
    // goes by itself afterwards, without a second close().
    void closingABusyWindowWaitsForTheDownload()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        CMainWindow* second = newWindowOf(w);
        QSignalSpy started(second, &CMainWindow::started);
        QVERIFY(started.wait(2000));
        QPointer<CMainWindow> watch(second);
        {
            BusyGuard busy(second->busy());
            second->close();
            // Gives whatever close() posted a chance to run while the guard still holds, so that a
            // window destroyed too early would be noticed here.
            QCoreApplication::processEvents();
            QVERIFY(!watch.isNull());
            QVERIFY(second->isVisible());
        }
        QTRY_VERIFY(watch.isNull());
    }

    // A window 900 wide stored at -5000 ends near -4100, so no part of it would show on the
    // primary screen. The window keeps the stored size and moves to the middle of that screen.
    void offScreenPositionIsCentred()
    {
        WindowFixture f;
        f.prefs.general.xPos = -5000;
        f.prefs.general.yPos = -5000;
        f.prefs.general.width = 900;
        f.prefs.general.height = 600;
        CMainWindow* w = f.open();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(w->size(), QSize(900, 600));
        // The tolerance of 2 pixels allows for the rounding when an odd difference between screen
        // and window is halved.
        QVERIFY(qAbs(w->geometry().center().x() - area.center().x()) <= 2);
        QVERIFY(qAbs(w->geometry().center().y() - area.center().y()) <= 2);
    }

    void storedPositionIsKept()
    {
        WindowFixture f;
        f.prefs.general.xPos = 40;
        f.prefs.general.yPos = 30;
        f.prefs.general.width = 900;
        f.prefs.general.height = 620;
        CMainWindow* w = f.open();
        QCOMPARE(w->pos(), QPoint(40, 30));
        // Leaving writes the size back to the preferences; for an untouched window that has to be
        // the size it started with.
        QVERIFY(w->group().exit());
        QCOMPARE(f.prefs.general.width, 900);
        QCOMPARE(f.prefs.general.height, 620);
    }

    // Takes the summary from all rows to the selected ones and then off. Amounts are stored in
    // hundredths, so 100000 and 50000 show together as 1,500.00 and the selected entry alone as
    // 1,000.00.
    void selectedOnlySummaryFollowsSelection()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        const int32_t cash = f.addCash(p, 100000, "Savings");
        f.addCash(p, 50000, "Other");
        CMainWindow* w = f.open(p);
        SummaryPanel* panel = summaryOf(w);
        QVERIFY(panel->isTableShown());
        QVERIFY(panel->shownText().find("1,500.00") != std::string::npos);
        checkOf(w, "selectedOnlyCheck")->setChecked(true);
        // Nothing is selected yet, so there is nothing to add up: a note takes the table's place
        // until a row is selected.
        QVERIFY(panel->isNoteShown());
        QVERIFY(!panel->isTableShown());
        listOf(w, CMainWindow::Held)->selectIds({ cash });
        QVERIFY(panel->isTableShown());
        QVERIFY(panel->shownText().find("1,000.00") != std::string::npos);
        // Looking for the new sum is not enough; the old one must be gone too, or the table could
        // be showing both.
        QVERIFY(panel->shownText().find("1,500.00") == std::string::npos);
        // Without a summary the choice of its rows has no meaning, so that check box is disabled
        // while the panel is hidden.
        checkOf(w, "showSummaryCheck")->setChecked(false);
        QVERIFY(!checkOf(w, "selectedOnlyCheck")->isEnabled());
        QVERIFY(!panel->isVisible());
    }

    // The counterpart of selectedOnlySummaryFollowsSelection(): with the box left alone, selecting
    // one entry keeps the total of both.
    void summaryAllRowsIgnoresSelection()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        const int32_t cash = f.addCash(p, 100000, "Savings");
        f.addCash(p, 50000, "Other");
        CMainWindow* w = f.open(p);
        listOf(w, CMainWindow::Held)->selectIds({ cash });
        QVERIFY(summaryOf(w)->shownText().find("1,500.00") != std::string::npos);
    }

    // Names come from the user and may contain anything. The title, the button, the list cell and
    // the message must show tags as characters and not as formatting.
    void markupInNamesShowsLiterally()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("<b>x</b>");
        f.addCash(p, 1000, "<i>cash</i>");
        CMainWindow* w = f.open(p);
        QCOMPARE(w->windowTitle(), u"Bourselle - <b>x</b>"_s);
        QCOMPARE(portfolioButtonOf(w)->text(), u"  <b>x</b>"_s);
        QCOMPARE(columnTexts(w, 1), QStringList({ u"<i>cash</i>"_s }));
        // A QLabel guesses the format of its text unless told otherwise and would render such a
        // name as rich text. The plain format is therefore checked itself, not just the text.
        QCOMPARE(labelOf(w, "marketLine")->textFormat(), Qt::PlainText);
        QCOMPARE(labelOf(w, "itemCount")->textFormat(), Qt::PlainText);
        QCOMPARE(namedChild<QLabel>(quoteBarOf(w), "quoteText")->textFormat(), Qt::PlainText);
        w->runCommand(Action::DeletePortfolio); // scripted No
        QCOMPARE(f.messages.lastText(),
            std::string("\"<b>x</b>\"\n\nAre you sure you want to delete this portfolio\nand its contents?"));
    }

    void deletePortfolioOnYes()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        CMainWindow* w = f.open(p);
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::DeletePortfolio);
        QCOMPARE(w->currentPortfolioId(), 0);
        BVPortfolioItemList list;
        // Counted in the database through the fixture's connection, so the portfolio is gone from
        // the store and not merely from the window.
        f.database.getPortfolios(f.setup, list);
        QCOMPARE(list.count(), 0);
    }

    // Takes the command through its three outcomes: nothing selected, refused and confirmed. The
    // first shows a request to select something and goes no further.
    void deletePositionsAsksAndDeletes()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        const int32_t a = f.addPosition(p, "AAA", 1, 100);
        const int32_t b = f.addPosition(p, "BBB", 1, 100);
        f.addPosition(p, "CCC", 1, 100);
        CMainWindow* w = f.open(p);
        w->runCommand(Action::DeletePosition);
        QCOMPARE(f.messages.lastText(), std::string(messageText(kMsgSelectPositionsToDelete)));
        listOf(w, CMainWindow::Held)->selectIds({ a, b });
        // A refusal keeps the selection as well as the rows, which is why the confirmed run below
        // needs no new selectIds().
        w->runCommand(Action::DeletePosition); // No
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 3);
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::DeletePosition);
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 1);
        QCOMPARE(columnTexts(w, 0), QStringList({ u"CCC"_s }));
    }

    // Both deletions are confirmed and then fail while saving. The portfolio comes first in the
    // table: its rows have to survive the failure, or the second case would have no position left
    // to select.
    void deletionsWhoseSaveFailsSayWhyAndChangeNothing()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Pension \"A\"");
        const int32_t a = f.addPosition(p, "AAA", 1, 100);
        const int32_t b = f.addPosition(p, "BBB", 1, 100);
        CMainWindow* w = f.open(p);
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        struct Case {
            Action command;
            MessageSink::Kind kind;
            std::string text;
        };
        const Case cases[] = {
            { Action::DeletePortfolio, MessageSink::Kind::Warning,
                "\"Pension \"A\"\"\n\nBourselle was unable to delete this portfolio." },
            { Action::DeletePosition, MessageSink::Kind::Error,
                "Bourselle was unable to delete all the\nselected position(s)." },
        };
        for (const Case& c : cases) {
            listOf(w, CMainWindow::Held)->selectIds({ a });
            f.messages.clear();
            f.messages.script({ MessageSink::Answer::Yes });
            setSafeSaveFailureForTesting("write", ENOSPC);
            w->runCommand(c.command);
            setSafeSaveFailureForTesting("");
            // The first entry is the question that was answered Yes and the second is the report
            // of the failure, so the checks look at index 1.
            QVERIFY2(f.messages.entries().size() == 2, f.messages.transcript().c_str());
            QCOMPARE(f.messages.entries()[1].kind, c.kind);
            QCOMPARE(f.messages.entries()[1].text, c.text);
            QVERIFY2(f.messages.entries()[1].detail.find("No space left on device") != std::string::npos,
                (c.text + " / detail: " + f.messages.entries()[1].detail).c_str());
            QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
        }

        (void)b;
    }

    // Cuts the window's connection while the window shows a selected position, then runs what
    // reads the database. Failed reads have to be reported as errors and not shown as empty lists
    // or sums.
    void readsTheDatabaseRefusesAreShown()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        const int32_t a = f.addPosition(p, "AAA", 1, 100);
        CMainWindow* w = f.open(p);
        listOf(w, CMainWindow::Held)->selectIds({ a });
        // The database no longer knows the window's connection, so every read it asks fails.
        QCOMPARE(f.database.disconnect(w->connection()), BVDatabase::Ok);
        // Accepts the printer without a dialog, so that printing goes on to the point where it
        // reads the positions.
        f.shared->choosePrinter = [](QPrinter&, QWidget*) { return true; };
        struct Case {
            const char* name;
            std::function<void()> run;
            const char* text;
        };
        const Case cases[] = {
            { "refill", [w] { w->refillLists(); }, messageText(kMsgPositionListFailed) },
            { "summary", [w] { w->refreshSummary(); }, messageText(kMsgSummaryFailed) },
            { "chart of the selected", [w] { w->runCommand(Action::Chart); },
                messageText(kMsgPositionAccessFailed) },
            { "print", [w] { w->runCommand(Action::Print); }, messageText(kMsgPositionListFailed) },
        };
        for (const Case& c : cases) {
            f.messages.clear();
            c.run();
            QVERIFY2(!f.messages.entries().empty(), c.name);
            // Only the first message is pinned down; a command that reads several things may
            // report more than one failure.
            QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Error);
            QCOMPARE(f.messages.entries()[0].text, std::string(c.text));
        }
        // The chart command gave up after its failed read and opened no chart window.
        QCOMPARE(f.charts.count(), 0);
    }

    void notYetImplementedCommands()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        for (Action id : { Action::DefineDefaultColumns, Action::Favorites, Action::News,
                 Action::BusinessHeadlines, Action::OrganizeFavorites }) {
            f.messages.clear();
            w->runCommand(id);
            QCOMPARE(f.messages.entries().size(), size_t(1));
            QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Information);
            QCOMPARE(f.messages.entries()[0].text, std::string(messageText(kMsgNotImplemented)));
        }
    }

    // No portfolio is shown and yet both are exported, so the command does not depend on the shown
    // one. The target already holds other text, and the checks look for the new contents in it.
    void exportWritesAllPortfolios()
    {
        WindowFixture f;
        f.addPortfolio("A");
        f.addPortfolio("B");
        CMainWindow* w = f.open(); // no portfolio shown
        f.exportPath = f.home.file("out.xml");
        writeFileBytes(f.exportPath, "old");
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::Export);
        const std::string xml = readFileBytes(f.exportPath);
        QVERIFY(xml.find("BVDatabase") != std::string::npos);
        QVERIFY(xml.find("\"A\"") != std::string::npos);
        QVERIFY(xml.find("\"B\"") != std::string::npos);
        QCOMPARE(w->statusText(), u" Connected"_s);
    }

    // Two ways for an export to end without a file: an empty database has nothing to export, and a
    // target in a folder that does not exist cannot be written. The second message names the path.
    void exportMessages()
    {
        WindowFixture f;
        CMainWindow* w = f.open();
        f.messages.clear();
        w->runCommand(Action::Export);
        QCOMPARE(f.messages.lastText(), std::string(messageText(kMsgNoPortfoliosToExport)));
        f.addPortfolio("A");
        f.exportPath = f.home.file("missing-folder/out.xml");
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::Export);
        QCOMPARE(f.messages.lastText(),
            "Bourselle was unable to export the selected portfolio(s) to\n" + f.exportPath + ".");
        QCOMPARE(f.messages.entries().back().kind, MessageSink::Kind::Warning);
    }

    // Backups are numbered. With Bourselle_1.db in the folder the next is Bourselle_2.db; the
    // question names that file before anything is written, and No leaves the folder as it was.
    void backupCommand()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        const std::string folder = f.home.file("backup/");
        QDir().mkpath(QString::fromStdString(folder));
        writeFileBytes(folder + "Bourselle_1.db", "x");
        f.messages.script({ MessageSink::Answer::No }); // Cancel
        w->runCommand(Action::Backup);
        QVERIFY(!QFile::exists(QString::fromStdString(folder + "Bourselle_2.db")));
        QCOMPARE(f.messages.lastText(),
            "[ " + folder
                + "Bourselle_2.db ]\n\nBourselle will save a backup copy of its database to this file.");
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::Backup);
        // The backup is an exact copy, equal to the database file byte for byte.
        QCOMPARE(readFileBytes(folder + "Bourselle_2.db"), readFileBytes(f.home.file("Bourselle.db")));
        // With the folder gone the copy fails and says which file.
        QDir(QString::fromStdString(folder)).removeRecursively();
        f.messages.script({ MessageSink::Answer::Yes });
        // With the folder its numbered files are gone too, so the count starts again at 1 and that
        // is the name the failure gives.
        w->runCommand(Action::Backup);
        QCOMPARE(f.messages.lastText(),
            "[ " + folder
                + "Bourselle_1.db ]\n\nBourselle was unable to create this backup of its database.");
    }

    void everyCellFitsItsColumn()
    {
        // A short text of wide letters must win over a long one of narrow letters, and a number
        // over its shorter neighbours; nothing may be cut off at the right.
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        f.addPosition(p, "WWWWWWWWWWWW", 8888888, 999999);
        f.addPosition(p, "IIIIIIIIIIIIIIIIIIIIII", 1, 1);
        f.addPosition(p, "MW.MW", 1111111, 111111);
        f.addCash(p, 1111111111, "Rainy day");
        CMainWindow* w = f.open(p);
        HoldingListView* list = listOf(w, CMainWindow::Held);
        HoldingTableModel* model = modelOf(w, CMainWindow::Held);
        const QFontMetrics metrics = list->fontMetrics();
        // The bound is the number of the model's real columns, the ones that hold texts to be
        // fitted. Widths are measured with the list's own font, the one the cells are drawn in.
        for (int c = 0; c < static_cast<int>(model->columns().size()); ++c)
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->textAt(r, c);
                // 12 pixels beyond the text have to remain for the cell's margins; a column
                // exactly as wide as its text would still cut it.
                QVERIFY2(list->columnWidth(c) >= metrics.horizontalAdvance(text) + 12,
                    qPrintable(u"column %1: %2"_s.arg(c).arg(text)));
            }
    }

    // The sold view offers Unsell where the held view offers Sell. A new position is a held one,
    // so the command brings the window back to the held view.
    void soldViewSwapsSellAndUnsell()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        viewTabsOf(w)->setCurrentIndex(1);
        QCOMPARE(w->view(), CMainWindow::Sold);
        QVERIFY(!buttonOf(w, Action::Sell)->isVisibleTo(w));
        QVERIFY(buttonOf(w, Action::Unsell)->isVisibleTo(w));
        // The position editor opens on the held view; it is cancelled as soon as it shows, by
        // this test alone (the fixture's own closer could otherwise get there first).
        f.cancelUndrivenDialogs = false;
        bool editorShown = false;
        QTimer closer;
        closer.setInterval(20);
        // The editor is modal and keeps runCommand() from returning, so it has to be closed from a
        // timer that fires in its event loop. That also means editorShown is settled when the
        // command returns and needs no polling.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                editorShown = true;
                dialog->reject();
            }
        });
        closer.start();
        w->runCommand(Action::NewPosition);
        QVERIFY(editorShown);
        QCOMPARE(w->view(), CMainWindow::Held);
    }

    // One command switches both ways. After the first run the preference, the mark in the menu and
    // the window's flag must agree; the second run takes the preference back.
    void onTopFlipsThePreference()
    {
        WindowFixture f;
        CMainWindow* w = f.open();
        w->runCommand(Action::OnTop);
        QVERIFY(f.prefs.general.alwaysOnTop);
        QVERIFY(menuItemOf(w, Action::OnTop)->isChecked());
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        w->runCommand(Action::OnTop);
        QVERIFY(!f.prefs.general.alwaysOnTop);
    }

    void connectionLossDisablesUpdateAndQuote()
    {
        WindowFixture f;
        f.addPortfolio("P");
        CMainWindow* w = f.open(1);
        // Checked while still online, so that the disabled button below is the work of the lost
        // connection and not of something else.
        QVERIFY(buttonOf(w, Action::Chart)->isEnabled());
        f.online = false;
        w->checkConnection(); // as the window does every second
        QCOMPARE(w->statusText(), u" Not connected"_s);
        QVERIFY(!buttonOf(w, Action::Update)->isEnabled());
        QVERIFY(!buttonOf(w, Action::Chart)->isEnabled());
        QVERIFY(!namedChild<QPushButton>(quoteBarOf(w), "quoteButton")->isEnabled());
    }

    // Starts a window on a file that is not a database. The start ends with one error message and
    // the group's exit, and the preferences stay as they were instead of being overwritten by a
    // window that did not come up.
    void failedFirstConnectionEndsWithoutStoringState()
    {
        WindowFixture f;
        writeFileBytes(f.home.file("Bourselle.db"), "not a database");
        BVDatabase broken(f.home.file("Bourselle.db"));
        // The shared state is built anew around the broken database, and the window is made by
        // hand instead of through open(). The new state needs its own connection probe, as the old
        // one went with the object it replaces.
        f.shared = std::make_unique<WindowShared>(
            broken, f.prefs, f.messages, f.charts, f.chartProvider, f.clock, f.services, f.tasks);
        f.shared->connectionProbe = [] { return true; };
        f.prefs.general.width = 777;
        WindowGroup group(*f.shared);
        auto w = std::make_unique<CMainWindow>(*f.shared, group);
        // The spy can still be set up after the window exists, because the database is opened from
        // the event loop and not in the constructor.
        QSignalSpy exited(&group, &WindowGroup::exited);
        QVERIFY(exited.wait(2000));
        QVERIFY(w->startFailed());
        QCOMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Error);
        QCOMPARE(f.messages.entries()[0].text,
            std::string("An error occured while opening the Bourselle\ndatabase.  The database file may be "
                        "corrupt."));
        QCOMPARE(f.prefs.general.width, 777);
        // The window goes first, since it works on the shared state. That state goes next, while
        // `broken` still exists: the fixture outlives this local and would otherwise keep a state
        // that refers to a destroyed database.
        w.reset();
        f.shared.reset();
    }

    // A tip is for cells whose text does not fit. The column is first as wide as its long text, so
    // the cell is whole; at 40 pixels it is cut off, while its neighbour in column 0 is not
    // affected.
    void cutOffCellsGetATip()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("P");
        f.addCash(p, 100, "A very long description of a cash entry that cannot fit");
        CMainWindow* w = f.open(p);
        HoldingListView* list = listOf(w, CMainWindow::Held);
        const QModelIndex name = list->model()->index(0, 1);
        QVERIFY(!list->isCutOff(name));
        list->setColumnWidth(1, 40);
        QVERIFY(list->isCutOff(name));
        QVERIFY(!list->isCutOff(list->model()->index(0, 0)));
    }
};

// Supplies main() with the application object that widgets need and runs the slots. The generated
// file is included below because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
