// The CSV import wizard driven page by page, and Portfolio > Import in the window.
#include "base/messages.h"
#include "store/store.h"
#include "testutil/scripted_message_sink.h"
#include "ui/import/import_wizard.h"
#include "ui/main/actions.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/window_fixture.h"
#include "ui/main/window_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::string fixture(const std::string& name)
{
    return readFileBytes(std::string(BOURSELLE_SOURCE_DIR) + "/tests/exchange/testdata/" + name);
}

const char* const kActivities = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n"
                                "16-09-2021,ACME,YAHOO,USD,298.580,5,buy,19.00,first\n"
                                "03-02-2022,Custody Fee,MANUAL,USD,0,0,fee,7.50,\n"
                                "03-02-2022,Custody Fee,MANUAL,USD,0,0,fee,7.50,\n"
                                "32-02-2022,ACME,YAHOO,USD,300,1,buy,0,\n";

// A database and its store, as the program holds them.
struct Setup {
    Setup()
    {
        database.create();
        conn = database.connect(&window);
        store.open(home.file(Store::kFileName), StoreAccess::Create);
    }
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
    std::unique_ptr<CImportWizard> wizard(
        const std::string& name, const std::string& bytes, int32_t current = 0)
    {
        auto w = std::make_unique<CImportWizard>(
            ImportWizardContext { database, conn, store, messages, clock, current }, home.file(name), bytes);
        w->restart();
        return w;
    }

    TempHome home;
    BVDatabase database { home.file("Bourselle.db") };
    FakeWindow window;
    BVDatabaseConn* conn = nullptr;
    Store store;
    ScriptedMessageSink messages;
    FixedClock clock { 1700000000 };
};

