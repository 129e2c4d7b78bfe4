#include "data/archive.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

std::string bytesOf(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

std::string writtenText(const std::string& text)
{
    Archive a;
    a.writeText(text);
    return a.bytes();
}

} // namespace

TEST(ArchiveTest, IntegersAreLittleEndian)
{
    Archive w;
    w.writeInt32(-2);
    w.writeUInt32(0x01020304);
    w.writeInt64(0x0102030405060708LL);
    EXPECT_EQ(w.bytes(), bytesOf({ 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1 }));

    Archive r(w.bytes());
    EXPECT_EQ(r.readInt32(), -2);
    EXPECT_EQ(r.readUInt32(), 0x01020304u);
    EXPECT_EQ(r.readInt64(), 0x0102030405060708LL);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_THROW(r.readByte(), ArchiveError);
}

TEST(ArchiveTest, TextLengthPrefixForms)
{
    struct Case {
        size_t length;
        std::string prefix;
    };
    const Case cases[] = {
        { 0, bytesOf({ 0 }) },
        { 254, bytesOf({ 254 }) },
        { 255, bytesOf({ 0xFF, 0xFF, 0x00 }) },
        { 65533, bytesOf({ 0xFF, 0xFD, 0xFF }) },
        { 65534, bytesOf({ 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00 }) },
        { 70000, bytesOf({ 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00 }) },
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        std::string bytes = writtenText(text);
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << "length " << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length) << "length " << c.length;
        Archive r(bytes);
        EXPECT_EQ(r.readText(), text) << "length " << c.length;
        EXPECT_EQ(r.remaining(), 0u) << "length " << c.length;
    }
}

TEST(ArchiveTest, SixtyFourBitLengthFormReadsAndIsBounded)
{
    // 0xFF, 0xFFFF, 0xFFFFFFFF and a 64-bit length of 3.
    std::string bytes = bytesOf({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0 }) + "abc";
    Archive r(bytes);
    EXPECT_EQ(r.readText(), "abc");

    // A 64-bit length beyond the signed 32-bit range is unrepresentable.
    std::string huge = bytesOf({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0 });
    Archive r2(huge);
    EXPECT_THROW(r2.readText(), ArchiveError);
}

TEST(ArchiveTest, SixteenBitTextsBecomeEightBit)
{
    // 0xFF 0xFFFE marks 16-bit characters; "Aé€" in UTF-16LE.
    std::string bytes = bytesOf({ 0xFF, 0xFE, 0xFF, 3, 'A', 0, 0xE9, 0, 0xAC, 0x20 });
    Archive r(bytes);
    EXPECT_EQ(r.readText(), "A\xC3\xA9\xE2\x82\xAC");

    // The long prefix inside the 16-bit form: 0xFF then a 16-bit count of 300 characters.
    std::string longForm = bytesOf({ 0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01 });
    for (int i = 0; i < 300; ++i)
        longForm += bytesOf({ 'z', 0 });
    Archive r2(longForm);
    EXPECT_EQ(r2.readText(), std::string(300, 'z'));
}

