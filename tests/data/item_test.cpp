/*
 * Builds a small note record with its factory, list and database, and uses them to test the shared
 * item, list, archive and database code. A note is stored in a list as its class name followed by
 * two header levels, and the factory turns that name back into an object on reading. The list
 * tests cover identity, order and the stored bytes, including damaged and older ones. The database
 * tests open, change and save a real file in a temporary home directory and check what is left on
 * disk and in memory when a step fails.
 */
#include "data/item.h"

#include "base/file_handle.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A small record with one member of its own and a second header level, like the real records.
class NoteItem : public Item {
public:
    // The newest version this class writes and accepts: an archive holding 3 is refused as newer,
    // while 1 is still read, without secret.
    static constexpr int32_t kVersion = 2;
    std::string_view className() const override { return "NI"; }
    int32_t version() const override { return kVersion; }
    int32_t weight = 0;
    std::string secret;

    // Serves both directions, so the order of the calls is the stored layout. The note's own level
    // comes first, then the Item level with a second header.
    int serialize(Archive& archive) override
    {
        return guardSerialize([&] {
            int32_t stored = 0;
            if (int r = archive.header(className(), version(), &stored); r != kSerializeOk)
                return r;
            archive.io(weight);
            // When writing, the member goes out whatever stored holds. For a stored version of 1
            // no bytes are consumed, so the Item level is read from the right place.
            if (archive.isWriting() || stored >= 2)
                archive.ioComplementedText(secret);
            return Item::serialize(archive);
        });
    }
    std::unique_ptr<Item> clone() const override
    {
        auto c = std::make_unique<NoteItem>();
        copyTo(c.get());
        return c;
    }
    bool copyTo(Item* other) const override
    {
        // A null target or one of another class makes the cast give null. The type is tested
        // before Item::copyTo runs, so a foreign target is not left half copied.
        auto* n = dynamic_cast<NoteItem*>(other);
        if (!n || !Item::copyTo(other))
            return false;
        n->weight = weight;
        n->secret = secret;
        return true;
    }
};

class NoteFactory : public IItemFactory {
public:
    std::unique_ptr<Item> create(std::string_view name) const override
    {
        // Null for an unknown name is what leads the list to report kSerializeError, as the 'Q'
        // case in ReadingFailures shows.
        return name == "NI" ? std::make_unique<NoteItem>() : nullptr;
    }
};

class NoteList : public ItemList {
public:
    std::string_view className() const override { return "NIList"; }
    const IItemFactory* getFactory() const override { return factory; }
    // A pointer in each list, so that a test can set it to null and see kSerializeNoArchive on
    // reading.
    const IItemFactory* factory = &sharedFactory;
    static const NoteFactory sharedFactory;
};
const NoteFactory NoteList::sharedFactory;

std::unique_ptr<NoteItem> note(int32_t id, int32_t weight, std::string name = "n")
{
    auto n = std::make_unique<NoteItem>();
    n->id = id;
    n->weight = weight;
    n->name = std::move(name);
    return n;
}

class ByWeight : public IItemComparer {
public:
    int compare(const Item* a, const Item* b) const override
    {
        // Negative puts a first and zero is a tie. The casts need a list that holds NoteItem
        // objects, and the subtraction needs weights too small to overflow, as in these tests.
        return static_cast<const NoteItem*>(a)->weight - static_cast<const NoteItem*>(b)->weight;
    }
};

std::vector<int32_t> ids(const ItemList& list)
{
    std::vector<int32_t> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.at(i)->id);
    return out;
}

// A database whose root is one note list.
class NoteDatabase : public Database {
public:
    std::string_view className() const override { return "NDB"; }
    int32_t version() const override { return 1; }
    int serialize(Archive& archive) override
    {
        return guardSerialize([&] {
            if (int r = archive.header(className(), version()); r != kSerializeOk)
                return r;
            return notes.serialize(archive);
        });
    }
    void clear() override { notes.clear(); }
    void addNote(int32_t id, int32_t weight)
    {
        notes.add(note(id, weight));
        // save skips a database that is not marked as changed, so without this call the new note
        // would not reach the file.
        setChanged();
    }
    NoteList notes;
};

} // namespace

