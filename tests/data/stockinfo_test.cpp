/*
 * Checks how a StockInfo goes through an Archive and back, which texts survive the trip, and how
 * quote handles share one StockInfo until an edit. filledInfo() gives each field a text with its
 * own number, so a swapped or shifted field shows up as a wrong number. handBuiltInfo() writes the
 * same texts without serialize(), so the reader also meets bytes that the writer did not produce.
 * An Archive made empty collects bytes, one made from bytes is read from their start, and
 * remaining() tells whether all were used.
 */
#include "data/stockinfo.h"

#include <gtest/gtest.h>

#include <set>

namespace {

StockInfo filledInfo()
{
    StockInfo info;
    int n = 1;
    for (auto field : StockInfo::fields())
        info.*field = "v" + std::to_string(n++);
    // Needs more than 32 bits, so a stamp that loses its upper half on the way does not compare
    // equal.
    info.reservedStamp = -1234567890123LL;
    return info;
}

// Writes an archive of `version` by hand: the fields that version holds, in stored order.
std::string handBuiltInfo(int32_t version, const std::set<int>& missing)
{
    Archive a;
    a.header("SI", version);
    // A missing number is left out altogether, not written as an empty text, so later fields move
    // up: in version 3 "v29" comes right behind "v27".
    for (int n = 1; n <= StockInfo::kFieldCount; ++n)
        if (!missing.count(n))
            a.writeComplementedText("v" + std::to_string(n));
    // Differs from the stamp in filledInfo(), so a reader that leaves the old stamp standing is
    // noticed.
    a.writeInt64(77);
    return a.bytes();
}

} // namespace

TEST(StockInfoTest, FieldTableHasEveryMemberOnce)
{
    const auto& f = StockInfo::fields();
    for (size_t i = 0; i < f.size(); ++i)
        for (size_t j = i + 1; j < f.size(); ++j)
            EXPECT_NE(f[i], f[j]) << "fields " << i + 1 << " and " << j + 1;
    EXPECT_EQ(StockInfo::fields()[0], &StockInfo::symbol);
    EXPECT_EQ(StockInfo::fields()[27], &StockInfo::previousClose);
    EXPECT_EQ(StockInfo::fields()[37], &StockInfo::lastTrade);
    EXPECT_EQ(StockInfo::fields()[46], &StockInfo::reserved5);
}

TEST(StockInfoTest, RoundTripKeepsEverythingButTheAlwaysEmptiedFields)
{
    StockInfo info = filledInfo();
    Archive out;
    ASSERT_EQ(info.serialize(out), kSerializeOk);

    StockInfo back;
    Archive in(out.bytes());
    ASSERT_EQ(back.serialize(in), kSerializeOk);
    EXPECT_EQ(in.remaining(), 0u);

    // The seven texts emptied here held "v35", "v36" and "v43" to "v47" before writing; the other
    // forty must come back unchanged.
    StockInfo expected = info;
    for (auto f : { &StockInfo::bidSize, &StockInfo::askSize, &StockInfo::reserved1, &StockInfo::reserved2,
             &StockInfo::reserved3, &StockInfo::reserved4, &StockInfo::reserved5 })
        (expected.*f).clear();
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.reservedStamp, -1234567890123LL);
}

TEST(StockInfoTest, TextsAreStoredComplemented)
{
    StockInfo info;
    info.symbol = "IBM";
    Archive out;
    ASSERT_EQ(info.serialize(out), kSerializeOk);
    // Header "SI" + version, then the symbol's length byte and its complemented bytes.
    const std::string& b = out.bytes();
    ASSERT_GE(b.size(), 11u);
    // Length byte 2, "SI", then version 5 in four bytes, lowest first: 1 + 2 + 4 = 7. The explicit
    // length keeps the nul bytes, at which a plain conversion would stop.
    EXPECT_EQ(b.substr(0, 7), std::string("\x02SI\x05\0\0\0", 7));
    EXPECT_EQ(b.substr(7, 4), "\x03" + complementText("IBM"));
    // 47 texts of which 46 empty, then the 64-bit stamp.
    EXPECT_EQ(b.size(), 7u + 4u + 46u + 8u);
}

TEST(StockInfoTest, OlderVersionsLeaveMissingFieldsEmpty)
{
    // Field numbers: 4 floatShares, 9 priceSalesRatio, 28 previousClose, 35/36 bid/ask size,
    // 37 shortRatio.
    struct Case {
        const char* name;
        int32_t version;
        std::set<int> missing;
    } cases[] = {
        { "version 1", 1, { 4, 9, 28, 35, 36, 37 } },
        { "version 2", 2, { 4, 28, 35, 36, 37 } },
        { "version 3", 3, { 28, 35, 36, 37 } },
        { "version 4", 4, { 35, 36, 37 } },
        { "version 5", 5, {} },
    };
    for (const auto& c : cases) {
        std::string bytes = handBuiltInfo(c.version, c.missing);
        // The target starts out full, so a field absent from the bytes passes only if the reader
        // clears it; a fresh StockInfo would hide a value left standing.
        StockInfo info = filledInfo();
        Archive in(bytes);
        ASSERT_EQ(info.serialize(in), kSerializeOk) << c.name;
        EXPECT_EQ(in.remaining(), 0u) << c.name;
        for (int n = 1; n <= StockInfo::kFieldCount; ++n) {
            const std::string& value = info.*StockInfo::fields()[size_t(n - 1)];
            // Empty for one of two reasons: the version lacks the field, or the reader drops it
            // whatever was stored. Version 5 has "v35" in its bytes and still yields an empty
            // bidSize.
            bool emptied = c.missing.count(n) || n == 35 || n == 36 || n >= 43;
            EXPECT_EQ(value, emptied ? "" : "v" + std::to_string(n)) << c.name << " field " << n;
        }
        EXPECT_EQ(info.reservedStamp, 77) << c.name;
    }
}

