#include "view/comparer.h"

#include "data/lists.h"
#include "holding_fixtures.h"
#include "view/columns.h"

#include <gtest/gtest.h>

#include <random>

namespace {

CellContext english()
{
    return CellContext(englishLocale(), testNow());
}

std::unique_ptr<BVStockHoldingItem> position(
    int32_t id, const std::string& symbol, const std::string& name, const std::string& trade = "10.00")
{
    auto p = std::make_unique<BVStockHoldingItem>(heldPosition(symbol));
    p->id = id;
    p->quote.name = name;
    p->quote.lastTrade = trade;
    return p;
}

std::vector<int32_t> ids(const BVHoldingItemList& list)
{
    std::vector<int32_t> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.at(i)->id);
    return out;
}

// Sorts both ways: through the generic list sort with the comparer, and through sortHoldings.
std::vector<int32_t> sortedIds(std::vector<std::unique_ptr<BVHoldingItem>> items, int column, bool ascending)
{
    BVHoldingItemList viaComparer, viaKeys;
    for (const auto& item : items) {
        viaComparer.add(item->clone());
        viaKeys.add(item->clone());
    }
    viaComparer.sort(BVHoldingItemComparer(column, ascending, english()));
    sortHoldings(viaKeys, column, ascending, english());
    EXPECT_EQ(ids(viaKeys), ids(viaComparer)) << "column " << column << " ascending " << ascending;
    return ids(viaComparer);
}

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
    for (int column : { 0, 1, 3, 4, 15, 32, 41, 73 }) {
        for (bool ascending : { true, false }) {
            const auto order
                = sortedIds(holdings(position(1, "MSFT", "Microsoft", "25.00"), marginEntry(2, 5000, "loan"),
                                position(3, "^DJI", "Dow", "12000"), cashEntry(4, 100, "cash"),
                                position(5, "AAPL", "Apple", "350.00")),
                    column, ascending);
            ASSERT_EQ(order.size(), 5u);
            EXPECT_EQ(
                std::vector<int32_t>(order.begin(), order.begin() + 3), (std::vector<int32_t> { 4, 2, 3 }))
                << "column " << column << " ascending " << ascending;
        }
    }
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
    auto make = [] {
        return holdings(position(1, "ZED", "Same"), position(2, "ABC", "Same"), position(3, "[X", "alpha"),
            position(4, "9A", "Beta"), position(5, "abc", "Zulu"));
    };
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
    EXPECT_EQ(BVHoldingItemComparer(1, true, english()).compare(sameName.get(), a.get()), 1) << "tie on name";
}

