// The import wizard's four pages as the README shows them: docs/import-wizard-*.png. Run by
// hand under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/ui/import/import_screenshots docs
#include "base/clock.h"
#include "data/bvdatabase.h"
#include "store/store.h"
#include "testutil/database_file.h"
#include "testutil/scripted_message_sink.h"
#include "testutil/temp_home.h"
#include "ui/import/import_wizard.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A broker's history: a preamble, a fee twice on one day, a date that cannot be.
const char* const kFile = "Brokerage\n"
                          "\n"
                          "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n"
                          "16-09-2021,ACME,YAHOO,USD,298.580,5,buy,19.00,first order\n"
                          "17/11/2021,ACME,YAHOO,USD,0.62,5,dividend,0.00,\n"
                          "03-02-2022,GRAA,YAHOO,USD,120.5,10,buy,4.95,\n"
                          "03-02-2022,Custody Fee,MANUAL,USD,0,0,fee,7.50,\n"
                          "03-02-2022,Custody Fee,MANUAL,USD,0,0,fee,7.50,\n"
                          "31-06-2022,GRAA,YAHOO,USD,131.25,4,sell,4.95,\n"
                          "15-07-2022,GRAA,YAHOO,USD,131.25,4,sell,4.95,partial\n"
                          "20-07-2022,OMR,YAHOO,USD,20.33,40,buy,1.00,\n";

} // namespace

// Builds a database and store in a temporary home, opens the import wizard on the sample file
// above and saves one picture for each of its four pages. A first wizard imports a single row
// beforehand, so that the second one, sharing the same database and store, has a duplicate to
// mark. The pictures go to the folder given as the first argument, or to the current one.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"."_s;
    TempHome home;
    BVDatabase database(home.file("Bourselle.db"));
    database.create();
    FakeWindow window;
    BVDatabaseConn* conn = database.connect(&window);
    BVPortfolioItem growth;
    growth.name = "Growth";
    database.addPortfolio(conn, growth);
    Store store;
    store.open(home.file(Store::kFileName), StoreAccess::Create);
    ScriptedMessageSink messages;
    FixedClock clock(1765000000);
    // The ACME buy was imported before: it shows as a likely duplicate.
    {
        // The same row as the first buy of the sample, read with the same profile, so the two
        // match.
        CImportWizard first({ database, conn, store, messages, clock, growth.id }, home.file("earlier.csv"),
            "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n"
            "16-09-2021,ACME,YAHOO,USD,298.580,5,buy,19.00,first order\n");
        // Chosen before accept(), since the profile says what each column means.
        first.profileBox()->setCurrentIndex(first.profileBox()->findText(u"tracker-activities"_s));
        first.accept();
    }
    CImportWizard wizard(
        { database, conn, store, messages, clock, growth.id }, "/home/me/Downloads/History.csv", kFile);
    wizard.show();
    wizard.profileBox()->setCurrentIndex(wizard.profileBox()->findText(u"tracker-activities"_s));
    // Skips "Brokerage" and the empty line, so that the line with the column names is read as the
    // header. The profile chosen before stays in force for this new reading.
    wizard.skipBox()->setValue(2);
    // In the order of the pages, because the loop uses the page number as the index.
    const char* names[] = { "import-wizard-file.png", "import-wizard-mapping.png",
        "import-wizard-preview.png", "import-wizard-commit.png" };
    for (int page = 0; page < 4; ++page) {
        // Lets events run so that the page is laid out and painted before it is grabbed.
        QTest::qWait(200);
        wizard.grab().save(out + u'/' + QString::fromLatin1(names[page]));
        wizard.next();
    }
    return 0;
}