// Id 0 may be added several times, and remove(0) finds nothing. Other ids must be unique: the
// second note with id 1 is refused and the first keeps its place and name.
TEST(ItemListTest, AddFindRemove)
{
    NoteList list;
    EXPECT_TRUE(list.add(note(1, 0, "first")));
    EXPECT_FALSE(list.add(note(1, 0, "second")));
    EXPECT_TRUE(list.add(note(0, 0)));
    EXPECT_TRUE(list.add(note(0, 0)));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(0)->name, "first");
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.find(1), 0);
    EXPECT_EQ(list.find(7), -1);
    EXPECT_FALSE(list.remove(0));
    EXPECT_FALSE(list.remove(7));
    EXPECT_TRUE(list.remove(1));
    EXPECT_EQ(list.count(), 2);
}

// Finding and the duplicate check give the same answers whether the ids ascend or not: ids
// appended in order, then an older id, a sort that scrambles them, removals, and a read list
// whose ids repeat (the first one is found).
TEST(ItemListTest, FindAndDuplicatesWhateverTheIdOrder)
{
    NoteList list;
    for (int32_t id : { 2, 4, 6, 8 })
        ASSERT_TRUE(list.add(note(id, 10 - id)));
    // The misses lie below the first id, in a gap and above the last, the edges where a search
    // that relies on ascending ids could go wrong.
    const struct {
        int32_t id;
        int index;
    } ascending[] = { { 1, -1 }, { 2, 0 }, { 5, -1 }, { 8, 3 }, { 9, -1 } };
    for (const auto& c : ascending)
        EXPECT_EQ(list.find(c.id), c.index) << "ascending, id " << c.id;
    for (int32_t id : { 2, 4, 6, 8 })
        EXPECT_FALSE(list.add(note(id, 0))) << "ascending, id " << id;

    EXPECT_TRUE(list.add(note(5, 7))); // below the last id
    EXPECT_FALSE(list.add(note(5, 0)));
    EXPECT_TRUE(list.add(note(9, 100)));
    EXPECT_FALSE(list.add(note(9, 0)));
    EXPECT_EQ(ids(list), (std::vector<int32_t> { 2, 4, 6, 8, 5, 9 }));
    EXPECT_EQ(list.find(5), 4);
    EXPECT_EQ(list.find(9), 5);

    // The first four notes weigh 10 - id, so sorting turns 2, 4, 6, 8 around. Note 5 with weight 7
    // lands between 4 (weight 6) and 2 (weight 8).
    list.sort(ByWeight()); // weights 8, 6, 4, 2, 7, 100
    EXPECT_EQ(ids(list), (std::vector<int32_t> { 8, 6, 4, 5, 2, 9 }));
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.find(list.at(i)->id), i) << "sorted, id " << list.at(i)->id;
    EXPECT_FALSE(list.add(note(2, 0)));
    EXPECT_TRUE(list.remove(5));
    EXPECT_EQ(list.find(4), 2);
    // The order names indexes, not ids. After the removal the ids are 8, 6, 4, 2, 9, and this
    // reverses them.
    EXPECT_TRUE(list.reorder({ 4, 3, 2, 1, 0 }));
    EXPECT_EQ(ids(list), (std::vector<int32_t> { 9, 2, 4, 6, 8 }));
    EXPECT_EQ(list.find(9), 0);
    EXPECT_EQ(list.find(8), 4);

    // Stored ids out of order and repeated.
    Archive out;
    // Written by hand because add would refuse the second 3. The layout is list header, count,
    // then for each item its class name and its own bytes.
    out.header("NIList", 1);
    out.writeInt32(4);
    for (int32_t id : { 3, 7, 3, 1 }) {
        out.writeText("NI");
        NoteItem item;
        item.id = id;
        item.serialize(out);
    }
    NoteList read;
    Archive in(out.bytes());
    ASSERT_EQ(read.serialize(in), kSerializeOk);
    EXPECT_EQ(read.find(3), 0);
    EXPECT_EQ(read.find(1), 3);
    EXPECT_EQ(read.find(7), 1);
    // Reading accepted a repeated id, but add still refuses one that is taken.
    EXPECT_FALSE(read.add(note(3, 0)));
    EXPECT_TRUE(read.add(note(8, 0)));
}

