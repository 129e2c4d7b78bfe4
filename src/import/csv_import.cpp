/*
 * Turns the bytes of a CSV export into a checked preview, commits it and can undo the last import.
 * gatherContext() collects what is already stored, buildPreview() decodes, maps and reads the rows
 * against it, and matchSales() rules on sales and dividends and can be run again when ticks
 * change. commitImport() repeats the same matching through matchAll(), so it sells the lots the
 * preview counted on. Rows are identified by fingerprints, which have to be built alike for file
 * rows and stored positions. Amounts are held in cents and dates as day numbers until a step needs
 * local seconds.
 */
#include "import/csv_import.h"

#include "base/text.h"
#include "data/bvdatabase.h"
#include "data/currency.h"
#include "data/exchange_rates.h"
#include "data/symbol_rule.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

// Dates go through the calendar because local days do not start at multiples of 86400. In a zone
// one hour ahead of UTC, day 1 starts at second 82800, which a plain division would put in day 0.
int64_t localMidnight(int32_t day)
{
    return QDateTime(QDate(1970, 1, 1).addDays(day), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// The counterpart of localMidnight(): any second of a local day gives that day's number, so a
// stored purchase time can be compared with a date from a file.
int32_t localDay(int64_t seconds)
{
    return static_cast<int32_t>(QDate(1970, 1, 1).daysTo(QDateTime::fromSecsSinceEpoch(seconds).date()));
}

std::string fileDigest(std::string_view bytes)
{
    // Taken over the raw bytes before decoding, so the file's name and the profile play no part,
    // while a single changed byte gives another digest.
    return QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

const CellNote* PreviewRow::noteFor(int column) const
{
    // Gives the first note of the column, error or warning. The pointer leads into `notes` and is
    // invalid once a note is added or removed.
    for (const CellNote& n : notes)
        if (n.column == column)
            return &n;
    return nullptr;
}

int CsvPreview::count(bool (*predicate)(const PreviewRow&)) const
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), predicate));
}

namespace {

// The largest amount a record holds, in cents.
constexpr int64_t kLargestCents = 0xFFFFFFFFLL;

std::string money(int64_t cents)
{
    return BVCurrency::fromTotalCents(cents).decimalText();
}

std::string dayText(int32_t day)
{
    return QDate(1970, 1, 1).addDays(day).toString(Qt::ISODate).toStdString();
}

// The columns of each field; commission may have several.
struct ColumnMap {
    std::map<CsvField, std::vector<int>> columns;
    int first(CsvField field) const
    {
        // The leftmost column of the field, since buildPreview() adds columns from left to right.
        // An unmapped field gives -1, which cell() reads as empty text and number() as not
        // present.
        auto it = columns.find(field);
        return it == columns.end() || it->second.empty() ? -1 : it->second.front();
    }
};

struct RowReader {
    // A reader lives for one row and holds references only, so the profile, the map and the row
    // must outlive it. Its methods report by adding notes to the row; hasError() later decides
    // from those notes whether the row is valid.
    const CsvProfile& profile;
    const ColumnMap& map;
    DateOrder order;
    Decimal multiplier;
    PreviewRow& row;

    std::string_view cell(int column) const
    {
        return column >= 0 && column < int(row.cells.size()) ? std::string_view(row.cells[size_t(column)])
                                                             : std::string_view();
    }
    void error(int column, std::string text) { row.notes.push_back({ column, std::move(text), true }); }
    void warn(int column, std::string text) { row.notes.push_back({ column, std::move(text), false }); }

