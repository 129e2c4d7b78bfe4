/*
 * Exports portfolios to XML and checks the bytes on disk, the result code and what must stay
 * untouched. The fixture fills a database with two portfolios through the ordinary add, modify and
 * sell calls; the tests export all or one of them and compare the file with a golden file, a list
 * of element names, or the attributes that Qt's XML reader finds. The fixture's contents and order
 * are part of those expectations, so a change there has to be carried into the golden file and the
 * element lists.
 */
#include "database_fixture.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <cerrno>
#include <map>

namespace {

// Two portfolios: a position (sold and held), an index, cash and margin debt in the first.
class ExportFixture : public ConnectedDatabase {
public:
    // The order of the calls matters: the filter test asks for the portfolios by the literal ids 1
    // and 2, which are "Growth" and "Income & Yield" in the order they are added here.
    ExportFixture()
    {
        clock.set(1299283200); // 2011-03-05 00:00 UTC
        growth = addPortfolio("Growth");
        BVPortfolioItem p;
        // The stored record is read first, so that modifyPortfolio gets its id and other fields
        // back unchanged and only the comment differs. The angle brackets in that comment make the
        // export escape them.
        getPortfolio(growth, p);
        p.comment = "Long term <core>";
        db.modifyPortfolio(conn, p);
        income = addPortfolio("Income & Yield");

        BVStockHoldingItem ibm;
        ibm.name = "ibm";
        ibm.qty = 100;
        ibm.buyPricePerShare = 15025;
        ibm.buyCommision = 995;
        ibm.perShareBuyTarget = 14000;
        ibm.perShareSellTarget = 17000;
        ibm.perShareStopLossTarget = 13000;
        ibm.marginable = true;
        ibm.mgnEquity = 50;
        ibm.mgnThreshold = 500;
        ibm.purchaseDate = 1299283200;
        ibm.comment = "first \"lot\"";
        int32_t id = 0, rest = 0;
        db.addStockHolding(conn, growth, ibm, id);
        // Selling 40 of the 100 shares splits the position into a sold and a held part. With the
        // index added next, the first portfolio therefore exports three BVStock elements, or two
        // when indexes are left out.
        db.sellHolding(conn, id, 40, 16000, 1095, 1300000000, rest);
        BVStockHoldingItem index;
        index.name = "^DJI";
        index.qty = 1;
        db.addStockHolding(conn, growth, index, id);
        db.addCashHolding(conn, growth, 1234567, "Money market", id);
        db.addMarginHolding(conn, growth, 250000, "", id);
        BVStockHoldingItem msft;
        msft.name = "MSFT";
        msft.qty = 10;
        db.addStockHolding(conn, income, msft, id);
    }
    void getPortfolio(int32_t id, BVPortfolioItem& p) { db.getPortfolio(conn, id, p); }

    int32_t growth = 0;
    int32_t income = 0;
};

std::string golden(const std::string& name)
{
    // The file is compared byte for byte, so a change in white space, attribute order or line ends
    // of the export also fails the test.
    return readFileBytes(std::string(BOURSELLE_TEST_DATA_DIR) + "/" + name);
}

// The element names of the export, one per line start ("<BVStock ", "<BVCash " ...).
std::vector<std::string> elementNames(const std::string& xml)
{
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = xml.find('<', at)) != std::string::npos) {
        // The name ends at the first blank, slash or bracket: "<BVCash name" gives "BVCash". For a
        // closing tag the slash comes at once, and the test below drops it along with the "<?xml"
        // line. A raw "<" inside an attribute value would be counted as an element, so an
        // unescaped "<core>" would show up as "core".
        size_t end = xml.find_first_of(" />", at + 1);
        if (xml[at + 1] != '/' && xml[at + 1] != '?')
            names.push_back(xml.substr(at + 1, end - at - 1));
        at = end;
    }
    return names;
}

} // namespace

