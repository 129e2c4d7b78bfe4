/*
 * Runs the preferences through real profile files in a temporary home: a test writes or omits the
 * file, loads it, changes fields, saves, and then compares the raw text or loads it into a second
 * object. Together the tests fix the key order, the defaults, the lenient reading of damaged
 * values and what a save does to the rest of the file. setFile comes before load and save, since
 * it tells the object and its sections which file to use.
 */
#include "view/prefs.h"

#include "base/paths.h"
#include "base/safe_save.h"
#include "testutil/temp_home.h"
#include "view/columns.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// The keys of section "General" in file order.
std::vector<std::string> generalKeys(const std::string& text)
{
    // Collects only what stands under the exact header "[General]". Any other line starting with a
    // bracket ends the section, so keys of neighbouring sections are not counted.
    std::vector<std::string> keys;
    std::istringstream in(text);
    std::string line;
    bool inGeneral = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inGeneral = line == "[General]";
            continue;
        }
        const size_t eq = line.find('=');
        // The test for an equals sign also guarantees that the line is not empty before its first
        // character is read.
        if (inGeneral && eq != std::string::npos && line[0] != '#')
            keys.push_back(line.substr(0, eq));
    }
    return keys;
}

// Compared as a whole with the keys found in the file, so a missing, additional or moved key
// fails. A new preference in this section has to be entered here at the position where save writes
// it.
const std::vector<std::string> kKeyOrder = {
    "HidePortfolios",
    "ShowFavorites",
    "ShowPortfolioSummary",
    "AlwaysOnTop",
    "ShowDisclaimer",
    "DefaultPortfolio",
    "ShowSoldView",
    "XPos",
    "YPos",
    "Width",
    "Height",
    "Market",
    "NewsItems",
    "NewsDuration",
    "HeldColumns",
    "SoldColumns",
    "HeldSortBy",
    "HeldSortAscending",
    "SoldSortBy",
    "SoldSortAscending",
    "AlternateRowColors",
    "ImportFile",
    "ImportMode",
    "ExportDir",
    "ExportDatabase",
    "ImportExportCash",
    "ImportExportMargin",
    "ImportExportIndex",
    "AlternateRowColorR",
    "AlternateRowColorG",
    "AlternateRowColorB",
    "SortedColumnColorR",
    "SortedColumnColorG",
    "SortedColumnColorB",
    "LastUpgradeCheck",
};

// Shared by the tests for an empty profile, a missing folder and reset(), which must all end in
// the same state. The checks do not stop at the first mismatch, so one run lists every field that
// differs.
void expectDefaults(const BVGeneralPrefs& p)
{
    EXPECT_FALSE(p.hidePortfolios);
    EXPECT_FALSE(p.showFavorites);
    EXPECT_TRUE(p.showPortfolioSummary);
    EXPECT_FALSE(p.alwaysOnTop);
    EXPECT_TRUE(p.showDisclaimer);
    EXPECT_EQ(p.defaultPortfolio, 0);
    EXPECT_FALSE(p.showSoldView);
    EXPECT_EQ(p.xPos, -32767);
    EXPECT_EQ(p.yPos, -32767);
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
    EXPECT_EQ(p.market, 0);
    EXPECT_EQ(p.heldColumns, (std::vector<int> { 0, 1, 3, 4, 8, 9, 14, 15 }));
    EXPECT_EQ(p.soldColumns, (std::vector<int> { 0, 1, 8, 14, 11, 73, 65, 15, 31 }));
    EXPECT_EQ(p.heldSortBy, 0);
    EXPECT_TRUE(p.heldSortAscending);
    EXPECT_TRUE(p.alternateRowColors);
    EXPECT_EQ(p.importFile, "");
    EXPECT_EQ(p.importMode, 0);
    EXPECT_TRUE(p.importExportCash);
    EXPECT_EQ(p.alternateRowColor, (RgbColor { 232, 248, 232 }));
    EXPECT_EQ(p.sortedColumnColor, (RgbColor { 240, 240, 240 }));
    EXPECT_EQ(p.lastUpgradeCheck, 0);
}

} // namespace

