/*
 * Runs text-reading functions and in-place string helpers through tables of small cases. The
 * searches work on a text and an int position: a hit moves the position just past the marker,
 * while a miss leaves position and output as they were, so a caller can try another marker from
 * the same place. The helpers rewrite the string they are given. The last test joins both through
 * a TextScanner, which keeps the text and the position itself.
 */
#include "market/text_scan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Shared by the skip and read tests. Skip rows leave expectOut empty, and their loop does not
// compare it.
struct ScanCase {
    const char* name;
    std::string text;
    int position;
    const char* marker;
    bool noCase;
    bool expectResult;
    int expectPosition;
    std::string expectOut; // for the reads
};

TEST(TextScan, SkipPast)
{
    // The expected position is the marker's start plus its length: in "abc<td>x" the marker starts
    // at 3 and has 4 bytes, giving 7. Positions outside the text, such as -1 or 4 in "abc", must
    // fail without being corrected.
    const ScanCase cases[] = {
        { "found moves just past", "abc<td>x", 0, "<td>", false, true, 7, "" },
        { "found at position", "<td>x", 0, "<td>", false, true, 4, "" },
        { "not found stays", "abcdef", 2, "zz", false, false, 2, "" },
        { "before position not found", "<a>bc", 1, "<a>", false, false, 1, "" },
        { "negative position", "abc", -1, "a", false, false, -1, "" },
        { "beyond end", "abc", 4, "a", false, false, 4, "" },
        { "case differs, exact", "ABC<TD>", 0, "<td>", false, false, 0, "" },
        { "case differs, no case", "ABC<TD>x", 0, "<td>", true, true, 7, "" },
        { "empty text", "", 0, "x", false, false, 0, "" },
        { "first of two", "a,b,c", 0, ",", false, true, 2, "" },
    };
    for (const ScanCase& c : cases) {
        int pos = c.position;
        bool r = textscan::skipPast(c.text, pos, c.marker, c.noCase);
        EXPECT_EQ(c.expectResult, r) << c.name;
        EXPECT_EQ(c.expectPosition, pos) << c.name;
    }
}

TEST(TextScan, ReadUntil)
{
    // A read needs a byte beyond the current one. In "ab," position 2 is the last byte, so the
    // read fails even though the comma is there; in "ab,x" the same position succeeds with an
    // empty field and moves to 3.
    const ScanCase cases[] = {
        { "reads up to marker", "abc,def", 0, ",", false, true, 4, "abc" },
        { "empty field", ",x", 0, ",", false, true, 1, "" },
        { "from middle", "ab,cd,ef", 3, ",", false, true, 6, "cd" },
        { "marker missing", "abcdef", 0, ",", false, false, 0, "unchanged" },
        { "at last byte fails though marker is there", "ab,", 2, ",", false, false, 2, "unchanged" },
        { "at second last byte works", "ab,x", 2, ",", false, true, 3, "" },
        { "one-byte text", ",", 0, ",", false, false, 0, "unchanged" },
        { "empty text", "", 0, ",", false, false, 0, "unchanged" },
        { "negative position", "a,b", -1, ",", false, false, -1, "unchanged" },
        { "no case", "name</TD>rest", 0, "</td>", true, true, 9, "name" },
        { "exact misses other case", "name</TD>rest", 0, "</td>", false, false, 0, "unchanged" },
    };
    for (const ScanCase& c : cases) {
        int pos = c.position;
        // The preset text separates a failed read, which must not touch out, from a successful
        // read of an empty field, which sets it to "".
        std::string out = "unchanged";
        bool r = textscan::readUntil(c.text, pos, c.marker, out, c.noCase);
        EXPECT_EQ(c.expectResult, r) << c.name;
        EXPECT_EQ(c.expectPosition, pos) << c.name;
        EXPECT_EQ(c.expectOut, out) << c.name;
    }
}

TEST(TextScan, AtMarkerAndReadRest)
{
    struct Case {
        const char* name;
        std::string text;
        int position;
        const char* marker;
        bool expect;
    } atCases[] = {
        { "marker at position", "a\"b", 1, "\"", true },
        { "marker later", "ab\"", 0, "\"", false },
        { "marker earlier only", "\"ab", 1, "\"", false },
        { "negative position", "\"", -1, "\"", false },
        { "empty text", "", 0, "\"", false },
    };
    // The cases are const, so atMarker cannot move the position it is given. It looks at that one
    // place and does not search ahead.
    for (const Case& c : atCases) {
        EXPECT_EQ(c.expect, textscan::atMarker(c.text, c.position, c.marker)) << c.name;
    }

    struct RestCase {
        const char* name;
        std::string text;
        int position;
        bool expect;
        std::string out;
    } restCases[] = {
        { "from start", "abc", 0, true, "abc" },
        { "from middle", "abcd", 2, true, "cd" },
        { "at last byte fails", "abc", 2, false, "unchanged" },
        { "empty", "", 0, false, "unchanged" },
    };
    for (const RestCase& c : restCases) {
        std::string out = "unchanged";
        EXPECT_EQ(c.expect, textscan::readRest(c.text, c.position, out)) << c.name;
        EXPECT_EQ(c.out, out) << c.name;
    }
}

struct HelperCase {
    const char* name;
    std::string input;
    std::string expect;
};

void runHelper(
    const char* helper, const std::function<void(std::string&)>& f, std::initializer_list<HelperCase> cases)
{
    // Each case works on its own copy because f edits its argument in place. The helper's name
    // goes into the message since one test may run several helpers.
    for (const HelperCase& c : cases) {
        std::string t = c.input;
        f(t);
        EXPECT_EQ(c.expect, t) << helper << ": " << c.name;
    }
}