    // A number cell: nullopt with a note when it does not read; `present` false for an empty
    // or unmapped cell.
    std::optional<Decimal> number(int column, bool& present, bool wholeShares = false)
    {
        present = false;
        if (column < 0)
            return std::nullopt;
        NumberDoubt doubt = NumberDoubt::None;
        bool empty = false;
        const std::string_view text = cell(column);
        std::optional<Decimal> value = parseNumberCell(text, profile.decimalSymbol, &doubt, &empty);
        if (empty)
            return std::nullopt;
        // Set before the value is examined. With `present` true and no value, the caller knows the
        // cell was unreadable and already has its note, and adds no second one about a missing
        // value.
        present = true;
        if (!value) {
            error(column, formatMessage(kMsgImportCellNotNumber, text));
            return std::nullopt;
        }
        // For a share count the doubt is refused outright, because taking thousands for decimals
        // would change the holding a thousandfold. For other numbers the decimal reading stands,
        // with a warning when the last three digits are zeros: digits of 1000 leave no remainder
        // and are warned about, 1234 leaves 234 and is not.
        if (doubt == NumberDoubt::ThreeDecimals) {
            if (wholeShares) {
                error(column, formatMessage(kMsgImportCellGrouping, text));
                return std::nullopt;
            }
            // "1.000" as 1.00: said aloud, never silently.
            if (value->digits % 1000 == 0)
                warn(column, formatMessage(kMsgImportCellReadAs, text, value->plainText()));
        }
        return value;
    }
    std::optional<int64_t> cents(int column, bool& present, const Decimal* factor = nullptr)
    {
        std::optional<Decimal> value = number(column, present);
        if (!value)
            return std::nullopt;
        // An amount that does not fit is noted here, so callers need not report it again;
        // `present` stays true in that case.
        std::optional<int64_t> c = factor ? centsOf(*value, *factor) : centsOf(*value);
        if (!c)
            error(column, formatMessage(kMsgImportCellRange, cell(column)));
        return c;
    }
};

std::string fingerprintOf(const PreviewRow& r)
{
    // A buy of 10 abc on day 19000 at 12.50 with 1.00 commission ends in "|19000|ABC|10|1250|100"
    // after its kind. gatherContext() builds the same text from stored positions and the store
    // keeps it, so another format would stop earlier imports from being recognised.
    std::string f
        = std::string(kindName(r.kind)) + "|" + std::to_string(r.day) + "|" + asciiUpper(r.symbol) + "|";
    if (r.kind == RowKind::Buy || r.kind == RowKind::Sell)
        return f + std::to_string(r.qty) + "|" + std::to_string(r.price) + "|" + std::to_string(r.commission);
    // The free text comes last, so a "|" inside it cannot shift another part.
    return f + std::to_string(r.amount) + "|" + r.description;
}

void readRow(RowReader& r)
{
    // Faults are collected rather than stopping at the first, so one pass marks every bad cell it
    // reaches. The order matters in places: the price may be worked out from the commission, the
    // amount and the quantity read before it.
    PreviewRow& row = r.row;
    const ColumnMap& map = r.map;
    // The kind first: an ignored row needs nothing else.
    const int typeColumn = map.first(CsvField::Type);
    // Without a kind there is no telling which cells are required, so an unknown one ends the
    // reading with that single error.
    const std::optional<RowKind> kind = r.profile.kindOf(r.cell(typeColumn));
    if (!kind) {
        r.error(typeColumn, formatMessage(kMsgImportCellUnknownType, r.cell(typeColumn)));
        return;
    }
    row.kind = *kind;
    if (row.kind == RowKind::Ignore)
        return;

    const int dateColumn = map.first(CsvField::Date);
    const std::string_view dateCell = r.cell(dateColumn);
    if (trimBlanks(dateCell).empty()) {
        r.error(dateColumn, formatMessage(kMsgImportCellMissing, "date"));
    } else if (r.order != DateOrder::Auto) {
        // The order is settled by the time rows are read: buildPreview() sets a problem when it
        // stays open and then does not call this function.
        if (const std::optional<int32_t> day = parseDateCell(dateCell, r.order))
            row.day = *day;
        else
            r.error(dateColumn, formatMessage(kMsgImportCellBadDate, dateCell, dateOrderWords(r.order)));
    }

    const int symbolColumn = map.first(CsvField::Symbol);
    row.symbol = trimBlanks(r.cell(symbolColumn));
    row.description = trimBlanks(r.cell(map.first(CsvField::Description)));
    row.currency = trimBlanks(r.cell(map.first(CsvField::Currency)));
    // The symbol is read for every kind but checked only where it is needed, so an odd symbol on a
    // deposit does not make the row invalid.
    const bool needsSymbol
        = row.kind == RowKind::Buy || row.kind == RowKind::Sell || row.kind == RowKind::Dividend;
    if (needsSymbol) {
        if (row.symbol.empty())
            r.error(symbolColumn, formatMessage(kMsgImportCellMissing, "symbol"));
        else if (!isValidSymbol(row.symbol))
            r.error(symbolColumn, formatMessage(kMsgImportCellBadSymbol, row.symbol));
    }

    // Commission: every commission column, as a positive amount.
    int64_t commission = 0;
    // Cells of -3.00 and 1.25 add up to 425 cents: sources differ in the sign they give a cost. An
    // empty cell counts as nothing, and an unreadable one has its error from cents() while the sum
    // goes on.
    auto commissionColumns = map.columns.find(CsvField::Commission);
    if (commissionColumns != map.columns.end())
        for (int column : commissionColumns->second) {
            bool present = false;
            if (std::optional<int64_t> c = r.cents(column, present))
                commission += *c < 0 ? -*c : *c;
        }
    // Quantity, amount and price are read for every kind, so an unreadable number makes the row
    // invalid even when its kind does not use that field.
    const int quantityColumn = map.first(CsvField::Quantity);
    bool quantityPresent = false;
    const std::optional<Decimal> quantity = r.number(quantityColumn, quantityPresent, true);
    const int amountColumn = map.first(CsvField::Amount);
    bool amountPresent = false;
    const std::optional<int64_t> amount = r.cents(amountColumn, amountPresent);
    const int priceColumn = map.first(CsvField::Price);
    bool pricePresent = false;
    const std::optional<Decimal> priceValue = r.number(priceColumn, pricePresent);

    if (row.kind == RowKind::Buy || row.kind == RowKind::Sell) {
        if (commission > kLargestCents)
            r.error(commissionColumns->second.front(), formatMessage(kMsgImportCellRange, money(commission)));
        else
            row.commission = static_cast<uint32_t>(commission);
        if (quantity) {
            // A fraction is an error rather than rounded, since a position holds whole shares.
            if (!quantity->isWhole()) {
                r.error(quantityColumn, formatMessage(kMsgImportCellFraction, r.cell(quantityColumn)));
            } else {
                // Removes the decimals of a whole number: digits 1200 with scale 2 are divided by
                // ten twice and give 12. The sign is not looked at, so -12 on a sale is also 12
                // shares; the kind already tells the direction.
                uint64_t q = quantity->digits;
                for (int k = 0; k < quantity->scale; ++k)
                    q /= 10;
                if (q == 0 || q > UINT32_MAX)
                    r.error(quantityColumn,
                        q == 0 ? formatMessage(kMsgImportCellMissing, "quantity")
                               : formatMessage(kMsgImportCellRange, r.cell(quantityColumn)));
                else
                    row.qty = static_cast<uint32_t>(q);
            }
        } else if (!quantityPresent) {
            r.error(quantityColumn, formatMessage(kMsgImportCellMissing, "quantity"));
        }
        std::optional<int64_t> price;
        if (priceValue) {
            // The multiplier brings a price into the major unit: 1250 with a multiplier of 0.01 is
            // 12.50, stored as 1250 cents.
            price = centsOf(*priceValue, r.multiplier);
            if (!price)
                r.error(priceColumn, formatMessage(kMsgImportCellRange, r.cell(priceColumn)));
        } else if (!pricePresent && amount && row.qty > 0) {
            // No price column: the gross amount per share (the amount holds the commission).
            const int64_t gross
                = (*amount < 0 ? -*amount : *amount) + (row.kind == RowKind::Buy ? -commission : commission);
            // A buy's amount includes the commission and a sale's has lost it. Ten shares bought
            // for 1010.00 with 10.00 commission give 101000 - 1000 = 100000 cents, or 10000 a
            // share; the same shares sold for 990.00 give 99000 + 1000 and the same price. A
            // commission that eats up the whole amount leaves no price.
            if (gross > 0)
                price = centsOfQuotient(Decimal { false, uint64_t(gross), 2 }, row.qty);
        }
        if (price && *price > 0 && *price <= kLargestCents)
            row.price = static_cast<uint32_t>(*price);
        else if (!pricePresent || (price && *price <= 0))
            r.error(priceColumn, formatMessage(kMsgImportCellMissing, "price"));
        // Each field may fit its record while their product is more than any total can hold.
        if (row.qty > 0 && row.price > 0 && !fitsOnePosition(row.qty, row.price, row.commission))
            r.error(
                quantityColumn, formatMessage(kMsgAmountTooLarge, std::to_string(row.qty), money(row.price)));
        // The outcome says what the import will do, so a row with an error gets none; warnings do
        // not prevent it.
        if (row.notes.empty()
            || std::none_of(row.notes.begin(), row.notes.end(), [](const CellNote& n) { return n.error; }))
            row.outcome = row.commission == 0
                ? formatMessage(row.kind == RowKind::Buy ? kMsgImportRowBuy : kMsgImportRowSell,
                    std::to_string(row.qty), row.symbol, money(row.price))
                : formatMessage(
                    row.kind == RowKind::Buy ? kMsgImportRowBuyCommission : kMsgImportRowSellCommission,
                    std::to_string(row.qty), row.symbol, money(row.price), money(row.commission));
        return;
    }

    // Cash, dividends and fees: one amount.
    std::optional<int64_t> value;
    // The sign is dropped because the kind says which way the money went.
    if (amount && *amount != 0)
        value = *amount < 0 ? -*amount : *amount;
    else if (row.kind == RowKind::Dividend && priceValue && quantity) {
        // A dividend per share and the shares.
        Decimal shares = *quantity;
        shares.negative = false;
        Decimal perShare = *priceValue;
        perShare.negative = false;
        value = centsOf(perShare, shares);
    } else if (row.kind == RowKind::Fee && commission > 0)
        value = commission;
    if (!value || *value <= 0) {
        // Reports a missing amount only for an empty or zero cell; an unreadable one has its own
        // note already.
        if (!amountPresent || (amount && *amount == 0))
            r.error(amountColumn, formatMessage(kMsgImportCellMissing, "amount"));
        return;
    }
    if (*value > kLargestCents) {
        r.error(amountColumn, formatMessage(kMsgImportCellRange, money(*value)));
        return;
    }
    row.amount = *value;
    switch (row.kind) {
    case RowKind::Deposit:
        row.outcome = formatMessage(kMsgImportRowDeposit, money(row.amount));
        break;
    case RowKind::Withdrawal:
        row.outcome = formatMessage(kMsgImportRowWithdrawal, money(row.amount));
        break;
    case RowKind::Dividend:
        row.outcome = formatMessage(kMsgImportRowDividend, money(row.amount), row.symbol);
        break;
    case RowKind::Fee:
        row.outcome = formatMessage(kMsgImportRowFee, money(row.amount));
        break;
    default:
        break;
    }
}

bool hasError(const PreviewRow& row)
{
    // Only errors count, so a row with nothing but warnings, such as a likely duplicate, stays
    // valid.
    return std::any_of(row.notes.begin(), row.notes.end(), [](const CellNote& n) { return n.error; });
}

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
    // Returns row indexes and leaves the rows in place. For a sale on day 5, a buy on day 5 and a
    // deposit on day 4, in that file order, the result is 2, 1, 0. The sort has to be stable to
    // keep file order among equals.
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (rows[a].day != rows[b].day)
            return rows[a].day < rows[b].day;
        return kindRank(rows[a].kind) < kindRank(rows[b].kind);
    });
    return order;
}