TEST(PrefsTest, EmptyProfileGivesDefaultsAndOneSaveWritesEveryKeyInOrder)
{
    TempHome home;
    BVPrefs prefs;
    prefs.setFile(home.file("Bourselle.ini"));
    // setFile was called on the outer object, and its general section has to know the path too.
    EXPECT_EQ(prefs.general.getFile(), home.file("Bourselle.ini"));
    EXPECT_EQ(prefs.general.getSection(), "General");
    prefs.load();
    expectDefaults(prefs.general);
    // No field was changed after loading, so this shows that save writes all keys and not just
    // modified ones.
    prefs.save();
    const std::string text = readFileBytes(home.file("Bourselle.ini"));
    EXPECT_EQ(generalKeys(text), kKeyOrder) << text;
    // The line break in the pattern fixes the end of the value; without it a longer list would
    // match too.
    EXPECT_NE(text.find("HeldColumns=0,1,3,4,8,9,14,15\n"), std::string::npos) << text;
    EXPECT_NE(text.find("XPos=-32767\n"), std::string::npos) << text;
    EXPECT_NE(text.find("AlternateRowColorG=248\n"), std::string::npos) << text;
}

TEST(PrefsTest, ValuesRoundTripAndOtherSectionsSurvive)
{
    TempHome home;
    // The file mixes a comment, a foreign section, an unknown key and a known one, because save
    // treats them differently: the first two survive, the unknown key goes.
    writeFileBytes(home.file("Bourselle.ini"),
        "# kept\n[Services]\nQuotes=127.0.0.1:8080\nHistory=\"a,b\"\n\n"
        "[General]\nMadeUp=1\nXPos=10\n; a Windows-style comment\n");
    BVPrefs prefs;
    prefs.setFile(home.file("Bourselle.ini"));
    prefs.load();
    EXPECT_EQ(prefs.general.xPos, 10);
    BVGeneralPrefs& g = prefs.general;
    g.hidePortfolios = true;
    g.defaultPortfolio = 42;
    g.yPos = -5;
    g.heldColumns = { 73, 0, 41 };
    g.soldColumns = { 5 };
    g.heldSortBy = 41;
    g.soldSortAscending = false;
    // Holds characters with a meaning in profile files, a line break, a tab and blanks at both
    // ends. The value has to come back unchanged, so this covers the escaping in both directions.
    g.importFile = " /tmp/with, comma;semi\\back\\slash #hash = sign\nsecond line\t[x] ";
    g.exportDir = "/home/ü/Exports";
    g.importMode = 2;
    g.alternateRowColor = { 1, 2, 3 };
    g.lastUpgradeCheck = 1700000000;
    prefs.save();

    const std::string text = readFileBytes(home.file("Bourselle.ini"));
    EXPECT_EQ(text.find("MadeUp"), std::string::npos) << "unknown keys vanish:\n" << text;
    EXPECT_NE(text.find("[Services]\nQuotes=127.0.0.1:8080\nHistory=\"a,b\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# kept"), std::string::npos) << text;
    EXPECT_EQ(generalKeys(text), kKeyOrder) << text;

    // A fresh object can only get the values from the file, whereas the first one would still have
    // them in memory.
    BVPrefs again;
    again.setFile(home.file("Bourselle.ini"));
    again.load();
    const BVGeneralPrefs& r = again.general;
    EXPECT_TRUE(r.hidePortfolios);
    EXPECT_EQ(r.defaultPortfolio, 42);
    EXPECT_EQ(r.yPos, -5);
    EXPECT_EQ(r.heldColumns, (std::vector<int> { 73, 0, 41 }));
    EXPECT_EQ(r.soldColumns, (std::vector<int> { 5 }));
    EXPECT_EQ(r.heldSortBy, 41);
    EXPECT_FALSE(r.soldSortAscending);
    EXPECT_EQ(r.importFile, g.importFile);
    EXPECT_EQ(r.exportDir, g.exportDir);
    EXPECT_EQ(r.importMode, 2);
    EXPECT_EQ(r.alternateRowColor, (RgbColor { 1, 2, 3 }));
    EXPECT_EQ(r.lastUpgradeCheck, 1700000000);
}

