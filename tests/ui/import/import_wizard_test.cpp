// The CSV import wizard driven page by page, and Portfolio > Import in the window.
#include "base/messages.h"
#include "store/store.h"
#include "testutil/scripted_message_sink.h"
#include "ui/common/wheel_guard.h"
#include "ui/import/import_wizard.h"
#include "ui/main/actions.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/window_fixture.h"
#include "ui/main/window_widgets.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// Drives the import wizard through its file, mapping, preview and commit pages, and the Import
// command of the main window. Each wizard test makes its own Setup; wizards made from the same
// Setup share its database and store, which is how saved profiles, duplicates and undo are
// checked. The tests act on the wizard's widgets and read back preview(), result(), the stored
// positions and the messages. In the window tests, callbacks stand in for the file chooser and for
// the user who works the wizard.
std::string fixture(const std::string& name)
{
    return readFileBytes(std::string(BOURSELLE_SOURCE_DIR) + "/tests/import/testdata/" + name);
}

// One buy, two identical fees and a date that cannot exist. The tests count on this: three rows
// import, one is skipped, and only the buy becomes a position.
const char* const kActivities = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n"
                                "16-09-2021,ACME,YAHOO,USD,298.580,5,buy,19.00,first\n"
                                "03-02-2022,Custody Fee,MANUAL,USD,0,0,fee,7.50,\n"
                                "03-02-2022,Custody Fee,MANUAL,USD,0,0,fee,7.50,\n"
                                "32-02-2022,ACME,YAHOO,USD,300,1,buy,0,\n";

// A database and its store, as the program holds them.
struct Setup {
    // The database is created before anything connects to it. The store lies in the same temporary
    // home.
    Setup()
    {
        database.create();
        conn = database.connect(&window);
        store.open(home.file(Store::kFileName), StoreAccess::Create);
    }
    // addPortfolio() of the database writes the new id into the item, which is where it is read
    // from.
    int32_t addPortfolio(const std::string& name)
    {
        BVPortfolioItem p;
        p.name = name;
        database.addPortfolio(conn, p);
        return p.id;
    }
    int holdings(int32_t portfolio)
    {
        BVHoldingItemList list;
        database.getHoldings(conn, portfolio, true, true, list);
        return list.count();
    }
    // The bytes are handed over directly, so the name only labels the import and no file is
    // written. A current portfolio of 0 means none, and the commit page then starts on a new
    // portfolio.
    std::unique_ptr<CImportWizard> wizard(
        const std::string& name, const std::string& bytes, int32_t current = 0)
    {
        auto w = std::make_unique<CImportWizard>(
            ImportWizardContext { database, conn, store, messages, clock, current }, home.file(name), bytes);
        // The wizard is not shown here, so it is started by hand; before that it has no current
        // page to test.
        w->restart();
        return w;
    }

    // Declared first, so it exists when the paths of the database and the store are taken from it
    // and goes away after them.
    TempHome home;
    BVDatabase database { home.file("Bourselle.db") };
    FakeWindow window;
    BVDatabaseConn* conn = nullptr;
    Store store;
    ScriptedMessageSink messages;
    FixedClock clock { 1700000000 };
};

// Finds the row by the header text in column 0 and sets the box in column 2, as a user would, so
// the wizard reacts to the change itself.
void mapColumn(CImportWizard& w, const QString& header, CsvField field)
{
    QTableWidget* table = w.columnTable();
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == header) {
            auto* box = qobject_cast<QComboBox*>(table->cellWidget(r, 2));
            // The entries of the box stand in the order of allFields(), so a field's position
            // there is its index in the box.
            box->setCurrentIndex(
                int(std::find(allFields().begin(), allFields().end(), field) - allFields().begin()));
            return;
        }
    // Ends only this helper; the test goes on, but is marked as failed.
    QFAIL(qPrintable(u"no column "_s + header));
}

// The preview puts its own columns before those of the file, so file column 0 is found at
// kFixedColumns.
QVariant cellData(CImportWizard& w, int row, int fileColumn, int role)
{
    ImportPreviewModel* m = w.previewModel();
    return m->data(m->index(row, ImportPreviewModel::kFixedColumns + fileColumn), role);
}

} // namespace