TEST(ItemListTest, SortKeepsTiesInStoredOrder)
{
    NoteList empty;
    empty.sort(ByWeight());
    EXPECT_EQ(empty.count(), 0);

    NoteList list;
    const int weights[] = { 5, 1, 4, 1, 3 };
    for (int i = 0; i < 5; ++i)
        list.add(note(i + 1, weights[i]));
    list.sort(ByWeight());
    // Ids 2 and 4 share weight 1 and keep that order; then come 5 (weight 3), 3 (weight 4) and 1
    // (weight 5).
    EXPECT_EQ(ids(list), (std::vector<int32_t> { 2, 4, 5, 3, 1 }));

    // Long enough to be merged in runs: equal weights still come out in stored order.
    NoteList many;
    for (int i = 0; i < 100; ++i)
        many.add(note(i + 1, (i * 7) % 3));
    many.sort(ByWeight());
    // 7 leaves 1 when divided by 3, so the weights run 0, 1, 2, 0 and so on. One pass per weight
    // gives the stable order: ids 1, 4, 7 up to 100, then 2, 5, 8 and on, then 3, 6, 9 and on.
    std::vector<int32_t> expected;
    for (int weight = 0; weight < 3; ++weight)
        for (int i = 0; i < 100; ++i)
            if ((i * 7) % 3 == weight)
                expected.push_back(i + 1);
    EXPECT_EQ(ids(many), expected);
}