// Each case puts a few lines under "[General]" and checks what load makes of them. A damaged value
// never makes loading fail; it turns into a default, a cut value or zero.
TEST(PrefsTest, ReadRules)
{
    struct Case {
        const char* name;
        const char* lines;
        std::function<void(const BVGeneralPrefs&)> check;
    };
    const Case cases[] = {
        { "unsortable held sort column", "HeldSortBy=2\nSoldSortBy=30\n",
            [](const BVGeneralPrefs& p) {
                // Columns 2 and 30 cannot be sorted by, so both views fall back to column 0.
                EXPECT_EQ(p.heldSortBy, 0);
                EXPECT_EQ(p.soldSortBy, 0);
            } },
        { "invalid sort column", "HeldSortBy=78\nSoldSortBy=-1\n",
            [](const BVGeneralPrefs& p) {
                EXPECT_EQ(p.heldSortBy, 0);
                EXPECT_EQ(p.soldSortBy, 0);
            } },
        { "sortable sort column", "HeldSortBy=15\nSoldSortBy=73\n",
            [](const BVGeneralPrefs& p) {
                EXPECT_EQ(p.heldSortBy, 15);
                EXPECT_EQ(p.soldSortBy, 73);
            } },
        { "import mode out of range", "ImportMode=3\n",
            [](const BVGeneralPrefs& p) { EXPECT_EQ(p.importMode, 0); } },
        { "negative import mode", "ImportMode=-1\n",
            [](const BVGeneralPrefs& p) { EXPECT_EQ(p.importMode, 0); } },
        { "colour components cut to 8 bits",
            "AlternateRowColorR=300\nAlternateRowColorG=-1\nSortedColumnColorB=256\n",
            [](const BVGeneralPrefs& p) {
                // Only the low 8 bits count: 300 - 256 = 44, -1 becomes 255 and 256 becomes 0.
                // Components that are not in the file keep their defaults, such as 232 and 240.
                EXPECT_EQ(p.alternateRowColor, (RgbColor { 44, 255, 232 }));
                EXPECT_EQ(p.sortedColumnColor, (RgbColor { 240, 240, 0 }));
            } },
        { "old Columns key wins", "Columns=5,6\nHeldColumns=7\n",
            [](const BVGeneralPrefs& p) {
                // The old key takes precedence even though the new one comes later in the file.
                EXPECT_EQ(p.heldColumns, (std::vector<int> { 5, 6 }));
            } },
        { "blank old Columns key is ignored", "Columns=   \nHeldColumns=7\n",
            [](const BVGeneralPrefs& p) { EXPECT_EQ(p.heldColumns, (std::vector<int> { 7 })); } },
        { "unusable column lists give defaults", "HeldColumns=0,x\nSoldColumns=99\n",
            [](const BVGeneralPrefs& p) {
                // One bad entry discards the whole list. "0,x" gives the defaults and not a list
                // with just column 0.
                EXPECT_EQ(p.heldColumns, (std::vector<int> { 0, 1, 3, 4, 8, 9, 14, 15 }));
                EXPECT_EQ(p.soldColumns, (std::vector<int> { 0, 1, 8, 14, 11, 73, 65, 15, 31 }));
            } },
        { "last check above 31 bits reads back signed", "LastUpgradeCheck=3000000000\n",
            [](const BVGeneralPrefs& p) { EXPECT_EQ(p.lastUpgradeCheck, -1294967296); } },
        { "booleans are numbers", "HidePortfolios=7\nShowDisclaimer=0\nAlwaysOnTop=yes\n",
            [](const BVGeneralPrefs& p) {
                // Any number other than zero is true. A word such as "yes" has no digits, reads as
                // zero and is therefore false.
                EXPECT_TRUE(p.hidePortfolios);
                EXPECT_FALSE(p.showDisclaimer);
                EXPECT_FALSE(p.alwaysOnTop);
            } },
        { "lenient integers", "XPos= 12px\nYPos=-0\nWidth=abc\n",
            [](const BVGeneralPrefs& p) {
                // Leading blanks are skipped and reading stops at the first character that is not
                // a digit, so " 12px" gives 12. Text without a number gives 0.
                EXPECT_EQ(p.xPos, 12);
                EXPECT_EQ(p.yPos, 0);
                EXPECT_EQ(p.width, 0);
            } },
        { "long texts are cut to 259 characters",
            "ImportFile="
            "0123456789012345678901234567890123456789"
            "0123456789012345678901234567890123456789"
            "0123456789012345678901234567890123456789"
            "0123456789012345678901234567890123456789"
            "0123456789012345678901234567890123456789"
            "0123456789012345678901234567890123456789"
            "0123456789012345678901234567890123456789\n",
            [](const BVGeneralPrefs& p) { EXPECT_EQ(p.importFile.size(), 259u); } },
        { "names match without regard to case", "heldcolumns=5\nMARKET=2\n",
            [](const BVGeneralPrefs& p) {
                EXPECT_EQ(p.heldColumns, (std::vector<int> { 5 }));
                EXPECT_EQ(p.market, 2);
            } },
        { "enclosing quotes are not part of a text",
            "HeldColumns=\"0,1,3\"\nImportFile='/a b'\nExportDir=\"x\n",
            [](const BVGeneralPrefs& p) {
                // Only a matching pair, single or double, is removed. An opening quote without its
                // partner stays part of the text.
                EXPECT_EQ(p.heldColumns, (std::vector<int> { 0, 1, 3 }));
                EXPECT_EQ(p.importFile, "/a b");
                EXPECT_EQ(p.exportDir, "\"x");
            } },
        { "lines of other tools do not spoil the section", "; comment\ngarbage line\nMarket=3\n",
            [](const BVGeneralPrefs& p) { EXPECT_EQ(p.market, 3); } },
    };
    for (const Case& c : cases) {
        // Adds the name of the case to failures inside the lambda, which does not know it.
        SCOPED_TRACE(c.name);
        // Every case gets its own folder, so no file of an earlier case can be read.
        TempHome home;
        writeFileBytes(home.file("Bourselle.ini"), std::string("[General]\n") + c.lines);
        BVPrefs prefs;
        prefs.setFile(home.file("Bourselle.ini"));
        prefs.load();
        c.check(prefs.general);
    }
}