class ImportWizardTest : public QObject {
    Q_OBJECT

private slots:
    void aPreambleIsSkippedAndTheColumnsMappedByHand()
    {
        Setup s;
        auto w = s.wizard("statement.csv", fixture("preamble.csv"));
        QCOMPARE(w->currentId(), int(CImportWizard::FilePage));
        // The first line belongs to the preamble and does not serve as a header.
        QVERIFY(!w->preview().problem.empty());
        w->skipBox()->setValue(3);
        QCOMPARE(w->preview().header.front(), std::string("Date"));
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::MappingPage));
        // The header's words proposed a mapping; without a date column the page cannot go on.
        QCOMPARE(w->preview().fields.front(), CsvField::Date);
        // Takes away the date to show that the page needs it; it is given back below before the
        // other columns are set.
        mapColumn(*w, u"Date"_s, CsvField::None);
        QCOMPARE(w->preview().fields.front(), CsvField::None);
        QVERIFY(!w->currentPage()->isComplete());
        mapColumn(*w, u"Date"_s, CsvField::Date);
        mapColumn(*w, u"Type"_s, CsvField::Type);
        mapColumn(*w, u"Symbol"_s, CsvField::Symbol);
        mapColumn(*w, u"Shares"_s, CsvField::Quantity);
        mapColumn(*w, u"Price"_s, CsvField::Price);
        mapColumn(*w, u"Fee"_s, CsvField::Commission);
        mapColumn(*w, u"Total"_s, CsvField::Amount);
        w->decimalBox()->setCurrentIndex(1);
        QVERIFY(w->currentPage()->isComplete());
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::PreviewPage));
        QCOMPARE(w->previewModel()->rowCount(), 2);
        // Column 2 of the preview says in words what the row will do.
        QCOMPARE(w->previewModel()->data(w->previewModel()->index(1, 2), Qt::DisplayRole).toString(),
            u"buy 10 ACME at 25.50, commission 1.00"_s);
        QVERIFY(w->currentPage()->isComplete());
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::CommitPage));
        QVERIFY(w->newPortfolioButton()->isChecked());
        // With no current portfolio a new one is offered, named after the file without its
        // extension.
        QCOMPARE(w->newPortfolioName()->text(), u"statement"_s);
        w->accept();
        QCOMPARE(w->result().added, 2);
        QCOMPARE(s.holdings(w->result().portfolioId), 2);
        // The numbers in the message are the rows added and the rows skipped.
        QCOMPARE(s.messages.lastText(),
            formatMessage(kMsgImportDone, 2, s.home.file("statement.csv"), "statement", 0));

        // The mapping kept as a profile comes back by name.
        w->profileNameEdit()->setText(u"statement"_s);
        w->saveProfile();
        QVERIFY(s.store.importProfile("statement").has_value());
        auto again = s.wizard("statement.csv", fixture("preamble.csv"));
        again->profileBox()->setCurrentIndex(again->profileBox()->findText(u"statement"_s));
        // The count of skipped lines is part of the profile, so the file reads at once without
        // setting it again.
        QCOMPARE(again->skipBox()->value(), 3);
        QVERIFY(again->preview().problem.empty());
    }

    void cellsAreRedWithTheirReasonAndRowsStoredAlreadyYellowAndUnticked()
    {
        Setup s;
        // Passed as the current portfolio, so the rows go there and the second wizard finds them
        // stored.
        const int32_t p = s.addPortfolio("Main");
        auto w = s.wizard("activities.csv", kActivities, p);
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        w->next();
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::PreviewPage));
        QCOMPARE(w->previewModel()->rowCount(), 4);
        // The bad date: red, with its reason as the tip.
        QCOMPARE(cellData(*w, 3, 0, Qt::BackgroundRole).value<QColor>(), QColor(255, 205, 205));
        // The tip is rich text, so the quotes around the cell's text arrive escaped.
        QCOMPARE(cellData(*w, 3, 0, Qt::ToolTipRole).toString(),
            u"<p style='white-space:pre'>&quot;32-02-2022&quot; is not a date in the order day-month-year</p>"_s);
        QCOMPARE(w->previewModel()->data(w->previewModel()->index(3, 1), Qt::CheckStateRole).toInt(),
            int(Qt::Unchecked));
        // A row that cannot be read cannot be ticked by hand either, unlike a duplicate.
        QVERIFY(!(w->previewModel()->flags(w->previewModel()->index(3, 1)) & Qt::ItemIsUserCheckable));
        // The two equal fees are both ticked.
        QCOMPARE(w->previewModel()->data(w->previewModel()->index(1, 1), Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
        QCOMPARE(w->previewModel()->data(w->previewModel()->index(2, 1), Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
        w->next();
        QVERIFY(!w->newPortfolioButton()->isChecked());
        w->accept();
        // The buy and the two fees go in; the line with the bad date is the one skipped.
        QCOMPARE(w->result().added, 3);
        QCOMPARE(w->result().skipped, 1);

        auto again = s.wizard("activities.csv", kActivities, p);
        again->profileBox()->setCurrentIndex(again->profileBox()->findText(u"tracker-activities"_s));
        // Only the three rows that were stored. The fourth never was, so it stays an error and not
        // a duplicate.
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(cellData(*again, row, 1, Qt::BackgroundRole).value<QColor>(), QColor(255, 244, 170));
            QCOMPARE(
                again->previewModel()->data(again->previewModel()->index(row, 1), Qt::CheckStateRole).toInt(),
                int(Qt::Unchecked));
        }
        QVERIFY(!again->preview().seenBefore.empty());
        // Nothing ticked: the preview page cannot go on.
        again->next();
        // The first call leads to the mapping page and the second to the preview.
        again->next();
        QCOMPARE(again->currentId(), int(CImportWizard::PreviewPage));
        QVERIFY(!again->currentPage()->isComplete());
        // A duplicate ticked by hand imports after all.
        again->previewModel()->setData(
            again->previewModel()->index(1, 1), int(Qt::Checked), Qt::CheckStateRole);
        // One ticked row is enough for the page to go on.
        QVERIFY(again->currentPage()->isComplete());
    }

    // Choosing the profile while the header is still hidden behind two lines of preamble gives a
    // problem, but must not lose the mapping: the next reading, with two lines skipped, uses it.
    void aProfileChosenBeforeTheSkipCountKeepsItsMapping()
    {
        Setup s;
        auto w = s.wizard("history.csv", "Brokerage\n\n" + std::string(kActivities));
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        QVERIFY(!w->preview().problem.empty()); // the header is not on the first line
        w->skipBox()->setValue(2);
        QCOMPARE(w->preview().problem, std::string());
        QCOMPARE(w->preview().rows.size(), size_t(4));
        // The price 298.580 is shown without its last zero.
        QCOMPARE(w->preview().rows[0].outcome, std::string("buy 5 ACME at 298.58, commission 19.00"));
    }

    // No day in this file is above 12, so both dates read either way and detection cannot decide.
    // The mapping page has to hold the user there until an order is chosen.
    void anUnsettledDateOrderIsAskedForBeforeTheMappingIsDone()
    {
        Setup s;
        const std::string bytes = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n"
                                  "01-02-2021,ACME,YAHOO,USD,10,5,buy,0,\n"
                                  "03-04-2021,ACME,YAHOO,USD,10,5,buy,0,\n";
        auto w = s.wizard("dates.csv", bytes);
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        // Set after the profile, because the profile brings a date order of its own.
        w->dateOrderBox()->setCurrentIndex(0); // detect
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::MappingPage));
        QVERIFY(w->preview().dateOrderOpen);
        QVERIFY(!w->currentPage()->isComplete());
        w->dateOrderBox()->setCurrentIndex(2); // month-day-year
        QVERIFY(w->currentPage()->isComplete());
        // With the month first, 01-02-2021 is 2 January 2021; with the day first it would be 1
        // February.
        QCOMPARE(w->preview().rows[0].day, *parseDateCell("2021-01-02", DateOrder::YearMonthDay));
    }

    // Accepts straight from the first page, then undoes the import from a second wizard on the
    // same database and store.
    void theLastImportIsUndoneFromTheFilePage()
    {
        Setup s;
        const int32_t p = s.addPortfolio("Main");
        auto w = s.wizard("activities.csv", kActivities, p);
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        w->accept();
        // Only the buy makes a position; the two fees do not.
        QCOMPARE(s.holdings(p), 1);
        auto again = s.wizard("activities.csv", kActivities, p);
        // The button is found by its text, so changing the text means changing it here too.
        QPushButton* undo = nullptr;
        for (QPushButton* b : again->findChildren<QPushButton*>())
            if (b->text() == u"&Undo Last Import..."_s)
                undo = b;
        QVERIFY(undo);
        // Cleared so that the two entries counted below are the question and the report that
        // follows it.
        s.messages.clear();
        s.messages.script({ MessageSink::Answer::Yes });
        undo->click();
        QCOMPARE(s.holdings(p), 0);
        QCOMPARE(s.messages.entries().size(), size_t(2));
        // Undoing removes what was imported, so pressing Enter without reading must not do it.
        QCOMPARE(s.messages.entries()[0].defaultAnswer, MessageSink::Answer::No);
        QCOMPARE(
            s.messages.lastText(), formatMessage(kMsgImportUndone, s.home.file("activities.csv"), "Main"));
        QVERIFY2(again->preview().seenBefore.empty(), "the file is no longer in the log");
    }

    void tenThousandRowsAreReadWithTheWindowKeptUpToDate()
    {
        Setup s;
        std::string bytes = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n";
        // The quantity runs from 1 to 10000, so no two rows are equal.
        for (int i = 0; i < 10000; ++i)
            bytes += "16-09-2021,ACME,YAHOO,USD,1.25," + std::to_string(i + 1) + ",buy,0,\n";
        auto w = s.wizard("many.csv", bytes);
        auto* bar = w->findChild<QProgressBar*>();
        QVERIFY(bar);
        // A timer ticks only while the reading lets events through: each tick is what the
        // window showed then.
        QStringList seen;
        QTimer tick;
        // With an interval of 0 the timer fires each time the event loop gets to run.
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            const QString state = u"%1 | bar %2 | table rows %3 | rows read %4"_s.arg(bar->text())
                                      .arg(bar->isHidden() ? u"hidden"_s : u"shown"_s)
                                      .arg(w->previewModel()->rowCount())
                                      .arg(w->rowsRead());
            // Several ticks may meet the same state; only changes are kept, so the list does not
            // depend on the speed of the machine.
            if (seen.isEmpty() || seen.back() != state)
                seen << state;
        });
        tick.start();
        // The whole reading happens inside this call, so the timer can be stopped right after it.
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        tick.stop();
        // Every 500 rows the bar moves on, while the table holds no rows of the earlier reading.
        QStringList expected;
        // From 0 to 10000 in steps of 500 makes 21 states, and the comparison is exact: one
        // missing or one too many fails.
        for (int done = 0; done <= 10000; done += 500)
            expected << u"Reading row %1 of 10000 | bar shown | table rows 0 | rows read %1"_s.arg(done);
        QCOMPARE(seen, expected);
        QVERIFY(bar->isHidden());
        QCOMPARE(w->rowsRead(), 10000);
        QCOMPARE(w->previewModel()->rowCount(), 10000);
        QCOMPARE(w->previewSummary()->text(),
            u"10000 rows: 10000 to import, 0 that cannot be read, 0 likely stored already."_s);

        // A row unticked and ticked again: the counts follow each change.
        ImportPreviewModel* m = w->previewModel();
        // Each change goes through setData(), the way a click on the tick does, and the summary
        // must follow it from 10000 to 9999 and back.
        QVERIFY(m->setData(m->index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(m->data(m->index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(w->previewSummary()->text(),
            u"10000 rows: 9999 to import, 0 that cannot be read, 0 likely stored already."_s);
        QVERIFY(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(m->data(m->index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(w->previewSummary()->text(),
            u"10000 rows: 10000 to import, 0 that cannot be read, 0 likely stored already."_s);

        w->accept();
        // Every row becomes its own position, though all share one symbol and one day.
        QCOMPARE(s.holdings(w->result().portfolioId), 10000);
    }

    void noAltKeyIsClaimedTwiceInTheWizard()
    {
        // "Profile name" and "Next" both took Alt+N; every page and the buttons are one window.
        Setup s;
        auto w = s.wizard("statement.csv", fixture("uk-statement.csv"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Keyed by widget, so a button that shows on several pages, such as Next, is counted once
        // and does not clash with itself.
        QMap<QWidget*, QString> texts;
        for (int page = 0; page < 4; ++page) {
            QCOMPARE(w->currentId(), page);
            for (QWidget* c : w->findChildren<QWidget*>()) {
                // Leaves out the widgets of the other pages, which exist but are not visible now.
                if (!c->isVisibleTo(w.get()))
                    continue;
                // A label matters only when it has a buddy, since its key moves the focus there.
                if (auto* b = qobject_cast<QAbstractButton*>(c))
                    texts[c] = b->text();
                else if (auto* l = qobject_cast<QLabel*>(c); l && l->buddy())
                    texts[c] = l->text();
            }
            w->next();
        }
        QMap<QString, QStringList> keys;
        // mnemonic() is empty for a text without a marked letter, and such texts are left out.
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (const QString key = QKeySequence::mnemonic(it.value()).toString(); !key.isEmpty())
                keys[key] << it.value();
        QStringList clashes;
        for (auto it = keys.begin(); it != keys.end(); ++it)
            if (it.value().size() > 1)
                clashes << it.key() + u": "_s + it.value().join(u" | "_s);
        // Compared as text, so a failure names the keys and the widgets that share them.
        QCOMPARE(clashes.join(u"; "_s), QString());
        // Guards the check above: an empty list of clashes would also come from finding hardly any
        // keys.
        QVERIFY2(keys.size() >= 17, qPrintable(QStringList(keys.keys()).join(u' ')));
    }

    void eachPageTabsThroughItsFieldsInReadingOrder()
    {
        Setup s;
        s.addPortfolio("Growth");
        auto w = s.wizard("statement.csv", fixture("uk-statement.csv"));
        // A field is named by its label (or its own text); the cells of the tables and the parts
        // of a spin or combo box are not fields of the page.
        QMap<QWidget*, QString> labels;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->buddy())
                labels[l->buddy()] = l->text();
        // The focus chain is a ring through the whole window. The walk starts at the page, ends
        // when it is back there and keeps what belongs to the page and takes the Tab key.
        auto order = [&](QWidget* page) {
            QStringList names;
            for (QWidget* c = page->nextInFocusChain(); c != page; c = c->nextInFocusChain()) {
                if (!page->isAncestorOf(c) || !(c->focusPolicy() & Qt::TabFocus)
                    || qobject_cast<QAbstractSpinBox*>(c->parentWidget())
                    || qobject_cast<QComboBox*>(c->parentWidget()))
                    continue;
                bool inTable = false;
                // Climbs from the widget up to the page; a table on the way means the widget is an
                // editor inside a cell.
                for (QWidget* p = c->parentWidget(); p && p != page; p = p->parentWidget())
                    inTable = inTable || qobject_cast<QAbstractItemView*>(p);
                if (inTable)
                    continue;
                // The accessible name comes first, then the label, then the button's own text.
                // What has none of these appears by its class name, as QPlainTextEdit does below.
                if (!c->accessibleName().isEmpty())
                    names << c->accessibleName();
                else if (labels.contains(c))
                    names << labels[c];
                else if (auto* b = qobject_cast<QAbstractButton*>(c))
                    names << b->text();
                else
                    names << QString::fromLatin1(c->metaObject()->className());
            }
            return names;
        };
        // These lists hold the exact texts with their & marks, so a renamed field, a moved one and
        // a new one all show up here.
        QCOMPARE(order(w->page(CImportWizard::FilePage)),
            QStringList({ u"&Profile:"_s, u"&Encoding:"_s, u"&Delimiter:"_s, u"Other delimiter"_s,
                u"&Lines before the header:"_s, u"The first line after them is the &header"_s,
                u"QPlainTextEdit"_s, u"&Undo Last Import..."_s }));
        QCOMPARE(order(w->page(CImportWizard::MappingPage)),
            QStringList({ u"&Columns:"_s, u"&Type words:"_s, u"Date o&rder:"_s, u"Decimal &symbol:"_s,
                u"Price &multiplier:"_s, u"Profile n&ame:"_s, u"Sa&ve Profile"_s }));
        QCOMPARE(order(w->page(CImportWizard::PreviewPage)), QStringList({ u"QTableView"_s }));
        QCOMPARE(order(w->page(CImportWizard::CommitPage)),
            QStringList({ u"Into the p&ortfolio"_s, u"QComboBox"_s, u"Into a ne&w portfolio named"_s,
                u"QLineEdit"_s, u"Its base currenc&y:"_s }));
    }

    void theWheelOverAnUnfocusedTypeWordNoLongerChangesItsMeaning()
    {
        // The guard is installed on the application, so it covers boxes that the wizard creates
        // later.
        installWheelFocusGuard(*QApplication::instance());
        Setup s;
        auto w = s.wizard("statement.csv", fixture("uk-statement.csv"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // A window has to be active before one of its widgets can have the keyboard focus.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::MappingPage));
        // "Cash in" is a word of the file no table holds: it waits for its meaning.
        QTableWidget* words = w->typeWordTable();
        // Looks the box up by its word each time. Choosing a meaning fills the table again with
        // new boxes, so a pointer from before must not be used after it.
        auto meaningOf = [words](const QString& word) -> QComboBox* {
            for (int r = 0; r < words->rowCount(); ++r)
                if (words->item(r, 0)->text() == word)
                    return qobject_cast<QComboBox*>(words->cellWidget(r, 1));
            return nullptr;
        };
        QComboBox* box = meaningOf(u"Cash in"_s);
        QVERIFY(box);
        box->setCurrentIndex(box->findText(u"Cash deposit"_s));
        box = meaningOf(u"Cash in"_s); // the table was filled again
        QCOMPARE(box->currentText(), u"Cash deposit"_s);
        // Moves the focus to another table, so that the wheel meets a box without focus.
        w->columnTable()->setFocus();
        QTRY_VERIFY(w->columnTable()->hasFocus());
        const QPointF middle(box->width() / 2.0, box->height() / 2.0);
        for (int notch = 0; notch < 3; ++notch) {
            // An angle of -120 is one notch downwards, which would normally move a combo box to
            // its next entry.
            QWheelEvent wheel(middle, box->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
            // The box leaves the event unaccepted, so it can go on to whatever scrolls around it.
            QVERIFY(!wheel.isAccepted());
        }
        QCOMPARE(meaningOf(u"Cash in"_s)->currentText(), u"Cash deposit"_s);
        // The profile decides what the import does, so it is checked as well as the text on the
        // screen.
        QCOMPARE(w->profile().kindOf("Cash in"), std::optional<RowKind>(RowKind::Deposit));
    }

    // No profile is chosen and no column is set by hand: the whole mapping comes from the words in
    // the header.
    void aStatementsHeaderWordsMapItsColumnsAndThePreviewShowsTheCommission()
    {
        Setup s;
        auto w = s.wizard("statement.csv", fixture("uk-statement.csv"));
        // One entry for each of the eleven columns, in file order. Commission appears twice, so a
        // field may be proposed for more than one column.
        const std::vector<CsvField> expected = { CsvField::Date, CsvField::None, CsvField::Symbol,
            CsvField::Type, CsvField::Quantity, CsvField::Price, CsvField::Commission, CsvField::Commission,
            CsvField::Amount, CsvField::Currency, CsvField::Description };
        QCOMPARE(w->preview().fields, expected);
        w->next();
        // The mapping table shows what was proposed, and the user can change it.
        auto* box = qobject_cast<QComboBox*>(w->columnTable()->cellWidget(2, 2));
        // Row 2 of the table is the third column of the file, matching the third entry above.
        QCOMPARE(box->currentText(), u"Symbol"_s);
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::PreviewPage));
        ImportPreviewModel* m = w->previewModel();
        // Row 1 is the second data row; its text depends on the proposed type, quantity, symbol,
        // price and commission together.
        QCOMPARE(m->data(m->index(1, 2), Qt::DisplayRole).toString(),
            u"buy 1000 VOD.L at 0.71, commission 13.50"_s);
    }

    void aPipeFileIsDetectedAndDetectSaysWhatItFound()
    {
        Setup s;
        auto w = s.wizard("statement.csv", fixture("uk-statement.csv"));
        QCOMPARE(w->delimiterBox()->currentText(), u"Detect"_s);
        QCOMPARE(w->preview().delimiter, '|');
        QCOMPARE(w->delimiterNote()->text(), u"Detected: pipe"_s);
        QCOMPARE(w->encodingNote()->text(), u"Detected: UTF-8"_s);
        QCOMPARE(w->delimiterBox()->itemText(4), u"Pipe |"_s);

        // Any other character through "Other:".
        std::string caret = fixture("uk-statement.csv");
        // Puts a character in place of the pipe that detection does not try, so the wizard has to
        // be told.
        std::replace(caret.begin(), caret.end(), '|', '^');
        auto other = s.wizard("caret.csv", caret);
        // Undivided, the whole header line counts as one cell.
        QCOMPARE(other->preview().header.size(), size_t(1));
        other->delimiterBox()->setCurrentIndex(other->delimiterBox()->findText(u"Other:"_s));
        QVERIFY(other->otherDelimiterEdit()->isEnabled());
        // Typed key by key, so that the file is read again the way it is for a user.
        QTest::keyClicks(other->otherDelimiterEdit(), u"^"_s);
        QCOMPARE(other->preview().delimiter, '^');
        QCOMPARE(other->preview().header.size(), size_t(11));
        // The note reports what was detected, so it is empty when the delimiter was given by hand.
        QCOMPARE(other->delimiterNote()->text(), QString());
        // A letter cannot separate cells: said beside the field, and the file is read as detected.
        other->otherDelimiterEdit()->clear();
        QTest::keyClicks(other->otherDelimiterEdit(), u"a"_s);
        QCOMPARE(other->delimiterNote()->text(),
            QString::fromStdString(formatMessage(kMsgImportBadDelimiter, "a")));
        // Kept in a saved profile and chosen again with it.
        other->otherDelimiterEdit()->clear();
        QTest::keyClicks(other->otherDelimiterEdit(), u"^"_s);
        other->profileNameEdit()->setText(u"caret"_s);
        other->saveProfile();
        auto again = s.wizard("caret.csv", caret);
        again->profileBox()->setCurrentIndex(again->profileBox()->findText(u"caret"_s));
        QCOMPARE(again->delimiterBox()->currentText(), u"Other:"_s);
        QCOMPARE(again->otherDelimiterEdit()->text(), u"^"_s);
        // All eleven columns are back without touching the delimiter, so the profile restored both
        // the choice and the character.
        QCOMPARE(again->preview().header.size(), size_t(11));
    }

    // The quote opened in the first row would swallow the thousand lines after it into one cell.
    // The reading has to stop with a problem that each page repeats.
    void anUnclosedQuoteIsNamedOnTheFilePageAndNothingImports()
    {
        Setup s;
        std::string bytes = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n"
                            "16-09-2021,ACME,YAHOO,USD,298.580,5,buy,19.00,\"first\n";
        for (int i = 0; i < 1000; ++i)
            bytes += "17-09-2021,ACME,YAHOO,USD,1,1,buy,0,\n";
        auto w = s.wizard("open.csv", bytes);
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        const QString problem = QString::fromStdString(formatMessage(kMsgImportQuoteTooLong, 2, 50));
        // The wizard is not shown, so the test asks whether the label would be visible if it were.
        QVERIFY(w->fileProblem()->isVisibleTo(w.get()));
        QCOMPARE(w->fileProblem()->text(), problem);
        w->next();
        QVERIFY(!w->currentPage()->isComplete());
        QCOMPARE(w->previewSummary()->text(), problem);
        // Called although the pages are not complete, to show that accept() itself refuses the
        // file.
        w->accept();
        QCOMPARE(w->result().added, 0);
        QCOMPARE(s.messages.entries().size(), size_t(1));
        QCOMPARE(s.messages.entries()[0].kind, MessageSink::Kind::Error);
        BVPortfolioItemList portfolios;
        s.database.getPortfolios(s.conn, portfolios);
        // The refusal comes before the new portfolio is made, so no empty one is left behind.
        QCOMPARE(portfolios.count(), 0);

        // Closed, the file reads.
        bytes.insert(bytes.find("first") + 5, "\"");
        auto mended = s.wizard("open.csv", bytes);
        mended->profileBox()->setCurrentIndex(mended->profileBox()->findText(u"tracker-activities"_s));
        QVERIFY(!mended->fileProblem()->isVisibleTo(mended.get()));
        // The ACME row with the quote plus the thousand rows from the loop.
        QCOMPARE(mended->preview().rows.size(), size_t(1001));
    }

    void theCommitPageOffersTheFilesCurrencyAsTheNewPortfoliosBase()
    {
        struct Case {
            const char* name;
            QString typed; // empty: as offered
            std::optional<std::string> stored;
        };
        // Lower case "eur" is stored as "EUR". "GBX" is refused and, having no stored value, marks
        // the case that must fail.
        const Case cases[] = {
            { "as offered", QString(), "GBP" },
            { "another", u"eur"_s, "EUR" },
            { "pence", u"GBX"_s, std::nullopt },
        };
        for (const Case& c : cases) {
            // A new database for each case, so rows imported by one do not show up as duplicates
            // in the next.
            Setup s;
            const int32_t main = s.addPortfolio("Main");
            auto w = s.wizard("statement.csv", fixture("uk-statement.csv"));
            // Ends only when every page lets the wizard go on, which this file manages without a
            // profile.
            while (w->currentId() != CImportWizard::CommitPage)
                w->next();
            QVERIFY(w->newPortfolioButton()->isChecked());
            QVERIFY(w->baseCurrencyBox()->isEnabled());
            QCOMPARE(w->baseCurrencyBox()->currentText(), u"GBP"_s);
            if (!c.typed.isEmpty())
                w->baseCurrencyBox()->setEditText(c.typed);
            w->accept();
            if (!c.stored) {
                QCOMPARE(s.messages.lastText(), formatMessage(kMsgImportBadBaseCurrency, "GBX"));
                // Still 0, so no portfolio was created for the refused currency.
                QCOMPARE(w->result().portfolioId, 0);
                continue;
            }
            QVERIFY2(w->result().ok(), c.name);
            QCOMPARE(s.store.portfolioCurrency(w->result().portfolioId), c.stored);
            // Into an existing portfolio its base stays: the field is off.
            auto into = s.wizard("statement.csv", fixture("uk-statement.csv"), main);
            while (into->currentId() != CImportWizard::CommitPage)
                into->next();
            // Main was passed as the current portfolio, so the commit page starts on it and not on
            // a new one.
            QVERIFY(!into->newPortfolioButton()->isChecked());
            QVERIFY(!into->baseCurrencyBox()->isEnabled());
        }
    }

    // ---- in the window

    void importInTheWindowReadsAnExportBack()
    {
        WindowFixture f;
        f.addPortfolio("Growth");
        // The first portfolio in a new database has id 1.
        CMainWindow* w = f.open(1);
        const std::string xml = f.home.file("export.xml");
        f.exportPath = xml;
        // Answers the question that the export asks.
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::Export);
        // Takes the place of the file chooser and returns the file just exported.
        f.shared->chooseImportFile = [&](const std::string&) { return xml; };
        f.messages.clear();
        w->runCommand(Action::Import);
        QCOMPARE(f.messages.entries().size(), size_t(1));
        // The name "Growth" is taken by the portfolio that was exported, so the copy comes in as
        // "Growth (2)".
        QCOMPARE(f.messages.lastText(), formatMessage(kMsgImportXmlDone, 1, xml, "\"Growth (2)\""));
        // The imported portfolio is the second one, and the window has switched to it.
        QCOMPARE(w->currentPortfolioId(), 2);

        // Well-formed XML whose root element is not the one an export writes.
        writeFileBytes(xml, "<Portfolios/>");
        f.messages.clear();
        w->runCommand(Action::Import);
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Warning);
        QCOMPARE(f.messages.lastText(), formatMessage(kMsgImportXmlWrongRoot, xml, 1, "Portfolios"));
    }

    void importInTheWindowRunsTheWizardForACsvFile()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Main");
        // Opened here but not given to the window yet, so the first import runs without it.
        Store store;
        store.open(f.home.file(Store::kFileName), StoreAccess::Create);
        CMainWindow* w = f.open(p);
        const std::string csv = f.home.file("activities.csv");
        writeFileBytes(csv, kActivities);
        f.shared->chooseImportFile = [&](const std::string&) { return csv; };
        // Without the store a CSV file cannot be imported.
        w->runCommand(Action::Import);
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Warning);
        // From here on the window has a store, and the same command on the same file starts the
        // wizard.
        f.shared->store = &store;
        f.messages.clear();
        int pages = 0;
        f.shared->runImportWizard = [&](CImportWizard& wizard) {
            wizard.profileBox()->setCurrentIndex(wizard.profileBox()->findText(u"tracker-activities"_s));
            // The limit of five keeps a wizard stuck on a page from looping for ever; the count
            // checked below then fails.
            while (wizard.currentId() != CImportWizard::CommitPage && pages < 5) {
                wizard.next();
                ++pages;
            }
            wizard.accept();
            // Reports the outcome as the dialog would when run by the window.
            return wizard.result().ok() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        w->runCommand(Action::Import);
        // From the file page to the commit page takes three steps.
        QCOMPARE(pages, 3);
        QCOMPARE(f.messages.lastText(), formatMessage(kMsgImportDone, 3, csv, "Main", 1));
        // Three rows were added, but the fees are not positions, so the table of holdings shows
        // the buy alone.
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 1);
    }
};

QTEST_MAIN(ImportWizardTest)
#include "import_wizard_test.moc"