TEST(BVDatabaseExportTest, AllPortfoliosMatchTheGoldenFile)
{
    ExportFixture t;
    // Building the fixture has already caused events and window commands; they are dropped here so
    // that the empty lists expected below speak of the export alone.
    t.clearRecords();
    std::string before = t.fileBytes();
    std::string path = t.home.file("export.xml");
    // Portfolio 0 stands for all portfolios. The three flags let cash, margin debt and indexes
    // through, and the last argument says whether an existing file may be replaced.
    ASSERT_EQ(t.db.exportPortfolios(t.conn, 0, true, true, true, path, false), BVDatabase::Ok);
    EXPECT_EQ(readFileBytes(path), golden("export_all.xml"));
    // Exporting changes nothing and tells nobody.
    EXPECT_EQ(t.fileBytes(), before);
    EXPECT_FALSE(t.db.isChanged());
    EXPECT_TRUE(t.listener.events.empty());
    EXPECT_TRUE(t.window.commands.empty());
}

TEST(BVDatabaseExportTest, FiltersAndSinglePortfolio)
{
    ExportFixture t;
    struct Case {
        const char* name;
        int32_t portfolio;
        bool cash;
        bool margin;
        bool indexes;
        // Opening tags only, in document order; nesting is not shown. "BVDatabase" is the root and
        // appears once, even when a single portfolio is exported.
        std::vector<std::string> elements;
    } cases[] = {
        { "everything", 0, true, true, true,
            { "BVDatabase", "BVPortfolio", "BVStock", "BVStock", "BVStock", "BVCash", "BVMargin",
                "BVPortfolio", "BVStock" } },
        { "no cash", 1, false, true, true,
            { "BVDatabase", "BVPortfolio", "BVStock", "BVStock", "BVStock", "BVMargin" } },
        { "no margin", 1, true, false, true,
            { "BVDatabase", "BVPortfolio", "BVStock", "BVStock", "BVStock", "BVCash" } },
        { "no indexes", 1, true, true, false,
            { "BVDatabase", "BVPortfolio", "BVStock", "BVStock", "BVCash", "BVMargin" } },
        { "second only, nothing else", 2, false, false, false, { "BVDatabase", "BVPortfolio", "BVStock" } },
    };
    for (const auto& c : cases) {
        // Each case writes a file of its own because the export below may not replace an existing
        // one.
        std::string path = t.home.file(std::string("filter-") + c.name + ".xml");
        ASSERT_EQ(t.db.exportPortfolios(t.conn, c.portfolio, c.cash, c.margin, c.indexes, path, false),
            BVDatabase::Ok)
            << c.name;
        std::string xml = readFileBytes(path);
        EXPECT_EQ(elementNames(xml), c.elements) << c.name;
        // The declaration has 21 characters and the line feed makes 22, so this also fixes the
        // line end after it.
        EXPECT_EQ(xml.substr(0, 22), "<?xml version=\"1.0\"?>\n") << c.name;
    }
}

TEST(BVDatabaseExportTest, ExistingFileMissingPortfolioAndFailedWrite)
{
    ExportFixture t;
    std::string path = t.home.file("export.xml");
    writeFileBytes(path, "old export");
    EXPECT_EQ(t.db.exportPortfolios(t.conn, 0, true, true, true, path, false), BVDatabase::NameClash);
    // Replacing is allowed here, yet the unknown portfolio must be noticed before the target is
    // touched: the old contents are still expected on the next line.
    EXPECT_EQ(t.db.exportPortfolios(t.conn, 99, true, true, true, path, true), BVDatabase::NotFound);
    EXPECT_EQ(readFileBytes(path), "old export");

    // A write that fails half-way leaves the old file as it was, and says why.
    setSafeSaveFailureForTesting("write", ENOSPC);
    EXPECT_EQ(t.db.exportPortfolios(t.conn, 0, true, true, true, path, true), BVDatabase::Failed);
    // The fault is switched off before the export further down that has to succeed with the same
    // path.
    setSafeSaveFailureForTesting("");
    EXPECT_EQ(readFileBytes(path), "old export");
    EXPECT_NE(t.db.lastErrorText().find("No space left on device"), std::string::npos)
        << t.db.lastErrorText();

    EXPECT_EQ(t.db.exportPortfolios(t.conn, 0, true, true, true, path, true), BVDatabase::Ok);
    EXPECT_EQ(readFileBytes(path), golden("export_all.xml"));
    // Permission to replace a file does not help when its folder is missing: the export reports a
    // failure.
    EXPECT_EQ(t.db.exportPortfolios(t.conn, 0, true, true, true, t.home.file("no/such/folder/x.xml"), true),
        BVDatabase::Failed);
}