// A lot during planning: a stored one (ref = its holding id) or one bought by the file (ref =
// -(step + 1) once its step is known; until then the row's index).
struct PlanLot {
    // Stays 0 for a lot of the file: `row` identifies it, and commitImport() keeps its step
    // reference in a list of its own.
    int32_t ref = 0;
    size_t row = SIZE_MAX; // the buying row, for lots of the file
    std::string symbol;
    // The shares not yet sold; matchAll() lowers it as sales take from the lot.
    uint32_t qty = 0;
    int32_t day = 0;
    int64_t purchaseDate = 0;
};

struct SalePiece {
    size_t lot; // index into the lots
    uint32_t qty;
};

// Matches every ticked sale with the oldest lots held on its day. Returns per row the pieces
// (empty for other rows) and the shares short.
struct SaleMatch {
    // `pieces` and `shortBy` are indexed by file row, while a piece points into `lots` by index.
    // `lots` may therefore grow but must not be reordered.
    std::vector<std::vector<SalePiece>> pieces;
    std::vector<uint32_t> shortBy;
    std::vector<PlanLot> lots;
    std::vector<size_t> order;
};

SaleMatch matchAll(const std::vector<PreviewRow>& rows, const ImportContext& context)
{
    // Plays the ticked rows through in carry-out order on copies of the held lots, so neither the
    // context nor the preview changes. Given the same rows, ticks and context it gives the same
    // result, which the preview and the commit rely on.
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
            // The lot joins the list only when its buy has its turn. Buys rank before sales within
            // a day, so a sale can use shares bought that same day.
            m.lots.push_back({ 0, i, asciiUpper(row.symbol), row.qty, row.day, localMidnight(row.day) });
            continue;
        }
        if (row.kind != RowKind::Sell)
            continue;
        // Oldest first: stored lots come in purchase order, the file's in day order after them;
        // sort the candidates by day, keeping that order within a day.
        std::vector<size_t> candidates;
        const std::string symbol = asciiUpper(row.symbol);
        // Symbols were put in upper case on both sides, so case does not keep a sale from its
        // lots. Lots bought after the sale's day are left out.
        for (size_t k = 0; k < m.lots.size(); ++k)
            if (m.lots[k].qty > 0 && m.lots[k].symbol == symbol && m.lots[k].day <= row.day)
                candidates.push_back(k);
        std::stable_sort(candidates.begin(), candidates.end(),
            [&](size_t a, size_t b) { return m.lots[a].day < m.lots[b].day; });
        // With lots of 30 and 50 shares, a sale of 60 takes 30 from the first and 30 from the
        // second, which keeps 20 for later sales.
        uint32_t left = row.qty;
        for (size_t k : candidates) {
            if (left == 0)
                break;
            const uint32_t take = std::min(left, m.lots[k].qty);
            m.pieces[i].push_back({ k, take });
            m.lots[k].qty -= take;
            left -= take;
        }
        // A sale of 100 against those 80 shares ends with 20 left: both lots get their shares
        // back, the row has no pieces and shortBy is 20. A later, smaller sale can then still be
        // covered.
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
    // Symbol and day alone decide. The lots' quantities are not consulted, because matchAll() has
    // by then taken off sales of later days too. The strict comparison keeps the first lot listed
    // among those of the same day.
    const std::string symbol = asciiUpper(row.symbol);
    std::optional<size_t> best;
    for (size_t k = 0; k < m.lots.size(); ++k)
        if (m.lots[k].symbol == symbol && m.lots[k].day <= row.day
            && (!best || m.lots[k].day < m.lots[*best].day))
            best = k;
    return best;
}

} // namespace