// 16-bit texts have always been read through Qt's string functions: what they make of byte-order
// marks and lone surrogates is what a stored text reads as, so the reading must agree with them
// on every sequence of units, well-formed or not.
TEST(ArchiveTest, SixteenBitTextsReadAsQtReadsThem)
{
    auto asQtReadsIt = [](const std::u16string& units) {
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    };
    auto stored = [](const std::u16string& units) {
        std::string bytes = bytesOf({ 0xFF, 0xFE, 0xFF, 0xFF, static_cast<int>(units.size() & 0xFF),
            static_cast<int>(units.size() >> 8) });
        for (char16_t u : units)
            bytes += bytesOf({ u & 0xFF, u >> 8 });
        return bytes;
    };
    std::vector<std::u16string> cases = {
        u"",
        u"A",
        { 0xFEFF, u'A' },
        { 0xFFFE, 0x4100 },
        { 0xFFFE, 0x00D8, 0x00DC },
        { u'A', 0xFEFF },
        { 0xFEFF },
        { 0xFEFF, 0xFEFF },
        { 0xFFFE, 0xFFFE, 0x4100 },
        { 0xFFFE, 0xFEFF },
        { 0xD800 },
        { 0xDC00 },
        { 0xD800, u'A' },
        { u'A', 0xDC00, 0xD800 },
        { 0xD83D, 0xDE00 },
        { 0xDBFF, 0xDFFF },
        { 0x7F, 0x80 },
        { 0x7FF, 0x800 },
        { 0xFFFF },
        { 0, u'A' },
    };
    // And random mixes of the units where conversions go wrong.
    const char16_t tricky[] = { u'A', 0, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x20AC, 0xD7FF, 0xD800, 0xDBFF,
        0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFE, 0xFFFF };
    std::mt19937 random(7);
    for (int n = 0; n < 3000; ++n) {
        std::u16string units(random() % 6, u'\0');
        for (char16_t& u : units)
            u = tricky[random() % std::size(tricky)];
        cases.push_back(units);
    }
    for (const std::u16string& units : cases) {
        const std::vector<int> shown(units.begin(), units.end());
        const std::string bytes = stored(units);
        Archive in(bytes);
        std::string read;
        ASSERT_NO_THROW(read = in.readText()) << ::testing::PrintToString(shown);
        ASSERT_EQ(read, asQtReadsIt(units)) << ::testing::PrintToString(shown);
    }
}

TEST(ArchiveTest, TruncatedAndHostileTextsAreErrors)
{
    const std::string cases[] = {
        bytesOf({ 5, 'a', 'b' }), // shorter than its prefix says
        bytesOf({ 0xFF, 0x10 }), // prefix itself cut
        bytesOf({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }), // 32-bit form cut
        bytesOf({ 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x7F }), // claims 2 GiB
        bytesOf({ 0xFF, 0xFE, 0xFF, 4, 'a', 0, 'b' }), // 16-bit form, odd bytes left
        std::string(),
    };
    int i = 0;
    for (const std::string& bytes : cases) {
        Archive r(bytes);
        EXPECT_THROW(r.readText(), ArchiveError) << "case " << i;
        ++i;
    }
}

TEST(ArchiveTest, ComplementedTextKeepsPrefix)
{
    Archive w;
    w.writeComplementedText("AB");
    EXPECT_EQ(w.bytes(), bytesOf({ 2, 0xBE, 0xBD }));
    Archive r(w.bytes());
    EXPECT_EQ(r.readComplementedText(), "AB");
    EXPECT_EQ(complementText(complementText("x\xFFy")), "x\xFFy");
}

// Reading into a string that already holds a text must leave exactly the new text, whatever the
// lengths and forms before and after.
TEST(ArchiveTest, TextsReadIntoAReusedStringReplaceItsContents)
{
    const std::string longText(300, 'L');
    Archive w;
    w.writeText(longText);
    w.writeText("ab");
    w.writeText("");
    w.writeComplementedText("secret");
    w.writeComplementedText("");
    std::string bytes = w.bytes();
    bytes += bytesOf({ 0xFF, 0xFE, 0xFF, 2, 0xE9, 0, 'x', 0 }); // "éx" in 16-bit characters

    Archive r(bytes);
    std::string text = "previous contents that are longer than some of the texts read";
    r.readText(text);
    EXPECT_EQ(text, longText);
    r.readText(text);
    EXPECT_EQ(text, "ab");
    r.readText(text);
    EXPECT_EQ(text, "");
    r.readComplementedText(text);
    EXPECT_EQ(text, "secret");
    r.readComplementedText(text);
    EXPECT_EQ(text, "");
    r.readText(text);
    EXPECT_EQ(text, "\xC3\xA9x");
    EXPECT_EQ(r.remaining(), 0u);

    // A failed read throws before touching the rest of the input.
    // An archive reads the caller's bytes in place: they must outlive it.
    const std::string cutBytes = bytesOf({ 9, 'a' });
    Archive cut(cutBytes);
    EXPECT_THROW(cut.readText(text), ArchiveError);
}