TEST(ComparerTest, NumericColumns)
{
    useNewYorkTime();
    auto gain
        = [](int32_t id, const char* trade) { return position(id, "S" + std::to_string(id), "n", trade); };
    // Bought at 120.00: 130 gains, 110 loses; without a buy price there is no gain at all.
    auto noGain = gain(2, "130.00");
    noGain->buyPricePerShare = 0;
    EXPECT_EQ(sortedIds(holdings(gain(1, "110.00"), std::move(noGain), gain(3, "130.00"), gain(4, "150.00")),
                  15, false),
        (std::vector<int32_t> { 4, 3, 2, 1 }));
    auto change = [](int32_t id, const char* trade, const char* percent) {
        auto p = position(id, "S" + std::to_string(id), "n", trade);
        p->quote.changePercent = percent;
        return p;
    };
    EXPECT_EQ(
        sortedIds(
            holdings(change(1, "10", "-5.00%"), change(2, "", "+1.00%"), change(3, "10", "+2.50%")), 4, true),
        (std::vector<int32_t> { 2, 1, 3 }))
        << "no trade price sorts as -200";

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

TEST(ComparerTest, TiesEndWhereTheExchangeSortLeavesThem)
{
    useNewYorkTime();
    // Two equal values before a smaller one: the exchange sort swaps the first with the
    // smallest, so the equal pair ends up reversed.
    EXPECT_EQ(sortedIds(holdings(position(1, "A", "a", "7"), position(2, "B", "b", "7"),
                            position(3, "C", "c", "5")),
                  3, true),
        (std::vector<int32_t> { 3, 2, 1 }));
    EXPECT_EQ(sortedIds(holdings(position(1, "A", "a", "7"), position(2, "B", "b", "7"),
                            position(3, "C", "c", "9")),
                  3, true),
        (std::vector<int32_t> { 1, 2, 3 }));
    EXPECT_EQ(sortedIds(holdings(cashEntry(1, 5, "x"), cashEntry(2, 5, "y"), cashEntry(3, 1, "z")), 9, true),
        (std::vector<int32_t> { 3, 2, 1 }));
}

TEST(ComparerTest, OnePassSortEqualsALiteralExchangeSortOnRandomLists)
{
    useNewYorkTime();
    std::mt19937 random(20110305);
    const char* symbols[] = { "IBM", "ibm", "^DJI", "^GSPC", "[A", "AA", "A", "MSFT", "9", "IB M" };
    const char* names[] = { "Same", "Same", "other", "Zed", "", "[x", "a^b" };
    const char* trades[] = { "", "N/A", "10.00", "10.00", "9.99", "1234.5", "0.5", "150.00" };
    const char* percents[] = { "+1.00%", "-1.00%", "N/A", "+1.00%", "0.00%" };
    auto pick = [&](auto& array) { return array[random() % std::size(array)]; };

    std::vector<int> columns;
    for (int id = 0; id < ColumnCatalogue::kColumnCount; ++id)
        if (ColumnCatalogue::isSortableColumn(id))
            columns.push_back(id);

    for (int round = 0; round < 60; ++round) {
        std::vector<std::unique_ptr<BVHoldingItem>> items;
        const int n = 2 + static_cast<int>(random() % 14);
        for (int i = 0; i < n; ++i) {
            const int kind = static_cast<int>(random() % 6);
            if (kind == 0) {
                items.push_back(cashEntry(i + 1, random() % 3 * 100, pick(names)));
            } else if (kind == 1) {
                items.push_back(marginEntry(i + 1, random() % 3 * 100, pick(names)));
            } else {
                auto p = position(i + 1, pick(symbols), pick(names), pick(trades));
                p->quote.changePercent = pick(percents);
                p->qty = random() % 3 * 50;
                p->buyPricePerShare = random() % 2 * 1000;
                p->comment = pick(names);
                if (random() % 3 == 0) {
                    p->salePricePerShare = 1100;
                    p->saleDate = p->purchaseDate + (random() % 3) * 86400 * 30;
                }
                items.push_back(std::move(p));
            }
        }
        const int column = columns[random() % columns.size()];
        const bool ascending = random() % 2 == 0;

        // The exchange sort, written out as the list does it.
        std::vector<const Item*> literal;
        for (const auto& item : items)
            literal.push_back(item.get());
        const BVHoldingItemComparer comparer(column, ascending, english());
        for (size_t i = 0; i + 1 < literal.size(); ++i) {
            const Item* p = literal[i];
            for (size_t j = i + 1; j < literal.size(); ++j) {
                const Item* q = literal[j];
                if (comparer.compare(q, p) < 0) {
                    std::swap(literal[i], literal[j]);
                    p = q;
                }
            }
        }
        std::vector<int32_t> expected;
        for (const Item* item : literal)
            expected.push_back(item->id);

        BVHoldingItemList list;
        for (auto& item : items)
            list.add(std::move(item));
        sortHoldings(list, column, ascending, english());
        EXPECT_EQ(ids(list), expected)
            << "round " << round << ", column " << column << ", ascending " << ascending;
    }
}

TEST(ComparerTest, ShortListsStayAsTheyAre)
{
    BVHoldingItemList list;
    sortHoldings(list, 0, true, english());
    EXPECT_EQ(list.count(), 0);
    list.add(cashEntry(9, 1, "only"));
    sortHoldings(list, 0, true, english());
    EXPECT_EQ(ids(list), (std::vector<int32_t> { 9 }));
}