TEST(PrefsTest, LastUpgradeCheckStoresTheLow32Bits)
{
    TempHome home;
    BVPrefs prefs;
    prefs.setFile(home.file("Bourselle.ini"));
    // Bit 32 is lost on saving, which leaves 5. The second value does not fit a signed 32-bit
    // number and is stored as 3000000000 - 4294967296 = -1294967296.
    prefs.general.lastUpgradeCheck = 0x100000000LL + 5;
    prefs.save();
    EXPECT_NE(readFileBytes(home.file("Bourselle.ini")).find("LastUpgradeCheck=5\n"), std::string::npos);
    prefs.general.lastUpgradeCheck = 3000000000LL;
    prefs.save();
    EXPECT_NE(
        readFileBytes(home.file("Bourselle.ini")).find("LastUpgradeCheck=-1294967296\n"), std::string::npos);
}

TEST(PrefsTest, BaseSaveDeletesTheSectionAndResetRestoresDefaults)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.ini"), "[General]\nXPos=1\n[Services]\nA=1\n");
    // The base class is used directly here, so the section has to be set by hand as well as the
    // file.
    Prefs base;
    base.setFile(home.file("Bourselle.ini"));
    base.setSection("General");
    EXPECT_EQ(base.readInt("XPos", 9), 1);
    EXPECT_EQ(base.readString("Nope", "dflt"), "dflt");
    base.writeString("Note", "kept until flushed");
    // writeString changes only the copy in memory; the file stays as it was until flush.
    EXPECT_EQ(readFileBytes(home.file("Bourselle.ini")).find("Note"), std::string::npos);
    base.flush();
    EXPECT_NE(readFileBytes(home.file("Bourselle.ini")).find("Note=kept until flushed"), std::string::npos);
    // The base class has no fields of its own to write, so its save leaves the section without
    // keys, including the one just flushed.
    base.save();
    const std::string text = readFileBytes(home.file("Bourselle.ini"));
    EXPECT_EQ(text.find("XPos"), std::string::npos) << text;
    EXPECT_NE(text.find("[Services]\nA=1"), std::string::npos) << text;

    BVGeneralPrefs g;
    g.xPos = 5;
    // An emptied list shows that reset really fills the columns in again.
    g.heldColumns.clear();
    g.reset();
    expectDefaults(g);
    std::vector<int> out;
    g.getHeldColumns(out);
    EXPECT_EQ(out, ColumnCatalogue::defaultColumns(true));
    // out still holds the held columns at this point, so the comparison also shows that the getter
    // replaces the contents instead of appending.
    g.getSoldColumns(out);
    EXPECT_EQ(out, ColumnCatalogue::defaultColumns(false));
}

TEST(PrefsTest, MissingFolderIsNotAnError)
{
    TempHome home;
    BVPrefs prefs;
    prefs.setFile(home.file("no/such/folder/Bourselle.ini"));
    prefs.load();
    expectDefaults(prefs.general);
    // The call must neither fail nor create the folder; the settings are simply not stored.
    prefs.save(); // ignored
    EXPECT_FALSE(fileExists(home.file("no/such/folder/Bourselle.ini")));
}

