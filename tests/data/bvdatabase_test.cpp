/*
 * Tests BVDatabase from outside, through a real file in a temporary home, fake windows, recording
 * listeners and a fake quote service. A typical test connects a window, makes changes through the
 * returned connection, then compares the result code, the file's bytes, the recorded events and
 * the window commands; many reopen the same path in a second BVDatabase to see what really reached
 * the disk. Refused operations are checked for leaving no trace in these places. Several tests
 * patch the file at fixed offsets, so they depend on the byte layout that emptyDatabaseBytes
 * spells out. The injected save and open failures are switched by free functions rather than by
 * the database object, so each test that sets one resets it right after the calls it is meant for.
 */
#include "database_fixture.h"

#include "base/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>

#include <random>

namespace {

using Events = std::vector<std::string>;
using Commands = std::vector<int32_t>;

// Spells out the complete file of a new database by hand, so that a change to the format shows up
// even if reading and writing change together. The parts add up to 73 bytes: header 9, market 4,
// texts 2, counters 12, and the three lists 16, 15 and 15.
std::string emptyDatabaseBytes()
{
    std::string b;
    // The literal is split after \x04 because B is a hex digit and would otherwise be taken into
    // the escape. The explicit lengths are needed as well: without them std::string would stop at
    // the first zero byte.
    b += std::string("\x04"
                     "BVDB",
             5)
        + std::string("\x01\0\0\0", 4); // header
    b += std::string(4, '\0'); // market
    // Each text is stored as a length byte followed by its characters, so an empty one is a single
    // zero byte.
    b += std::string(2, '\0'); // two empty texts
    // With both texts empty the counters start at offset 15, after 9 + 4 + 2 bytes, and take four
    // bytes each: quotes at 15, portfolios at 19, holdings at 23. Tests further down patch a file
    // at these offsets, which holds only while both texts are empty.
    b += std::string(12, '\0'); // three counters
    // A list starts with a header of the same shape as the file's, a name with its length byte and
    // then a version, followed by a four-byte count, zero here. The order of the lists matters:
    // quote records come first, then portfolios, then holdings, so a position's quote record has
    // already been read when the position is.
    b += std::string("\x07"
                     "SIIList"
                     "\x01\0\0\0"
                     "\0\0\0\0",
        16);
    b += std::string("\x06"
                     "PIList"
                     "\x01\0\0\0"
                     "\0\0\0\0",
        15);
    b += std::string("\x06"
                     "HIList"
                     "\x01\0\0\0"
                     "\0\0\0\0",
        15);
    return b;
}

// Gives direct access to the database's own object, not to a copy as getHolding does, so tests can
// see fields exactly as stored. The result is null both for an unknown id and for a holding that
// is not a stock position, such as cash. The database keeps ownership; the pointer must not
// outlive the stored holding.
BVStockHoldingItem* storedPosition(const BVDatabase& db, int32_t id)
{
    int index = db.storedHoldings().find(id);
    return index < 0 ? nullptr : dynamic_cast<BVStockHoldingItem*>(db.storedHoldings().at(index));
}

// Keeps the order of the cache, so comparisons check both which records exist and that new ones
// are appended at the end.
std::vector<std::string> quoteNames(const BVDatabase& db)
{
    std::vector<std::string> names;
    for (int i = 0; i < db.quoteCache().count(); ++i)
        names.push_back(db.quoteCache().at(i)->name);
    return names;
}

} // namespace

// Compares the created file with the handwritten bytes, then overwrites it to prove that create
// refuses an existing file with NameClash whatever it contains, since "keep me" is no database at
// all.
TEST(BVDatabaseFileTest, EmptyDatabaseFileIsByteExact)
{
    TempHome home;
    BVDatabase db(home.file("Bourselle.db"));
    ASSERT_EQ(db.create(), BVDatabase::Ok);
    EXPECT_EQ(readFileBytes(db.path()), emptyDatabaseBytes());

    // A second create finds the file and leaves it alone.
    writeFileBytes(db.path(), "keep me");
    EXPECT_EQ(db.create(), BVDatabase::NameClash);
    EXPECT_EQ(readFileBytes(db.path()), "keep me");
}

// Covers two ways to fail: a folder that does not exist, which create does not make, and a write
// error in a folder that does. The second must not leave a partial file behind, because a later
// create would then report NameClash and connect would find a damaged file.
TEST(BVDatabaseFileTest, CreateFailureLeavesNoFile)
{
    TempHome home;
    BVDatabase inMissingFolder(home.file("missing/Bourselle.db"));
    EXPECT_EQ(inMissingFolder.create(), BVDatabase::Failed);

    BVDatabase db(home.file("Bourselle.db"));
    // The injected failure belongs to no database object, so it would also hit later saves if it
    // were not switched off again right after the call under test.
    setSafeSaveFailureForTesting("write");
    EXPECT_EQ(db.create(), BVDatabase::Failed);
    setSafeSaveFailureForTesting("");
    EXPECT_FALSE(fileExists(db.path()));
}