TEST(TextHelpers, ToPlainText)
{
    // An entity is looked for in its exact lower-case form first, and only when that occurs are
    // all spellings replaced. Hence "A&AMP;B" stays, while "&amp;&AMP;" becomes "&&".
    runHelper("toPlainText", toPlainText,
        {
            { "tag pair around a word", "<b>word</b>", "word" },
            { "text around tags", "a<i>b</i>c", "abc" },
            { "unclosed < dropped, rest kept", "a<b c", "ab c" },
            { "lone >", "a>b", "a>b" },
            { "amp", "Johnson &amp; Johnson", "Johnson & Johnson" },
            { "nbsp", "a&nbsp;b", "a b" },
            { "eacute removed", "caf&eacute;", "caf" },
            { "all removed entities", "&aring;&auml;&iacute;&igrave;&ograve;&ouml;&szlig;x", "x" },
            { "upper-case entity alone stays", "A&AMP;B", "A&AMP;B" },
            { "upper-case entity replaced once the exact one occurs", "&amp;&AMP;", "&&" },
            { "other entity stays", "&lt;&quot;&#38;", "&lt;&quot;&#38;" },
            { "empty", "", "" },
            { "tag with attributes", "<a href=\"/q?s=X\">X</a>", "X" },
        });
}

TEST(TextHelpers, ReplaceNoCase)
{
    struct Case {
        const char* name;
        std::string text;
        const char* find;
        const char* replacement;
        std::string expect;
    } cases[] = {
        { "every case", "aXbxc", "x", "-", "a-b-c" },
        { "resumes after inserted text", "aa", "a", "aa", "aaaa" },
        { "longer marker", "<B>hi</b>", "<b>", "", "hi</b>" },
        { "not found", "abc", "z", "y", "abc" },
        { "empty find", "abc", "", "y", "abc" },
    };
    // The search goes on behind the inserted text. Replacing "a" with "aa" in "aa" therefore ends
    // at "aaaa"; searching the inserted text again would never finish. An empty find string leaves
    // the text alone.
    for (const Case& c : cases) {
        std::string t = c.text;
        replaceNoCase(t, c.find, c.replacement);
        EXPECT_EQ(c.expect, t) << c.name;
    }
}

TEST(TextHelpers, UnquoteAndFlattenLines)
{
    // Quotes go only when the text both starts and ends with one. A lone quote is first and last
    // byte at once, so it yields an empty string.
    runHelper("unquote", unquote,
        {
            { "word in quotes", "\"word\"", "word" },
            { "no quotes", "word", "word" },
            { "lone quote", "\"", "" },
            { "two quotes", "\"\"", "" },
            { "quote at start only", "\"word", "\"word" },
            { "empty", "", "" },
        });
    runHelper("flattenLines", flattenLines,
        {
            { "trims both ends", "  a b \t", "a b" },
            { "line feeds become spaces", "a\nb\nc", "a b c" },
            { "leading and trailing line feeds trimmed", "\na\n", "a" },
            { "only space", " \n ", "" },
        });
}

TEST(TextHelpers, TruncateDecimals)
{
    // Digits are cut, not rounded: "+0.3567" gives "+0.35". Everything later than two places after
    // the last point goes, including a trailing letter.
    runHelper("truncateDecimals", truncateDecimals,
        {
            { "four digits keep two", "12.3456", "12.34" },
            { "five digits keep two", "0.12345", "0.12" },
            { "two digits unchanged", "1.25", "1.25" },
            { "one digit unchanged", "1.5", "1.5" },
            { "no point unchanged", "1234", "1234" },
            { "N/A unchanged", "N/A", "N/A" },
            { "last point counts", "1.2.3456", "1.2.34" },
            { "signed", "+0.3567", "+0.35" },
            { "point at end", "12.", "12." },
            { "trailing text cut", "1.234B", "1.23" },
            { "empty", "", "" },
        });
}

TEST(TextHelpers, NumericOrNA)
{
    // One character other than a digit, point or space turns the whole value into N/A, so signed
    // numbers and thousands separators do not get through.
    runHelper("numericOrNA", numericOrNA,
        {
            { "decimal stays", "12.34", "12.34" },
            { "spaces allowed", " 12.34 ", " 12.34 " },
            { "N/A stays N/A", "N/A", "N/A" },
            { "letter", "12.3B", "N/A" },
            { "plus sign", "+1.00", "N/A" },
            { "minus sign", "-1.00", "N/A" },
            { "comma", "1,000", "N/A" },
            { "empty stays empty", "", "" },
        });
}

TEST(TextScanner, ScansAPieceOfText)
{
    // The order of calls matters. Counted from 0, the first skip ends at 12, on the quote before
    // the address, and the second at 21, on the link text. The reads then end at 35 and 53, the
    // end of the text; the last one needs the no-case form because the closing tag is in capitals.
    TextScanner scan("<td><a href=\"/q?s=X\">X</a></td><td>Name &amp; Co</TD>");
    std::string symbol;
    std::string name;
    ASSERT_TRUE(scan.skipPast("<td><a href="));
    ASSERT_TRUE(scan.skipPast(">"));
    ASSERT_TRUE(scan.readUntilNoCase("</a></td><td>", symbol));
    ASSERT_TRUE(scan.readUntilNoCase("</td>", name));
    TextScanner::toPlainText(name);
    EXPECT_EQ("X", symbol);
    EXPECT_EQ("Name & Co", name);
    int before = scan.position();
    EXPECT_FALSE(scan.skipPast("<td>"));
    EXPECT_EQ(before, scan.position());
    std::string t = "A-a";
    TextScanner::replaceNoCase(t, "a", "b");
    EXPECT_EQ("b-b", t);
}

} // namespace
