// The symbol finder against the local finance service started in the test.
#include "testutil/local_service.h"
#include "testutil/message_lines.h"
#include "testutil/temp_home.h"
#include "ui/research/symbol_finder_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

// Tests the symbol finder dialog on a finance service running for the test: which texts it
// refuses, how it reads result pages, how a lookup is stopped and how a symbol is handed back.
// find() returns only when the lookup is over and emits progressChanged on the way. Tests that
// must act in the middle therefore do so from a slot on that signal, then check the outcome after
// the call. Answers to questions are scripted into the shared sink before find(), and init() takes
// leftover messages before each test.
class SymbolFinderTest : public QObject {
    Q_OBJECT
private:
    TempHome home;
    LocalFinanceService service;
    ScriptedMessageSink sink;

    // Hands out a finder that is already shown, as the focus and visibility checks need, with both
    // waiting times set to zero so that lookups of several pages run without pauses.
    std::unique_ptr<CDlgSymbolFinder> makeFinder()
    {
        auto d = std::make_unique<CDlgSymbolFinder>(sink, service.settings());
        d->setPageDelayMs(0);
        d->setFullBarPauseMs(0);
        d->show();
        return d;
    }
    // Clears first because insert() adds at the cursor: a second search in the same dialog would
    // otherwise be appended to the text of the first.
    static void type(CDlgSymbolFinder& d, const QString& text)
    {
        d.searchEdit()->clear();
        d.searchEdit()->insert(text);
    }

private slots:
    void initTestCase() { QVERIFY(service.isRunning()); }
    void init() { takeMessages(sink); }