// Follows the list of connection slots through its life: one slot per window, slots emptied by
// disconnect, and the file read just for the first connection.
TEST(BVDatabaseConnectionTest, SlotsAndSingleRead)
{
    TempHome home;
    BVDatabase db(home.file("Bourselle.db"));
    ASSERT_EQ(db.create(), BVDatabase::Ok);
    FakeWindow first, second, third;
    EXPECT_EQ(db.connect(nullptr), nullptr);

    // The three numbers are the commands this window wants to be sent. A second connect of the
    // same window returns the existing connection and ignores the new numbers, so portfolioCommand
    // stays 1 instead of becoming 7.
    BVDatabaseConn* a = db.connect(&first, 1, 2, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(db.isOpened());
    EXPECT_EQ(db.connect(&first, 7, 8, 9), a);
    EXPECT_EQ(a->portfolioCommand, 1);

    // The file is read once: later windows connect even when it has become unreadable.
    writeFileBytes(db.path(), "garbage");
    BVDatabaseConn* b = db.connect(&second);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    // Disconnecting works once per connection: a repeated call and a null pointer both give
    // NotFound rather than touching another slot.
    EXPECT_EQ(db.disconnect(b), BVDatabase::Ok);
    EXPECT_FALSE(db.isConnected(b));
    EXPECT_EQ(db.disconnect(b), BVDatabase::NotFound);
    EXPECT_EQ(db.disconnect(nullptr), BVDatabase::NotFound);
    EXPECT_EQ(db.disconnect(a), BVDatabase::Ok);
    // Every slot is empty now, but the list still has slots: no reread.
    BVDatabaseConn* c = db.connect(&third);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(db.isConnected(c));

    // The third window connected without giving commands, so it gets the defaults, one for each
    // notification in the order sent. The first window had disconnected before and must have
    // received nothing, although its slot was once in the list.
    db.notifyConnections(BVDatabase::NotifyPortfolios);
    db.notifyConnections(BVDatabase::NotifyQuotes);
    db.notifyConnections(9); // no such notification: command 0
    EXPECT_EQ(third.commands, (Commands { kCmdPortfoliosChanged, kCmdQuotesUpdated, 0 }));
    EXPECT_TRUE(first.commands.empty());
}

// If the failed connect kept its slot, the list would no longer be empty and the next connect
// would skip reading the file, handing out a connection to a database that was never loaded.
TEST(BVDatabaseConnectionTest, FailedFirstConnectEmptiesTheList)
{
    TempHome home;
    BVDatabase db(home.file("Bourselle.db"));
    FakeWindow window;
    EXPECT_EQ(db.connect(&window), nullptr); // no file yet
    ASSERT_EQ(db.create(), BVDatabase::Ok);
    // The failed attempt left no slot behind, so this connect reads the file.
    EXPECT_NE(db.connect(&window), nullptr);
    EXPECT_TRUE(db.isOpened());
}

// Registration order decides the order of the calls, and adding a listener again neither moves it
// nor makes it called twice: adding 2, 1, 2, 3 gives the calls 2, 1, 3.
TEST(BVDatabaseConnectionTest, ListenersInRegistrationOrderOnce)
{
    BVDatabase db;
    std::vector<int> calls;
    // The three listeners share one vector by reference, which is what makes the order between
    // them visible; separate records would show just that each was called.
    struct Listener : IBVDatabaseListener {
        Listener(std::vector<int>& c, int n)
            : calls(c)
            , number(n)
        {
        }
        void onDatabaseEvent(const BVDatabaseEvent&) override { calls.push_back(number); }
        std::vector<int>& calls;
        int number;
    } one(calls, 1), two(calls, 2), three(calls, 3);
    db.addListener(&two);
    db.addListener(&one);
    db.addListener(&two);
    db.addListener(&three);
    db.dispatch(BVDatabaseEvent(0, 0, 6));
    EXPECT_EQ(calls, (std::vector<int> { 2, 1, 3 }));
    // The second removal finds nothing to remove and must be harmless, leaving 1 and 3 in their
    // old order.
    db.removeListener(&two);
    db.removeListener(&two);
    calls.clear();
    db.dispatch(BVDatabaseEvent(0, 0, 6));
    EXPECT_EQ(calls, (std::vector<int> { 1, 3 }));
}

// A listener may remove another one while an event is being delivered. Since the removed one may
// be destroyed straight after that, dispatch must notice the removal before reaching it and must
// not work through a list copied at the start without checking it again.
TEST(BVDatabaseConnectionTest, ListenerRemovedDuringDispatchIsNotCalled)
{
    BVDatabase db;
    RecordingListener later;
    struct Remover : IBVDatabaseListener {
        void onDatabaseEvent(const BVDatabaseEvent&) override { db->removeListener(victim); }
        BVDatabase* db = nullptr;
        IBVDatabaseListener* victim = nullptr;
    } remover;
    remover.db = &db;
    remover.victim = &later;
    // The order of registration matters: remover has to be called first, while later is still
    // waiting for the same event. The other way round, later would rightly have received the event
    // already.
    db.addListener(&remover);
    db.addListener(&later);
    db.dispatch(BVDatabaseEvent(1, 0, 0));
    EXPECT_TRUE(later.events.empty());
}

// Fills a database with portfolios, open and sold positions, cash, margin debt and fetched quotes,
// loads it in a second object and stores it again. Equal bytes show that nothing is lost or
// altered by reading and writing; the checks of single fields after that show that the values also
// landed in the right places.
TEST(BVDatabaseFileTest, RoundTripOfEveryRecordKind)
{
    ConnectedDatabase t;
    ASSERT_NE(t.conn, nullptr);
    ASSERT_EQ(t.db.setMarket(t.conn, 5), BVDatabase::Ok);
    int32_t growth = t.addPortfolio("Growth");
    int32_t income = t.addPortfolio("Income");
    BVPortfolioItem changed;
    t.db.getPortfolio(t.conn, income, changed);
    changed.comment = "dividends";
    ASSERT_EQ(t.db.modifyPortfolio(t.conn, changed), BVDatabase::Ok);
    int32_t ibm = t.addPosition(growth, "ibm", 100);
    t.addPosition(income, "^DJI", 1);
    int32_t cashId = 0, debtId = 0, rest = 0;
    ASSERT_EQ(t.db.addCashHolding(t.conn, growth, 1234567, "Money market", cashId), BVDatabase::Ok);
    ASSERT_EQ(t.db.addMarginHolding(t.conn, income, 5000, "", debtId), BVDatabase::Ok);
    // Selling 40 of 100 shares splits the position, and the unsold rest takes the next holding id.
    // After two positions, cash and debt with ids 1 to 4 that is 5, which is why lastHoldingId is
    // compared with rest below.
    ASSERT_EQ(t.db.sellHolding(t.conn, ibm, 40, 1500, 995, 1299300000, rest), BVDatabase::Ok);
    FakeQuoteService service;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);

    std::string bytes = t.fileBytes();
    BVDatabase again(t.db.path());
    FakeWindow window;
    ASSERT_NE(again.connect(&window), nullptr);
    std::string rewritten;
    // store serializes into the string, not into the file, so the comparison is between what the
    // first object saved and what the second one made of it.
    ASSERT_TRUE(again.store(rewritten));
    EXPECT_EQ(rewritten, bytes);
    EXPECT_EQ(again.market(), 5);
    EXPECT_EQ(again.lastHoldingId(), rest);
    // Two symbols, IBM and ^DJI, made two quote records. The sale added none, since the rest of
    // the lot uses the record of the position it came from.
    EXPECT_EQ(again.lastQuoteId(), 2);
    EXPECT_EQ(again.lastPortfolioId(), income);

    std::unique_ptr<BVHoldingItem> h;
    // Connecting the same window again returns its existing connection, so this is a short way to
    // get hold of it and does not open a second one.
    ASSERT_EQ(again.getHolding(again.connect(&window), ibm, h), BVDatabase::Ok);
    auto* position = dynamic_cast<BVStockHoldingItem*>(h.get());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->name, "IBM");
    EXPECT_EQ(position->qty, 40u);
    EXPECT_EQ(position->saleCommision, 995u);
    EXPECT_EQ(position->quote->lastTrade, "12.34");
    std::string status;
    again.getMarketStatus(again.connect(&window), status);
    EXPECT_EQ(status, "closed");
}

// The file holds the symbol in the quote record, and on loading the position's name is taken from
// there. Patching the cache record alone must therefore rename the position, both in the copy
// handed out and in the stored object.
TEST(BVDatabaseFileTest, PositionTakesItsSymbolFromTheCache)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    int32_t id = t.addPosition(folio, "IBM");
    // Rewrite the cache record's name in the file: "IBM" complemented -> "XYZ" complemented.
    std::string bytes = t.fileBytes();
    // Texts are complemented in the file, so a search for the plain letters would find nothing.
    // The replacement has the same three characters, which keeps the length byte in front of it
    // valid.
    const std::string stored = complementText("IBM");
    size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 3, complementText("XYZ")); // the first occurrence is the cache record
    writeFileBytes(t.db.path(), bytes);

    BVDatabase again(t.db.path());
    FakeWindow window;
    BVDatabaseConn* c = again.connect(&window);
    ASSERT_NE(c, nullptr);
    std::unique_ptr<BVHoldingItem> h;
    ASSERT_EQ(again.getHolding(c, id, h), BVDatabase::Ok);
    EXPECT_EQ(h->name, "XYZ");
    EXPECT_EQ(storedPosition(again, id)->name, "XYZ");
}

// A position refers to its quote record by id, and a reference that leads nowhere makes the whole
// load fail. The database must then hold no half-loaded holdings, and the file must stay as it was
// so that nothing more is lost.
TEST(BVDatabaseFileTest, PositionWithoutQuoteRecordFailsToLoadAndFileStays)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    t.addPosition(folio, "IBM");
    // A file whose cache is empty but whose position still names quote 1.
    Archive a;
    a.header("BVDB", 1);
    // The fields have to be written in the order in which the database reads them: market, two
    // texts, three counters, then quotes, portfolios and holdings. The counters are 1 to match the
    // ids in use, so the missing quote record is the one thing wrong with this file.
    a.writeInt32(0);
    a.writeComplementedText("");
    a.writeComplementedText("");
    a.writeInt32(1);
    a.writeInt32(1);
    a.writeInt32(1);
    BVStockInfoItemList quotes;
    quotes.serialize(a);
    BVPortfolioItemList portfolios;
    // A list owns the items added to it, so it gets clones; the originals still belong to the
    // connected database.
    portfolios.add(t.db.storedPortfolios().at(0)->clone());
    portfolios.serialize(a);
    BVHoldingItemList holdings;
    holdings.add(t.db.storedHoldings().at(0)->clone());
    holdings.serialize(a);
    writeFileBytes(t.db.path(), a.bytes());

    BVDatabase again(t.db.path());
    FakeWindow window;
    EXPECT_EQ(again.connect(&window), nullptr);
    EXPECT_EQ(readFileBytes(t.db.path()), a.bytes());
    EXPECT_EQ(again.storedHoldings().count(), 0);
}

