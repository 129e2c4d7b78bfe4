/*
 * Checks the order in which holdings are listed for a chosen column and direction. Small lists of
 * cash, margin and stock entries are built with known ids, sorted, and read back as id sequences.
 * Most cases go through a helper that sorts clones by two routes, the comparer in the list's own
 * sort and the key-based sortHoldings, and demands the same result from both. Further tests check
 * the key comparison itself for mathematical consistency and compare random lists with a plain
 * exchange sort. Ids follow the stored order in the tie checks, which is how a lost tie order
 * shows up.
 */
#include "view/comparer.h"

#include "data/lists.h"
#include "holding_fixtures.h"
#include "view/columns.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

// The context carries the locale and the current time; taking the time from testNow keeps the
// clock out of the results.
CellContext english()
{
    return CellContext(englishLocale(), testNow());
}

// Starts from the shared held-position fixture and overrides only what the tests sort by. The
// trade price is passed as quote text, so a case can also supply "" or "N/A".
std::unique_ptr<BVStockHoldingItem> position(
    int32_t id, const std::string& symbol, const std::string& name, const std::string& trade = "10.00")
{
    auto p = std::make_unique<BVStockHoldingItem>(heldPosition(symbol));
    p->id = id;
    p->quote.edit().name = name;
    p->quote.edit().lastTrade = trade;
    return p;
}

std::vector<int32_t> ids(const BVHoldingItemList& list)
{
    std::vector<int32_t> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.at(i)->id);
    return out;
}

// Sorts both ways, through the generic list sort with the comparer and through sortHoldings, which
// must agree, ties included.
std::vector<int32_t> sortedIds(std::vector<std::unique_ptr<BVHoldingItem>> items, int column, bool ascending)
{
    // Each route gets its own clones because sorting rearranges a list in place; a shared list
    // would hand the second route input that is already sorted and hide differences in ties.
    BVHoldingItemList viaComparer, viaKeys;
    for (const auto& item : items) {
        viaComparer.add(item->clone());
        viaKeys.add(item->clone());
    }
    viaComparer.sort(BVHoldingItemComparer(column, ascending, english()));
    sortHoldings(viaKeys, column, ascending, english());
    // This expectation is not fatal, so the helper still returns the comparer's order and the
    // caller's own check reports too.
    EXPECT_EQ(ids(viaKeys), ids(viaComparer)) << "column " << column << " ascending " << ascending;
    return ids(viaComparer);
}

// Takes the pointers by value and moves them in, since a unique_ptr can't be copied out of an
// initializer list. The comma fold runs left to right, so the argument order becomes the stored
// order that the tie cases rely on.
template <typename... T> std::vector<std::unique_ptr<BVHoldingItem>> holdings(T... items)
{
    std::vector<std::unique_ptr<BVHoldingItem>> out;
    (out.push_back(std::move(items)), ...);
    return out;
}

} // namespace

TEST(ComparerTest, KindsAndIndexesComeFirstWhateverTheColumn)
{
    useNewYorkTime();
    // Text and numeric columns are mixed here to show that the leading groups ignore both column
    // and direction: cash (4), margin (2), index (3), then the ordinary stocks.
    for (int column : { 0, 1, 3, 4, 15, 32, 41, 73 }) {
        for (bool ascending : { true, false }) {
            const auto order
                = sortedIds(holdings(position(1, "MSFT", "Microsoft", "25.00"), marginEntry(2, 5000, "loan"),
                                position(3, "^DJI", "Dow", "12000"), cashEntry(4, 100, "cash"),
                                position(5, "AAPL", "Apple", "350.00")),
                    column, ascending);
            // Fatal on purpose: the next check takes the first three elements by iterator. The
            // last two are left out there because their order does depend on the column.
            ASSERT_EQ(order.size(), 5u);
            EXPECT_EQ(
                std::vector<int32_t>(order.begin(), order.begin() + 3), (std::vector<int32_t> { 4, 2, 3 }))
                << "column " << column << " ascending " << ascending;
        }
    }
    // Within the ordinary stocks the column decides again: 25.00 goes before 350.00 ascending and
    // after it descending.
    EXPECT_EQ(
        sortedIds(holdings(position(1, "MSFT", "Microsoft", "25.00"), position(5, "AAPL", "Apple", "350.00")),
            3, true),
        (std::vector<int32_t> { 1, 5 }));
    EXPECT_EQ(
        sortedIds(holdings(position(1, "MSFT", "Microsoft", "25.00"), position(5, "AAPL", "Apple", "350.00")),
            3, false),
        (std::vector<int32_t> { 5, 1 }));
}