    void searchTextNeedsThreeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("status"); // after a lookup
        QTest::newRow("two") << QStringLiteral("ab") << true << QString();
        // Six characters long but only two without the blanks, so the length must be counted after
        // trimming.
        QTest::newRow("two with blanks") << QStringLiteral("  ab  ") << true << QString();
        QTest::newRow("empty") << QString() << true << QString();
        // Exactly three characters is the shortest text accepted. Finding nothing is reported in
        // the status bar and is no reason for a warning.
        QTest::newRow("three") << QStringLiteral("zzq") << false
                               << QStringLiteral(" No securities matched \"ZZQ\"");
        QTest::newRow("one match") << QStringLiteral("tailspin") << false
                                   << QStringLiteral(" 1 security matched \"TAILSPIN\"");
    }
    void searchTextNeedsThreeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QFETCH(QString, status);
        auto d = makeFinder();
        type(*d, text);
        d->find();
        if (refused) {
            QCOMPARE(takeMessages(sink),
                QStringList { QStringLiteral(
                    "warning: Please enter the text (at least 3 characters)\nyou want to search for.") });
            QCOMPARE(d->focusWidget(), d->searchEdit());
            // The whole text is left selected, so the next key typed replaces it. For the empty
            // row both sides are empty.
            QCOMPARE(d->searchEdit()->selectedText(), d->searchEdit()->text());
            // An empty status bar shows that no lookup was begun, since a lookup leaves a text
            // there.
            QCOMPARE(d->statusBar()->currentMessage(), QString());
        } else {
            QCOMPARE(takeMessages(sink), QStringList());
            QCOMPARE(d->statusBar()->currentMessage(), status);
            // Covers both accepted rows: "zzq" finds nothing and leaves the button off, "tailspin"
            // finds one and turns it on.
            QCOMPARE(d->selectButton()->isEnabled(), d->rowCount() > 0);
        }
    }

    void pastedTextIsUpperCased()
    {
        auto d = makeFinder();
        d->searchEdit()->insert(QStringLiteral("holdings"));
        QCOMPARE(d->searchEdit()->text(), QStringLiteral("HOLDINGS"));
    }

    void commonPhraseAsksFirst()
    {
        auto d = makeFinder();
        // A first search fills the list; a refused second one must leave it as it was.
        type(*d, QStringLiteral("holdings"));
        d->find();
        const int rows = d->rowCount();
        QVERIFY(rows > 0);
        const QString status = d->statusBar()->currentMessage();

        type(*d, QStringLiteral("bank of america"));
        // Has to come before find(), which asks the question and uses the answer before it
        // returns.
        sink.script({ MessageSink::Answer::No });
        d->find();
        // Exactly one message after two searches: "holdings" was looked up without a question, and
        // only the second text raised one.
        QCOMPARE(takeMessages(sink),
            QStringList {
                QStringLiteral("question(default No): The text you're looking for contains a very common\n"
                               "phrase and could take the search a long time to complete.\n\n"
                               "Do you want to search anyway?") });
        QCOMPARE(d->rowCount(), rows);
        QCOMPARE(d->statusBar()->currentMessage(), status);
    }

    void lookupReadsEveryPageWithProgress()
    {
        auto d = makeFinder();
        type(*d, QStringLiteral("corp"));
        sink.script({ MessageSink::Answer::Yes });
        QSignalSpy progress(d.get(), &CDlgSymbolFinder::progressChanged);
        bool busySeen = false;
        // Runs inside find(), the only time the busy state can be seen. It stores its finding in a
        // variable because a QVERIFY in here would return from the lambda and not from the test.
        connect(d.get(), &CDlgSymbolFinder::progressChanged, this, [&] {
            busySeen = d->isBusy() && d->cancelButton()->isVisibleTo(d.get())
                && !d->closeButton()->isVisibleTo(d.get()) && !d->findButton()->isEnabled()
                && !d->searchEdit()->isEnabled();
        });
        d->find();
        QCOMPARE(takeMessages(sink).size(), 1); // the common-phrase question, answered Yes
        QVERIFY(progress.count() >= 1);
        QVERIFY(busySeen);
        // A page brings 20 rows, as the cancel test below shows, so more than 20 means that a
        // second page was read.
        QVERIFY(d->rowCount() > 20);
        QCOMPARE(d->statusBar()->currentMessage(),
            QStringLiteral(" %1 securities matched \"CORP\"").arg(d->rowCount()));
        // Idle again.
        QVERIFY(!d->isBusy());
        QVERIFY(d->closeButton()->isVisibleTo(d.get()));
        QVERIFY(!d->cancelButton()->isVisibleTo(d.get()));
        QVERIFY(d->selectButton()->isEnabled());
        QCOMPARE(d->focusWidget(), d->searchEdit());
        // Case is ignored because the search box turns the text into capitals while the names in
        // the list may be in mixed case.
        for (int r = 0; r < d->rowCount(); ++r)
            QVERIFY2(d->cell(r, 1).contains(QStringLiteral("corp"), Qt::CaseInsensitive),
                qPrintable(d->cell(r, 1)));
    }

    void cancelStopsBetweenPages()
    {
        auto d = makeFinder();
        type(*d, QStringLiteral("corp"));
        sink.script({ MessageSink::Answer::Yes });
        // Sender and receiver live in the same thread, so cancel() is called directly within the
        // signal, before find() can go on to the next page.
        connect(d.get(), &CDlgSymbolFinder::progressChanged, d.get(), &CDlgSymbolFinder::cancel);
        d->find();
        // Cancelling keeps the rows already read, and the status text counts them as it would
        // after a full lookup.
        QCOMPARE(d->rowCount(), 20); // the first page only
        QCOMPARE(d->statusBar()->currentMessage(), QStringLiteral(" 20 securities matched \"CORP\""));
        QVERIFY(!d->isBusy());
    }

    void escapeWhileBusyCancelsAndKeepsTheWindow()
    {
        auto d = makeFinder();
        type(*d, QStringLiteral("corp"));
        sink.script({ MessageSink::Answer::Yes });
        // Escape normally rejects a QDialog. While a lookup runs it must stop the lookup only,
        // leaving the window open.
        connect(d.get(), &CDlgSymbolFinder::progressChanged, d.get(),
            [&] { QTest::keyClick(d.get(), Qt::Key_Escape); });
        d->find();
        QCOMPARE(d->rowCount(), 20);
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), 0);
    }

    void closingWhileBusyWaitsForTheLookup()
    {
        auto d = makeFinder();
        type(*d, QStringLiteral("corp"));
        sink.script({ MessageSink::Answer::Yes });
        bool stillOpen = false;
        // Visibility is noted right after close(), still inside find(): the window must not go
        // away while its own lookup is on the call stack.
        connect(d.get(), &CDlgSymbolFinder::progressChanged, d.get(), [&] {
            d->close();
            stillOpen = d->isVisible();
        });
        d->find();
        QVERIFY(stillOpen);
        QCOMPARE(d->rowCount(), 20);
        // The postponed close may need the event loop, so this keeps processing events until the
        // window has gone or the time runs out.
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }

    void indexCategory()
    {
        auto d = makeFinder();
        // Some text is entered first so that the switch to Index has something to clear.
        type(*d, QStringLiteral("abc"));
        d->categoryButton(CDlgSymbolFinder::Index)->click();
        QCOMPARE(d->category(), int(CDlgSymbolFinder::Index));
        QCOMPARE(d->searchEdit()->text(), QString());
        QVERIFY(!d->searchEdit()->isEnabled());
        QVERIFY(d->worldwideBox()->isChecked());
        QVERIFY(!d->worldwideBox()->isEnabled());
        QCOMPARE(d->findButton()->text(), QStringLiteral("Find All"));
        // The box is empty, yet no warning is expected: the three-character rule does not apply to
        // Index, which lists everything.
        d->find();
        QCOMPARE(takeMessages(sink), QStringList());
        QVERIFY(d->rowCount() >= 4);
        QCOMPARE(d->statusBar()->currentMessage(), QStringLiteral(" %1 items found").arg(d->rowCount()));
        // Checked again because the end of a lookup enables the search box for other categories,
        // and must not do so for this one.
        QVERIFY(!d->searchEdit()->isEnabled());

        // Going back to Stock has to undo each restriction: the tick, both disabled controls and
        // the button text.
        d->categoryButton(CDlgSymbolFinder::Stock)->click();
        QVERIFY(!d->worldwideBox()->isChecked());
        QVERIFY(d->searchEdit()->isEnabled());
        QVERIFY(d->worldwideBox()->isEnabled());
        QCOMPARE(d->findButton()->text(), QStringLiteral("&Find"));
    }

    void worldwideFindsMore()
    {
        auto d = makeFinder();
        type(*d, QStringLiteral("holdings"));
        d->find();
        const int us = d->rowCount();
        d->worldwideBox()->setChecked(true);
        // The text is still in the box, so the two searches differ only in the worldwide setting.
        d->find();
        QVERIFY2(d->rowCount() > us, qPrintable(QStringLiteral("%1 vs %2").arg(d->rowCount()).arg(us)));
    }

    void selectReturnsTheSymbol()
    {
        auto d = makeFinder();
        type(*d, QStringLiteral("holdings"));
        d->worldwideBox()->setChecked(true);
        d->find();
        QVERIFY(d->rowCount() > 1);
        d->select();
        QCOMPARE(takeMessages(sink),
            QStringList { QStringLiteral("warning: Please highlight the position you want to select.") });
        QVERIFY(d->isVisible());
        // Row 1 and not row 0, so a dialog that handed back the first row regardless would fail.
        // The check for more than one row above makes this selection possible.
        d->resultList()->selectRow(1);
        d->select();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(d->selectedSymbol(), d->cell(1, 0));
        // Without this, two empty strings would satisfy the comparison before it.
        QVERIFY(!d->selectedSymbol().isEmpty());
    }

    void failedLookupKeepsTheListEmpty()
    {
        // Built by hand because makeFinder() connects to the running service, and this test needs
        // settings that lead to none.
        CDlgSymbolFinder d(sink, LocalFinanceService::deadSettings());
        d.setPageDelayMs(0);
        d.show();
        type(d, QStringLiteral("holdings"));
        d.find();
        QCOMPARE(d.rowCount(), 0);
        // No result text replaces the one set when the lookup began; only the busy state is taken
        // back.
        QCOMPARE(d.statusBar()->currentMessage(), QStringLiteral(" Searching..."));
        QVERIFY(!d.selectButton()->isEnabled());
        QVERIFY(!d.isBusy());
    }

    void opensWithTheFocusInTheSearchBox()
    {
        CDlgSymbolFinder d(sink, service.settings());
        d.show();
        d.activateWindow();
        // QApplication::focusWidget() is null as long as no window of the program is active, so
        // activation has to be waited for.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.searchEdit()));
        // So typing goes straight into it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("acme"));
        QCOMPARE(d.searchEdit()->text(), QStringLiteral("ACME"));
    }

    void browseModeHidesSelect()
    {
        auto d = makeFinder();
        d->setSelectionMode(false);
        QVERIFY(!d->selectButton()->isVisibleTo(d.get()));
        type(*d, QStringLiteral("holdings"));
        d->find();
        // Asked a second time because a lookup that finds rows updates the button, and that must
        // not bring it back into view.
        QVERIFY(!d->selectButton()->isVisibleTo(d.get()));
    }
};

QTEST_MAIN(SymbolFinderTest)
#include "symbol_finder_test.moc"