// Derives damaged files from a good one. Each has to be refused by connect and left byte for byte
// as it was, and open has to tell a file of a newer version apart from a damaged one.
TEST(BVDatabaseFileTest, BadFilesFailToLoadWithoutChange)
{
    std::string good;
    {
        ConnectedDatabase t;
        int32_t folio = t.addPortfolio("Growth");
        t.addPosition(folio, "IBM");
        int32_t cash = 0;
        t.db.addCashHolding(t.conn, folio, 100, "cash", cash);
        good = t.fileBytes();
    }
    std::string newer = good;
    // Bytes 0 to 4 are the length and the name BVDB; the version follows with its low byte first,
    // so setting byte 5 to 2 turns version 1 into version 2. Index 1 below is the first letter of
    // the name.
    newer[5] = 2; // header version
    std::string wrongClass = good;
    wrongClass[1] = 'X';
    std::string portfolioAmongHoldings = good;
    {
        // Swap the class name of the cash entry for "P ": the factory makes a portfolio.
        size_t at = portfolioAmongHoldings.rfind(std::string("\x02"
                                                             "CH",
            3));
        ASSERT_NE(at, std::string::npos);
        // The new name is one character shorter than "CH", so its length byte is replaced too and
        // three bytes become two. The record is then a well-formed portfolio header in the list of
        // holdings, and the load has to check the type of what the factory made, not just that it
        // made something.
        portfolioAmongHoldings.replace(at, 3, std::string("\x01P", 2));
    }
    struct Case {
        const char* name;
        std::string bytes;
        Database::OpenResult openResult;
    } cases[] = {
        { "newer version", newer, Database::OpenResult::NewerVersion },
        { "other class", wrongClass, Database::OpenResult::Damaged },
        { "empty", "", Database::OpenResult::Damaged },
        { "truncated", good.substr(0, good.size() / 2), Database::OpenResult::Damaged },
        { "one byte short", good.substr(0, good.size() - 1), Database::OpenResult::Damaged },
        { "huge list count", emptyDatabaseBytes().substr(0, 31) + std::string("\xFF\xFF\xFF\x7F", 4),
            Database::OpenResult::Damaged },
        { "record of the wrong class in a list", portfolioAmongHoldings, Database::OpenResult::Damaged },
    };
    for (const auto& c : cases) {
        TempHome home;
        std::string path = home.file("Bourselle.db");
        writeFileBytes(path, c.bytes);
        BVDatabase db(path);
        FakeWindow window;
        EXPECT_EQ(db.connect(&window), nullptr) << c.name;
        EXPECT_EQ(readFileBytes(path), c.bytes) << c.name;
        // connect returns null whatever the reason, so a second object calls open directly to see
        // how the failure was classified.
        BVDatabase direct(path);
        EXPECT_EQ(direct.open(), c.openResult) << c.name;
    }
}

// Feeds the loader 300 broken files in three groups of a hundred: a good file with three bytes
// overwritten, a good file cut short, and pure noise. Loading may succeed or fail; what counts is
// that nothing crashes, that a database which did load can be read, and that the file is never
// changed by opening it.
TEST(BVDatabaseFileTest, CorruptedAndRandomFilesNeverCrash)
{
    std::string good;
    {
        ConnectedDatabase t;
        int32_t folio = t.addPortfolio("Growth");
        t.addPosition(folio, "IBM");
        t.addPosition(folio, "MSFT");
        int32_t id = 0;
        t.db.addMarginHolding(t.conn, folio, 100, "debt", id);
        good = t.fileBytes();
    }
    TempHome home;
    std::string path = home.file("Bourselle.db");
    // The fixed seed gives the same files in every run, so a round number in a failure message is
    // enough to repeat that case.
    std::mt19937 random(20110305);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        if (round < 100) {
            // Flip a few bytes.
            for (int k = 0; k < 3; ++k)
                bytes[random() % bytes.size()] = char(random());
        } else if (round < 200) {
            // The new length is between 0 and one less than the full size, so the file always
            // loses at least one byte and may end up empty.
            bytes.resize(random() % bytes.size());
        } else {
            bytes.resize(random() % 400);
            for (char& ch : bytes)
                ch = char(random());
        }
        writeFileBytes(path, bytes);
        BVDatabase db(path);
        FakeWindow window;
        BVDatabaseConn* c = db.connect(&window);
        if (c) {
            // Whatever loaded must be usable.
            BVPortfolioItemList list;
            EXPECT_EQ(db.getPortfolios(c, list), BVDatabase::Ok) << "round " << round;
            for (int i = 0; i < list.count(); ++i) {
                BVHoldingItemList holdings;
                // The result is left unchecked on purpose: a damaged file can hold a portfolio id
                // that getHoldings refuses, as it does 0. The call just has to return.
                db.getHoldings(c, list.at(i)->id, true, true, holdings);
            }
        }
        EXPECT_EQ(readFileBytes(path), bytes) << "round " << round;
    }
}

// A counter lower than the ids in the file would hand out an id that is already taken. With the
// counters set to 0 the next position would get id 1, the same as the stored one; the load must
// lift the counter to 1 so that the new position gets 2.
TEST(BVDatabaseFileTest, StaleCountersAreRaisedToTheStoredIds)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    int32_t first = t.addPosition(folio, "IBM");
    std::string bytes = t.fileBytes();
    // Zero the three counters (after header 9 bytes, market 4, two texts 2).
    bytes.replace(15, 12, std::string(12, '\0'));
    writeFileBytes(t.db.path(), bytes);
    BVDatabase again(t.db.path());
    FakeWindow window;
    BVDatabaseConn* c = again.connect(&window);
    ASSERT_NE(c, nullptr);
    BVStockHoldingItem p;
    p.name = "MSFT";
    int32_t id = 0;
    ASSERT_EQ(again.addStockHolding(c, folio, p, id), BVDatabase::Ok);
    EXPECT_EQ(id, first + 1);
    EXPECT_EQ(again.storedHoldings().count(), 2);
}

// A damaged file may hold a counter at the end of its range: the next id would wrap to
// -2147483648. Every change that needs a new id of that kind is refused with the reason, and
// nothing changes; changes that need no new id still work.
TEST(BVDatabaseFileTest, CounterAtItsLimitRefusesNewIdsInsteadOfWrapping)
{
    // A case puts the largest value into one counter, performs one change and names the expected
    // result. The change gets the ids of a portfolio and of a position of 100 IBM shares that were
    // stored before the file was patched.
    struct Case {
        const char* name;
        size_t offset; // of the counter in the file
        std::function<BVDatabase::Result(BVDatabase&, BVDatabaseConn*, int32_t folio, int32_t position)>
            change;
        BVDatabase::Result expected;
    };
    auto addPortfolio = [](BVDatabase& db, BVDatabaseConn* c, int32_t, int32_t) {
        BVPortfolioItem p;
        p.name = "New";
        const BVDatabase::Result r = db.addPortfolio(c, p);
        // A wrapped id must not leak out through the caller's item either, even when the call
        // itself reports a failure.
        EXPECT_NE(p.id, INT32_MIN);
        return r;
    };
    // The outer lambda binds the symbol and returns the change itself, so one definition serves
    // both a symbol that needs a new quote record and one that is in the cache already. sell and
    // changeSymbol work the same way.
    auto addPosition = [](const char* symbol) {
        return [symbol](BVDatabase& db, BVDatabaseConn* c, int32_t folio, int32_t) {
            BVStockHoldingItem p;
            p.name = symbol;
            int32_t id = 0;
            return db.addStockHolding(c, folio, p, id);
        };
    };
    auto addCash = [](BVDatabase& db, BVDatabaseConn* c, int32_t folio, int32_t) {
        int32_t id = 0;
        return db.addCashHolding(c, folio, 100, "cash", id);
    };
    auto copy = [](BVDatabase& db, BVDatabaseConn* c, int32_t folio, int32_t position) {
        return db.copyHolding(c, position, folio);
    };
    auto sell = [](uint32_t qty) {
        return [qty](BVDatabase& db, BVDatabaseConn* c, int32_t, int32_t position) {
            int32_t rest = 0;
            const BVDatabase::Result r = db.sellHolding(c, position, qty, 100, 0, 0, rest);
            EXPECT_NE(rest, INT32_MIN);
            return r;
        };
    };
    auto changeSymbol = [](const char* symbol) {
        return [symbol](BVDatabase& db, BVDatabaseConn* c, int32_t folio, int32_t position) {
            BVStockHoldingItem p;
            p.portfolioId = folio;
            p.qty = 100;
            return db.modifyStockHolding(c, position, symbol, p);
        };
    };
    // Offsets of the three counters: 9 bytes of header, 4 of market and 2 for the empty texts come
    // to 15, then four bytes per counter.
    constexpr size_t kQuote = 15, kPortfolio = 19, kHolding = 23;
    // The cases come in pairs around the question of whether an id of the full kind is needed.
    // Selling 40 of 100 leaves a rest that needs a holding id, selling all 100 does not; MSFT
    // needs a quote id, while "ibm" finds the IBM record whatever its case. A full quote counter
    // must not stop a new portfolio, which counts on its own.
    const Case cases[] = {
        { "portfolio", kPortfolio, addPortfolio, BVDatabase::Failed },
        { "position", kHolding, addPosition("IBM"), BVDatabase::Failed },
        { "cash", kHolding, addCash, BVDatabase::Failed },
        { "copy", kHolding, copy, BVDatabase::Failed },
        { "partial sale, whose rest needs an id", kHolding, sell(40), BVDatabase::Failed },
        { "sale of everything, no new id", kHolding, sell(100), BVDatabase::Ok },
        { "position of a new symbol", kQuote, addPosition("MSFT"), BVDatabase::Failed },
        { "position of a symbol in the cache", kQuote, addPosition("ibm"), BVDatabase::Ok },
        { "change to a new symbol", kQuote, changeSymbol("MSFT"), BVDatabase::Failed },
        { "portfolio, other counters full", kQuote, addPortfolio, BVDatabase::Ok },
    };
    for (const Case& c : cases) {
        ConnectedDatabase t;
        const int32_t folio = t.addPortfolio("P");
        const int32_t position = t.addPosition(folio, "IBM");
        std::string bytes = t.fileBytes();
        const int32_t limit = INT32_MAX;
        // Copies the value in the machine's own byte order. The file stores the low byte first, so
        // this fits a little-endian machine.
        bytes.replace(c.offset, 4, reinterpret_cast<const char*>(&limit), 4);
        writeFileBytes(t.db.path(), bytes);
        BVDatabase again(t.db.path());
        FakeWindow window;
        BVDatabaseConn* conn = again.connect(&window);
        // A counter at its limit is still a valid value: the file has to load, and the refusal
        // comes with the first change that needs an id.
        ASSERT_NE(conn, nullptr) << c.name;
        RecordingListener listener;
        again.addListener(&listener);
        EXPECT_EQ(c.change(again, conn, folio, position), c.expected) << c.name;
        // A refusal must come before anything is altered, so besides the message the file, the
        // events and the changed flag are checked. The flag matters because a database wrongly
        // marked as changed would be written by the next save.
        if (c.expected == BVDatabase::Failed) {
            EXPECT_EQ(again.lastErrorText(), messageText(kMsgNoIdsLeft)) << c.name;
            EXPECT_EQ(readFileBytes(t.db.path()), bytes) << c.name;
            EXPECT_TRUE(listener.events.empty()) << c.name;
            EXPECT_FALSE(again.isChanged()) << c.name;
        }
    }
}