TEST(PrefsTest, SectionWrittenInAnotherCaseIsRewrittenInPlace)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.ini"), "[general]\nxpos=3\nOld=1\n[Services]\nA=1\n");
    BVPrefs prefs;
    prefs.setFile(home.file("Bourselle.ini"));
    prefs.load();
    EXPECT_EQ(prefs.general.xPos, 3);
    prefs.save();
    const std::string text = readFileBytes(home.file("Bourselle.ini"));
    // rfind with position 0 tests whether the text starts with the pattern. The header keeps the
    // spelling found in the file, while the keys below it are written in their usual case and
    // order.
    EXPECT_EQ(text.rfind("[general]\nHidePortfolios=0\n", 0), 0u) << text;
    EXPECT_EQ(text.find("Old="), std::string::npos) << text;
    // A second header in the usual spelling would mean that the section had been added again
    // instead of replaced.
    EXPECT_EQ(text.find("[General]"), std::string::npos) << text;
    EXPECT_NE(text.find("[Services]\nA=1"), std::string::npos) << text;
}

TEST(PrefsTest, FailedWriteKeepsTheOldProfile)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.ini"), "[General]\nXPos=1\n");
    BVPrefs prefs;
    prefs.setFile(home.file("Bourselle.ini"));
    prefs.load();
    prefs.general.xPos = 2;
    // Makes the save fail at its rename step. The setting lies outside the prefs object, so it is
    // cleared before the next save, which is meant to succeed.
    setSafeSaveFailureForTesting("rename");
    prefs.save(); // not reported
    setSafeSaveFailureForTesting("");
    // Comparing all bytes also rules out a file that was emptied or written halfway. The new
    // position stays in memory, so the second save can still store it.
    EXPECT_EQ(readFileBytes(home.file("Bourselle.ini")), "[General]\nXPos=1\n");
    prefs.save();
    BVPrefs again;
    again.setFile(home.file("Bourselle.ini"));
    again.load();
    EXPECT_EQ(again.general.xPos, 2);
}

TEST(PrefsTest, OddLinesAreKeptAsComments)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.ini"), "; note\n[Services]\nA[x=1\nB=2\n[General]\nXPos=4\n");
    BVPrefs prefs;
    prefs.setFile(home.file("Bourselle.ini"));
    prefs.load();
    EXPECT_EQ(prefs.general.xPos, 4);
    prefs.save();
    const std::string text = readFileBytes(home.file("Bourselle.ini"));
    // Lines that do not read as an entry get a "#" in front and stay where they were, while B=2
    // beside them is left alone. The save also puts an empty line before the section header.
    EXPECT_EQ(text.rfind("#; note\n\n[Services]\n#A[x=1\nB=2\n", 0), 0u) << text;
}

TEST(PrefsTest, AlertSettingsLiveInTheirOwnSectionBesideGeneral)
{
    TempHome home;
    BVPrefs prefs;
    prefs.setFile(home.file("Bourselle.ini"));
    prefs.load();
    EXPECT_TRUE(prefs.alerts.notify); // on unless turned off
    prefs.alerts.notify = false;
    prefs.general.xPos = 7;
    prefs.save();
    const std::string text = readFileBytes(home.file("Bourselle.ini"));
    // The new section must not add its key to the general one, so the key list stays the same.
    EXPECT_EQ(generalKeys(text), kKeyOrder) << text;
    EXPECT_NE(text.find("[Alerts]\nNotify=0\n"), std::string::npos) << text;

    BVPrefs again;
    again.setFile(home.file("Bourselle.ini"));
    again.load();
    EXPECT_FALSE(again.alerts.notify);
    EXPECT_EQ(again.general.xPos, 7);
    // A section written by another hand, in another case, is read and rewritten in place.
    writeFileBytes(home.file("Bourselle.ini"), "[General]\nXPos=3\n[alerts]\nMadeUp=1\nNotify=0\n");
    // The object is loaded a second time, now from the replaced file, where the section name is in
    // lower case.
    again.load();
    EXPECT_FALSE(again.alerts.notify);
    again.alerts.notify = true;
    again.save();
    const std::string rewritten = readFileBytes(home.file("Bourselle.ini"));
    // The entry follows directly after the header in its old spelling, so the section was
    // rewritten in place, and the unknown key is dropped as in the general section.
    EXPECT_NE(rewritten.find("[alerts]\nNotify=1\n"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("MadeUp"), std::string::npos) << rewritten;
}
