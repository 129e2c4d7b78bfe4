// The portfolio dialog, the portfolio chooser and the window's portfolio, copy and move flows.
#include "tests/ui/dialogs/editor_fixture.h"
#include "ui/dialogs/portfolio_dialogs.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

// Drives the portfolio dialog and the chooser on their own, then the same dialogs as the window's
// commands open them. Tests build their own EditorFixture, so no portfolio, position or message
// carries over from one to the next. A command that opens a modal dialog does not return until the
// dialog closes, so the callback that fills it in is registered with onNextModal before the
// command is called. Afterwards the tests look at the return value, the messages taken from the
// sink, the focus, or the rows read back from the database.
class PortfolioDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void nameIsRequiredAndTextsAreTrimmed()
    {
        EditorFixture f;
        CDlgPortfolio d(f.sink);
        // The focus checks further down need a window that is shown and active:
        // QApplication::focusWidget() reports nothing while no window of the application has the
        // focus.
        QVERIFY(showActive(&d));
        QCOMPARE(d.windowTitle(), u"New Portfolio"_qs);
        d.nameEdit()->setText(u"   "_qs);
        d.commentEdit()->setPlainText(u"  note  "_qs);
        d.accept();
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: Please specify a portfolio name or click\nCancel to quit."_qs });
        QCOMPARE(QApplication::focusWidget(), d.nameEdit());
        // The three spaces are still there and all selected: the refused text is not trimmed in
        // the field, and the next key typed replaces it.
        QCOMPARE(d.nameEdit()->selectedText(), u"   "_qs);
        d.nameEdit()->setText(u" Growth "_qs);
        d.commentEdit()->setPlainText(u"   "_qs);
        // Trimming shows in the record: " Growth " comes out as "Growth", and a comment of spaces
        // only comes out as an empty string rather than as a refusal.
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.record().name, std::string("Growth"));
        QCOMPARE(d.record().comment, std::string());
    }

    // A control character pasted into the name or the comment is refused, and the focus goes to
    // the field that holds it; tabs and line breaks in the comment are kept.
    void controlCharactersAreRefusedInTheFieldThatHoldsThem()
    {
        EditorFixture f;
        CDlgPortfolio d(f.sink);
        QVERIFY(showActive(&d));
        d.nameEdit()->setText(u"Growth"_qs);
        d.commentEdit()->setPlainText(u"red \x1b[31m"_qs);
        d.accept();
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: The comment contains a control character.\nPlease remove it."_qs });
        QCOMPARE(QApplication::focusWidget(), d.commentEdit());
        QVERIFY(d.result() != int(QDialog::Accepted));
        // The hex escape ends at the w, which is no hex digit, so the name holds the single
        // character 0x01 between "Gro" and "wth".
        d.nameEdit()->setText(u"Gro\x01wth"_qs);
        d.commentEdit()->setPlainText(u"a\tb\nc"_qs);
        d.accept();
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: The name contains a control character.\nPlease remove it."_qs });
        QCOMPARE(QApplication::focusWidget(), d.nameEdit());
        d.nameEdit()->setText(u"Growth"_qs);
        // The comment set before the last refusal is still in the field, so this acceptance is
        // what shows that a tab and a line break pass the check that stopped the escape character.
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.record().comment, std::string("a\tb\nc"));
    }

    // The command returns the id of the new portfolio, or 0 when nothing was added. The first half
    // reads the row back by that id to see that the comment was stored too.
    void newPortfolioFlow()
    {
        EditorFixture f;
        onNextModal<CDlgPortfolio>([](CDlgPortfolio* d) {
            d->nameEdit()->setText(u"Growth"_qs);
            d->commentEdit()->setPlainText(u"long term"_qs);
            d->accept();
        });
        const int32_t id = f.commands.newPortfolio();
        QVERIFY(id > 0);
        BVPortfolioItem p;
        QCOMPARE(f.d.db.getPortfolio(f.d.conn, id, p), BVDatabase::Ok);
        QCOMPARE(p.comment, std::string("long term"));

        onNextModal<CDlgPortfolio>([](CDlgPortfolio* d) {
            // Differs from the stored "Growth" in case only, and that is enough for a clash. The
            // message quotes the name as it was typed, not as it is stored.
            d->nameEdit()->setText(u"GROWTH"_qs);
            d->accept();
        });
        QCOMPARE(f.commands.newPortfolio(), 0);
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: \"GROWTH\"\n\nThis portfolio already exists."_qs });
    }

    // Both halves edit the same row: first to a name that is taken, then to a free one, which
    // shows that a refused edit does not stand in the way of a later one.
    void editPortfolioFlow()
    {
        EditorFixture f;
        f.d.addPortfolio("Other");
        onNextModal<CDlgPortfolio>([](CDlgPortfolio* d) {
            QCOMPARE(d->windowTitle(), u"Edit Portfolio"_qs);
            QCOMPARE(d->nameEdit()->text(), u"P"_qs);
            d->nameEdit()->setText(u"other"_qs); // clashes
            d->accept();
        });
        // The typed "other" meets the existing "Other", names being compared without regard to
        // case. Unlike the message for a new portfolio, this one quotes the name the portfolio has
        // now, "P", and not the one that was typed.
        QVERIFY(!f.commands.editPortfolio(f.folio));
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: \"P\"\n\nBourselle was unable to modify this portfolio."_qs });

        onNextModal<CDlgPortfolio>([](CDlgPortfolio* d) {
            d->nameEdit()->setText(u"Renamed"_qs);
            d->accept();
        });
        QVERIFY(f.commands.editPortfolio(f.folio));
        BVPortfolioItem p;
        f.d.db.getPortfolio(f.d.conn, f.folio, p);
        QCOMPARE(p.name, std::string("Renamed"));
    }

    void chooserShowsCounts()
    {
        EditorFixture f;
        for (const char* s : { "HWF", "PMS", "ABC" })
            f.d.addPosition(f.folio, s);
        const int32_t empty = f.d.addPortfolio("Empty");
        CDlgSelectPortfolio d(f.d.db, f.d.conn, f.sink);
        // The id is given before the dialog is shown, so the status bar already counts this
        // portfolio's three positions when it opens, with no click on a row.
        d.setSelectedId(f.folio);
        d.show();
        QCOMPARE(d.windowTitle(), u"Select Portfolio"_qs);
        // The fixture made "P" before "Empty" was added, yet "Empty" comes first: the list goes by
        // name, not by order of creation.
        QCOMPARE(d.names(), (QStringList { u"Empty"_qs, u"P"_qs }));
        QCOMPARE(d.statusBar()->currentMessage(), u" Held: 3 item(s),  Sold: 0 item(s)"_qs);
        QVERIFY(d.selectPortfolio(empty));
        QCOMPARE(d.statusBar()->currentMessage(), u" No items"_qs);
        // The size the chooser opens with is also its minimum, so the user can enlarge it but not
        // shrink it below that.
        QCOMPARE(d.minimumSize(), d.size());
        d.accept();
        QCOMPARE(d.selectedId(), empty);
    }

    // With the one portfolio excluded the list is empty and no row can be selected. OK must then
    // warn and leave the chooser open instead of returning an id.
    void chooserWithOnlyTheExcludedPortfolio()
    {
        EditorFixture f;
        CDlgSelectPortfolio d(f.d.db, f.d.conn, f.sink);
        d.setExcludedId(f.folio);
        QVERIFY(showActive(&d));
        QCOMPARE(d.names(), QStringList());
        d.accept();
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: Please select a portfolio or click Cancel to quit."_qs });
        QCOMPARE(QApplication::focusWidget(), d.list());
        QVERIFY(d.isVisible());
    }

    // The New button opens the portfolio dialog on top of the chooser. A refused name leaves list
    // and focus as they were; an added portfolio is selected and the focus moves to the list,
    // ready for OK.
    void chooserNewButton()
    {
        EditorFixture f;
        CDlgSelectPortfolio d(f.d.db, f.d.conn, f.sink);
        QVERIFY(showActive(&d));
        onNextModal<CDlgPortfolio>(
            [](CDlgPortfolio* p) {
                p->nameEdit()->setText(u"p"_qs); // the existing one, in another case
                p->accept();
            },
            &d);
        d.newButton()->click();
        QCOMPARE(
            takeMessages(f.sink), QStringList { u"warning: \"p\"\n\nThis portfolio already exists."_qs });
        QCOMPARE(d.names(), QStringList { u"P"_qs });
        QCOMPARE(d.focusWidget(), d.newButton());

        onNextModal<CDlgPortfolio>(
            [](CDlgPortfolio* p) {
                p->nameEdit()->setText(u"Added"_qs);
                p->accept();
            },
            &d);
        d.newButton()->click();
        QCOMPARE(d.names(), (QStringList { u"Added"_qs, u"P"_qs }));
        // "Added" sorts before "P" and so sits in row 0. If nothing were selected, value(0) would
        // give an invalid index whose row is -1, and the comparison would fail without reading
        // past the end of an empty list.
        QCOMPARE(d.list()->selectionModel()->selectedRows().value(0).row(), 0);
        QCOMPARE(d.focusWidget(), d.list());
    }

    void copyAndMove()
    {
        EditorFixture f;
        const int32_t a = f.d.addPosition(f.folio, "HWF");
        const int32_t b = f.d.addPosition(f.folio, "PMS");
        const int32_t other = f.d.addPortfolio("Other");
        f.d.clearRecords();

        // No callback is registered for these two calls: an empty selection has to be turned down
        // before a chooser is opened.
        QVERIFY(!f.commands.copyToPortfolio({}));
        QVERIFY(!f.commands.moveToPortfolio(f.folio, {}));
        QCOMPARE(takeMessages(f.sink),
            (QStringList { u"information: Please select the position(s) you want to copy."_qs,
                u"information: Please select the position(s) you want to move."_qs }));

        onNextModal<CDlgSelectPortfolio>([other](CDlgSelectPortfolio* d) {
            // A copy may go to any portfolio, the current one included, so both names are offered.
            // The move below offers one name fewer.
            QCOMPARE(d->names(), (QStringList { u"Other"_qs, u"P"_qs }));
            d->selectPortfolio(other);
            d->accept();
        });
        QVERIFY(f.commands.copyToPortfolio({ a, b }));
        BVHoldingItemList list;
        f.d.db.getHoldings(f.d.conn, other, true, false, list);
        QCOMPARE(list.count(), 2);

        onNextModal<CDlgSelectPortfolio>([other](CDlgSelectPortfolio* d) {
            QCOMPARE(d->names(), QStringList { u"Other"_qs }); // the current one is left out
            d->selectPortfolio(other);
            d->accept();
        });
        QVERIFY(f.commands.moveToPortfolio(f.folio, { a }));
        // The moved position is still found under its old id, with another portfolio entered in
        // it.
        QCOMPARE(f.stored(a)->portfolioId, other);
        // Of the two positions only b is left here. The copy took nothing away from this
        // portfolio, and the move took a.
        QCOMPARE(f.holdingCount(false), 1);
    }

    void moveWhenThePortfoliosCannotBeRead()
    {
        EditorFixture f;
        const int32_t a = f.d.addPosition(f.folio, "HWF");
        // A second portfolio is needed to reach the error. With only one, a move ends without any
        // message, as moveWithASinglePortfolioDoesNothing shows, and the two cases could not be
        // told apart.
        f.d.addPortfolio("Other");
        // Commands on a connection the database does not know: every request is refused.
        HoldingCommands unconnected(f.d.db, nullptr, f.sink, f.service.settings(), &f.window);
        QVERIFY(!unconnected.moveToPortfolio(f.folio, { a }));
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"error: Bourselle was unable to retrieve the list of\nportfolios."_qs });
        QCOMPARE(f.stored(a)->portfolioId, f.folio);
    }

    // Editing and selling share the rule that exactly one existing position must be selected. The
    // cases cover none, two, and one id that is not in the database.
    void editAndSellWorkOnExactlyOneSelectedPosition()
    {
        EditorFixture f;
        const int32_t a = f.d.addPosition(f.folio, "HWF");
        const int32_t b = f.d.addPosition(f.folio, "PMS");
        struct Case {
            const char* name;
            std::vector<int32_t> selected;
            QString edit;
            QString sell;
        };
        // Only the empty selection has a text of its own for each command; the other two cases
        // give the same warning for both. Id 999 belongs to neither of the positions added above.
        const Case cases[] = {
            { "nothing selected", {}, u"information: Please select the position you want to edit."_qs,
                u"information: Please select the position you want to sell."_qs },
            { "two selected", { a, b }, u"warning: Please select a single position."_qs,
                u"warning: Please select a single position."_qs },
            { "a position that is gone", { 999 }, u"warning: That position no longer exists."_qs,
                u"warning: That position no longer exists."_qs },
        };
        for (const Case& c : cases) {
            QVERIFY2(!f.commands.editPosition(c.selected), c.name);
            QVERIFY2(!f.commands.sell(c.selected), c.name);
            // The messages are taken once per case, in the order the commands ran: edit first,
            // then sell. A dialog opened by mistake would have no callback to answer it.
            QCOMPARE(takeMessages(f.sink), (QStringList { c.edit, c.sell }));
        }
    }

    // The fixture's own portfolio is the only one, and a move leaves the current portfolio out, so
    // there is nowhere to go. The command returns false without a message or a chooser.
    void moveWithASinglePortfolioDoesNothing()
    {
        EditorFixture f;
        const int32_t a = f.d.addPosition(f.folio, "HWF");
        QVERIFY(!f.commands.moveToPortfolio(f.folio, { a }));
        QCOMPARE(takeMessages(f.sink), QStringList());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(PortfolioDialogsTest)
#include "portfolio_dialogs_test.moc"