// The file is overwritten behind the database's back. If save wrote although nothing had changed
// since the last save, the sentinel would be gone; save also has to report this case as success.
TEST(BVDatabaseFileTest, SaveWithoutChangeWritesNothing)
{
    ConnectedDatabase t;
    t.addPortfolio("P");
    writeFileBytes(t.db.path(), "sentinel");
    EXPECT_TRUE(t.db.save());
    EXPECT_EQ(t.fileBytes(), "sentinel");
}

// A market code that is not known is stored as 0 and the call still returns Ok, so 2, -1 and 29
// all end as 0. The window command is sent every time, even when the stored value stays the same,
// as with -1, 29 and 0 at the end of the table. Listeners get no event.
TEST(BVDatabaseMarketTest, SetMarketStoresKnownCodesAndNotifiesWithoutEvent)
{
    ConnectedDatabase t;
    struct Case {
        int32_t code;
        int32_t stored;
    } cases[] = { { 5, 5 }, { 2, 0 }, { 28, 28 }, { -1, 0 }, { 29, 0 }, { 0, 0 } };
    for (const auto& c : cases) {
        t.clearRecords();
        EXPECT_EQ(t.db.setMarket(t.conn, c.code), BVDatabase::Ok) << c.code;
        EXPECT_EQ(t.db.market(), c.stored) << c.code;
        EXPECT_EQ(t.window.commands, (Commands { kCmdHoldingsChanged })) << c.code;
        EXPECT_TRUE(t.listener.events.empty()) << c.code;
    }
    // A connection object that this database did not hand out belongs to none of its slots, and is
    // refused for reading as well as for changing.
    BVDatabaseConn stranger;
    EXPECT_EQ(t.db.setMarket(&stranger, 1), BVDatabase::Failed);
    std::string text;
    EXPECT_EQ(t.db.getMarketTime(&stranger, text), BVDatabase::Failed);
    EXPECT_EQ(t.db.getMarketTime(t.conn, text), BVDatabase::Ok);
}

// Walks a portfolio through its whole life. Event texts have the form kind:portfolio id:holding
// id, with 0 for the holding where the event concerns the portfolio itself.
TEST(BVDatabasePortfolioTest, AddModifyDeleteAndNameClashes)
{
    ConnectedDatabase t;
    t.clock.set(1299283200);
    BVPortfolioItem growth;
    growth.name = "Growth";
    // Adding takes the creation time from the clock but leaves the caller's modified time alone,
    // so 42 has to come back unchanged below. The new id is written into the caller's item.
    growth.modified = 42;
    ASSERT_EQ(t.db.addPortfolio(t.conn, growth), BVDatabase::Ok);
    EXPECT_EQ(growth.id, 1);
    BVPortfolioItem stored;
    ASSERT_EQ(t.db.getPortfolio(t.conn, 1, stored), BVDatabase::Ok);
    EXPECT_EQ(stored.create, 1299283200);
    EXPECT_EQ(stored.modified, 42);
    EXPECT_EQ(t.listener.events, (Events { "PortfolioAdded:1:0" }));
    EXPECT_EQ(t.window.commands, (Commands { kCmdPortfoliosChanged }));

    t.clearRecords();
    BVPortfolioItem clash;
    // Names are compared without regard to case, so GROWTH clashes with Growth. The refused item
    // keeps id 0 and uses up no number: Income, added next, gets 2, as the events below show.
    clash.name = "GROWTH";
    std::string before = t.fileBytes();
    EXPECT_EQ(t.db.addPortfolio(t.conn, clash), BVDatabase::NameClash);
    EXPECT_EQ(clash.id, 0);
    int32_t income = t.addPortfolio("Income");
    t.clearRecords();
    BVPortfolioItem renamed;
    t.db.getPortfolio(t.conn, income, renamed);
    renamed.name = "growth";
    EXPECT_EQ(t.db.modifyPortfolio(t.conn, renamed), BVDatabase::NameClash);
    renamed.name = "INCOME"; // its own name in another case is no clash
    renamed.comment = "c";
    EXPECT_EQ(t.db.modifyPortfolio(t.conn, renamed), BVDatabase::Ok);
    // The list holds a single event although modifyPortfolio was called twice since the records
    // were cleared: the refused rename sent none.
    EXPECT_EQ(t.listener.events, (Events { "PortfolioChanged:2:0" }));
    BVPortfolioItem ghost;
    ghost.id = 99;
    ghost.name = "Ghost";
    EXPECT_EQ(t.db.modifyPortfolio(t.conn, ghost), BVDatabase::NotFound);

    t.clearRecords();
    EXPECT_EQ(t.db.deletePortfolio(t.conn, 99), BVDatabase::NotFound);
    EXPECT_EQ(t.db.deletePortfolio(t.conn, income), BVDatabase::Ok);
    EXPECT_EQ(t.listener.events, (Events { "PortfolioDeleted:2:0" }));
    EXPECT_EQ(t.window.commands, (Commands { kCmdPortfoliosChanged }));
    // Ids are never reused.
    EXPECT_EQ(t.addPortfolio("Third"), 3);
}

// Sorting goes by byte value, not by alphabet: Z is 0x5A, the underscore 0x5F, a 0x61 and b 0x62,
// so the capital comes before the underscore and the small letters last.
TEST(BVDatabasePortfolioTest, GetPortfoliosSortsByByteOrderKeepingStoredOrderOfEqualNames)
{
    ConnectedDatabase t;
    t.addPortfolio("b");
    t.addPortfolio("_x");
    t.addPortfolio("a");
    t.addPortfolio("Z");
    BVPortfolioItemList list;
    list.add(std::make_unique<BVPortfolioItem>()); // the caller's list is cleared first
    ASSERT_EQ(t.db.getPortfolios(t.conn, list), BVDatabase::Ok);
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i)
        names.push_back(list.at(i)->name);
    EXPECT_EQ(names, (std::vector<std::string> { "Z", "_x", "a", "b" }));

    // Equal names (only a file can hold them) keep their stored order.
    std::string bytes = t.fileBytes();
    size_t at = bytes.find(complementText("_x"));
    ASSERT_NE(at, std::string::npos);
    // The replacement starts one byte early to include the length: three bytes, length 2 and two
    // characters, become two, length 1 and one character. Portfolio 2 is now named b like
    // portfolio 1, a clash that addPortfolio itself would refuse.
    bytes.replace(at - 1, 3, "\x01" + complementText("b"));
    writeFileBytes(t.db.path(), bytes);
    BVDatabase again(t.db.path());
    FakeWindow window;
    BVDatabaseConn* c = again.connect(&window);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(again.getPortfolios(c, list), BVDatabase::Ok);
    std::vector<int32_t> ids;
    for (int i = 0; i < list.count(); ++i)
        ids.push_back(list.at(i)->id);
    // In stored order the names are b, b, a, Z with ids 1 to 4. Sorting gives Z (4), a (3) and
    // then the two called b, where 1 has to stay ahead of 2; an unstable sort could swap them.
    EXPECT_EQ(ids, (std::vector<int32_t> { 4, 3, 1, 2 }));
}