TEST(BVDatabaseExportTest, NoPortfoliosGivesThreeAndWritesNothing)
{
    // A database with no portfolio at all: asking for all of them counts as not found, and no file
    // with an empty root element is left behind.
    ConnectedDatabase t;
    t.clearRecords();
    std::string path = t.home.file("export.xml");
    EXPECT_EQ(t.db.exportPortfolios(t.conn, 0, true, true, true, path, false), BVDatabase::NotFound);
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(t.listener.events.empty());
    EXPECT_TRUE(t.window.commands.empty());
}

TEST(BVDatabaseExportTest, NextExportRemovesLeftoversOfKilledExports)
{
    ExportFixture t;
    // What an export killed before its rename leaves beside its target, and files of the user.
    const std::vector<std::string> leftovers = { ".out.xml.saving-a1B2c3", ".other.xml.saving-ZZZZZZ" };
    // Each name misses the pattern of a leftover in one way: no ".saving-" part, no leading dot,
    // or five characters at the end instead of six.
    const std::vector<std::string> userFiles
        = { ".out.xml.backup", "out.xml.saving-a1B2c3", ".out.xml.saving-a1B2c" };
    for (const auto& name : leftovers)
        writeFileBytes(t.home.file(name), "<?xml half");
    for (const auto& name : userFiles)
        writeFileBytes(t.home.file(name), "mine");
    // The target is new.xml, while the leftovers belong to out.xml and other.xml: the clean-up
    // covers the folder, not just the file being written.
    ASSERT_EQ(
        t.db.exportPortfolios(t.conn, 0, true, true, true, t.home.file("new.xml"), true), BVDatabase::Ok);
    for (const auto& name : leftovers)
        EXPECT_FALSE(fileExists(t.home.file(name))) << name;
    for (const auto& name : userFiles)
        EXPECT_EQ(readFileBytes(t.home.file(name)), "mine") << name;
}

namespace {

// Every attribute of every element of an export, read by a conforming parser: "element/attribute"
// in document order, with the parser's error (empty when the file is well-formed).
struct ParsedExport {
    // A flat list rather than a map, because the same key comes back for each element of the same
    // name.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string error;
};

ParsedExport parseExport(const std::string& bytes)
{
    ParsedExport parsed;
    QXmlStreamReader reader(QByteArray::fromStdString(bytes));
    // The reader also reports its end after an error, so a malformed file stops the loop; what was
    // read up to there is kept beside the error text.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamAttribute& a : reader.attributes())
            parsed.attributes.emplace_back(
                (reader.name().toString() + u'/' + a.name().toString()).toStdString(),
                a.value().toString().toStdString());
    }
    if (reader.hasError())
        parsed.error = reader.errorString().toStdString();
    return parsed;
}

std::string attribute(const ParsedExport& parsed, const std::string& name, int occurrence = 0)
{
    // The count goes down only on a matching key, since the name is compared first: occurrence 0
    // gives the first match, 1 the second. The text returned after the loop tells an absent
    // attribute from an empty one.
    for (const auto& [key, value] : parsed.attributes)
        if (key == name && occurrence-- == 0)
            return value;
    return "(missing)";
}

} // namespace