// A valid order holds each index from 0 to count - 1 exactly once. A refused order must leave the
// list as it was, so those rows expect 1, 2, 3.
TEST(ItemListTest, ReorderTakesOnlyAPermutation)
{
    struct Case {
        const char* name;
        std::vector<int> order;
        bool accepted;
        std::vector<int32_t> ids;
    };
    const Case cases[] = {
        { "reversed", { 2, 1, 0 }, true, { 3, 2, 1 } },
        { "unchanged", { 0, 1, 2 }, true, { 1, 2, 3 } },
        { "too short", { 1, 0 }, false, { 1, 2, 3 } },
        { "too long", { 0, 1, 2, 0 }, false, { 1, 2, 3 } },
        { "an index twice", { 0, 0, 2 }, false, { 1, 2, 3 } },
        { "an index out of range", { 0, 1, 3 }, false, { 1, 2, 3 } },
        { "a negative index", { -1, 1, 2 }, false, { 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        NoteList list;
        for (int32_t id = 1; id <= 3; ++id)
            list.add(note(id, 0));
        EXPECT_EQ(list.reorder(c.order), c.accepted) << c.name;
        EXPECT_EQ(ids(list), c.ids) << c.name;
    }
}

TEST(ItemListTest, RoundTripAndItemHeader)
{
    NoteList list;
    auto n = note(3, 42, "Alpha");
    n->tag = 9;
    n->secret = "pw";
    list.add(std::move(n));

    Archive w;
    ASSERT_EQ(list.serialize(w), kSerializeOk);
    // List header, count, class name, then the item's own level and the Item level.
    std::string expectedStart = std::string("\x06NIList\x01\0\0\0\x01\0\0\0\x02NI\x02NI\x02\0\0\0", 25);
    // The literal contains zero bytes, so its length is given: 7 for the list name, 4 for its
    // version, 4 for the count, 3 for the class name and 7 for the note's header make 25.
    EXPECT_EQ(w.bytes().substr(0, expectedStart.size()), expectedStart);

    NoteList back;
    Archive r(w.bytes());
    ASSERT_EQ(back.serialize(r), kSerializeOk);
    ASSERT_EQ(back.count(), 1);
    auto* got = itemAt<NoteItem>(back, 0);
    EXPECT_EQ(got->id, 3);
    EXPECT_EQ(got->tag, 9);
    EXPECT_EQ(got->name, "Alpha");
    EXPECT_EQ(got->weight, 42);
    EXPECT_EQ(got->secret, "pw");
    EXPECT_EQ(r.remaining(), 0u);

    auto copy = got->clone();
    EXPECT_EQ(copy->name, "Alpha");
    EXPECT_EQ(static_cast<NoteItem*>(copy.get())->weight, 42);
}

TEST(ItemListTest, ReadingFailures)
{
    NoteList list;
    list.add(note(1, 1));
    list.add(note(2, 2));
    Archive w;
    ASSERT_EQ(list.serialize(w), kSerializeOk);
    // The blocks below patch single bytes of this archive: 1 is in the list name, 7 is its
    // version, 11 the low byte of the count, 16 the item's class name and 21 the item version.
    const std::string good = w.bytes();

    { // Newer item version.
        std::string bytes = good;
        bytes[21] = 3; // the version of the first item's own header
        NoteList back;
        Archive r(bytes);
        EXPECT_EQ(back.serialize(r), kSerializeNewerVersion);
    }
    { // Newer list version.
        std::string bytes = good;
        bytes[7] = 2;
        NoteList back;
        Archive r(bytes);
        EXPECT_EQ(back.serialize(r), kSerializeNewerVersion);
    }
    { // Wrong list class name.
        std::string bytes = good;
        bytes[1] = 'X';
        NoteList back;
        Archive r(bytes);
        EXPECT_EQ(back.serialize(r), kSerializeError);
    }
    { // Unknown item class.
        std::string bytes = good;
        bytes[16] = 'Q';
        NoteList back;
        Archive r(bytes);
        EXPECT_EQ(back.serialize(r), kSerializeError);
    }
    { // A count far beyond what the bytes can hold fails before allocating.
        std::string bytes = good;
        // The count is stored low byte first, so 2 becomes 127 while the bytes of just two notes
        // follow.
        bytes[11] = '\x7F';
        NoteList back;
        Archive r(bytes);
        EXPECT_EQ(back.serialize(r), kSerializeError);
    }
    { // No factory.
        NoteList back;
        back.factory = nullptr;
        Archive r(good);
        EXPECT_EQ(back.serialize(r), kSerializeNoArchive);
    }
    // Every proper prefix is tried, from empty to one byte short, so cuts inside a length, a
    // number and a text are covered.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        NoteList back;
        Archive r(std::string_view(good).substr(0, cut));
        EXPECT_EQ(back.serialize(r), kSerializeError) << "cut at " << cut;
    }
}

TEST(ItemListTest, OlderItemVersionLeavesNewMembersEmpty)
{
    // Version 1 of NI had no secret.
    Archive w;
    w.writeText("NIList");
    w.writeInt32(1);
    w.writeInt32(1);
    w.writeText("NI");
    w.header("NI", 1);
    w.writeInt32(17);
    // The Item level has its own header, then id, tag and name. A reader that expected a secret
    // here would swallow part of this header and lose its place.
    w.header("NI", 1);
    w.writeInt32(5);
    w.writeInt32(0);
    w.writeText("old");
    NoteList back;
    Archive r(w.bytes());
    ASSERT_EQ(back.serialize(r), kSerializeOk);
    auto* got = itemAt<NoteItem>(back, 0);
    EXPECT_EQ(got->weight, 17);
    EXPECT_EQ(got->secret, "");
    EXPECT_EQ(got->name, "old");
}

// Gives each test a Notes.db with one note, id 1 and weight 10, and keeps its bytes in original
// for later comparison.
class DatabaseSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.file("Notes.db");
        NoteDatabase db;
        db.setPath(path);
        db.addNote(1, 10);
        std::string bytes;
        ASSERT_TRUE(db.store(bytes));
        // store fills a string and the file is written from it directly, so the setup does not
        // depend on save, which is under test.
        writeFileBytes(path, bytes);
        original = bytes;
    }
    // A failed ASSERT leaves a test before it resets the forced failure, so it is cleared here too
    // and cannot leak into the next test.
    void TearDown() override { setSafeSaveFailureForTesting(""); }

    TempHome home;
    std::string path;
    std::string original;
};

TEST_F(DatabaseSaveTest, OpenAndPathRules)
{
    NoteDatabase db;
    EXPECT_EQ(db.open(), Database::OpenResult::Unreadable); // no path
    db.setPath(home.file("missing.db"));
    EXPECT_EQ(db.open(), Database::OpenResult::Missing);
    EXPECT_TRUE(db.setPath(path));
    EXPECT_EQ(db.open(), Database::OpenResult::Ok);
    EXPECT_TRUE(db.isOpened());
    // Once the database is open the path is fixed, so a later save cannot go to another file.
    // Before that, even after a failed open, it may still be changed.
    EXPECT_FALSE(db.setPath(home.file("other.db")));
    EXPECT_EQ(db.path(), path);
    ASSERT_EQ(db.notes.count(), 1);
}