// A quote record goes when no position uses it any more. IBM was held in A alone and disappears
// with it, while MSFT is kept because B still has a position in it.
TEST(BVDatabasePortfolioTest, DeletingAPortfolioDeletesItsHoldingsAndUnusedQuotes)
{
    ConnectedDatabase t;
    int32_t a = t.addPortfolio("A");
    int32_t b = t.addPortfolio("B");
    t.addPosition(a, "IBM");
    t.addPosition(a, "MSFT");
    t.addPosition(b, "MSFT");
    ASSERT_EQ(t.db.deletePortfolio(t.conn, a), BVDatabase::Ok);
    EXPECT_EQ(quoteNames(t.db), (std::vector<std::string> { "MSFT" }));
    EXPECT_EQ(t.db.storedHoldings().count(), 1);
}

// The first half lists what addStockHolding refuses and checks that a refusal leaves no quote
// record behind either; the second half follows one accepted position through id, event, command,
// cache and the portfolio's modified time.
TEST(BVDatabaseHoldingTest, AddStockHoldingChecksAndQuoteRecords)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    t.clearRecords();
    struct Case {
        const char* name;
        std::string symbol;
        int32_t portfolio;
        int32_t equity;
        int64_t purchase;
        int64_t sale;
        BVDatabase::Result expected;
    } cases[] = {
        { "empty symbol", "", folio, 0, 0, 0, BVDatabase::Failed },
        { "symbol of 25 characters", std::string(25, 'A'), folio, 0, 0, 0, BVDatabase::Failed },
        { "symbol with a blank", "BRK B", folio, 0, 0, 0, BVDatabase::Failed },
        { "symbol with a control character", "IB\nM", folio, 0, 0, 0, BVDatabase::Failed },
        { "symbol of broken UTF-8", "IB\xc3", folio, 0, 0, 0, BVDatabase::Failed },
        { "equity above 100", "IBM", folio, 101, 0, 0, BVDatabase::Failed },
        { "negative equity", "IBM", folio, -1, 0, 0, BVDatabase::Failed },
        { "portfolio 0", "IBM", 0, 0, 0, 0, BVDatabase::Failed },
        { "sale before purchase", "IBM", folio, 0, 2000, 1999, BVDatabase::Failed },
        { "missing portfolio", "IBM", 77, 0, 0, 0, BVDatabase::NotFound },
    };
    std::string before = t.fileBytes();
    for (const auto& c : cases) {
        BVStockHoldingItem p;
        p.name = c.symbol;
        p.mgnEquity = c.equity;
        p.purchaseDate = c.purchase;
        p.saleDate = c.sale;
        int32_t id = -5;
        EXPECT_EQ(t.db.addStockHolding(t.conn, c.portfolio, p, id), c.expected) << c.name;
    }
    EXPECT_EQ(t.fileBytes(), before);
    EXPECT_TRUE(t.listener.events.empty());
    EXPECT_EQ(t.db.quoteCache().count(), 0);

    t.clock.set(1300000000);
    BVStockHoldingItem p;
    p.name = "msft";
    // Both values sit on the edge of what is allowed. An equity of 100 is the highest accepted,
    // since 101 was refused above, and a sale date of 0 means no sale, so it passes although it is
    // lower than the purchase date 5.
    p.mgnEquity = 100;
    p.saleDate = 0;
    p.purchaseDate = 5;
    int32_t id = 0;
    ASSERT_EQ(t.db.addStockHolding(t.conn, folio, p, id), BVDatabase::Ok);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(t.listener.events, (Events { "HoldingAdded:1:1" }));
    EXPECT_EQ(t.window.commands, (Commands { kCmdHoldingsChanged }));
    // The symbol was given as "msft". It is turned into capitals before it is stored, in the
    // record's name, in its quote info and in the position, which is what lets later lookups match
    // in any case.
    EXPECT_EQ(quoteNames(t.db), (std::vector<std::string> { "MSFT" }));
    EXPECT_EQ(t.db.quoteCache().quoteAt(0)->info->symbol, "MSFT");
    EXPECT_EQ(storedPosition(t.db, id)->name, "MSFT");
    BVPortfolioItem stored;
    t.db.getPortfolio(t.conn, folio, stored);
    EXPECT_EQ(stored.modified, 1300000000);

    // The same symbol in another case reuses the record and counts the reference.
    t.addPosition(folio, "Msft");
    t.addPosition(folio, "ibm");
    EXPECT_EQ(quoteNames(t.db), (std::vector<std::string> { "MSFT", "IBM" }));
    EXPECT_EQ(t.db.quoteCache().quoteAt(0)->refCount, 2);
}

// The two flags choose between held and sold holdings. Cash and margin debt cannot be sold, so
// they count as held and are missing from the sold view; the IBM position in the other portfolio
// must not appear in any of them.
TEST(BVDatabaseHoldingTest, GetHoldingsFiltersByViewAndHandsOutQuotes)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    int32_t other = t.addPortfolio("Q");
    int32_t held = t.addPosition(folio, "IBM");
    int32_t sold = t.addPosition(folio, "MSFT");
    t.addPosition(other, "IBM");
    int32_t cash = 0, debt = 0, rest = 0;
    t.db.addCashHolding(t.conn, folio, 100, "c", cash);
    t.db.addMarginHolding(t.conn, folio, 100, "m", debt);
    // Selling all 100 shares leaves no rest, so the holding keeps its id and simply moves from the
    // held view to the sold one.
    t.db.sellHolding(t.conn, sold, 100, 2000, 0, 0, rest);
    FakeQuoteService service;
    t.db.updateQuotes(t.conn, service);

    struct Case {
        const char* name;
        bool held;
        bool sold;
        std::vector<int32_t> ids;
    } cases[] = {
        { "held", true, false, { held, cash, debt } },
        { "sold", false, true, { sold } },
        { "both", true, true, { held, sold, cash, debt } },
        { "none", false, false, {} },
    };
    for (const auto& c : cases) {
        BVHoldingItemList list;
        ASSERT_EQ(t.db.getHoldings(t.conn, folio, c.held, c.sold, list), BVDatabase::Ok) << c.name;
        std::vector<int32_t> ids;
        for (int i = 0; i < list.count(); ++i)
            ids.push_back(list.at(i)->id);
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    BVHoldingItemList list;
    EXPECT_EQ(t.db.getHoldings(t.conn, 0, true, true, list), BVDatabase::Failed);
    EXPECT_EQ(t.db.getHoldings(t.conn, 99, true, true, list), BVDatabase::NotFound);

    std::unique_ptr<BVHoldingItem> h;
    ASSERT_EQ(t.db.getHolding(t.conn, held, h), BVDatabase::Ok);
    auto* position = dynamic_cast<BVStockHoldingItem*>(h.get());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->quote->lastTrade, "12.34");
    // The copy is the caller's: changing it leaves the stored position alone.
    position->qty = 1;
    EXPECT_EQ(storedPosition(t.db, held)->qty, 100u);
    EXPECT_EQ(t.db.getHolding(t.conn, 999, h), BVDatabase::NotFound);
}

