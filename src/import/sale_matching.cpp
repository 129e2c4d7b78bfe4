#include "import/sale_matching.h"

#include "base/local_day.h"
#include "base/messages.h"
#include "base/text.h"

#include <algorithm>
#include <numeric>

namespace {

// The order rows are carried out in: by day; on one day cash first, then buys, then the rest,
// each in file order.
int kindRank(RowKind kind)
{
    switch (kind) {
    case RowKind::Deposit:
        return 0;
    case RowKind::Buy:
        return 1;
    case RowKind::Sell:
        return 2;
    default:
        return 3;
    }
}

std::vector<size_t> carryOutOrder(const std::vector<PreviewRow>& rows)
{
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (rows[a].day != rows[b].day)
            return rows[a].day < rows[b].day;
        return kindRank(rows[a].kind) < kindRank(rows[b].kind);
    });
    return order;
}

} // namespace

SaleMatch matchAll(const std::vector<PreviewRow>& rows, const ImportContext& context)
{
    SaleMatch m;
    m.pieces.resize(rows.size());
    m.shortBy.assign(rows.size(), 0);
    for (const HeldLot& l : context.lots)
        m.lots.push_back({ l.holdingId, SIZE_MAX, asciiUpper(l.symbol), l.qty, l.day, l.purchaseDate });
    m.order = carryOutOrder(rows);
    for (size_t i : m.order) {
        const PreviewRow& row = rows[i];
        if (!row.ticked)
            continue;
        if (row.kind == RowKind::Buy) {
            m.lots.push_back({ 0, i, asciiUpper(row.symbol), row.qty, row.day, localMidnightOf(row.day) });
            continue;
        }
        if (row.kind != RowKind::Sell)
            continue;
        // Oldest first: stored lots come in purchase order, the file's in day order after them;
        // sort the candidates by day, keeping that order within a day.
        std::vector<size_t> candidates;
        const std::string symbol = asciiUpper(row.symbol);
        for (size_t k = 0; k < m.lots.size(); ++k)
            if (m.lots[k].qty > 0 && m.lots[k].symbol == symbol && m.lots[k].day <= row.day)
                candidates.push_back(k);
        std::stable_sort(candidates.begin(), candidates.end(),
            [&](size_t a, size_t b) { return m.lots[a].day < m.lots[b].day; });
        uint32_t left = row.qty;
        for (size_t k : candidates) {
            if (left == 0)
                break;
            const uint32_t take = std::min(left, m.lots[k].qty);
            m.pieces[i].push_back({ k, take });
            m.lots[k].qty -= take;
            left -= take;
        }
        if (left > 0) {
            // Nothing is sold for a sale that cannot be covered whole.
            for (const SalePiece& piece : m.pieces[i])
                m.lots[piece.lot].qty += piece.qty;
            m.pieces[i].clear();
            m.shortBy[i] = left;
        }
    }
    return m;
}

// The held lot of the symbol that receives a dividend: the oldest held on its day.
std::optional<size_t> dividendLot(const SaleMatch& m, const PreviewRow& row)
{
    const std::string symbol = asciiUpper(row.symbol);
    std::optional<size_t> best;
    for (size_t k = 0; k < m.lots.size(); ++k)
        if (m.lots[k].symbol == symbol && m.lots[k].day <= row.day
            && (!best || m.lots[k].day < m.lots[*best].day))
            best = k;
    return best;
}

void matchSales(CsvPreview& preview, const ImportContext& context)
{
    std::vector<PreviewRow>& rows = preview.rows;
    // Forget the verdicts of an earlier matching, then match the rows as ticked now.
    for (PreviewRow& row : rows) {
        const size_t before = row.notes.size();
        std::erase_if(row.notes, [](const CellNote& n) { return n.fromMatching; });
        if (row.notes.size() != before && !hasError(row) && !row.fingerprint.empty()) {
            row.valid = true;
            row.ticked = !row.duplicate;
        }
    }
    // Invalid rows take no part; a sale that a later pass finds short is unticked.
    const SaleMatch m = matchAll(rows, context);
    for (size_t i = 0; i < rows.size(); ++i) {
        PreviewRow& row = rows[i];
        if (!row.ticked)
            continue;
        if (row.kind == RowKind::Sell && m.shortBy[i] > 0) {
            row.notes.push_back(
                { -1, formatMessage(kMsgImportCellShort, m.shortBy[i], row.qty, row.symbol), true, true });
            row.valid = false;
            row.ticked = false;
        } else if (row.kind == RowKind::Dividend && !dividendLot(m, row)) {
            row.notes.push_back({ -1, formatMessage(kMsgImportCellNoHolder, row.symbol), true, true });
            row.valid = false;
            row.ticked = false;
        }
    }
}