TEST_F(DatabaseSaveTest, AFileReadInPiecesOpensWholeAndACutOneDoesNot)
{
    // Larger than the window the file is read through, with a note longer than the window.
    NoteDatabase large;
    for (int32_t id = 1; id <= 20000; ++id)
        large.addNote(id, id * 3);
    // Index 777 holds id 778. The notes before it take roughly 25,000 bytes, so the cut at 300000
    // below falls inside this text.
    itemAt<NoteItem>(large.notes, 777)->secret = std::string(400000, 's');
    std::string bytes;
    ASSERT_TRUE(large.store(bytes));
    writeFileBytes(path, bytes);

    NoteDatabase db;
    db.setPath(path);
    ASSERT_EQ(db.open(), Database::OpenResult::Ok);
    std::string again;
    ASSERT_TRUE(db.store(again));
    EXPECT_EQ(again.size(), bytes.size());
    // Compared as a bool so that a mismatch does not print two strings of about a megabyte each.
    EXPECT_TRUE(again == bytes) << "the records read differ from the records written";

    // The cut at 5 falls in the database header, one byte into the version that follows the 4
    // bytes of the name.
    for (size_t cut : { bytes.size() - 1, size_t(300000), size_t(5) }) {
        writeFileBytes(path, bytes.substr(0, cut));
        NoteDatabase truncated;
        truncated.setPath(path);
        EXPECT_EQ(truncated.open(), Database::OpenResult::Damaged) << "cut at " << cut;
        EXPECT_FALSE(truncated.isOpened()) << "cut at " << cut;
    }
}

TEST_F(DatabaseSaveTest, UnchangedSaveWritesNothing)
{
    NoteDatabase db;
    db.setPath(path);
    ASSERT_EQ(db.open(), Database::OpenResult::Ok);
    struct stat before { };
    ::stat(path.c_str(), &before);
    ::unlink(path.c_str());
    EXPECT_TRUE(db.save()); // nothing changed: not even the missing file matters
    EXPECT_FALSE(fileExists(path));
}

TEST_F(DatabaseSaveTest, SaveReplacesFileExactlyAndKeepsPermissions)
{
    // Make the file longer than the next content, so stale tail bytes would show.
    writeFileBytes(path, original + std::string(100, 'Z'));
    ::chmod(path.c_str(), 0640);
    NoteDatabase db;
    db.setPath(path);
    // The extra bytes after the last record do not stop the file from opening.
    ASSERT_EQ(db.open(), Database::OpenResult::Ok);
    db.notes.clear();
    db.addNote(2, 20);
    ASSERT_TRUE(db.save());
    EXPECT_FALSE(db.isChanged());

    NoteDatabase expected;
    expected.addNote(2, 20);
    std::string bytes;
    ASSERT_TRUE(expected.store(bytes));
    EXPECT_EQ(readFileBytes(path), bytes);
    struct stat st { };
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::vector<std::string> files;
    listFiles(home.path(), false, files);
    EXPECT_EQ(files.size(), 1u) << "no temporary file may be left";
}

TEST_F(DatabaseSaveTest, FailingSaveKeepsOldFileAndTakesTheChangeBack)
{
    // One run for each step of the save that can be made to fail.
    for (const char* stage : { "create", "write", "fsync", "rename" }) {
        NoteDatabase db;
        db.setPath(path);
        ASSERT_EQ(db.open(), Database::OpenResult::Ok);
        db.addNote(5, 50);
        setSafeSaveFailureForTesting(stage);
        EXPECT_FALSE(db.save()) << stage;
        EXPECT_EQ(readFileBytes(path), original) << stage;
        // The records are the file's again: the failed change cannot reach the file later.
        EXPECT_FALSE(db.isChanged()) << stage;
        EXPECT_EQ(db.notes.count(), 1) << stage;
        std::string now;
        ASSERT_TRUE(db.store(now));
        EXPECT_EQ(now, original) << stage;
        std::vector<std::string> files;
        listFiles(home.path(), false, files);
        EXPECT_EQ(files.size(), 1u) << stage;
        setSafeSaveFailureForTesting("");
    }
}