// The sold shares stay in the original position, which keeps its id, and the unsold ones move to a
// new position. Selling everything makes no new position and sets rest to 0. Selling zero shares
// still splits: the original is left with 0 shares and the new one takes all 100.
TEST(BVDatabaseHoldingTest, SellingSplitsOffTheRemainder)
{
    struct Case {
        const char* name;
        uint32_t qtySold;
        uint32_t soldQty;
        bool remainder;
        // The rest gets its share rounded down and the sold part what is left over: for 40 of 100
        // shares 995 x 60 / 100 = 597 stays with the rest and 995 - 597 = 398 goes to the sold
        // part.
        uint32_t soldCommission; // of the 9.95 paid for the 100 shares
        uint32_t restCommission;
    } cases[] = {
        { "partial", 40, 40, true, 398, 597 },
        { "all", 100, 100, false, 995, 0 },
        { "zero shares", 0, 0, true, 0, 995 },
    };
    for (const auto& c : cases) {
        ConnectedDatabase t;
        int32_t folio = t.addPortfolio("P");
        BVStockHoldingItem p;
        p.name = "IBM";
        p.qty = 100;
        p.buyPricePerShare = 1000;
        p.buyCommision = 995;
        p.comment = "lot";
        p.perShareSellTarget = 2000;
        p.purchaseDate = 1000;
        int32_t id = 0;
        ASSERT_EQ(t.db.addStockHolding(t.conn, folio, p, id), BVDatabase::Ok);
        t.clearRecords();
        t.clock.set(5000);

        // Starts at -1 so that the 0 expected after a complete sale must have been written by
        // sellHolding.
        int32_t rest = -1;
        ASSERT_EQ(t.db.sellHolding(t.conn, id, c.qtySold, 1500, 500, 2000, rest), BVDatabase::Ok) << c.name;
        const BVStockHoldingItem* sold = storedPosition(t.db, id);
        EXPECT_EQ(sold->qty, c.soldQty) << c.name;
        EXPECT_EQ(sold->salePricePerShare, 1500u) << c.name;
        EXPECT_EQ(sold->saleCommision, 500u) << c.name;
        EXPECT_EQ(sold->saleDate, 2000) << c.name;
        EXPECT_EQ(sold->buyCommision, c.soldCommission) << c.name;
        EXPECT_EQ(t.window.commands, (Commands { kCmdHoldingsChanged })) << c.name;
        if (!c.remainder) {
            EXPECT_EQ(rest, 0) << c.name;
            EXPECT_EQ(t.listener.events, (Events { "HoldingChanged:1:1" })) << c.name;
            continue;
        }
        ASSERT_EQ(rest, 2) << c.name;
        const BVStockHoldingItem* remainder = storedPosition(t.db, rest);
        ASSERT_NE(remainder, nullptr) << c.name;
        EXPECT_EQ(remainder->qty, 100 - c.qtySold) << c.name;
        EXPECT_FALSE(remainder->isSold()) << c.name;
        EXPECT_EQ(remainder->buyCommision, c.restCommission) << c.name;
        EXPECT_EQ(remainder->comment, "lot") << c.name;
        EXPECT_EQ(remainder->perShareSellTarget, 2000u) << c.name;
        EXPECT_EQ(remainder->quoteId, sold->quoteId) << c.name;
        // The new position shares the quote record of the sold one, but the split does not raise
        // the record's count, which stays 1. copyHolding is different: there the count goes up to
        // 2.
        EXPECT_EQ(t.db.quoteCache().quoteAt(0)->refCount, 1) << c.name;
        // Listeners hear of the changed position first and then of the new one, while the window
        // gets a single command for the whole sale.
        EXPECT_EQ(t.listener.events, (Events { "HoldingChanged:1:1", "HoldingAdded:1:2" })) << c.name;
        BVPortfolioItem stored;
        t.db.getPortfolio(t.conn, folio, stored);
        EXPECT_EQ(stored.modified, 5000) << c.name;
    }
}

// Selling part of a lot once gave the held rest and the sold part the whole buy commission
// each, so the positions' costs added up to more than was paid.
TEST(BVDatabaseHoldingTest, PartialSaleDoesNotCountTheBuyCommissionTwice)
{
    struct Case {
        const char* name;
        uint32_t qty;
        uint32_t commission;
        uint32_t qtySold;
        uint32_t restCommission; // floor(commission x rest / qty); the sold part gets the remainder
    } cases[] = {
        { "ACME 40 of 100", 100, 995, 40, 597 },
        { "one cent over three shares", 3, 1, 1, 0 },
        { "one cent, all but one share sold", 3, 1, 2, 0 },
        { "two cents, one of three sold", 3, 2, 1, 1 },
        { "no commission", 100, 0, 40, 0 },
        { "a share of a large lot", 1000000, 999, 1, 998 },
        { "largest commission and lot", 4294967295u, 4294967295u, 1, 4294967294u },
    };
    for (const auto& c : cases) {
        ConnectedDatabase t;
        const int32_t folio = t.addPortfolio("P");
        BVStockHoldingItem p;
        p.name = "ACME";
        p.qty = c.qty;
        p.buyPricePerShare = 2550;
        p.buyCommision = c.commission;
        int32_t id = 0, rest = 0;
        ASSERT_EQ(t.db.addStockHolding(t.conn, folio, p, id), BVDatabase::Ok) << c.name;
        ASSERT_EQ(t.db.sellHolding(t.conn, id, c.qtySold, 3000, 0, 0, rest), BVDatabase::Ok) << c.name;
        ASSERT_NE(rest, 0) << c.name;
        const uint32_t soldCommission = storedPosition(t.db, id)->buyCommision;
        EXPECT_EQ(storedPosition(t.db, rest)->buyCommision, c.restCommission) << c.name;
        // Adds in 64 bits so that two large commissions counted twice could not wrap round in 32.
        EXPECT_EQ(uint64_t(soldCommission) + c.restCommission, uint64_t(c.commission)) << c.name;
        // Unselling keeps the rest a position of its own; the commissions still add up.
        ASSERT_EQ(t.db.unsellHolding(t.conn, id), BVDatabase::Ok) << c.name;
        EXPECT_EQ(storedPosition(t.db, id)->buyCommision, soldCommission) << c.name;
        EXPECT_EQ(storedPosition(t.db, rest)->buyCommision, c.restCommission) << c.name;
    }

    // What the total cost of the two parts says of the ACME lot: 100 x 25.50 + 9.95.
    ConnectedDatabase t;
    const int32_t folio = t.addPortfolio("P");
    BVStockHoldingItem p;
    p.name = "ACME";
    p.qty = 100;
    p.buyPricePerShare = 2550;
    p.buyCommision = 995;
    int32_t id = 0, rest = 0;
    ASSERT_EQ(t.db.addStockHolding(t.conn, folio, p, id), BVDatabase::Ok);
    ASSERT_EQ(t.db.sellHolding(t.conn, id, 40, 3000, 995, 0, rest), BVDatabase::Ok);
    // Counted in cents, the sold part costs 40 x 2550 + 398 = 102398 and the rest 60 x 2550 + 597
    // = 153597, together 255995. The 995 paid for the sale is not part of totalCost; it would show
    // up here as a higher sum.
    BVCurrency paid = storedPosition(t.db, id)->totalCost();
    paid.add(storedPosition(t.db, rest)->totalCost());
    EXPECT_EQ(paid.totalCents(), 255995);
}

// Each refusal has its own reason, and none of them may write the file or send an event. The date
// 1299283199 is one second before the purchase at the start of 2011-03-05.
TEST(BVDatabaseHoldingTest, SellAndUnsellRefusals)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    int32_t id = t.addPosition(folio, "IBM", 100); // bought 2011-03-05
    int32_t cash = 0, rest = 0;
    t.db.addCashHolding(t.conn, folio, 100, "c", cash);
    t.clearRecords();
    std::string before = t.fileBytes();
    struct Case {
        const char* name;
        int32_t id;
        uint32_t qty;
        int64_t date;
        BVDatabase::Result expected;
    } cases[] = {
        { "missing", 99, 1, 0, BVDatabase::NotFound },
        { "cash", cash, 1, 0, BVDatabase::Failed },
        { "more than held", id, 101, 0, BVDatabase::Failed },
        { "sale before purchase", id, 1, 1299283199, BVDatabase::Failed },
    };
    for (const auto& c : cases) {
        // rest is set to -1 before each call because sellHolding has to reset it to 0 even when it
        // refuses; a caller could otherwise take an old value for the id of a new position.
        rest = -1;
        EXPECT_EQ(t.db.sellHolding(t.conn, c.id, c.qty, 100, 0, c.date, rest), c.expected) << c.name;
        EXPECT_EQ(rest, 0) << c.name;
    }
    EXPECT_EQ(t.db.unsellHolding(t.conn, 99), BVDatabase::NotFound);
    EXPECT_EQ(t.db.unsellHolding(t.conn, cash), BVDatabase::Failed);
    EXPECT_EQ(t.db.unsellHolding(t.conn, id), BVDatabase::NotSold);
    EXPECT_EQ(t.fileBytes(), before);
    EXPECT_TRUE(t.listener.events.empty());

    ASSERT_EQ(t.db.sellHolding(t.conn, id, 100, 100, 0, 0, rest), BVDatabase::Ok);
    EXPECT_EQ(t.db.sellHolding(t.conn, id, 1, 100, 0, 0, rest), BVDatabase::AlreadySold);
    t.clearRecords();
    // Taking back the sale clears price and date but leaves the number of shares alone. As the
    // whole lot had been sold, the position is again what it was before.
    ASSERT_EQ(t.db.unsellHolding(t.conn, id), BVDatabase::Ok);
    const BVStockHoldingItem* p = storedPosition(t.db, id);
    EXPECT_EQ(p->salePricePerShare, 0u);
    EXPECT_EQ(p->saleDate, 0);
    EXPECT_EQ(p->qty, 100u);
    EXPECT_EQ(t.listener.events, (Events { "HoldingChanged:1:1" }));
}

