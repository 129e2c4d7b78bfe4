// Reads arbitrary bytes as a database file: must never crash, hang or allocate beyond what the
// input can hold. Whatever loads must write back to bytes that load to the same bytes again.
#include "data/bvdatabase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BVDatabase db;
    if (db.load(bytes) != 0)
        return 0;
    std::string first;
    if (!db.store(first))
        std::abort();
    BVDatabase again;
    if (again.load(first) != 0)
        std::abort();
    std::string second;
    if (!again.store(second) || second != first)
        std::abort();
    // Read in small pieces (as a file is read), the same bytes give the same database, and
    // written in pieces (as a file is saved) it gives the same bytes.
    size_t offset = 0;
    Archive pieces(
        [&](char* into, size_t n) -> ptrdiff_t {
            const size_t count = std::min({ n, size_t(7), size - offset });
            std::memcpy(into, data + offset, count);
            offset += count;
            return static_cast<ptrdiff_t>(count);
        },
        size);
    BVDatabase inPieces;
    if (inPieces.serialize(pieces) != 0)
        std::abort();
    std::string streamed;
    Archive writer([&](std::string_view piece) {
        streamed.append(piece);
        return true;
    });
    if (inPieces.serialize(writer) != 0 || !writer.finish() || streamed != first)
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
