/*
 * Reads the cells of one row into typed values and puts into words what the row becomes. The type
 * cell comes first and decides what else is needed: a trade needs a quantity and a price, while
 * cash, dividends and fees come down to one amount. A cell that fails adds a note to the row, and
 * hasError later turns the notes into a verdict. Money is held in whole cents. fingerprintOf
 * reduces a finished row to a text that can be compared with stored entries.
 */
#include "import/csv_rows.h"

#include "base/messages.h"
#include "base/text.h"
#include "data/currency.h"
#include "data/symbol_rule.h"

#include <algorithm>

// Gives the first note of the column, so when a cell has several the earliest is the one found.
// The pointer holds only until `notes` changes.
const CellNote* PreviewRow::noteFor(int column) const
{
    for (const CellNote& n : notes)
        if (n.column == column)
            return &n;
    return nullptr;
}

namespace {

// The largest amount a record holds, in cents.
constexpr int64_t kLargestCents = 0xFFFFFFFFLL;

std::string money(int64_t cents)
{
    return BVCurrency::fromTotalCents(cents).decimalText();
}

// Holds references to the row and the profile, so it must not outlive the call that made it. Its
// helpers add notes as they go; reading a faulty cell twice would report it twice.
struct RowReader {
    const CsvProfile& profile;
    const ColumnMap& map;
    DateOrder order;
    Decimal multiplier;
    PreviewRow& row;

    // An unmapped column, which has a negative index, reads as an empty cell. The view points into
    // the row, so the cells must stay unchanged while it is in use.
    std::string_view cell(int column) const
    {
        return column >= 0 && column < int(row.cells.size()) ? std::string_view(row.cells[size_t(column)])
                                                             : std::string_view();
    }
    void error(int column, std::string text) { row.notes.push_back({ column, std::move(text), true }); }
    // A warning is shown but leaves the row valid; only notes made by error() count against it.
    void warn(int column, std::string text) { row.notes.push_back({ column, std::move(text), false }); }

