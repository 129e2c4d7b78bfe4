/*
 * Checks the catalogue of display columns, ids 0 to 77, and the comma-separated text form of a
 * list of those ids. Selected rows are compared field by field, then sweeps over the id range pin
 * down which columns are unsortable, start descending or hold text. The category tests count how
 * often each column is listed, and the last test covers default lists, formatting and parsing,
 * including what happens to damaged text. The tests share no state of their own, so each can run
 * alone.
 */
#include "view/columns.h"

#include <gtest/gtest.h>

#include <set>

using namespace ColumnCatalogue;

TEST(ColumnCatalogueTest, SpotChecksOfTheTable)
{
    struct Case {
        int id;
        const char* name;
        const char* description;
        int width;
        ColumnAlignment align;
        bool sortable;
        bool ascending;
        bool text;
    };
    // Texts are compared exactly, so the trailing blank in "Trade " is part of the expected name.
    // The last two rows lie one step outside either end of the id range and fix the answers for an
    // unknown id: empty texts, width 0, left aligned, neither sortable nor text, but ascending
    // first.
    const Case cases[] = {
        { 0, "Symbol", "Security's ticker symbol", 50, ColumnAlignment::Left, true, true, true },
        { 1, "Name", "Name of security", 107, ColumnAlignment::Left, true, true, true },
        { 2, "Time", "Time of last trade", 50, ColumnAlignment::Centre, false, true, false },
        { 3, "Trade ", "Last trade value", 45, ColumnAlignment::Right, true, true, false },
        { 4, "Change", "Change in trade value from last close", 60, ColumnAlignment::Centre, true, false,
            false },
        { 9, "Curr Value", "Current total value of held position (less buy commision)", 75,
            ColumnAlignment::Right, true, true, false },
        { 15, "Gain", "Gain realized for this position", 50, ColumnAlignment::Right, true, false, false },
        { 24, "52-wk Range", "52 week range", 65, ColumnAlignment::Centre, false, true, false },
        { 32, "Comment", "Comment", 60, ColumnAlignment::Left, true, true, true },
        { 41, "Alert", "Buy/sell recommendation", 40, ColumnAlignment::Left, true, true, true },
        { 59, "% Sell Dist", "Distance (absolute & %age) of last trade from target per-share sell price", 50,
            ColumnAlignment::Centre, true, true, false },
        { 67, "Sale Comm", "Commision paid on sale", 60, ColumnAlignment::Right, true, true, false },
        { 73, "Sale Value", "Total value of sold position (less sales commission)", 50,
            ColumnAlignment::Right, true, true, false },
        { 74, "Currency", "Currency the security trades in", 50, ColumnAlignment::Left, true, true, true },
        { 77, "Currency gain",
            "Part of the gain in base due to the exchange rate: purchase amount times the change of the rate",
            80, ColumnAlignment::Right, true, false, false },
        // not a column
        { -1, "", "", 0, ColumnAlignment::Left, false, true, false },
        { 78, "", "", 0, ColumnAlignment::Left, false, true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(columnName(c.id), c.name) << c.id;
        EXPECT_EQ(columnDescription(c.id), c.description) << c.id;
        EXPECT_EQ(columnWidth(c.id), c.width) << c.id;
        EXPECT_EQ(columnAlignment(c.id), c.align) << c.id;
        EXPECT_EQ(isSortableColumn(c.id), c.sortable) << c.id;
        EXPECT_EQ(ascendingFirst(c.id), c.ascending) << c.id;
        EXPECT_EQ(isTextColumn(c.id), c.text) << c.id;
        EXPECT_EQ(isValidColumn(c.id), c.id >= 0 && c.id <= 77) << c.id;
    }
}

TEST(ColumnCatalogueTest, SetsOfSpecialColumns)
{
    std::set<int> unsortable, descending, text;
    for (int id = -5; id < 80; ++id) {
        // Ids outside the table also report as not sortable, so without the validity check -5 to
        // -1, 78 and 79 would land in this set. The other two sets need no such check, because an
        // unknown id is ascending first and not text.
        if (isValidColumn(id) && !isSortableColumn(id))
            unsortable.insert(id);
        if (!ascendingFirst(id))
            descending.insert(id);
        if (isTextColumn(id))
            text.insert(id);
    }
    EXPECT_EQ(unsortable, (std::set<int> { 2, 20, 21, 22, 24, 30 }));
    EXPECT_EQ(descending, (std::set<int> { 4, 15, 16, 35, 36, 58, 76, 77 }));
    EXPECT_EQ(text, (std::set<int> { 0, 1, 32, 34, 41, 74 }));
    std::set<std::string> names;
    // The set drops duplicates, so 78 survivors prove that no two columns share a name.
    for (int id = 0; id < kColumnCount; ++id)
        names.insert(columnName(id));
    EXPECT_EQ(names.size(), 78u) << "every short name is different";
}

TEST(ColumnCatalogueTest, CategoriesCoverEveryColumnOnceExcept56And57)
{
    EXPECT_EQ(categoryName(0), "Basic Information");
    EXPECT_EQ(categoryName(5), "User Supplied Information");
    EXPECT_EQ(categoryName(7), "All Columns");
    EXPECT_EQ(categoryName(8), "");
    EXPECT_EQ(categoryColumns(0), (std::vector<int> { 0, 1, 34, 74 }));
    EXPECT_EQ(categoryColumns(4), (std::vector<int> { 2, 3, 4, 26, 27, 47, 28, 29, 30, 62, 63, 64 }));
    std::vector<int> seen(kColumnCount, 0);
    // Index 7 is left out because it lists all columns and would raise each count by one. A count
    // of 2 would mean that two categories claim the same column.
    for (int index = 0; index < 7; ++index)
        for (int id : categoryColumns(index))
            ++seen[static_cast<size_t>(id)];
    for (int id = 0; id < kColumnCount; ++id)
        EXPECT_EQ(seen[static_cast<size_t>(id)], id == 56 || id == 57 ? 0 : 1) << "column " << id;
    const std::vector<int> all = categoryColumns(7);
    // Fatal on purpose: the loop below indexes up to 77 and must not run on a shorter list.
    ASSERT_EQ(all.size(), 78u);
    for (int id = 0; id < kColumnCount; ++id)
        EXPECT_EQ(all[static_cast<size_t>(id)], id);
    EXPECT_TRUE(categoryColumns(-1).empty());
}

TEST(ColumnCatalogueTest, StoredColumnLists)
{
    // Both lists double as the expected fallback in the parsing cases below, where the view flag
    // selects between them.
    const std::vector<int> held = defaultColumns(true);
    const std::vector<int> sold = defaultColumns(false);
    EXPECT_EQ(held, (std::vector<int> { 0, 1, 3, 4, 8, 9, 14, 15 }));
    EXPECT_EQ(sold, (std::vector<int> { 0, 1, 8, 14, 11, 73, 65, 15, 31 }));
    EXPECT_EQ(formatColumnList({ 0, 1, 3 }), "0,1,3");
    EXPECT_EQ(formatColumnList({}), "");

    struct Case {
        const char* text;
        bool heldView;
        std::vector<int> expected;
    };
    // Empty pieces are skipped and duplicates stay. A piece needs only a leading number, so "3x"
    // gives 3, but one without a number, such as "x" or a lone blank between commas, discards the
    // whole list for the view's default. Numbers outside the table, even one too long for an int,
    // are dropped singly: "0,99,-1,5" leaves 0 and 5. If nothing remains, the default applies as
    // well.
    const Case cases[] = {
        { "0,1,3", true, { 0, 1, 3 } },
        { "  5,4  ", true, { 5, 4 } },
        { "0,,1,,,2", true, { 0, 1, 2 } },
        { ",7,", false, { 7 } },
        { "3x,4", true, { 3, 4 } },
        { " +2, -0,9", true, { 2, 0, 9 } },
        { "1,1,1", true, { 1, 1, 1 } },
        { "0,1,x,3", true, held },
        { "0,1,x,3", false, sold },
        { "0,99,-1,5", true, { 0, 5 } },
        { "99,-1", true, held },
        { "99,-1", false, sold },
        { "", true, held },
        { "   ", false, sold },
        { "0, ,1", true, held },
        { "12345678901234567890,2", true, { 2 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseColumnList(c.text, c.heldView), c.expected)
            << "'" << c.text << "' held " << c.heldView;
    // Round trip for each id in both positions: id 5 is written as "5,72" and must come back as 5
    // and 72, in that order.
    for (int id = 0; id < kColumnCount; ++id)
        EXPECT_EQ(
            parseColumnList(formatColumnList({ id, 77 - id }), true), (std::vector<int> { id, 77 - id }));
}