// Complementing in the output buffer writes the same bytes as complementing a copy first, for
// every length prefix form and for bytes with the high bit set.
TEST(ArchiveTest, ComplementedTextsMatchTheComplementOfTheirBytes)
{
    for (size_t length : { size_t(0), size_t(1), size_t(254), size_t(255), size_t(65534) }) {
        std::string text(length, '\0');
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(i * 37 + 11);
        Archive direct;
        direct.writeInt32(7); // something before, so the complement must start at the text
        direct.writeComplementedText(text);
        Archive viaCopy;
        viaCopy.writeInt32(7);
        viaCopy.writeText(complementText(text));
        EXPECT_EQ(direct.bytes(), viaCopy.bytes()) << "length " << length;

        Archive r(direct.bytes());
        EXPECT_EQ(r.readInt32(), 7);
        EXPECT_EQ(r.readComplementedText(), text) << "length " << length;
    }
}

// The bytes handed out are the ones written; room made beforehand changes nothing in them.
TEST(ArchiveTest, ReservedArchiveHandsOutTheWrittenBytes)
{
    Archive plain;
    Archive reserved;
    reserved.reserve(1 << 16);
    for (Archive* a : { &plain, &reserved }) {
        a->header("SH", 6);
        a->writeText(std::string(400, 'q'));
        a->writeInt64(-1);
    }
    const std::string expected = plain.bytes();
    EXPECT_EQ(reserved.takeBytes(), expected);
    EXPECT_EQ(reserved.bytes(), "");
}

TEST(ArchiveTest, HeaderChecksNameAndVersion)
{
    Archive w;
    w.header("SH", 6);
    EXPECT_EQ(w.bytes(), bytesOf({ 2, 'S', 'H', 6, 0, 0, 0 }));

    int32_t stored = -1;
    Archive same(w.bytes());
    EXPECT_EQ(same.header("SH", 6, &stored), kSerializeOk);
    EXPECT_EQ(stored, 6);

    Archive older(w.bytes());
    EXPECT_EQ(older.header("SH", 5, &stored), kSerializeNewerVersion);

    Archive other(w.bytes());
    EXPECT_EQ(other.header("CH", 6), kSerializeError);

    // A class name stored in 16-bit characters is the same name; a longer or shorter one is not.
    const std::string tail = bytesOf({ 6, 0, 0, 0 });
    const std::string wideBytes = bytesOf({ 0xFF, 0xFE, 0xFF, 2, 'S', 0, 'H', 0 }) + tail;
    Archive wide(wideBytes);
    EXPECT_EQ(wide.header("SH", 6), kSerializeOk);
    const std::string longerBytes = bytesOf({ 3, 'S', 'H', 'X' }) + tail;
    Archive longer(longerBytes);
    EXPECT_EQ(longer.header("SH", 6), kSerializeError);
    const std::string shorterBytes = bytesOf({ 1, 'S' }) + tail;
    Archive shorter(shorterBytes);
    EXPECT_EQ(shorter.header("SH", 6), kSerializeError);
}

TEST(ArchiveTest, RandomBytesNeverReadPastTheEnd)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 40, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng() % 4 == 0 ? 0xFF : rng());
        Archive r(bytes);
        try {
            while (true)
                r.readText();
        } catch (const ArchiveError&) {
        }
        EXPECT_LE(r.remaining(), bytes.size());
    }
}

namespace {

// A reader over `bytes` that hands out at most `piece` bytes per call, and fails (-1) once
// `failAt` bytes were handed out.
Archive::Reader pieceReader(const std::string& bytes, size_t piece, size_t failAt = std::string::npos)
{
    auto offset = std::make_shared<size_t>(0);
    return [&bytes, piece, failAt, offset](char* into, size_t n) -> ptrdiff_t {
        if (*offset >= failAt)
            return -1;
        const size_t count = std::min({ n, piece, bytes.size() - *offset });
        std::memcpy(into, bytes.data() + *offset, count);
        *offset += count;
        return static_cast<ptrdiff_t>(count);
    };
}

} // namespace