// Texts stored before control characters were refused, or by older programs: the export still
// parses. Tabs and line breaks come back as they were; every other control character, and bytes
// that are no UTF-8, come back as U+FFFD.
TEST(BVDatabaseExportTest, ExportWithControlCharactersIsWellFormed)
{
    ConnectedDatabase t;
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string stored;
        std::string exported;
    };
    // Faulty UTF-8 is replaced byte by byte, so the three bytes of the surrogate give three
    // U+FFFD. U+FFFF is properly encoded but not allowed in XML, and its three bytes give just
    // one. The text with a NUL needs its length of 3 spelled out, or it would end after the "a".
    const Case cases[] = {
        { "tab and line feed", "a\tb\nc", "a\tb\nc" },
        { "start of heading", "x\x01y", "x" + fffd + "y" },
        { "escape sequence", "\x1b[31mred", fffd + "[31mred" },
        { "carriage return", "a\r\nb", "a" + fffd + "\nb" },
        { "nul inside", std::string("a\0b", 3), "a" + fffd + "b" },
        { "bytes of another encoding", "caf\xe9 \xff", "caf" + fffd + " " + fffd },
        { "cut sequence at the end", "\xc3", fffd },
        { "surrogate", "\xed\xa0\x80", fffd + fffd + fffd },
        { "non-character U+FFFF",
            "a\xef\xbf\xbf"
            "b",
            "a" + fffd + "b" },
        { "valid UTF-8 stays", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x88 <&>\"'",
            "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x88 <&>\"'" },
    };
    for (const Case& c : cases) {
        BVPortfolioItem p;
        // The suffix puts ASCII after the stored text, so the lone "\xc3" is tested here with a
        // wrong successor and in the comments at the very end of a text.
        p.name = c.stored + " portfolio";
        p.comment = c.stored;
        ASSERT_EQ(t.db.addPortfolio(t.conn, p), BVDatabase::Ok) << c.name;
        int32_t id = 0;
        BVStockHoldingItem position;
        position.name = "IBM";
        position.qty = 1;
        position.comment = c.stored;
        ASSERT_EQ(t.db.addStockHolding(t.conn, p.id, position, id), BVDatabase::Ok) << c.name;
        ASSERT_EQ(t.db.addCashHolding(t.conn, p.id, 100, c.stored, id), BVDatabase::Ok) << c.name;
        ASSERT_EQ(t.db.addMarginHolding(t.conn, p.id, 100, c.stored, id), BVDatabase::Ok) << c.name;

        const std::string path = t.home.file("controls.xml");
        // addPortfolio has put the new id into `p`. Exporting that portfolio alone makes the first
        // match of each attribute belong to this case, not to an earlier one.
        ASSERT_EQ(t.db.exportPortfolios(t.conn, p.id, true, true, true, path, true), BVDatabase::Ok)
            << c.name;
        const ParsedExport parsed = parseExport(readFileBytes(path));
        EXPECT_EQ(parsed.error, "") << c.name;
        EXPECT_EQ(attribute(parsed, "BVPortfolio/name"), c.exported + " portfolio") << c.name;
        EXPECT_EQ(attribute(parsed, "BVPortfolio/comment"), c.exported) << c.name;
        EXPECT_EQ(attribute(parsed, "BVStock/comment"), c.exported) << c.name;
        EXPECT_EQ(attribute(parsed, "BVCash/comment"), c.exported) << c.name;
        EXPECT_EQ(attribute(parsed, "BVMargin/comment"), c.exported) << c.name;
    }
    // The tab and the line feed are written as references, never as they are.
    const std::string xml = readFileBytes(t.home.file("controls.xml"));
    EXPECT_EQ(xml.find("\t"), std::string::npos);
    BVPortfolioItem p;
    p.name = "Lines";
    p.comment = "one\ttwo\nthree & four";
    ASSERT_EQ(t.db.addPortfolio(t.conn, p), BVDatabase::Ok);
    const std::string path = t.home.file("lines.xml");
    ASSERT_EQ(t.db.exportPortfolios(t.conn, p.id, true, true, true, path, true), BVDatabase::Ok);
    // An XML parser turns a literal tab or line feed in an attribute value into a blank. Only the
    // references &#9; and &#10; bring them back as they were.
    EXPECT_NE(readFileBytes(path).find("comment=\"one&#9;two&#10;three &amp; four\""), std::string::npos)
        << readFileBytes(path);
}