// A move keeps the holding's id and changes its portfolio; a copy gets a new id and counts as one
// more user of the quote record.
TEST(BVDatabaseHoldingTest, MoveAndCopy)
{
    ConnectedDatabase t;
    int32_t a = t.addPortfolio("A");
    int32_t b = t.addPortfolio("B");
    // The position is added at time 100, which becomes the modified time of portfolio A. The move
    // happens at 200, so the two times below tell which portfolio it touched.
    t.clock.set(100);
    int32_t id = t.addPosition(a, "IBM");
    t.clearRecords();

    // Into its own portfolio: nothing at all, not even a save.
    writeFileBytes(t.db.path(), "sentinel");
    EXPECT_EQ(t.db.moveHolding(t.conn, id, a), BVDatabase::Ok);
    EXPECT_EQ(t.fileBytes(), "sentinel");
    EXPECT_TRUE(t.listener.events.empty());
    EXPECT_TRUE(t.window.commands.empty());
    ASSERT_TRUE(t.db.save());

    EXPECT_EQ(t.db.moveHolding(t.conn, 99, b), BVDatabase::NotFound);
    EXPECT_EQ(t.db.moveHolding(t.conn, id, 99), BVDatabase::NotFound);
    t.clock.set(200);
    ASSERT_EQ(t.db.moveHolding(t.conn, id, b), BVDatabase::Ok);
    // A move is reported as a removal from the old portfolio followed by an addition to the new
    // one, both with the same holding id, but the window is sent one command.
    EXPECT_EQ(t.listener.events, (Events { "HoldingRemoved:1:1", "HoldingAdded:2:1" }));
    EXPECT_EQ(t.window.commands, (Commands { kCmdHoldingsChanged }));
    BVPortfolioItem pa, pb;
    t.db.getPortfolio(t.conn, a, pa);
    t.db.getPortfolio(t.conn, b, pb);
    EXPECT_EQ(pa.modified, 100); // the source is not touched
    EXPECT_EQ(pb.modified, 200);

    t.clearRecords();
    EXPECT_EQ(t.db.copyHolding(t.conn, id, 99), BVDatabase::NotFound);
    ASSERT_EQ(t.db.copyHolding(t.conn, id, a), BVDatabase::Ok);
    // The event names the copied holding, not the new copy (id 2).
    EXPECT_EQ(t.listener.events, (Events { "HoldingAdded:1:1" }));
    const BVStockHoldingItem* copy = storedPosition(t.db, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->portfolioId, a);
    EXPECT_EQ(copy->qty, 100u);
    EXPECT_EQ(t.db.quoteCache().quoteAt(0)->refCount, 2);
}

// Changing a symbol leaves the old quote record behind for a while; deleting a holding is what
// clears unused records out.
TEST(BVDatabaseHoldingTest, DeleteWithQuotePurgeAndSymbolChange)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    int32_t ibm = t.addPosition(folio, "IBM");
    int32_t msft = t.addPosition(folio, "MSFT");
    t.clearRecords();

    BVStockHoldingItem edited = *storedPosition(t.db, ibm);
    edited.qty = 7;
    edited.comment = "renamed";
    // The symbol passed separately decides, not the name in the edited copy, which still says IBM.
    // A new symbol is put into capitals and gets a quote record of its own.
    EXPECT_EQ(t.db.modifyStockHolding(t.conn, ibm, "orcl", edited), BVDatabase::Ok);
    EXPECT_EQ(t.listener.events, (Events { "HoldingChanged:1:1" }));
    const BVStockHoldingItem* stored = storedPosition(t.db, ibm);
    EXPECT_EQ(stored->name, "ORCL");
    EXPECT_EQ(stored->qty, 7u);
    EXPECT_EQ(stored->comment, "renamed");
    // The old record stays until the next purge.
    EXPECT_EQ(quoteNames(t.db), (std::vector<std::string> { "IBM", "MSFT", "ORCL" }));

    t.clearRecords();
    EXPECT_EQ(t.db.deleteHolding(t.conn, 99), BVDatabase::NotFound);
    ASSERT_EQ(t.db.deleteHolding(t.conn, msft), BVDatabase::Ok);
    EXPECT_EQ(t.listener.events, (Events { "HoldingRemoved:1:2" }));
    // Deleting the MSFT position purges every record without a user, so the IBM record left over
    // from the symbol change goes along with MSFT.
    EXPECT_EQ(quoteNames(t.db), (std::vector<std::string> { "ORCL" }));
    ASSERT_EQ(t.db.deleteHolding(t.conn, ibm), BVDatabase::Ok);
    EXPECT_TRUE(quoteNames(t.db).empty());
}

// Gathers the refusals of the modify calls in one table, then makes two valid changes to show that
// the same holdings can still be edited.
TEST(BVDatabaseHoldingTest, ModifyChecks)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    int32_t other = t.addPortfolio("Q");
    int32_t ibm = t.addPosition(folio, "IBM");
    int32_t cash = 0, debt = 0;
    t.db.addCashHolding(t.conn, folio, 100, "c", cash);
    t.db.addMarginHolding(t.conn, folio, 100, "m", debt);
    t.clearRecords();
    std::string before = t.fileBytes();

    BVStockHoldingItem good = *storedPosition(t.db, ibm);
    BVStockHoldingItem badEquity = good;
    badEquity.mgnEquity = 150;
    BVStockHoldingItem badDate = good;
    badDate.saleDate = good.purchaseDate - 1;
    BVStockHoldingItem badPortfolio = good;
    badPortfolio.portfolioId = 99;
    struct Case {
        const char* name;
        BVDatabase::Result result;
        BVDatabase::Result expected;
    } cases[] = {
        { "stock missing", t.db.modifyStockHolding(t.conn, 99, "", good), BVDatabase::NotFound },
        { "stock on cash", t.db.modifyStockHolding(t.conn, cash, "", good), BVDatabase::Failed },
        { "stock portfolio missing", t.db.modifyStockHolding(t.conn, ibm, "", badPortfolio),
            BVDatabase::NotFound },
        { "stock equity", t.db.modifyStockHolding(t.conn, ibm, "", badEquity), BVDatabase::Failed },
        { "stock sale date", t.db.modifyStockHolding(t.conn, ibm, "", badDate), BVDatabase::Failed },
        { "new symbol too long", t.db.modifyStockHolding(t.conn, ibm, std::string(25, 'A'), good),
            BVDatabase::Failed },
        { "new symbol with a blank", t.db.modifyStockHolding(t.conn, ibm, "BRK B", good),
            BVDatabase::Failed },
        { "cash missing", t.db.modifyCashHolding(t.conn, 99, folio, 1, "x"), BVDatabase::NotFound },
        { "cash on margin", t.db.modifyCashHolding(t.conn, debt, folio, 1, "x"), BVDatabase::Failed },
        { "cash portfolio missing", t.db.modifyCashHolding(t.conn, cash, 99, 1, "x"), BVDatabase::NotFound },
        { "margin on stock", t.db.modifyMarginHolding(t.conn, ibm, folio, 1, "x"), BVDatabase::Failed },
        { "margin portfolio missing", t.db.modifyMarginHolding(t.conn, debt, 0, 1, "x"),
            BVDatabase::NotFound },
        { "cash into missing portfolio", t.db.addCashHolding(t.conn, 99, 1, "x", cash),
            BVDatabase::NotFound },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_EQ(t.fileBytes(), before);
    EXPECT_TRUE(t.listener.events.empty());

    // The refused addCashHolding at the end of the table was given cash as its output, and this
    // line depends on it still holding the id 2.
    ASSERT_EQ(t.db.modifyCashHolding(t.conn, cash, other, 250, "moved"), BVDatabase::Ok);
    ASSERT_EQ(t.db.modifyMarginHolding(t.conn, debt, folio, 75, ""), BVDatabase::Ok);
    // Giving cash another portfolio through modifyCashHolding is reported as one change under the
    // new portfolio, 2, and not as the removal and addition that moveHolding sends.
    EXPECT_EQ(t.listener.events, (Events { "HoldingChanged:2:2", "HoldingChanged:1:3" }));
    std::unique_ptr<BVHoldingItem> h;
    t.db.getHolding(t.conn, cash, h);
    EXPECT_EQ(h->name, "moved");
    EXPECT_EQ(h->portfolioId, other);
    EXPECT_EQ(static_cast<BVCashHoldingItem*>(h.get())->amount, 250u);
}