TEST(ArchiveTest, ReadingInPiecesGivesWhatReadingFromMemoryGives)
{
    // Texts on both sides of the reader's window, one larger than the window, integers cut by
    // the pieces' edges.
    const std::vector<std::string> texts
        = { "first", std::string(300000, 'L'), "", std::string(70000, 'm'), "last" };
    Archive w;
    for (size_t i = 0; i < texts.size(); ++i) {
        w.writeInt32(static_cast<int32_t>(i) - 2);
        w.writeComplementedText(texts[i]);
        w.writeInt64(int64_t(i) << 40);
    }
    const std::string bytes = w.bytes();
    for (size_t piece : { size_t(1), size_t(7), size_t(4096), bytes.size() }) {
        Archive r(pieceReader(bytes, piece), bytes.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(r.readInt32(), static_cast<int32_t>(i) - 2) << "pieces of " << piece;
            EXPECT_EQ(r.readComplementedText(), texts[i]) << "pieces of " << piece << ", text " << i;
            EXPECT_EQ(r.readInt64(), int64_t(i) << 40) << "pieces of " << piece;
        }
        EXPECT_EQ(r.remaining(), 0u) << "pieces of " << piece;
        EXPECT_THROW(r.readByte(), ArchiveError) << "pieces of " << piece;
    }
}

TEST(ArchiveTest, AReaderThatEndsEarlyOrFailsEndsTheArchive)
{
    Archive w;
    w.writeText(std::string(400000, 'x'));
    const std::string bytes = w.bytes();
    const std::string cut = bytes.substr(0, 300000);
    const struct {
        const char* name;
        Archive::Reader reader;
        uint64_t size;
    } cases[] = {
        { "the bytes end before the size given", pieceReader(cut, 65536), bytes.size() },
        { "a read fails halfway", pieceReader(bytes, 65536, 200000), bytes.size() },
        { "a read fails at once", pieceReader(bytes, 65536, 0), bytes.size() },
    };
    for (const auto& c : cases) {
        Archive r(c.reader, c.size);
        EXPECT_THROW(r.readText(), ArchiveError) << c.name;
    }
    // A count is checked against the size given, not against the bytes at hand.
    Archive r(pieceReader(bytes, 16), bytes.size());
    EXPECT_NO_THROW(r.requireAvailable(bytes.size()));
    EXPECT_THROW(r.requireAvailable(bytes.size() + 1), ArchiveError);
}

TEST(ArchiveTest, ShortTextsAndHeadersAcrossTheWindowEdgeReadAsFromMemory)
{
    // Records as a database stores them (headers, short texts, integers), over more than two
    // windows. Each leading offset moves the window's edges to other places in the records, so
    // the short forms read in place meet the edge at every byte of their own.
    for (size_t lead = 0; lead < 12; ++lead) {
        Archive w;
        for (size_t i = 0; i < lead; ++i)
            w.writeByte(0);
        size_t records = 0;
        while (w.bytes().size() < (size_t(600) << 10)) {
            w.header(records % 3 ? "SH" : "CH", 6);
            w.writeInt32(static_cast<int32_t>(records));
            w.writeComplementedText(std::string(records % 23, char('a' + records % 26)));
            w.writeText(std::string((records * 7) % 40, 'x'));
            w.writeInt64(int64_t(records) << 33);
            ++records;
        }
        const std::string bytes = w.bytes();
        Archive r(pieceReader(bytes, 4093), bytes.size());
        for (size_t i = 0; i < lead; ++i)
            r.readByte();
        for (size_t n = 0; n < records; ++n) {
            int32_t version = 0;
            ASSERT_EQ(r.header(n % 3 ? "SH" : "CH", 6, &version), kSerializeOk) << lead << " " << n;
            ASSERT_EQ(version, 6);
            ASSERT_EQ(r.readInt32(), static_cast<int32_t>(n));
            ASSERT_EQ(r.readComplementedText(), std::string(n % 23, char('a' + n % 26))) << lead << " " << n;
            ASSERT_EQ(r.readText(), std::string((n * 7) % 40, 'x')) << lead << " " << n;
            ASSERT_EQ(r.readInt64(), int64_t(n) << 33);
        }
        EXPECT_EQ(r.remaining(), 0u);
    }
}
