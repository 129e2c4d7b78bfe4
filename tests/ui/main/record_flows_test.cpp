// The record commands of the portfolio window from end to end: the window opens the real
// dialogs, the test fills them in as a user would, and checks what the database then holds,
// the events it raised and the messages the user saw.
#include "tests/ui/main/window_fixture.h"

#include "base/files.h"
#include "testutil/database_file.h"
#include "testutil/message_lines.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/main/command_ids.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Whether a queued driver found its dialog and left it closed.
struct Drive {
    bool ran = false;
    bool leftOpen = false;
    bool over = false; // the command returned: a driver still waiting gives up
};

// Runs `act` on the next modal dialog of type T from inside its event loop (skipping `outer`,
// the dialog that opened it). A dialog of another type is cancelled, and so is one the act left
// open, so a failing test never waits on a dialog.
template <typename T> std::shared_ptr<Drive> drive(std::function<void(T*)> act, QWidget* outer = nullptr)
{
    auto state = std::make_shared<Drive>();
    QTimer::singleShot(0, [state, act, outer] {
        if (state->over)
            return;
        T* dialog = nullptr;
        QWidget* other = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                QWidget* w = QApplication::activeModalWidget();
                other = w != outer ? w : nullptr;
                dialog = qobject_cast<T*>(other);
                return dialog != nullptr || other != nullptr;
            },
            10000);
        if (!dialog) {
            if (auto* d = qobject_cast<QDialog*>(other))
                d->reject();
            return;
        }
        state->ran = true;
        QPointer<T> alive(dialog);
        act(dialog);
        if (alive && alive->isVisible()) {
            state->leftOpen = true;
            alive->reject();
        }
    });
    return state;
}

// Runs the window's command while `act` drives the dialog of type T it opens. True when the
// dialog showed and the act closed it.
template <typename T> bool runThrough(CMainWindow* w, int command, std::function<void(T*)> act)
{
    std::shared_ptr<Drive> state = drive<T>(std::move(act));
    w->runCommand(command);
    state->over = true;
    return state->ran && !state->leftOpen;
}

QStringList symbolsShown(CMainWindow* w, CMainWindow::View view)
{
    QStringList out;
    HoldingTableModel* m = w->model(view);
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->textAt(r, 0);
    return out;
}

std::vector<std::string> takeEvents(RecordingListener& listener)
{
    std::vector<std::string> out;
    out.swap(listener.events);
    return out;
}

using Events = std::vector<std::string>;

} // namespace

class RecordFlowsTest : public QObject {
    Q_OBJECT
private slots:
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
        w->runCommand(Command::CopyToPortfolio);
        w->runCommand(Command::MoveToPortfolio);
        QCOMPARE(takeMessages(f.messages),
            (QStringList { u"information: Please select the position(s) you want to copy."_s,
                u"information: Please select the position(s) you want to move."_s }));
        QCOMPARE(w->focusWidget(), w->currentList());

        // Copy offers every portfolio, the current one too; a copy into it adds a row.
        w->list(CMainWindow::Held)->selectIds({ acme });
        QVERIFY(runThrough<CDlgSelectPortfolio>(w, Command::CopyToPortfolio, [p](CDlgSelectPortfolio* d) {
            QCOMPARE(d->names(), (QStringList { u"Growth"_s, u"Income"_s }));
            d->selectPortfolio(p);
            d->accept();
        }));
        QCOMPARE(symbolsShown(w, CMainWindow::Held), (QStringList { u"ACME"_s, u"ACME"_s, u"CNTS"_s }));
        // The event names the holding that was copied, so that row stays selected.
        QCOMPARE(takeEvents(events), Events { "3:" + std::to_string(p) + ":" + std::to_string(acme) });
        QCOMPARE(w->selectedIds(), std::vector<int32_t> { acme });
        BVHoldingItemList copies;
        QCOMPARE(f.database.getHoldings(f.setup, p, true, false, copies), 0);
        QCOMPARE(copies.count(), 3);

        // Cancel in the chooser copies nothing.
        w->list(CMainWindow::Held)->selectIds({ cnts });
        QVERIFY(runThrough<CDlgSelectPortfolio>(
            w, Command::CopyToPortfolio, [](CDlgSelectPortfolio* d) { d->reject(); }));
        QVERIFY(takeEvents(events).empty());

        // Move leaves the current portfolio out of the list.
        w->list(CMainWindow::Held)->selectIds({ acme, cnts });
        QVERIFY(runThrough<CDlgSelectPortfolio>(w, Command::MoveToPortfolio, [other](CDlgSelectPortfolio* d) {
            QCOMPARE(d->names(), QStringList { u"Income"_s });
            d->selectPortfolio(other);
            d->accept();
        }));
        QCOMPARE(takeEvents(events),
            (Events { "5:" + std::to_string(p) + ":" + std::to_string(acme),
                "3:" + std::to_string(other) + ":" + std::to_string(acme),
                "5:" + std::to_string(p) + ":" + std::to_string(cnts),
                "3:" + std::to_string(other) + ":" + std::to_string(cnts) }));
        QCOMPARE(symbolsShown(w, CMainWindow::Held), QStringList { u"ACME"_s });
        BVHoldingItemList moved;
        QCOMPARE(f.database.getHoldings(f.setup, other, true, true, moved), 0);
        QCOMPARE(moved.count(), 2);
        QVERIFY(takeMessages(f.messages).isEmpty());
        QCOMPARE(w->focusWidget(), w->currentList());
        f.database.removeListener(&events);
    }

    void moveWithOnePortfolioAndFailedCopies()
    {
        WindowFixture f;
        f.cancelUndrivenDialogs = false;
        const int32_t p = f.addPortfolio("Growth");
        const int32_t acme = f.addPosition(p, "ACME", 100, 2550);
        CMainWindow* w = f.open(p);
        w->list(CMainWindow::Held)->selectIds({ acme });

        // With a single portfolio there is nowhere to move to: nothing opens, nothing is said.
        w->runCommand(Command::MoveToPortfolio);
        QVERIFY(takeMessages(f.messages).isEmpty());

        // A copy whose save fails says so and leaves the file as it was.
        const std::string before = readFileBytes(f.home.file("Bourselle.db"));
        setSafeSaveFailureForTesting("write", ENOSPC);
        const bool ran
            = runThrough<CDlgSelectPortfolio>(w, Command::CopyToPortfolio, [p](CDlgSelectPortfolio* d) {
                  d->selectPortfolio(p);
                  d->accept();
              });
        setSafeSaveFailureForTesting("");
        QVERIFY(ran);
        QCOMPARE(takeMessages(f.messages),
            QStringList { u"error: Bourselle was unable to copy all the\nselected positions."_s });
        QCOMPARE(readFileBytes(f.home.file("Bourselle.db")), before);
    }
};

QTEST_MAIN(RecordFlowsTest)
#include "record_flows_test.moc"