void mapColumn(CImportWizard& w, const QString& header, CsvField field)
{
    QTableWidget* table = w.columnTable();
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == header) {
            auto* box = qobject_cast<QComboBox*>(table->cellWidget(r, 2));
            box->setCurrentIndex(
                int(std::find(allFields().begin(), allFields().end(), field) - allFields().begin()));
            return;
        }
    QFAIL(qPrintable(u"no column "_s + header));
}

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
        QVERIFY(!w->preview().problem.empty());
        w->skipBox()->setValue(3);
        QCOMPARE(w->preview().header.front(), std::string("Date"));
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::MappingPage));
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
        QCOMPARE(w->previewModel()->data(w->previewModel()->index(1, 2), Qt::DisplayRole).toString(),
            u"buy 10 ACME at 25.50"_s);
        QVERIFY(w->currentPage()->isComplete());
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::CommitPage));
        QVERIFY(w->newPortfolioButton()->isChecked());
        QCOMPARE(w->newPortfolioName()->text(), u"statement"_s);
        w->accept();
        QCOMPARE(w->result().added, 2);
        QCOMPARE(s.holdings(w->result().portfolioId), 2);
        QCOMPARE(s.messages.lastText(),
            formatMessage(kMsgImportDone, 2, s.home.file("statement.csv"), "statement", 0));

        // The mapping kept as a profile comes back by name.
        w->profileNameEdit()->setText(u"statement"_s);
        w->saveProfile();
        QVERIFY(s.store.importProfile("statement").has_value());
        auto again = s.wizard("statement.csv", fixture("preamble.csv"));
        again->profileBox()->setCurrentIndex(again->profileBox()->findText(u"statement"_s));
        QCOMPARE(again->skipBox()->value(), 3);
        QVERIFY(again->preview().problem.empty());
    }

    void cellsAreRedWithTheirReasonAndRowsStoredAlreadyYellowAndUnticked()
    {
        Setup s;
        const int32_t p = s.addPortfolio("Main");
        auto w = s.wizard("activities.csv", kActivities, p);
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        w->next();
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::PreviewPage));
        QCOMPARE(w->previewModel()->rowCount(), 4);
        // The bad date: red, with its reason as the tip.
        QCOMPARE(cellData(*w, 3, 0, Qt::BackgroundRole).value<QColor>(), QColor(255, 205, 205));
        QCOMPARE(cellData(*w, 3, 0, Qt::ToolTipRole).toString(),
            u"<p style='white-space:pre'>&quot;32-02-2022&quot; is not a date in the order day-month-year</p>"_s);
        QCOMPARE(w->previewModel()->data(w->previewModel()->index(3, 1), Qt::CheckStateRole).toInt(),
            int(Qt::Unchecked));
        QVERIFY(!(w->previewModel()->flags(w->previewModel()->index(3, 1)) & Qt::ItemIsUserCheckable));
        // The two equal fees are both ticked.
        QCOMPARE(w->previewModel()->data(w->previewModel()->index(1, 1), Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
        QCOMPARE(w->previewModel()->data(w->previewModel()->index(2, 1), Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
        w->next();
        QVERIFY(!w->newPortfolioButton()->isChecked());
        w->accept();
        QCOMPARE(w->result().added, 3);
        QCOMPARE(w->result().skipped, 1);

        auto again = s.wizard("activities.csv", kActivities, p);
        again->profileBox()->setCurrentIndex(again->profileBox()->findText(u"tracker-activities"_s));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(cellData(*again, row, 1, Qt::BackgroundRole).value<QColor>(), QColor(255, 244, 170));
            QCOMPARE(
                again->previewModel()->data(again->previewModel()->index(row, 1), Qt::CheckStateRole).toInt(),
                int(Qt::Unchecked));
        }
        QVERIFY(!again->preview().seenBefore.empty());
        // Nothing ticked: the preview page cannot go on.
        again->next();
        again->next();
        QCOMPARE(again->currentId(), int(CImportWizard::PreviewPage));
        QVERIFY(!again->currentPage()->isComplete());
        // A duplicate ticked by hand imports after all.
        again->previewModel()->setData(
            again->previewModel()->index(1, 1), int(Qt::Checked), Qt::CheckStateRole);
        QVERIFY(again->currentPage()->isComplete());
    }

    void aProfileChosenBeforeTheSkipCountKeepsItsMapping()
    {
        Setup s;
        auto w = s.wizard("history.csv", "Brokerage\n\n" + std::string(kActivities));
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        QVERIFY(!w->preview().problem.empty()); // the header is not on the first line
        w->skipBox()->setValue(2);
        QCOMPARE(w->preview().problem, std::string());
        QCOMPARE(w->preview().rows.size(), size_t(4));
        QCOMPARE(w->preview().rows[0].outcome, std::string("buy 5 ACME at 298.58"));
    }

    void anUnsettledDateOrderIsAskedForBeforeTheMappingIsDone()
    {
        Setup s;
        const std::string bytes = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n"
                                  "01-02-2021,ACME,YAHOO,USD,10,5,buy,0,\n"
                                  "03-04-2021,ACME,YAHOO,USD,10,5,buy,0,\n";
        auto w = s.wizard("dates.csv", bytes);
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        w->dateOrderBox()->setCurrentIndex(0); // detect
        w->next();
        QCOMPARE(w->currentId(), int(CImportWizard::MappingPage));
        QVERIFY(w->preview().dateOrderOpen);
        QVERIFY(!w->currentPage()->isComplete());
        w->dateOrderBox()->setCurrentIndex(2); // month-day-year
        QVERIFY(w->currentPage()->isComplete());
        QCOMPARE(w->preview().rows[0].day, *parseDateCell("2021-01-02", DateOrder::YearMonthDay));
    }

    void theLastImportIsUndoneFromTheFilePage()
    {
        Setup s;
        const int32_t p = s.addPortfolio("Main");
        auto w = s.wizard("activities.csv", kActivities, p);
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        w->accept();
        QCOMPARE(s.holdings(p), 1);
        auto again = s.wizard("activities.csv", kActivities, p);
        QPushButton* undo = nullptr;
        for (QPushButton* b : again->findChildren<QPushButton*>())
            if (b->text() == u"&Undo Last Import..."_s)
                undo = b;
        QVERIFY(undo);
        s.messages.clear();
        s.messages.script({ MessageSink::Answer::Yes });
        undo->click();
        QCOMPARE(s.holdings(p), 0);
        QCOMPARE(s.messages.entries().size(), size_t(2));
        QCOMPARE(s.messages.entries()[0].defaultAnswer, MessageSink::Answer::No);
        QCOMPARE(
            s.messages.lastText(), formatMessage(kMsgImportUndone, s.home.file("activities.csv"), "Main"));
        QVERIFY2(again->preview().seenBefore.empty(), "the file is no longer in the log");
    }

    void tenThousandRowsAreReadWithTheWindowKeptUpToDate()
    {
        Setup s;
        std::string bytes = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n";
        for (int i = 0; i < 10000; ++i)
            bytes += "16-09-2021,ACME,YAHOO,USD,1.25," + std::to_string(i + 1) + ",buy,0,\n";
        auto w = s.wizard("many.csv", bytes);
        w->profileBox()->setCurrentIndex(w->profileBox()->findText(u"tracker-activities"_s));
        QCOMPARE(w->rowsRead(), 10000);
        QCOMPARE(w->previewModel()->rowCount(), 10000);
        w->accept();
        QCOMPARE(s.holdings(w->result().portfolioId), 10000);
    }

    // ---- in the window

    void importInTheWindowReadsAnExportBack()
    {
        WindowFixture f;
        f.addPortfolio("Growth");
        CMainWindow* w = f.open(1);
        const std::string xml = f.home.file("export.xml");
        f.exportPath = xml;
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::Export);
        f.shared->chooseImportFile = [&](const std::string&) { return xml; };
        f.messages.clear();
        w->runCommand(Action::Import);
        QCOMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(f.messages.lastText(), formatMessage(kMsgImportXmlDone, 1, xml, "\"Growth (2)\""));
        QCOMPARE(w->currentPortfolioId(), 2);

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
        Store store;
        store.open(f.home.file(Store::kFileName), StoreAccess::Create);
        CMainWindow* w = f.open(p);
        const std::string csv = f.home.file("activities.csv");
        writeFileBytes(csv, kActivities);
        f.shared->chooseImportFile = [&](const std::string&) { return csv; };
        // Without the store a CSV file cannot be imported.
        w->runCommand(Action::Import);
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Warning);
        f.shared->store = &store;
        f.messages.clear();
        int pages = 0;
        f.shared->runImportWizard = [&](CImportWizard& wizard) {
            wizard.profileBox()->setCurrentIndex(wizard.profileBox()->findText(u"tracker-activities"_s));
            while (wizard.currentId() != CImportWizard::CommitPage && pages < 5) {
                wizard.next();
                ++pages;
            }
            wizard.accept();
            return wizard.result().ok() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        w->runCommand(Action::Import);
        QCOMPARE(pages, 3);
        QCOMPARE(f.messages.lastText(), formatMessage(kMsgImportDone, 3, csv, "Main", 1));
        QCOMPARE(modelOf(w, CMainWindow::Held)->rowCount(), 1);
    }
};

QTEST_MAIN(ImportWizardTest)
#include "import_wizard_test.moc"