    // A number cell: nullopt with a note when it does not read; `present` false for an empty
    // or unmapped cell.
    std::optional<Decimal> number(int column, bool& present, bool wholeShares = false)
    {
        // Lets the caller tell two kinds of nullopt apart: false means there was nothing to read,
        // true means the cell was faulty and already has its error, so no second note is due.
        present = false;
        if (column < 0)
            return std::nullopt;
        NumberDoubt doubt = NumberDoubt::None;
        bool empty = false;
        const std::string_view text = cell(column);
        std::optional<Decimal> value = parseNumberCell(text, profile.decimalSymbol, &doubt, &empty);
        if (empty)
            return std::nullopt;
        present = true;
        if (!value) {
            error(column, formatMessage(kMsgImportCellNotNumber, text));
            return std::nullopt;
        }
        // Text like "1.000" may mean one or a thousand. For shares that is an error, as a wrong
        // guess would change the count a thousandfold; elsewhere the profile's decimal symbol
        // decides.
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
        std::optional<int64_t> c = factor ? centsOf(*value, *factor) : centsOf(*value);
        if (!c)
            error(column, formatMessage(kMsgImportCellRange, cell(column)));
        return c;
    }
};

// Carries on after most errors, so one pass notes the faults of several cells. An unknown type
// ends it at once, because nothing tells which cells the row needs.
void readInto(RowReader& r)
{
    PreviewRow& row = r.row;
    const ColumnMap& map = r.map;
    // The kind first: an ignored row needs nothing else.
    const int typeColumn = map.first(CsvField::Type);
    const std::optional<RowKind> kind = r.profile.kindOf(r.cell(typeColumn));
    if (!kind) {
        r.error(typeColumn, formatMessage(kMsgImportCellUnknownType, r.cell(typeColumn)));
        return;
    }
    row.kind = *kind;
    if (row.kind == RowKind::Ignore)
        return;

    // With an order of Auto the day stays unset without a note; buildPreview reads no rows while
    // the order is open.
    const int dateColumn = map.first(CsvField::Date);
    const std::string_view dateCell = r.cell(dateColumn);
    if (trimBlanks(dateCell).empty()) {
        r.error(dateColumn, formatMessage(kMsgImportCellMissing, "date"));
    } else if (r.order != DateOrder::Auto) {
        if (const std::optional<int32_t> day = parseDateCell(dateCell, r.order))
            row.day = *day;
        else
            r.error(dateColumn, formatMessage(kMsgImportCellBadDate, dateCell, dateOrderWords(r.order)));
    }

    const int symbolColumn = map.first(CsvField::Symbol);
    row.symbol = trimBlanks(r.cell(symbolColumn));
    row.description = trimBlanks(r.cell(map.first(CsvField::Description)));
    row.currency = trimBlanks(r.cell(map.first(CsvField::Currency)));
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
    auto commissionColumns = map.columns.find(CsvField::Commission);
    if (commissionColumns != map.columns.end())
        for (int column : commissionColumns->second) {
            bool present = false;
            // The sign is dropped column by column, so -1.50 and 0.25 make 175 cents. A column
            // that does not read adds nothing, but its error keeps the row from being valid.
            if (std::optional<int64_t> c = r.cents(column, present))
                commission += *c < 0 ? -*c : *c;
        }
    // Quantity, amount and price are read for every kind that gets here, so a faulty number makes
    // even a deposit invalid.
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
        // Tested before the value is narrowed to 32 bits. A sum above zero means that a commission
        // column exists, so front() has an element.
        if (commission > kLargestCents)
            r.error(commissionColumns->second.front(), formatMessage(kMsgImportCellRange, money(commission)));
        else
            row.commission = static_cast<uint32_t>(commission);
        if (quantity) {
            if (!quantity->isWhole()) {
                r.error(quantityColumn, formatMessage(kMsgImportCellFraction, r.cell(quantityColumn)));
            } else {
                // Removes the decimals, which are all zero here: digits 10000 with scale 2 become
                // 100. The sign is not used, so a sale written as -50 counts 50 shares and the
                // type alone tells the direction.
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
            price = centsOf(*priceValue, r.multiplier);
            if (!price)
                r.error(priceColumn, formatMessage(kMsgImportCellRange, r.cell(priceColumn)));
        } else if (!pricePresent && amount && row.qty > 0) {
            // No price column: the gross amount per share (the amount holds the commission).
            const int64_t gross
                = (*amount < 0 ? -*amount : *amount) + (row.kind == RowKind::Buy ? -commission : commission);
            // A buy of 10 shares for 1005.00 with 5.00 commission gives 100500 - 500 = 100000
            // cents, so 100.00 a share. A sale adds the commission back instead. A gross of zero
            // or less gives no price, and the price is then reported as missing.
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
        // Only errors hold back the outcome; a row with nothing but warnings still gets its
        // sentence.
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
    // The sign is dropped because the kind already tells the direction. A zero or missing amount
    // leaves room for the other sources: price times quantity for a dividend, the commission
    // columns for a fee.
    if (amount && *amount != 0)
        value = *amount < 0 ? -*amount : *amount;
    else if (row.kind == RowKind::Dividend && priceValue && quantity) {
        // A dividend per share and the shares.
        Decimal shares = *quantity;
        shares.negative = false;
        Decimal perShare = *priceValue;
        perShare.negative = false;
        // 0.25 per share on 40 shares gives 10.00. Both signs were cleared, so the product cannot
        // turn negative.
        value = centsOf(perShare, shares);
    } else if (row.kind == RowKind::Fee && commission > 0)
        value = commission;
    if (!value || *value <= 0) {
        // An amount cell that did not read already has its error, so only an empty or zero one is
        // reported as missing.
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
    // Buy, Sell and Ignore have returned before this point.
    default:
        break;
    }
}

} // namespace

// A buy of 10 ACME at 100.00 with 5.00 commission ends in "ACME|10|10000|500", after the kind and
// the day. The symbol is in upper case, so its spelling in the file does not matter. Stored
// fingerprints must be made in this same form, or duplicates go unnoticed.
std::string fingerprintOf(const PreviewRow& r)
{
    std::string f
        = std::string(kindName(r.kind)) + "|" + std::to_string(r.day) + "|" + asciiUpper(r.symbol) + "|";
    if (r.kind == RowKind::Buy || r.kind == RowKind::Sell)
        return f + std::to_string(r.qty) + "|" + std::to_string(r.price) + "|" + std::to_string(r.commission);
    return f + std::to_string(r.amount) + "|" + r.description;
}

// Expects the cells to be filled already. Notes are added to those the row has, so each row is to
// be read once.
void readRow(const CsvProfile& profile, const ColumnMap& map, DateOrder order, const Decimal& multiplier,
    PreviewRow& row)
{
    RowReader reader { profile, map, order, multiplier, row };
    readInto(reader);
}

bool hasError(const PreviewRow& row)
{
    return std::any_of(row.notes.begin(), row.notes.end(), [](const CellNote& n) { return n.error; });
}
