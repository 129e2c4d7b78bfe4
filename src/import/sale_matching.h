// Sales matched with the lots held on their day, oldest first (stored lots, then those the file
// buys), in the order the rows are carried out; and the lot that receives a dividend.
#pragma once

#include "import/csv_preview.h"
#include "import/import_context.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Checks the sales again for the rows as ticked now (an unticked buy no longer feeds a later
// sale): a sale without enough held shares becomes invalid and unticked.
void matchSales(CsvPreview& preview, const ImportContext& context);

// A lot during planning: a stored one (ref = its holding id) or one bought by the file (ref =
// -(step + 1) once its step is known; until then the row's index).
struct PlanLot {
    int32_t ref = 0;
    size_t row = SIZE_MAX; // the buying row, for lots of the file
    std::string symbol;
    uint32_t qty = 0;
    int32_t day = 0;
    int64_t purchaseDate = 0;
};

struct SalePiece {
    size_t lot; // index into the lots
    uint32_t qty;
};

// Every ticked sale matched with the oldest lots held on its day: per row the pieces (empty for
// other rows) and the shares short, the lots as left after all sales, and the order the rows are
// carried out in (by day; on one day cash first, then buys, then the rest, each in file order).
struct SaleMatch {
    std::vector<std::vector<SalePiece>> pieces;
    std::vector<uint32_t> shortBy;
    std::vector<PlanLot> lots;
    std::vector<size_t> order;
};

SaleMatch matchAll(const std::vector<PreviewRow>& rows, const ImportContext& context);

// The held lot of the symbol that receives a dividend: the oldest held on its day.
std::optional<size_t> dividendLot(const SaleMatch& m, const PreviewRow& row);