CsvPreview buildPreview(std::string_view bytes, const CsvProfile& profile, const ImportContext& context,
    const std::function<void(int done, int total)>& progress)
{
    // Works in stages: decode, split, map the columns, settle the date order, read the rows, mark
    // duplicates, match sales. A problem found on the way does not throw the rows away; it keeps
    // them from being read, so they are shown as plain cells. The first problem found is the one
    // reported.
    CsvPreview preview;
    preview.fileDigest = fileDigest(bytes);
    const std::string text = decodeText(bytes, profile.encoding, &preview.encoding);
    preview.delimiter = profile.delimiter ? profile.delimiter : detectDelimiter(text, profile.skipLines);
    CsvQuoteFault& fault = preview.quoteFault;
    std::vector<CsvRecord> records = splitRecords(text, preview.delimiter, profile.skipLines, &fault);
    // The rows before an open quote are still shown; nothing imports until it is closed.
    if (fault.kind == CsvQuoteFault::Unclosed)
        preview.problem = formatMessage(kMsgImportQuoteUnclosed, fault.line);
    else if (fault.kind == CsvQuoteFault::TooManyLines)
        preview.problem = formatMessage(kMsgImportQuoteTooLong, fault.line, kMaxQuotedLineBreaks);
    size_t first = 0;
    if (profile.headerRow) {
        if (records.empty()) {
            // An open quote may be the reason that no record was found, so its message is kept.
            if (preview.problem.empty())
                preview.problem = formatMessage(kMsgImportHeaderMissing, profile.skipLines + 1);
            return preview;
        }
        preview.header = records.front().fields;
        first = 1;
    }
    // The widest record sets the number of columns, so a record longer than the header still shows
    // all its cells.
    size_t width = preview.header.size();
    for (size_t i = first; i < records.size(); ++i)
        width = std::max(width, records[i].fields.size());
    if (!profile.headerRow)
        preview.header.assign(width, std::string());

    ColumnMap map;
    preview.fields.assign(width, CsvField::None);
    for (size_t c = 0; c < width; ++c) {
        // With a header row, preview.header keeps its own length and can be shorter than
        // preview.fields; the columns beyond it are mapped with an empty header.
        const std::string header = c < preview.header.size() ? preview.header[c] : std::string();
        const CsvField field = profile.fieldOf(int(c), header);
        preview.fields[c] = field;
        if (field != CsvField::None)
            map.columns[field].push_back(int(c));
    }
    // Date and type are the two fields no row can be read without. Other fields depend on the kind
    // and are checked row by row in readRow().
    for (CsvField required : { CsvField::Date, CsvField::Type })
        if (map.first(required) < 0 && preview.problem.empty())
            preview.problem = formatMessage(kMsgImportUnmapped, fieldName(required));

    // Rows: blank records go; a record of one cell under a header of several is a note or a
    // trailer of the export, shown and ignored.
    for (size_t i = first; i < records.size(); ++i) {
        CsvRecord& record = records[i];
        if (std::all_of(record.fields.begin(), record.fields.end(),
                [](const std::string& f) { return trimBlanks(f).empty(); }))
            continue;
        PreviewRow row;
        row.line = record.line;
        row.cells = std::move(record.fields);
        // Pads short records with empty cells, so a mapped column can be used as an index below
        // without a range check.
        row.cells.resize(width);
        preview.rows.push_back(std::move(row));
    }
    if (preview.rows.empty() && preview.problem.empty())
        preview.problem = messageText(kMsgImportNoRows);

    // The date order: the profile's, else what the cells settle.
    preview.dateOrder = profile.dateOrder;
    const int dateColumn = map.first(CsvField::Date);
    if (preview.dateOrder == DateOrder::Auto && dateColumn >= 0) {
        // The views point into the rows' cells, which must stay unchanged until the order has been
        // detected.
        std::vector<std::string_view> cells;
        cells.reserve(preview.rows.size());
        for (const PreviewRow& row : preview.rows)
            cells.push_back(row.cells[size_t(dateColumn)]);
        preview.dateOrder = detectDateOrder(cells);
        if (preview.dateOrder == DateOrder::Auto) {
            preview.dateOrderOpen = true;
            if (preview.problem.empty())
                preview.problem = messageText(kMsgImportDateOrderOpen);
        }
    }

    // The multiplier is read with a point as decimal symbol whatever the profile uses for cells.
    // One that is empty, unreadable or zero counts as 1, since zero would wipe out every price.
    std::optional<Decimal> multiplier = parseNumberCell(profile.priceMultiplier, '.');
    if (!multiplier || multiplier->digits == 0)
        multiplier = Decimal { false, 1, 0 };
    const int total = int(preview.rows.size());
    const bool usable = preview.problem.empty();
    for (int i = 0; i < total; ++i) {
        PreviewRow& row = preview.rows[size_t(i)];
        // Reports at rows 0, 500, 1000 and so on, and once more with the full count after the
        // loop.
        if (progress && i % 500 == 0)
            progress(i, total);
        // A lone first cell such as "Total" is taken for a trailer. If that cell is a date in the
        // date column, the row is kept and read, so that its missing cells are reported. This runs
        // even when a problem stops the reading, so trailers are marked in that case too.
        const size_t filled = size_t(std::count_if(
            row.cells.begin(), row.cells.end(), [](const std::string& c) { return !trimBlanks(c).empty(); }));
        if (width > 1 && filled == 1 && !trimBlanks(row.cells.front()).empty()
            && (dateColumn < 0 || !parseDateCell(row.cells[size_t(dateColumn)], preview.dateOrder))) {
            row.kind = RowKind::Ignore;
            row.outcome = messageText(kMsgImportRowIgnored);
            continue;
        }
        if (!usable)
            continue;
        RowReader reader { profile, map, preview.dateOrder, *multiplier, row };
        readRow(reader);
        // An ignored row has no errors but must not become valid, or it would be ticked and
        // imported.
        if (row.kind == RowKind::Ignore && !hasError(row)) {
            row.outcome = messageText(kMsgImportRowIgnored);
            continue;
        }
        row.valid = !hasError(row);
        if (row.valid)
            row.fingerprint = fingerprintOf(row);
    }
    if (progress)
        progress(total, total);

    // Rows likely stored already: each stored entry matches one row of the file at most, so k equal
    // rows of the file are taken as stored only as far as k equal entries are stored.
    std::unordered_map<std::string, int> stored;
    // Two stored entries against three equal rows in the file mark the first two as duplicates and
    // leave the third ticked.
    for (const std::string& f : context.storedFingerprints)
        ++stored[f];
    for (PreviewRow& row : preview.rows) {
        if (!row.valid)
            continue;
        auto it = stored.find(row.fingerprint);
        if (it != stored.end() && it->second > 0) {
            --it->second;
            row.duplicate = true;
            // Column -1 puts the note on the row as a whole. It is a warning, so the row stays
            // valid and is merely left unticked.
            row.notes.push_back({ -1, messageText(kMsgImportCellDuplicate), false });
        }
        row.ticked = !row.duplicate;
    }
    // The two lists run in parallel, so their last elements belong to the same import.
    if (!context.earlierImports.empty()) {
        const ImportLogEntry& last = context.earlierImports.back();
        const std::string when = QDateTime::fromSecsSinceEpoch(last.time).toString(Qt::ISODate).toStdString();
        preview.seenBefore = formatMessage(kMsgImportFileSeen, when,
            context.earlierPortfolioNames.empty() ? std::string() : context.earlierPortfolioNames.back());
    }
    // Has to come after the duplicates are settled: it works from the ticks, and a stored sale
    // must not take shares a second time.
    matchSales(preview, context);
    return preview;
}

