/*
 * Sorts holdings by a column in two steps: makeSortKey computes what a holding needs for the
 * comparison, and compareSortKeys orders two such keys. BVHoldingItemComparer builds both keys on
 * each call, while sortHoldings builds one key per holding, lets sortOrder arrange indexes and
 * hands them to the list. Both paths share the same comparison, so they agree on the order. Keys
 * are only comparable when they were made for the same column that is passed to the comparison.
 */
#include "view/comparer.h"

#include "data/holdings.h"
#include "data/lists.h"
#include "view/columns.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

int rankOf(int32_t kind)
{
    switch (kind) {
    case BVHoldingItem::Cash:
        return 1;
    case BVHoldingItem::Margin:
        return 2;
    default:
        return 3;
    }
}

bool isIndexEntry(const BVHoldingItem& holding)
{
    // The kind is tested first because the cast is valid only for a stock holding, whose quote
    // must be set. A "^" counts anywhere in the symbol, not just in front.
    return holding.kind() == BVHoldingItem::Stock
        && static_cast<const BVStockHoldingItem&>(holding).quote->symbol.find('^') != std::string::npos;
}

// "^" sorts as a blank and "[" as "#" (so "[Cash]"-like texts come before digits).
std::string textKey(std::string text)
{
    for (char& c : text) {
        if (c == '^')
            c = ' ';
        else if (c == '[')
            c = '#';
    }
    return text;
}

int sign(int n)
{
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

// Byte order of unsigned characters; a prefix goes first.
int compareBytes(const std::string& a, const std::string& b, bool ascending)
{
    // Descending swaps the operands, so "AB" goes before "ABC" ascending and after it descending.
    // sign() reduces the result to -1, 0 or 1.
    return ascending ? sign(a.compare(b)) : sign(b.compare(a));
}

// A value that is not a number sorts as 0, like an empty cell, so the order stays a strict weak
// order (NaN would otherwise be "before" everything in both directions and break any sort).
double orderable(double x)
{
    return std::isnan(x) ? 0.0 : x;
}

int compareNumbers(double x, double y, bool ascending)
{
    x = orderable(x);
    y = orderable(y);
    if (x == y)
        return 0;
    if (ascending)
        return x > y ? 1 : -1;
    return x < y ? 1 : -1;
}

} // namespace

int BVHoldingItemComparer::compare(const Item* a, const Item* b) const
{
    return compareSortKeys(makeSortKey(*a, sortColumn_, context_), makeSortKey(*b, sortColumn_, context_),
        sortColumn_, ascending_);
}

HoldingSortKey makeSortKey(const Item& item, int sortColumn, const CellContext& context)
{
    // The cast is unchecked: the item must be a BVHoldingItem.
    const auto& holding = static_cast<const BVHoldingItem&>(item);
    HoldingSortKey key;
    key.rank = rankOf(holding.kind());
    key.index = isIndexEntry(holding);
    if (ColumnCatalogue::isTextColumn(sortColumn)) {
        key.text = textKey(cellText(holding, sortColumn, context));
        // For column 0 the text already is the symbol, so the tie-break key stays empty and
        // compareSortKeys does not read it.
        if (sortColumn != 0)
            key.symbol = textKey(cellText(holding, ColSymbol, context));
    } else {
        const CellValue value = cellValue(holding, sortColumn, context);
        key.value = value.sortNumber();
        key.none = value.isNone();
    }
    return key;
}

int compareSortKeys(const HoldingSortKey& a, const HoldingSortKey& b, int sortColumn, bool ascending)
{
    // Rank and index group are compared without regard to ascending, so cash, margin debt and
    // index entries stay on top in both directions.
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 3 && a.index != b.index)
        return a.index ? -1 : 1;
    if (ColumnCatalogue::isTextColumn(sortColumn)) {
        const int result = compareBytes(a.text, b.text, ascending);
        if (result == 0 && sortColumn != 0)
            return compareBytes(a.symbol, b.symbol, ascending);
        return result;
    }
    // Such columns put cells without a value first when ascending and last when descending. In
    // other columns an empty cell competes with its sort number.
    if (a.none != b.none && emptiesSortLowest(sortColumn)) {
        const bool aFirst = ascending ? a.none : b.none;
        return aFirst ? -1 : 1;
    }
    return compareNumbers(a.value, b.value, ascending);
}

std::vector<int> sortOrder(const std::vector<HoldingSortKey>& keys, int sortColumn, bool ascending)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Only a negative result means "before". Ties must give false both ways, which
        // std::stable_sort requires and which keeps equal keys in their former order. Values 5, 2,
        // 9 ascending give the indexes 1, 0, 2.
        return compareSortKeys(
                   keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)], sortColumn, ascending)
            < 0;
    });
    return order;
}

void sortHoldings(BVHoldingItemList& list, int sortColumn, bool ascending, const CellContext& context)
{
    const int n = list.count();
    if (n < 2)
        return;
    std::vector<HoldingSortKey> keys;
    keys.reserve(static_cast<size_t>(n));
    // Key i belongs to list position i, so the list must not change until reorder() has received
    // the indexes.
    for (int i = 0; i < n; ++i)
        keys.push_back(makeSortKey(*list.at(i), sortColumn, context));
    const std::vector<int> order = sortOrder(keys, sortColumn, ascending);
    list.reorder(order);
}
