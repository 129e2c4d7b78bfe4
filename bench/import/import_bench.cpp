// A CSV file of 10,000 rows (buys, sales of part of the lots, dividends, cash and fees):
// reading it into a preview against a portfolio that holds its earlier import, and committing
// it into a new portfolio (one database save and one store transaction).
#include "analysis/store_link.h"
#include "data/bvdatabase.h"
#include "import/csv_commit.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// Times the two halves of a CSV import separately, on rows generated in memory. Both benchmarks
// build the same text with csvFile and set up a Folder, a temporary directory with a connected
// database, a store and the link between them. importPreview commits the file once, then repeats
// gathering the context and building the preview against that portfolio. importCommit changes what
// it works on, so each round takes a new Folder and keeps its preparation and cleanup off the
// clock.
constexpr int kRows = 10000;

class NoWindow : public IBVConnectionTarget {
public:
    void postCommand(int32_t) override { }
};

std::string csvFile()
{
    std::string text = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n";
    for (int i = 0; i < kRows; ++i) {
        // Day, month and year count up like digits, 28 days to a month and 336 to a year, so each
        // row has its own date and no month gets a day it lacks. Row 335 is 28-12-2000, row 336 is
        // 01-01-2001 and the last, row 9999, is 04-10-2029.
        const int day = 1 + i % 28, month = 1 + (i / 28) % 12, year = 2000 + i / 336;
        char date[16];
        std::snprintf(date, sizeof date, "%02d-%02d-%04d", day, month, year);
        const std::string symbol = "S" + std::to_string(i % 50);
        switch (i % 5) {
        case 0:
        case 1:
            // The quantity runs from 10 to 16. The closing comma leaves Note empty and keeps the
            // nine fields of the header.
            text += std::string(date) + "," + symbol + ",YAHOO,USD,12.345," + std::to_string(10 + i % 7)
                + ",buy,1.50,\n";
            break;
        case 2:
            text += std::string(date) + "," + symbol + ",YAHOO,USD,13.5,3,sell,1.00,\n";
            break;
        case 3:
            text += std::string(date) + "," + symbol + ",YAHOO,USD,0.25,4,dividend,0,\n";
            break;
        default:
            text += std::string(date) + ",Custody Fee,MANUAL,USD,0,0,fee,7.50,\n";
        }
    }
    return text;
}

// A data folder with its database and store.
struct Folder {
    Folder()
        : db(dir.filePath(QStringLiteral("Bourselle.db")).toStdString())
    {
        db.create();
        conn = db.connect(&window);
        store.open(dir.filePath(QStringLiteral("Bourselle.sqlite")).toStdString(), StoreAccess::Create);
        link = std::make_unique<StoreLink>(db, store);
        link->setDatabaseLoaded();
    }
    // Declared first, so its path is ready for the initializer of db, and the directory is removed
    // only after the link, the store and the database are destroyed.
    QTemporaryDir dir;
    BVDatabase db;
    NoWindow window;
    BVDatabaseConn* conn = nullptr;
    Store store;
    std::unique_ptr<StoreLink> link;
};

void importPreview(benchmark::State& state)
{
    const std::string bytes = csvFile();
    const CsvProfile& profile = *findPreset("tracker-activities");
    // Against a portfolio that holds the file already: every row is compared with a stored one.
    Folder folder;
    ImportContext none;
    const CsvPreview first = buildPreview(bytes, profile, none);
    // Id 0 with a name asks for a new portfolio; its id comes back in the result and the loop
    // gathers its context from there.
    const CsvCommitResult done = commitImport(
        folder.db, folder.conn, folder.store, first, none, { 0, "Earlier", {} }, "f.csv", "b", 1);
    if (!done.ok())
        state.SkipWithError(done.failure.joined().c_str());
    for (auto _ : state) {
        const ImportContext context
            = gatherContext(folder.db, folder.conn, &folder.store, done.portfolioId, fileDigest(bytes));
        CsvPreview preview = buildPreview(bytes, profile, context);
        benchmark::DoNotOptimize(preview.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(importPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void importCommit(benchmark::State& state)
{
    const std::string bytes = csvFile();
    const CsvProfile& profile = *findPreset("tracker-activities");
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<Folder>();
        const ImportContext context
            = gatherContext(folder->db, folder->conn, &folder->store, 0, fileDigest(bytes));
        const CsvPreview preview = buildPreview(bytes, profile, context);
        state.ResumeTiming();
        const CsvCommitResult result = commitImport(
            folder->db, folder->conn, folder->store, preview, context, { 0, "New", {} }, "f.csv", "b", 1);
        state.PauseTiming();
        if (!result.ok() || !result.logFailure.empty())
            state.SkipWithError("the import failed");
        // Destroyed while the clock is paused, so closing and deleting the files is not counted as
        // part of the commit.
        folder.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(importCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