void matchSales(CsvPreview& preview, const ImportContext& context)
{
    std::vector<PreviewRow>& rows = preview.rows;
    // Forget the verdicts of an earlier matching, then match the rows as ticked now.
    for (PreviewRow& row : rows) {
        // Only a row that loses a note from an earlier matching gets its default tick back, so
        // ticks changed on other rows are kept. A fingerprint shows that the row was read without
        // error the first time, which makes it right to call it valid again.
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
            // The two flags mark an error that came from matching. The second lets the next run
            // remove it; the fingerprint stays, so the row can become valid again once enough
            // shares are there.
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

std::optional<std::string> proposedBaseCurrency(const CsvPreview& preview)
{
    // The most named wins; on a tie the one named first.
    std::vector<std::pair<std::string, int>> counts;
    // Pence and pounds are counted together under the major unit's code: two rows in GBX and one
    // in GBP outweigh two in EUR. Invalid rows have no say, since they are not imported.
    for (const PreviewRow& row : preview.rows) {
        if (!row.valid || row.currency.empty())
            continue;
        const std::optional<CurrencyUnit> unit = majorUnitOf(trimBlanks(row.currency));
        if (!unit || !isCurrencyCode(unit->code))
            continue;
        auto it = std::find_if(
            counts.begin(), counts.end(), [&](const auto& c) { return c.first == unit->code; });
        if (it == counts.end())
            counts.emplace_back(unit->code, 1);
        else
            ++it->second;
    }
    if (counts.empty())
        return std::nullopt;
    // The first of equal counts wins, which is why the codes are kept in a vector in order of
    // mention and not in a sorted map.
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first;
}

std::optional<std::string> readBaseCurrency(std::string_view typed)
{
    // The upper-case form is what is returned, but the text as typed is tested as well, since
    // changing "GBp" to upper case would hide that it means pence.
    const std::string text = trimBlanks(typed);
    const std::string code = asciiUpper(text);
    if (!isCurrencyCode(code))
        return std::nullopt;
    // "GBp" is pence as sources write it, "GBX" in any case too.
    for (const std::string& form : { text, code }) {
        const std::optional<CurrencyUnit> unit = majorUnitOf(form);
        if (!unit || unit->code != code || unit->minorDigits != 0)
            return std::nullopt;
    }
    return code;
}

ImportContext gatherContext(
    BVDatabase& db, BVDatabaseConn* connection, Store* store, int32_t portfolioId, const std::string& digest)
{
    ImportContext context;
    std::vector<int32_t> imported;
    // Without an open store there is no import history; the held lots can still be gathered below.
    if (store && store->isOpen()) {
        store->importedFingerprints(context.storedFingerprints);
        store->importedHoldings(imported);
        if (!digest.empty())
            store->importsOfFile(digest, context.earlierImports);
        for (const ImportLogEntry& entry : context.earlierImports) {
            BVPortfolioItem p;
            // A name is added for every entry, empty when the portfolio cannot be read, so that
            // the names stay parallel to earlierImports.
            context.earlierPortfolioNames.push_back(
                db.getPortfolio(connection, entry.portfolioId, p) == BVDatabase::Ok ? p.name : std::string());
        }
    }
    // A new portfolio holds nothing yet, so there are neither lots to sell nor positions typed in
    // by hand to compare with.
    if (portfolioId == 0)
        return context;
    BVHoldingItemList holdings;
    if (db.getHoldings(connection, portfolioId, true, true, holdings) != BVDatabase::Ok)
        return context;
    // The binary search below needs the ids in order.
    std::sort(imported.begin(), imported.end());
    for (int i = 0; i < holdings.count(); ++i) {
        const auto* p = dynamic_cast<const BVStockHoldingItem*>(holdings.holdingAt(i));
        if (!p)
            continue;
        const int32_t day = localDay(p->purchaseDate);
        // A sold position offers no lot to sell from, but below it still counts as a stored buy,
        // so the file row that bought it is recognised.
        if (!p->isSold())
            context.lots.push_back({ p->id, asciiUpper(p->name), p->qty, day, p->purchaseDate });
        // Positions typed in by hand count as stored buys; those of imports are counted by
        // their rows already.
        if (!std::binary_search(imported.begin(), imported.end(), p->id)) {
            // Built as a preview row so that fingerprintOf() treats it exactly like a row of the
            // file. The day has been reduced to a local day number, which drops the time a stored
            // position may carry.
            PreviewRow row;
            row.kind = RowKind::Buy;
            row.day = day;
            row.symbol = p->name;
            row.qty = p->qty;
            row.price = p->buyPricePerShare;
            row.commission = p->buyCommision;
            context.storedFingerprints.push_back(fingerprintOf(row));
        }
    }
    // Sorted by the exact purchase time here, because matchAll() compares only days and keeps the
    // given order within a day.
    std::stable_sort(context.lots.begin(), context.lots.end(),
        [](const HeldLot& a, const HeldLot& b) { return a.purchaseDate < b.purchaseDate; });
    return context;
}

CsvCommitResult commitImport(BVDatabase& db, BVDatabaseConn* connection, Store& store,
    const CsvPreview& preview, const ImportContext& context, const ImportTarget& target,
    const std::string& source, const std::string& profileName, int64_t now)
{
    // Everything that can refuse is tested first, then the steps are planned, applied in one
    // database call and logged. A return with a failure set comes from before the save or from the
    // save itself.
    CsvCommitResult result;
    const std::string file = source;
    if (!preview.problem.empty()) {
        result.failure = { formatMessage(kMsgImportFailed, file), preview.problem };
        return result;
    }
    if (target.portfolioId == 0 && !target.baseCurrency.empty() && !readBaseCurrency(target.baseCurrency)) {
        result.failure = { formatMessage(kMsgImportFailed, file),
            formatMessage(kMsgImportBadBaseCurrency, target.baseCurrency) };
        return result;
    }
    // The log is what undo and duplicate detection work from, so no import is started that could
    // not be logged.
    if (!store.isWritable()) {
        result.failure = { formatMessage(kMsgImportFailed, file),
            formatMessage(kMsgImportNeedsStore, messageText(kMsgStoreReasonNotOpen)) };
        return result;
    }
    const SaleMatch m = matchAll(preview.rows, context);

    std::vector<ImportStep> steps;
    int32_t portfolioRef = target.portfolioId;
    if (target.portfolioId == 0) {
        ImportStep add;
        add.kind = ImportStep::AddPortfolio;
        add.newPortfolio.name = target.newPortfolioName;
        add.newPortfolio.create = now;
        add.newPortfolio.modified = now;
        steps.push_back(std::move(add));
        // Stands for the result of step 0, which adds the portfolio. Steps use -(index + 1) for
        // things whose ids are not known yet.
        portfolioRef = -1;
    }
    // Lots of the file get their step once their buy is planned.
    std::vector<int32_t> lotRef(m.lots.size(), 0);
    // Stored lots can be named by holding id right away; lots of the file keep 0 until their buy
    // becomes a step.
    for (size_t k = 0; k < m.lots.size(); ++k)
        if (m.lots[k].row == SIZE_MAX)
            lotRef[k] = m.lots[k].ref;
    std::map<size_t, size_t> lotOfRow;
    for (size_t k = 0; k < m.lots.size(); ++k)
        if (m.lots[k].row != SIZE_MAX)
            lotOfRow[m.lots[k].row] = k;

    struct RowSteps {
        size_t row;
        std::vector<size_t> steps;
    };
    std::vector<RowSteps> done;
    struct PendingDividend {
        size_t row;
        size_t lot;
    };
    std::vector<PendingDividend> dividends;
    // In this order each buy is planned before the sales that use its lot, so lotRef is filled
    // when a sale reads it.
    for (size_t i : m.order) {
        const PreviewRow& row = preview.rows[i];
        if (!row.ticked || !row.valid)
            continue;
        RowSteps made { i, {} };
        switch (row.kind) {
        case RowKind::Buy: {
            ImportStep s;
            s.kind = ImportStep::AddStock;
            s.portfolio = portfolioRef;
            s.position.name = row.symbol;
            s.position.qty = row.qty;
            s.position.buyPricePerShare = row.price;
            s.position.buyCommision = row.commission;
            s.position.purchaseDate = localMidnight(row.day);
            s.position.comment = row.description;
            // Computed from the list's size before the step is added: when three steps exist
            // already, this buy is step 3 and gets -4.
            lotRef[lotOfRow.at(i)] = -static_cast<int32_t>(steps.size()) - 1;
            made.steps.push_back(steps.size());
            steps.push_back(std::move(s));
            break;
        }
        case RowKind::Sell: {
            // Without pieces there is nothing to sell, so the row is not counted as added either.
            if (m.pieces[i].empty())
                continue;
            // The commission goes with the first lot sold; the others carry none.
            bool first = true;
            for (const SalePiece& piece : m.pieces[i]) {
                ImportStep s;
                s.kind = ImportStep::Sell;
                s.lot = lotRef[piece.lot];
                s.qty = piece.qty;
                s.price = row.price;
                s.commission = first ? row.commission : 0;
                // Matching compares days, while a stored purchase date may hold a time. Taking the
                // later of the two keeps a sale from being dated before its own purchase.
                s.date = std::max(localMidnight(row.day), m.lots[piece.lot].purchaseDate);
                first = false;
                made.steps.push_back(steps.size());
                steps.push_back(std::move(s));
            }
            break;
        }
        case RowKind::Deposit: {
            ImportStep s;
            s.kind = ImportStep::AddCash;
            s.portfolio = portfolioRef;
            s.amount = static_cast<uint32_t>(row.amount);
            s.description = row.description.empty() ? dayText(row.day) : row.description;
            made.steps.push_back(steps.size());
            steps.push_back(std::move(s));
            break;
        }
        case RowKind::Dividend:
            // The dividend is tied to a lot now, but the holding's id may come only from the
            // results, so it is kept aside and handed to the store at the end.
            if (std::optional<size_t> lot = dividendLot(m, row))
                dividends.push_back({ i, *lot });
            else
                continue;
            break;
        // Withdrawals and fees make no database step, yet they pass on to `done`, so they count as
        // added and their fingerprints are logged.
        default:
            break;
        }
        done.push_back(std::move(made));
    }

    std::vector<ImportStepResult> results;
    // The results are matched to the steps by index everywhere below, so the list of steps must
    // not change after this call.
    const BVDatabase::Result r = db.applyImport(connection, steps, results);
    if (r != BVDatabase::Ok) {
        result.failure = { formatMessage(kMsgImportFailed, file), db.lastErrorText() };
        return result;
    }
    result.portfolioId = target.portfolioId ? target.portfolioId : results[0].id;
    if (target.portfolioId == 0)
        result.portfolioName = results[0].portfolioName;
    else {
        BVPortfolioItem p;
        db.getPortfolio(connection, target.portfolioId, p);
        result.portfolioName = p.name;
    }
    result.added = static_cast<int>(done.size());
    result.skipped = static_cast<int>(preview.rows.size()) - result.added;

    ImportRecord record;
    record.entry.portfolioId = result.portfolioId;
    record.entry.time = now;
    record.entry.source = source;
    record.entry.added = result.added;
    record.entry.skipped = result.skipped;
    record.entry.note = profileName;
    record.fileDigest = preview.fileDigest;
    // Only a portfolio made by this import gets a currency here, together with each cash entry
    // added to it; the settings of an existing one are left alone.
    if (target.portfolioId == 0 && !target.baseCurrency.empty()) {
        record.portfolioCurrency = target.baseCurrency;
        for (size_t s = 0; s < steps.size(); ++s)
            if (steps[s].kind == ImportStep::AddCash)
                record.cashCurrencies.emplace_back(results[s].id, target.baseCurrency);
    }
    // Puts the logged rows back in file order after they were planned by day and kind.
    std::sort(done.begin(), done.end(), [](const RowSteps& a, const RowSteps& b) { return a.row < b.row; });
    for (const RowSteps& d : done)
        record.rows.push_back({ preview.rows[d.row].line, preview.rows[d.row].fingerprint });
    // Logged in the order of the steps, because undoLastImport() walks the list backwards. A sale
    // also records `rest`, which undo uses as a holding id, with 0 for none.
    for (size_t s = 0; s < steps.size(); ++s) {
        switch (steps[s].kind) {
        case ImportStep::AddStock:
        case ImportStep::AddCash:
            record.changes.push_back({ ImportChangeKind::Added, results[s].id, 0 });
            break;
        case ImportStep::Sell:
            record.changes.push_back({ ImportChangeKind::Sold, results[s].id, results[s].rest });
            break;
        default:
            break;
        }
    }
    std::vector<ImportDividend> paid;
    for (const PendingDividend& d : dividends) {
        const PreviewRow& row = preview.rows[d.row];
        int32_t ref = lotRef[d.lot];
        // A positive reference is a stored holding. A negative one leads to the step that bought
        // the lot: -4 gives results[3].
        const int32_t holding = ref > 0 ? ref : results[size_t(-(int64_t(ref) + 1))].id;
        DividendReceived dividend;
        dividend.day = row.day;
        dividend.amountCents = row.amount;
        dividend.currency = row.currency;
        paid.push_back({ holding, result.portfolioId, dividend });
    }
    // The import is already in the database, so a failure to log is passed on separately and does
    // not make the result a failed import.
    if (StoreStatus status = store.recordImport(record, paid); !status.ok())
        result.logFailure = status.reason;
    return result;
}

UndoInfo lastImportInfo(BVDatabase& db, BVDatabaseConn* connection, Store& store, StoreStatus& status)
{
    UndoInfo info;
    // The caller has to look at `status` before `found`, as undoLastImport() does, to tell an
    // unreadable log from an empty one. The portfolio name stays empty when the portfolio cannot
    // be read.
    status = store.lastImport(info.record, info.found);
    if (info.found) {
        BVPortfolioItem p;
        if (db.getPortfolio(connection, info.record.entry.portfolioId, p) == BVDatabase::Ok)
            info.portfolioName = p.name;
    }
    return info;
}

FailureMessage undoLastImport(BVDatabase& db, BVDatabaseConn* connection, Store& store)
{
    StoreStatus status;
    const UndoInfo info = lastImportInfo(db, connection, store, status);
    if (!status.ok())
        return { messageText(kMsgImportUndoFailed), status.reason };
    if (!info.found)
        return { messageText(kMsgImportNothingToUndo), {} };
    // Every holding the import made or sold must still be as it left it.
    auto check = [&](int32_t id, bool sold) -> bool {
        std::unique_ptr<BVHoldingItem> h;
        if (db.getHolding(connection, id, h) != BVDatabase::Ok)
            return false;
        const auto* p = dynamic_cast<const BVStockHoldingItem*>(h.get());
        // With `sold` true, a stock position must still be sold. With `sold` false it is enough
        // that the holding can be read, because the same import may have sold a lot it added.
        // Holdings that are not stock positions, such as cash, pass either way.
        return !p || p->isSold() == sold || !sold;
    };
    std::vector<ImportStep> steps;
    // Walks backwards so that a sale is taken back before the lot it sold from is removed: a
    // logged buy and sale become Unsell, then Remove. Nothing is changed in this loop, so a
    // refusal halfway leaves the portfolio as it was.
    for (auto it = info.record.changes.rbegin(); it != info.record.changes.rend(); ++it) {
        const ImportChange& c = *it;
        ImportStep s;
        if (c.kind == ImportChangeKind::Sold) {
            // Both sides of a sale are looked at: the sold holding and, when there is one, the
            // holding named by `rest`. The message names `rest` when it is set.
            if (!check(static_cast<int32_t>(c.id), true) || (c.rest != 0 && !check(c.rest, false)))
                return {
                    formatMessage(kMsgImportUndoChanged, info.record.entry.source, c.rest ? c.rest : c.id), {}
                };
            s.kind = ImportStep::Unsell;
            s.holding = static_cast<int32_t>(c.id);
            s.lot = c.rest;
        } else if (c.kind == ImportChangeKind::Added) {
            if (!check(static_cast<int32_t>(c.id), false))
                return { formatMessage(kMsgImportUndoChanged, info.record.entry.source, c.id), {} };
            s.kind = ImportStep::Remove;
            s.holding = static_cast<int32_t>(c.id);
        } else {
            continue;
        }
        steps.push_back(std::move(s));
    }
    std::vector<ImportStepResult> results;
    // The log entry is dropped only after the database has taken the steps. If they fail, the
    // import is still on record and can be undone later.
    if (db.applyImport(connection, steps, results) != BVDatabase::Ok)
        return { messageText(kMsgImportUndoFailed), db.lastErrorText() };
    if (StoreStatus forgot = store.forgetImport(info.record.entry.id); !forgot.ok())
        return { messageText(kMsgImportUndoFailed), forgot.reason };
    // An empty message means the undo succeeded.
    return {};
}