TEST(ComparerTest, TextColumns)
{
    useNewYorkTime();
    struct Case {
        const char* name;
        int column;
        bool ascending;
        std::vector<int32_t> expected;
    };
    // A lambda rather than one shared vector, because sortedIds takes ownership of the items and
    // each case needs a new set.
    auto make = [] {
        return holdings(position(1, "ZED", "Same"), position(2, "ABC", "Same"), position(3, "[X", "alpha"),
            position(4, "9A", "Beta"), position(5, "abc", "Zulu"));
    };
    // By plain character codes "[X" would follow "ZED"; counted as "#" it goes before "9A". The
    // name column shows that its symbol tie-break turns with the direction: the two "Same" rows
    // are ABC, ZED (2, 1) ascending and ZED, ABC (1, 2) descending.
    const Case cases[] = {
        { "symbol: [ sorts as # before digits, lower case after upper", 0, true, { 3, 4, 2, 1, 5 } },
        { "symbol descending", 0, false, { 5, 1, 2, 4, 3 } },
        { "name ties by symbol ascending", 1, true, { 4, 2, 1, 5, 3 } },
        { "name ties by symbol descending", 1, false, { 3, 5, 1, 2, 4 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sortedIds(make(), c.column, c.ascending), c.expected) << c.name;

    const BVHoldingItemComparer bySymbol(0, true, english());
    const auto a = position(1, "IBM", "x"), b = position(2, "IBM", "y"), prefix = position(3, "IB", "z");
    EXPECT_EQ(bySymbol.compare(a.get(), b.get()), 0) << "equal symbols tie";
    EXPECT_EQ(bySymbol.compare(prefix.get(), a.get()), -1) << "a prefix goes first";
    EXPECT_EQ(BVHoldingItemComparer(1, true, english()).compare(a.get(), b.get()), -1);
    const auto sameName = position(4, "IBN", "x");
    // Both names are "x", so the symbols decide, and IBN follows IBM. The symbol column has no
    // such second criterion, which is why a and b tie there despite different names.
    EXPECT_EQ(BVHoldingItemComparer(1, true, english()).compare(sameName.get(), a.get()), 1) << "tie on name";
}

TEST(ComparerTest, NumericColumns)
{
    useNewYorkTime();
    auto gain
        = [](int32_t id, const char* trade) { return position(id, "S" + std::to_string(id), "n", trade); };
    // Bought at 120.00: 130 gains, 110 loses; without a buy price there is no gain at all.
    auto noGain = gain(2, "130.00");
    // The trade price of 130.00 stays, so only the missing buy price separates this row from row
    // 3. With no gain to compare it counts as 0 and lands between the gains and the loss of row 1.
    noGain->buyPricePerShare = 0;
    EXPECT_EQ(sortedIds(holdings(gain(1, "110.00"), std::move(noGain), gain(3, "130.00"), gain(4, "150.00")),
                  15, false),
        (std::vector<int32_t> { 4, 3, 2, 1 }));
    auto change = [](int32_t id, const char* trade, const char* percent) {
        auto p = position(id, "S" + std::to_string(id), "n", trade);
        p->quote.edit().changePercent = percent;
        return p;
    };
    // Row 2 has a change of +1.00% but an empty trade price, so it goes before even the -5.00% row
    // instead of between the other two.
    EXPECT_EQ(
        sortedIds(
            holdings(change(1, "10", "-5.00%"), change(2, "", "+1.00%"), change(3, "10", "+2.50%")), 4, true),
        (std::vector<int32_t> { 2, 1, 3 }))
        << "no trade price sorts below every change";

    // Results are exactly -1, 0 or 1. Descending flips the sign for different values but leaves a
    // tie at 0, and that 0 is what lets a stable sort keep stored order in both directions.
    const BVHoldingItemComparer asc(3, true, english()), desc(3, false, english());
    const auto low = position(1, "A", "a", "5"), high = position(2, "B", "b", "6"),
               same = position(3, "C", "c", "5");
    EXPECT_EQ(asc.compare(low.get(), high.get()), -1);
    EXPECT_EQ(asc.compare(high.get(), low.get()), 1);
    EXPECT_EQ(desc.compare(low.get(), high.get()), 1);
    EXPECT_EQ(desc.compare(high.get(), low.get()), -1);
    EXPECT_EQ(asc.compare(low.get(), same.get()), 0);
    EXPECT_EQ(desc.compare(low.get(), same.get()), 0);
}

TEST(ComparerTest, TiesKeepTheStoredOrder)
{
    useNewYorkTime();
    struct Case {
        const char* name;
        std::vector<std::unique_ptr<BVHoldingItem>> items;
        int column;
        bool ascending;
        std::vector<int32_t> expected;
    };
    // Not const, because the items are moved out of each case when it runs. The third case shows
    // that descending is not ascending reversed: 7, 5, 7 gives ids 1, 3, 2, with the equal pair
    // still in stored order. In the last case "" and "N/A" both count as 0, so rows 1, 2 and 4 tie
    // ahead of the 1.
    Case cases[] = {
        { "equal pair before a smaller value",
            holdings(position(1, "A", "a", "7"), position(2, "B", "b", "7"), position(3, "C", "c", "5")), 3,
            true, { 3, 1, 2 } },
        { "equal pair before a larger value",
            holdings(position(1, "A", "a", "7"), position(2, "B", "b", "7"), position(3, "C", "c", "9")), 3,
            true, { 1, 2, 3 } },
        { "descending keeps ties in stored order too",
            holdings(position(1, "A", "a", "7"), position(2, "B", "b", "5"), position(3, "C", "c", "7")), 3,
            false, { 1, 3, 2 } },
        { "equal cash amounts", holdings(cashEntry(1, 5, "x"), cashEntry(2, 5, "y"), cashEntry(3, 1, "z")), 9,
            true, { 3, 1, 2 } },
        { "equal symbols", holdings(position(1, "IBM", "b"), position(2, "AA", "x"), position(3, "IBM", "a")),
            0, false, { 1, 3, 2 } },
        { "empty cells all sort as 0",
            holdings(position(1, "A", "a", ""), position(2, "B", "b", "N/A"), position(3, "C", "c", "1"),
                position(4, "D", "d", "")),
            3, true, { 1, 2, 4, 3 } },
    };
    for (Case& c : cases)
        EXPECT_EQ(sortedIds(std::move(c.items), c.column, c.ascending), c.expected) << c.name;
}

TEST(ComparerTest, KeyOrderIsAStrictWeakOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<HoldingSortKey> keys;
    // NaN is the hard value here. With a bare "<" it would tie with 0.0 and with infinity although
    // 0.0 is below infinity, so ties would not be transitive and std sorts would have undefined
    // behaviour. Both zeros are present because they must tie as well.
    for (double value : { nan, 0.0, -0.0, 1.5, -200.0, inf, -inf, nan }) {
        HoldingSortKey key;
        key.rank = 3;
        key.value = value;
        keys.push_back(key);
    }
    // The list includes an empty text, a prefix pair, a duplicate and bytes above 127, whose order
    // could differ if signed and unsigned character comparisons were mixed.
    for (const char* text : { "", "IBM", "IBM", "IB", "#Cash", "\xe9t\xe9", "a" }) {
        HoldingSortKey key;
        key.rank = 3;
        key.text = text;
        // The symbol alternates with the key's position, so the two "IBM" texts get "A" and "B".
        // They differ only through the symbol and so exercise the tie-break of the name column.
        key.symbol = keys.size() % 2 ? "A" : "B";
        keys.push_back(key);
    }
    for (int rank : { 1, 2 }) {
        HoldingSortKey key;
        key.rank = rank;
        keys.push_back(key);
    }
    // Turns the 1.5 key into an index entry, so that the index flag takes part in the comparisons
    // next to other keys of the same rank.
    keys[3].index = true;

    // Irreflexive, asymmetric, and both "before" and "tied" are transitive, for every column kind
    // and direction (the numeric keys carry empty texts, the text keys the value 0).
    for (int column : { 0, 1, 3 }) {
        for (bool ascending : { true, false }) {
            auto less = [&](const HoldingSortKey& a, const HoldingSortKey& b) {
                return compareSortKeys(a, b, column, ascending) < 0;
            };
            auto tied = [&](const HoldingSortKey& a, const HoldingSortKey& b) {
                return !less(a, b) && !less(b, a);
            };
            for (size_t i = 0; i < keys.size(); ++i) {
                EXPECT_FALSE(less(keys[i], keys[i])) << i << " column " << column;
                EXPECT_EQ(compareSortKeys(keys[i], keys[i], column, ascending), 0) << i;
                for (size_t j = 0; j < keys.size(); ++j) {
                    // Swapping the arguments must negate the result exactly. This also rules out a
                    // pair where both sides claim to come first.
                    EXPECT_EQ(compareSortKeys(keys[i], keys[j], column, ascending),
                        -compareSortKeys(keys[j], keys[i], column, ascending))
                        << i << " " << j << " column " << column << " ascending " << ascending;
                    // Going through all triples is affordable with 17 keys: 4,913 combinations for
                    // each of the six pairs of column and direction.
                    for (size_t k = 0; k < keys.size(); ++k) {
                        if (less(keys[i], keys[j]) && less(keys[j], keys[k])) {
                            EXPECT_TRUE(less(keys[i], keys[k])) << i << " " << j << " " << k;
                        }
                        // Transitive ties are what separates a strict weak order from a mere
                        // partial order; without them the result would depend on which pairs the
                        // sort happens to compare.
                        if (tied(keys[i], keys[j]) && tied(keys[j], keys[k])) {
                            EXPECT_TRUE(tied(keys[i], keys[k])) << i << " " << j << " " << k;
                        }
                    }
                }
            }
        }
    }
    // Not a number sorts as 0, ties with it and keeps the stored order.
    std::vector<HoldingSortKey> values(4);
    values[0].value = nan;
    values[1].value = -1;
    values[2].value = 0;
    values[3].value = 1;
    // The result holds stored positions, not values. NaN at position 0 ties with the 0 at position
    // 2 and precedes it in both directions, while -1 and 1 change ends.
    EXPECT_EQ(sortOrder(values, 3, true), (std::vector<int> { 1, 0, 2, 3 }));
    EXPECT_EQ(sortOrder(values, 3, false), (std::vector<int> { 3, 0, 2, 1 }));
}

TEST(ComparerTest, DistinctKeysInExchangeSortOrderTiesInStoredOrderOnRandomLists)
{
    useNewYorkTime();
    // The fixed seed makes a failing round repeatable on the next run of the same build. Adding or
    // removing a draw changes all data that follows.
    std::mt19937 random(20110305);
    const char* symbols[] = { "IBM", "ibm", "^DJI", "^GSPC", "[A", "AA", "A", "MSFT", "9", "IB M" };
    const char* names[] = { "Same", "Same", "other", "Zed", "", "[x", "a^b" };
    const char* trades[] = { "", "N/A", "10.00", "10.00", "9.99", "1234.5", "0.5", "150.00" };
    const char* percents[] = { "+1.00%", "-1.00%", "N/A", "+1.00%", "0.00%" };
    // Taking the array by reference keeps its type; a decayed pointer would not compile with
    // std::size.
    auto pick = [&](auto& array) { return array[random() % std::size(array)]; };

    std::vector<int> columns;
    for (int id = 0; id < ColumnCatalogue::kColumnCount; ++id)
        if (ColumnCatalogue::isSortableColumn(id))
            columns.push_back(id);

    for (int round = 0; round < 80; ++round) {
        std::vector<std::unique_ptr<BVHoldingItem>> items;
        // Long enough lists that the sort merges runs, not only inserts.
        const int n = 2 + static_cast<int>(random() % 60);
        // Ids are handed out as i + 1, so a smaller id means stored earlier. The tie check at the
        // end of the round depends on this.
        for (int i = 0; i < n; ++i) {
            // One in six entries is cash and one in six margin; the other four are stock
            // positions, so most comparisons reach the column values.
            const int kind = static_cast<int>(random() % 6);
            if (kind == 0) {
                items.push_back(cashEntry(i + 1, random() % 3 * 100, pick(names)));
            } else if (kind == 1) {
                items.push_back(marginEntry(i + 1, random() % 3 * 100, pick(names)));
            } else {
                auto p = position(i + 1, pick(symbols), pick(names), pick(trades));
                p->quote.edit().changePercent = pick(percents);
                // Small sets of values are used on purpose: they produce many ties and also zero
                // quantities and zero buy prices, for which some cells have no value.
                p->qty = random() % 3 * 50;
                p->buyPricePerShare = random() % 2 * 1000;
                p->comment = pick(names);
                // About a third of the positions get sale data, dated 0, 30 or 60 days after the
                // purchase.
                if (random() % 3 == 0) {
                    p->salePricePerShare = 1100;
                    p->saleDate = p->purchaseDate + (random() % 3) * 86400 * 30;
                }
                items.push_back(std::move(p));
            }
        }
        const int column = columns[random() % columns.size()];
        const bool ascending = random() % 2 == 0;
        const std::string where = "round " + std::to_string(round) + ", column " + std::to_string(column)
            + ", ascending " + std::to_string(ascending);

        // The exchange sort, written out: it fixes the order of distinct keys, not of ties.
        std::vector<const Item*> exchange;
        for (const auto& item : items)
            exchange.push_back(item.get());
        const BVHoldingItemComparer comparer(column, ascending, english());
        for (size_t i = 0; i + 1 < exchange.size(); ++i) {
            const Item* p = exchange[i];
            for (size_t j = i + 1; j < exchange.size(); ++j) {
                const Item* q = exchange[j];
                // The strict "less than" leaves equal items in place at this step, yet a swap can
                // still carry one past its equal: 7a, 7b, 5 becomes 5, 7b, 7a. For that reason ids
                // can't be compared between the two results, only keys.
                if (comparer.compare(q, p) < 0) {
                    std::swap(exchange[i], exchange[j]);
                    // Slot i now holds q, so the remaining comparisons of this pass must be made
                    // against q and not against the item just moved away.
                    p = q;
                }
            }
        }

        BVHoldingItemList list;
        for (auto& item : items)
            list.add(item->clone());
        sortHoldings(list, column, ascending, english());
        // Fatal on purpose: with a different count the indexing below could run past the end of
        // either sequence.
        ASSERT_EQ(list.count(), n) << where;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(comparer.compare(list.at(i), exchange[static_cast<size_t>(i)]), 0)
                << where << ": entry " << i << " is id " << list.at(i)->id << ", the exchange sort has id "
                << exchange[static_cast<size_t>(i)]->id << " with a different key";
            // Ids grow in stored order, so tied neighbours must have growing ids.
            if (i > 0 && comparer.compare(list.at(i - 1), list.at(i)) == 0) {
                // Comparing neighbours is enough: ties are transitive, so ids that grow from one
                // neighbour to the next grow across the whole run of equal keys.
                EXPECT_LT(list.at(i - 1)->id, list.at(i)->id) << where << ": tie at entry " << i;
            }
        }
    }
}

// An empty list and a list of one entry leave nothing to compare; both must come through with
// their contents unchanged.
TEST(ComparerTest, ShortListsStayAsTheyAre)
{
    BVHoldingItemList list;
    sortHoldings(list, 0, true, english());
    EXPECT_EQ(list.count(), 0);
    list.add(cashEntry(9, 1, "only"));
    sortHoldings(list, 0, true, english());
    EXPECT_EQ(ids(list), (std::vector<int32_t> { 9 }));
}

// Numeric columns sort by typed values, not by numbers read back out of their texts.
TEST(ComparerTest, TypedValuesWithEmptiesAndNegatives)
{
    useNewYorkTime();
    // The buy price is an integer in hundredths, so 1000 stands for 10.00, while the trade price
    // is text and may carry more decimals, as in "10.0995".
    auto priced = [](int32_t id, const char* trade, uint32_t buyPrice) {
        auto p = position(id, "S" + std::to_string(id), "n", trade);
        p->buyPricePerShare = buyPrice;
        return p;
    };
    // Gain, bought at 10.00 (100 shares): 3 loses, 2 has no buy price (no value), 4 breaks even.
    auto items = [&] {
        return holdings(priced(1, "12.00", 1000), priced(2, "12.00", 0), priced(3, "8.00", 1000),
            priced(4, "10.0995", 1000), priced(5, "11.00", 1000));
    };
    EXPECT_EQ(sortedIds(items(), ColGain, false), (std::vector<int32_t> { 1, 5, 2, 4, 3 }))
        << "a cell without a value sorts as 0, before an equal 0 it was stored before";
    // Rows 2 and 4 keep the order 2, 4 here as they do descending, because both count as 0 and
    // ties ignore the direction.
    EXPECT_EQ(sortedIds(items(), ColGain, true), (std::vector<int32_t> { 3, 2, 4, 5, 1 }));
    // The ids match the gain order for another reason: row 4 follows row 2 by value this time,
    // 0.09 against 0, and not as a tie.
    EXPECT_EQ(sortedIds(items(), ColPriceChange, true), (std::vector<int32_t> { 3, 2, 4, 5, 1 }))
        << "-2.00, no value (as 0), 0.09 (the distances cut the trade price to the cent), 1.00, 2.00";

    // Change: a row without a trade price goes below every change, even one below -200 %.
    auto change = [](int32_t id, const char* trade, const char* percent) {
        auto p = position(id, "S" + std::to_string(id), "n", trade);
        p->quote.edit().changePercent = percent;
        return p;
    };
    auto changes = [&] {
        return holdings(change(1, "", "+9.00%"), change(2, "10", "-250.00%"), change(3, "10", "0.00%"),
            change(4, "N/A", "-1.00%"), change(5, "10", "N/A"));
    };
    // Row 5 has a price but no readable percentage and joins row 1 at the bottom, below -250.00%.
    // Row 4 does not: its trade text "N/A" is not empty, so it is ranked by its -1.00%.
    EXPECT_EQ(sortedIds(changes(), ColChange, true), (std::vector<int32_t> { 1, 5, 2, 4, 3 }));
    // Rows 1 and 5 move to the end but stay in stored order, which shows that they tie with each
    // other.
    EXPECT_EQ(sortedIds(changes(), ColChange, false), (std::vector<int32_t> { 3, 4, 2, 1, 5 }));
}

// Read back out of "1.234,00", a trade price of 1,234 used to sort as 1.234, below 12.
TEST(ComparerTest, DecimalCommaLocaleSortsByTheAmounts)
{
    useNewYorkTime();
    const CellContext german(germanLocale(), testNow());
    BVHoldingItemList list;
    list.add(position(1, "A", "a", "1234.00"));
    list.add(position(2, "B", "b", "12.00"));
    list.add(position(3, "C", "c", "999.50"));
    sortHoldings(list, ColTrade, true, german);
    EXPECT_EQ(ids(list), (std::vector<int32_t> { 2, 3, 1 }));
    // This sort starts from the order the previous one left, 2, 3, 1, and has to turn it round
    // completely. No two values are equal, so the earlier order can't influence the result.
    sortHoldings(list, ColCurrentValue, false, german);
    EXPECT_EQ(ids(list), (std::vector<int32_t> { 1, 3, 2 }));
}
