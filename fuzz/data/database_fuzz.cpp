// Reads arbitrary bytes as a database file: must never crash, hang or allocate beyond what the
// input can hold. Whatever loads must write back to bytes that load to the same bytes again.
#include "data/bvdatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BVDatabase db;
    if (db.load(bytes) != 0)
        return 0;
    std::string first;
    if (db.store(first) != 0)
        std::abort();
    BVDatabase again;
    if (again.load(first) != 0)
        std::abort();
    std::string second;
    if (again.store(second) != 0 || second != first)
        std::abort();
    // The derived amounts of every position must be computable from any stored quote.
    for (int i = 0; i < again.storedHoldings().count(); ++i) {
        auto* h = again.storedHoldings().holdingAt(i);
        if (auto* p = dynamic_cast<BVStockHoldingItem*>(h))
            again.refreshQuote(*p);
        h->currentValue();
        h->totalCost();
        h->dayChangeCents();
        h->changePercentHundredths();
    }
    return 0;
}