TEST_F(DatabaseSaveTest, AFileThatNoLongerReadsKeepsTheUnsavedRecords)
{
    NoteDatabase db;
    db.setPath(path);
    ASSERT_EQ(db.open(), Database::OpenResult::Ok);
    db.addNote(5, 50);
    std::string unsaved;
    ASSERT_TRUE(db.store(unsaved));
    writeFileBytes(path, "not a database");
    // When the file cannot be read, the records in memory are the only good copy. They must
    // survive and stay marked as changed.
    EXPECT_FALSE(db.revertToFile());
    EXPECT_TRUE(db.isChanged());
    std::string now;
    ASSERT_TRUE(db.store(now));
    EXPECT_EQ(now, unsaved);
}

TEST_F(DatabaseSaveTest, SaveAfterFileDeletedFails)
{
    NoteDatabase db;
    db.setPath(path);
    ASSERT_EQ(db.open(), Database::OpenResult::Ok);
    db.addNote(5, 50);
    ::unlink(path.c_str());
    // Unlike in UnchangedSaveWritesNothing there is a change to write, so the missing file counts:
    // the save fails and does not create it again.
    EXPECT_FALSE(db.save());
    EXPECT_FALSE(fileExists(path));
}

TEST_F(DatabaseSaveTest, SaveIntoUnwritablePlaceFails)
{
    // A path below a regular file cannot be written even by root.
    NoteDatabase db;
    db.addNote(1, 1);
    ASSERT_TRUE(db.setPath(path + "/inner.db"));
    EXPECT_FALSE(db.save());
}

TEST_F(DatabaseSaveTest, AWriteFailingAfterTheFirstPiecesKeepsTheOldFileAndTakesTheChangeBack)
{
    // In a child process: the file size limit lets the first pieces of a large save through and
    // fails a later one.
    const pid_t child = ::fork();
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which ends a process by default. With the signal
        // ignored the write fails with EFBIG instead, the "File too large" looked for below.
        ignoreFileSizeSignal();
        NoteDatabase db;
        db.setPath(path);
        // Failed expectations in the child would not reach the parent's result, so the checks are
        // gathered in ok and handed over as the exit code.
        bool ok = db.open() == Database::OpenResult::Ok;
        for (int32_t id = 2; id <= 40000; ++id)
            db.addNote(id, id);
        // 40,000 notes of some 32 bytes make over a million bytes, about twice this limit. It is
        // lowered in the child because an unprivileged process cannot raise its hard limit again.
        struct rlimit limit {
            600000, 600000
        };
        ok = ok && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        ok = ok && !db.save() && db.saveErrorText().find("File too large") != std::string::npos;
        std::vector<std::string> files;
        listFiles(home.path(), false, files);
        ok = ok && readFileBytes(path) == original && files.size() == 1 && db.notes.count() == 1
            && !db.isChanged();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so both conditions are needed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(DatabaseSaveTest, BadFilesGiveErrorsAndStayUntouched)
{
    struct Case {
        const char* what;
        std::string bytes;
        Database::OpenResult expected;
    };
    std::string newer = original;
    // The length byte and NDB take 4 bytes, so the low byte of the version is at 4. The
    // wrong-class row replaces just those first 4 bytes.
    newer[4] = 2; // the database header version
    const Case cases[] = {
        { "empty file", "", Database::OpenResult::Damaged },
        { "truncated", original.substr(0, original.size() - 3), Database::OpenResult::Damaged },
        { "newer version", newer, Database::OpenResult::NewerVersion },
        { "wrong class", "\x03XDB" + original.substr(4), Database::OpenResult::Damaged },
    };
    for (const Case& c : cases) {
        writeFileBytes(path, c.bytes);
        NoteDatabase db;
        db.setPath(path);
        EXPECT_EQ(db.open(), c.expected) << c.what;
        EXPECT_FALSE(db.isOpened()) << c.what;
        EXPECT_EQ(readFileBytes(path), c.bytes) << c.what;
    }
}
