// The order of holdings in a list: cash, then margin debt, then securities with index entries
// first, then by the chosen column.
#pragma once

#include "data/item.h"
#include "view/cells.h"

#include <vector>

class BVHoldingItemList;

class BVHoldingItemComparer : public IItemComparer {
public:
    BVHoldingItemComparer(int sortColumn, bool ascending, const CellContext& context)
        : sortColumn_(sortColumn)
        , ascending_(ascending)
        , context_(context)
    {
    }
    // -1 when a goes before b, 1 when after, 0 when they tie. Computes the cells it needs.
    int compare(const Item* a, const Item* b) const override;

private:
    int sortColumn_;
    bool ascending_;
    CellContext context_;
};

// The sort key of one holding for one column, computed once.
struct HoldingSortKey {
    int rank = 0; // cash 1, margin debt 2, security 3
    bool index = false; // an index entry (symbol with "^")
    std::string text; // the column's cell text as text columns compare it
    std::string symbol; // the Symbol cell as compared when texts tie
    double value = 0.0; // the column's sort number (cellValue(...).sortNumber())
    bool none = false; // the cell has no value
};

HoldingSortKey makeSortKey(const Item& holding, int sortColumn, const CellContext& context);
// The comparer's result from precomputed keys.
int compareSortKeys(const HoldingSortKey& a, const HoldingSortKey& b, int sortColumn, bool ascending);

// The order of ItemList::sort with BVHoldingItemComparer (a stable sort: holdings that compare
// equal keep the order the list had), but every cell is computed once per holding instead of once
// per comparison.
void sortHoldings(BVHoldingItemList& list, int sortColumn, bool ascending, const CellContext& context);
// The stable order (indexes into `keys`) of the keys.
std::vector<int> sortOrder(const std::vector<HoldingSortKey>& keys, int sortColumn, bool ascending);