// A change is applied in memory and then saved; if saving fails, memory has to go back to the
// state of the file. Otherwise the change reported as failed would slip in with the next
// successful save. Events and commands must wait until the save has worked.
TEST(BVDatabaseHoldingTest, FailingSaveGivesOneWithoutEventsAndTakesTheChangeBack)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    t.clearRecords();
    std::string before = t.fileBytes();
    // Lets the save get as far as its rename step and fail there with the given errno value, whose
    // system text has to appear in the error message.
    setSafeSaveFailureForTesting("rename", EROFS);
    int32_t id = 0;
    EXPECT_EQ(t.db.addCashHolding(t.conn, folio, 100, "c", id), BVDatabase::Failed);
    // The failure keeps the system's reason for the message.
    EXPECT_TRUE(t.db.lastFailureWasSave());
    EXPECT_NE(t.db.lastErrorText().find("Read-only file system"), std::string::npos) << t.db.lastErrorText();
    EXPECT_EQ(t.db.setMarket(t.conn, 1), BVDatabase::Failed);
    setSafeSaveFailureForTesting("");
    EXPECT_TRUE(t.listener.events.empty());
    EXPECT_TRUE(t.window.commands.empty());
    EXPECT_EQ(t.fileBytes(), before);
    EXPECT_FALSE(t.db.isChanged());
    EXPECT_EQ(t.db.storedHoldings().count(), 0);
    EXPECT_EQ(t.db.market(), 0);

    // The user was told these changes failed: the next successful save must not bring them
    // in (a second try of the same addition would otherwise store it twice).
    ASSERT_EQ(t.db.addCashHolding(t.conn, folio, 200, "d", id), BVDatabase::Ok);
    BVDatabase again(t.db.path());
    FakeWindow window;
    ASSERT_NE(again.connect(&window), nullptr);
    EXPECT_EQ(again.storedHoldings().count(), 1);
    EXPECT_EQ(again.market(), 0);

    // So is a deletion: the portfolio the user was told is still there stays.
    setSafeSaveFailureForTesting("write", ENOSPC);
    EXPECT_EQ(t.db.deletePortfolio(t.conn, folio), 1);
    setSafeSaveFailureForTesting("");
    // Makes a change that does get saved, so the file now shows what the database holds in memory
    // after the failed deletion. The portfolio and its cash holding must both be in it. The
    // results are compared with plain integers here: 1 for the refused deletion, 0 for success.
    ASSERT_EQ(t.db.setMarket(t.conn, 5), 0);
    BVDatabase third(t.db.path());
    FakeWindow window3;
    ASSERT_NE(third.connect(&window3), nullptr);
    BVPortfolioItemList portfolios;
    ASSERT_EQ(third.getPortfolios(third.connect(&window3), portfolios), 0);
    EXPECT_EQ(portfolios.count(), 1);
    EXPECT_EQ(third.storedHoldings().count(), 1);
}

// The connection is checked before anything else happens. The other arguments are mostly valid, so
// a call that skipped the check would carry out its work and give something other than Failed.
TEST(BVDatabaseHoldingTest, UnknownConnectionIsRefusedEverywhere)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    int32_t id = t.addPosition(folio, "IBM");
    BVDatabaseConn stranger;
    BVPortfolioItem p;
    p.name = "X";
    BVPortfolioItemList portfolios;
    BVHoldingItemList holdings;
    std::unique_ptr<BVHoldingItem> h;
    BVStockHoldingItem position = *storedPosition(t.db, id);
    int32_t out = 0;
    FakeQuoteService service;
    // The calls run in the order written, and the index in a failure message counts from 0 at
    // getPortfolios. The last entry passes a null connection, which has to be refused just like an
    // unknown one.
    const BVDatabase::Result results[] = {
        t.db.getPortfolios(&stranger, portfolios),
        t.db.getPortfolio(&stranger, folio, p),
        t.db.addPortfolio(&stranger, p),
        t.db.modifyPortfolio(&stranger, p),
        t.db.deletePortfolio(&stranger, folio),
        t.db.getHoldings(&stranger, folio, true, true, holdings),
        t.db.getHolding(&stranger, id, h),
        t.db.addStockHolding(&stranger, folio, position, out),
        t.db.addCashHolding(&stranger, folio, 1, "", out),
        t.db.addMarginHolding(&stranger, folio, 1, "", out),
        t.db.modifyStockHolding(&stranger, id, "", position),
        t.db.modifyCashHolding(&stranger, id, folio, 1, ""),
        t.db.modifyMarginHolding(&stranger, id, folio, 1, ""),
        t.db.deleteHolding(&stranger, id),
        t.db.copyHolding(&stranger, id, folio),
        t.db.moveHolding(&stranger, id, folio),
        t.db.sellHolding(&stranger, id, 1, 1, 0, 0, out),
        t.db.unsellHolding(&stranger, id),
        t.db.updateQuotes(&stranger, service),
        t.db.exportPortfolios(&stranger, 0, true, true, true, t.home.file("x.xml"), true),
        t.db.updateQuotes(nullptr, service),
    };
    for (size_t i = 0; i < std::size(results); ++i)
        EXPECT_EQ(results[i], BVDatabase::Failed) << "operation " << i;
    // The result alone would not show whether a refused call had already begun its work, so the
    // quote service must have been asked for nothing and the export must not have created its
    // file.
    EXPECT_TRUE(service.batches.empty());
    EXPECT_FALSE(fileExists(t.home.file("x.xml")));
}

// Failure messages of the other tests print results through GoogleTest, so PrintToString has to
// give the same name as resultName. A value outside the enumeration must not break this and is
// shown with its number.
TEST(BVDatabaseTest, ResultsPrintAsNames)
{
    struct Case {
        BVDatabase::Result result;
        const char* name;
    } cases[] = {
        { BVDatabase::Ok, "Ok" },
        { BVDatabase::Failed, "Failed" },
        { BVDatabase::NameClash, "NameClash" },
        { BVDatabase::NotFound, "NotFound" },
        { BVDatabase::AlreadySold, "AlreadySold" },
        { BVDatabase::NotSold, "NotSold" },
        { static_cast<BVDatabase::Result>(9), "Result(9)" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resultName(c.result), c.name);
        EXPECT_EQ(::testing::PrintToString(c.result), c.name);
    }
}

// Opening must not ask for write access, or a read-only database could not even be looked at. The
// lack of permission shows up with the first change, as a failed save with the system's reason.
TEST(BVDatabaseFileTest, ReadOnlyFileOpensAndTheFirstChangeFailsWithItsReason)
{
    // Every opening for writing is refused, as for a read-only or immutable file of an
    // ordinary user. Reading needs no write access.
    TempHome home;
    const std::string path = home.file("Bourselle.db");
    const std::string bytes = databaseFileWithSymbols({ "IBM" });
    writeFileBytes(path, bytes);
    // Set just around connect: if loading opened the file for writing at any point, the connection
    // would be null.
    setWriteOpenFailureForTesting(true);
    BVDatabase db(path);
    FakeWindow window;
    BVDatabaseConn* conn = db.connect(&window);
    setWriteOpenFailureForTesting(false);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(db.storedHoldings().count(), 1);

    // EACCES at the step that creates the new file stands for a place the user may not write to.
    // The message has to carry the system's text for that value, and the original file must be
    // untouched.
    setSafeSaveFailureForTesting("create", EACCES);
    int32_t id = 0;
    EXPECT_EQ(db.addCashHolding(conn, 1, 100, "c", id), BVDatabase::Failed);
    setSafeSaveFailureForTesting("");
    EXPECT_TRUE(db.lastFailureWasSave());
    EXPECT_NE(db.lastErrorText().find("Permission denied"), std::string::npos) << db.lastErrorText();
    EXPECT_EQ(readFileBytes(path), bytes);

    // A later successful operation clears the reason.
    BVPortfolioItemList list;
    // Even an operation that just reads clears the old message, so a text found in lastErrorText
    // belongs to the latest call and not to an earlier one.
    EXPECT_EQ(db.getPortfolios(conn, list), BVDatabase::Ok);
    EXPECT_EQ(db.lastErrorText(), "");
}