TEST(StockInfoTest, HeaderChecks)
{
    struct Case {
        const char* name;
        std::string className;
        int32_t version;
        int expected;
    } cases[] = {
        { "newer version", "SI", 6, kSerializeNewerVersion },
        { "other class", "SH", 5, kSerializeError },
    };
    for (const auto& c : cases) {
        Archive a;
        a.header(c.className, c.version);
        // More than the 47 length bytes and 8 stamp bytes of an empty record, so the refusal comes
        // from the header and not from running out of bytes.
        for (int n = 0; n < 60; ++n)
            a.writeByte(0);
        StockInfo info;
        Archive in(a.bytes());
        EXPECT_EQ(info.serialize(in), c.expected) << c.name;
    }
    StockInfo info;
    std::string bytes = handBuiltInfo(5, {});
    // The cuts start with no bytes at all, then fall right behind the 7-byte header, then in the
    // texts and the stamp; none may pass as a complete record.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        Archive in(std::string_view(bytes).substr(0, cut));
        EXPECT_EQ(info.serialize(in), kSerializeError) << "cut at " << cut;
    }
}

TEST(StockInfoTest, IsIndexAndCopy)
{
    struct Case {
        const char* symbol;
        bool index;
    } cases[] = { { "^DJI", true }, { "IBM", false }, { "", false }, { "A^B", false } };
    for (const auto& c : cases) {
        StockInfo info;
        info.symbol = c.symbol;
        EXPECT_EQ(info.isIndex(), c.index) << c.symbol;
    }
    StockInfo source = filledInfo();
    StockInfo target;
    source.copy(target);
    EXPECT_EQ(target, source);
}

// Copies of a quote handle share one quote until one of them is edited; the edit never shows
// through another handle, and editing a quote nobody shares keeps it in place.
TEST(SharedQuoteTest, CopiesShareUntilEdited)
{
    const SharedQuote none;
    EXPECT_EQ(*none, StockInfo());

    SharedQuote a = filledInfo();
    // The address tells a shared quote from an equal copy, which comparing contents could not.
    const StockInfo* original = &*a;
    SharedQuote b = a;
    EXPECT_TRUE(a.sharesWith(b));
    EXPECT_EQ(&*b, original);

    // edit() first gives b a quote of its own, because a still uses the old one.
    b.edit().lastTrade = "99.00";
    EXPECT_FALSE(a.sharesWith(b));
    EXPECT_EQ(a->lastTrade, filledInfo().lastTrade);
    EXPECT_EQ(b->lastTrade, "99.00");
    EXPECT_EQ(&*a, original);

    StockInfo& own = a.edit(); // no longer shared: edited where it is
    EXPECT_EQ(&own, original);
    own.name = "changed";
    EXPECT_EQ(b->name, filledInfo().name);

    SharedQuote fresh;
    fresh.edit().symbol = "NEW";
    EXPECT_EQ(fresh->symbol, "NEW");
    // Read after fresh was edited: what one handle without a quote writes must not show in
    // another.
    EXPECT_EQ(none->symbol, "");
    EXPECT_NE(a, b);
    b = a;
    EXPECT_EQ(a, b);
}

TEST(StockInfoItemTest, RoundTripWithRepeatedHeaderAndComplementedSymbol)
{
    BVStockInfoItem item;
    item.id = 9;
    item.tag = 3;
    item.name = "MSFT";
    item.info = filledInfo();
    // These fields do not survive a round trip, so they are cleared beforehand to let the quote
    // read back compare equal as a whole.
    item.info.edit().bidSize.clear();
    item.info.edit().askSize.clear();
    for (auto f : { &StockInfo::reserved1, &StockInfo::reserved2, &StockInfo::reserved3,
             &StockInfo::reserved4, &StockInfo::reserved5 })
        (item.info.edit().*f).clear();
    item.refCount = 4;

    Archive out;
    ASSERT_EQ(item.serialize(out), kSerializeOk);
    // The name is complemented in the bytes only; writing must leave the item itself readable.
    EXPECT_EQ(item.name, "MSFT");
    Archive expectedStart;
    // The item's header stands twice with version 1; the quote inside brings a third one with its
    // own version 5.
    expectedStart.header("SI", 1);
    expectedStart.header("SI", 1);
    expectedStart.writeInt32(9);
    expectedStart.writeInt32(3);
    expectedStart.writeComplementedText("MSFT");
    expectedStart.header("SI", 5);
    EXPECT_EQ(out.bytes().substr(0, expectedStart.bytes().size()), expectedStart.bytes());

    BVStockInfoItem back;
    Archive in(out.bytes());
    ASSERT_EQ(back.serialize(in), kSerializeOk);
    EXPECT_EQ(back.id, 9);
    EXPECT_EQ(back.tag, 3);
    EXPECT_EQ(back.name, "MSFT");
    EXPECT_EQ(back.info, item.info);
    EXPECT_EQ(back.refCount, 4);

    auto copy = item.clone();
    auto* typed = dynamic_cast<BVStockInfoItem*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->info, item.info);
    EXPECT_EQ(typed->refCount, 4);
    EXPECT_FALSE(item.copyTo(nullptr));
    EXPECT_FALSE(back.copyFrom(nullptr));
}
