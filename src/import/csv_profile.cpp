/*
 * Decides what the columns and type words of a CSV file mean, and turns such a mapping into text
 * and back. Profiles come from the presets or from saved text, and a column list can also be
 * proposed from the header alone. While a file is read, fieldOf answers for one column and kindOf
 * for one type cell. The writer and the reader of the text share the same name tables. Those
 * tables and the presets are built once and never change, so references and pointers to them stay
 * good.
 */
#include "import/csv_profile.h"

#include "base/text.h"

#include <algorithm>

namespace {

struct FieldName {
    CsvField field;
    const char* name;
};
// None has no entry: fieldName gives "" for it and fieldFromName handles the empty name itself.
// Saved profiles hold these words, so a profile with a word that is changed here no longer reads.
constexpr FieldName kFields[] = {
    { CsvField::Date, "date" },
    { CsvField::Symbol, "symbol" },
    { CsvField::Type, "type" },
    { CsvField::Quantity, "quantity" },
    { CsvField::Price, "price" },
    { CsvField::Commission, "commission" },
    { CsvField::Amount, "amount" },
    { CsvField::Currency, "currency" },
    { CsvField::Description, "description" },
};

struct KindName {
    RowKind kind;
    const char* name;
};
// Has an entry for every kind. fingerprintOf uses these words too, so changing one changes the
// fingerprint of every row of that kind.
constexpr KindName kKinds[] = {
    { RowKind::Buy, "buy" },
    { RowKind::Sell, "sell" },
    { RowKind::Deposit, "deposit" },
    { RowKind::Withdrawal, "withdrawal" },
    { RowKind::Dividend, "dividend" },
    { RowKind::Fee, "fee" },
    { RowKind::Ignore, "ignore" },
};

// The header words of each field, likeliest first, as headerKey writes them. The words of one
// field are never those of another.
struct FieldWords {
    CsvField field;
    std::vector<const char*> words;
};
// Built on the first call and shared from then on. A word must be spelled as a key: "trade date"
// with its blank could never match, while "tradedate" does.
const std::vector<FieldWords>& headerWords()
{
    static const std::vector<FieldWords> table = {
        { CsvField::Date,
            { "date", "tradedate", "transactiondate", "dealdate", "rundate", "bookingdate", "executiondate",
                "datetime", "settlementdate", "valuedate" } },
        { CsvField::Symbol,
            { "symbol", "ticker", "tickersymbol", "code", "epic", "stockcode", "securitycode" } },
        { CsvField::Type,
            { "type", "action", "transactiontype", "activity", "activitytype", "side", "buysell",
                "transaction", "operation" } },
        { CsvField::Quantity,
            { "quantity", "qty", "shares", "units", "noofshares", "numberofshares", "sharecount" } },
        { CsvField::Price,
            { "price", "unitprice", "tradeprice", "shareprice", "pricepershare", "costpershare",
                "dealprice" } },
        { CsvField::Commission,
            { "commission", "commissions", "fee", "fees", "brokerage", "charges", "dealingcharge",
                "dealingcharges", "tradingfee", "stampduty" } },
        { CsvField::Amount,
            { "amount", "total", "netamount", "netcash", "value", "consideration", "totalamount", "netvalue",
                "proceeds" } },
        { CsvField::Currency, { "currency", "ccy", "curr", "currencycode" } },
        { CsvField::Description,
            { "description", "note", "notes", "comment", "comments", "memo", "details", "narrative", "name",
                "securityname", "security", "securitydescription" } },
    };
    return table;
}

// A header as the word table writes it: ASCII letters and digits in lower case, without the
// parts in brackets ("Price (GBP)" is "price", "Trade_Date" is "tradedate").
std::string headerKey(std::string_view header)
{
    std::string key;
    // Counts open brackets, so nested ones are left out as well. Round and square brackets are not
    // told apart, and a closing bracket without an opening one is dropped like other punctuation.
    int depth = 0;
    for (char c : header) {
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (depth == 0 && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            key.push_back(c);
        else if (depth == 0 && c >= 'A' && c <= 'Z')
            key.push_back(static_cast<char>(c - 'A' + 'a'));
    }
    // Bytes outside ASCII are dropped too, so a header without any ASCII letter or digit gives an
    // empty key, which matches no word. "Buy/Sell" gives "buysell".
    return key;
}

// Keeps empty parts, so there is one part more than there are tabs and never fewer than one: two
// tabs at the end of "type" give three parts. profileFromText relies on this when it takes the
// first part as the key.
std::vector<std::string> splitTabs(std::string_view line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        parts.emplace_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return parts;
        start = tab + 1;
    }
}

} // namespace

const char* fieldName(CsvField field)
{
    for (const FieldName& f : kFields)
        if (f.field == field)
            return f.name;
    return "";
}

std::optional<CsvField> fieldFromName(std::string_view name)
{
    // The empty name is a valid answer, None; nullopt is kept for words that are not known.
    if (name.empty())
        return CsvField::None;
    for (const FieldName& f : kFields)
        if (asciiEqualsNoCase(name, f.name))
            return f.field;
    return std::nullopt;
}

const char* kindName(RowKind kind)
{
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return k.name;
    // Not reached for the kinds of the enum, since the table has them all.
    return "ignore";
}

std::optional<RowKind> kindFromName(std::string_view name)
{
    for (const KindName& k : kKinds)
        if (asciiEqualsNoCase(name, k.name))
            return k.kind;
    return std::nullopt;
}

const std::vector<CsvField>& allFields()
{
    // None is listed here although the name table leaves it out.
    static const std::vector<CsvField> fields = { CsvField::None, CsvField::Date, CsvField::Symbol,
        CsvField::Type, CsvField::Quantity, CsvField::Price, CsvField::Commission, CsvField::Amount,
        CsvField::Currency, CsvField::Description };
    return fields;
}

const std::vector<RowKind>& allKinds()
{
    static const std::vector<RowKind> kinds = { RowKind::Buy, RowKind::Sell, RowKind::Deposit,
        RowKind::Withdrawal, RowKind::Dividend, RowKind::Fee, RowKind::Ignore };
    return kinds;
}

// The first entry that matches decides, so the order of `columns` counts when both a "#N" key and
// a header text fit the same column. The index starts at 0 and the key at 1: index 2 is looked up
// as "#3".
CsvField CsvProfile::fieldOf(int index, std::string_view header) const
{
    std::string key = std::to_string(index + 1);
    key.insert(key.begin(), '#');
    const std::string trimmed = trimBlanks(header);
    // Header texts count only when the profile has a header row and this header is not blank;
    // otherwise a blank key would claim every column without a name. Two columns with the same
    // header text both get the field.
    for (const auto& [column, field] : columns)
        if (column == key
            || (headerRow && !trimmed.empty() && asciiEqualsNoCase(trimBlanks(column), trimmed)))
            return field;
    return CsvField::None;
}

// Tries every word and keeps the best so far, so the order of the words matters only when the same
// word is listed twice.
std::optional<RowKind> CsvProfile::kindOf(std::string_view typeCell) const
{
    const std::string cell = asciiLower(trimBlanks(typeCell));
    std::optional<RowKind> best;
    size_t bestLength = 0;
    for (const auto& [word, kind] : typeWords) {
        const std::string w = asciiLower(trimBlanks(word));
        // Without this a blank word would match a blank type cell exactly and give it a kind.
        if (w.empty())
            continue;
        const bool exact = cell == w;
        // The word must end where a blank follows: "buy" matches "Buy 100 shares" but not
        // "buyback".
        const bool prefix
            = cell.size() > w.size() && cell.compare(0, w.size(), w) == 0 && cell[w.size()] == ' ';
        // For the cell "Dividend received ACME", the word "dividend received" (17 characters)
        // beats "dividend" (8), whichever is listed first. Two matching words of equal length are
        // the same word: the later one wins on an exact match, the earlier one on a match of the
        // start.
        if ((exact || prefix) && (w.size() > bestLength || (exact && w.size() == bestLength))) {
            best = kind;
            bestLength = w.size();
        }
    }
    return best;
}

std::vector<std::pair<std::string, RowKind>> CsvProfile::defaultTypeWords()
{
    return { { "buy", RowKind::Buy }, { "sell", RowKind::Sell }, { "deposit", RowKind::Deposit },
        { "withdrawal", RowKind::Withdrawal }, { "dividend", RowKind::Dividend }, { "fee", RowKind::Fee } };
}

// Works on keys that keep the positions of the header, so an index found among the keys also names
// the column in the header.
std::vector<std::pair<std::string, CsvField>> proposeColumns(const std::vector<std::string>& header)
{
    std::vector<std::string> keys;
    keys.reserve(header.size());
    for (const std::string& h : header)
        keys.push_back(headerKey(h));
    // A column that was given to one field is not offered to the next, so each column is proposed
    // once at most.
    std::vector<bool> taken(header.size(), false);
    std::vector<std::pair<size_t, CsvField>> chosen;
    for (const FieldWords& f : headerWords()) {
        // Commission takes every column that has one of its words, since readInto adds them all
        // up. With "Commission" and "Fees" in the header, both are proposed.
        if (f.field == CsvField::Commission) {
            for (size_t c = 0; c < keys.size(); ++c)
                if (!taken[c] && std::any_of(f.words.begin(), f.words.end(), [&](const char* w) {
                        return keys[c] == w;
                    })) {
                    taken[c] = true;
                    chosen.emplace_back(c, f.field);
                }
            continue;
        }
        // The likeliest word that a column has, and of the columns with it the first.
        for (const char* word : f.words) {
            // The order of the words outranks the order of the columns. Given "Settlement Date"
            // and then "Trade Date", the word "tradedate" is tried earlier, so the second column
            // becomes the date and the first stays unmapped.
            const auto it = std::find(keys.begin(), keys.end(), word);
            if (it == keys.end() || taken[size_t(it - keys.begin())])
                continue;
            const size_t c = size_t(it - keys.begin());
            taken[c] = true;
            chosen.emplace_back(c, f.field);
            break;
        }
    }
    // In the file's order, so the mapping reads like the file.
    std::sort(chosen.begin(), chosen.end());
    std::vector<std::pair<std::string, CsvField>> columns;
    // The header's own text is stored, not the key, because fieldOf compares with the text as it
    // stands in the file.
    for (const auto& [c, field] : chosen)
        columns.emplace_back(header[c], field);
    return columns;
}

// The profile's name is not part of the text, so whoever stores the text has to keep the name
// beside it.
std::string profileText(const CsvProfile& p)
{
    std::string text;
    auto line = [&text](std::string_view key, std::string_view value, std::string_view second = {}) {
        text.append(key).append(1, '\t').append(value);
        if (!second.empty())
            text.append(1, '\t').append(second);
        text.append(1, '\n');
    };
    line("encoding", encodingName(p.encoding));
    // The tab gets a word because tabs separate the parts of a line, and 0 gets one because it
    // stands for detection and is no character to write.
    line("delimiter",
        p.delimiter == 0          ? std::string_view("auto")
            : p.delimiter == '\t' ? std::string_view("tab")
                                  : std::string_view(&p.delimiter, 1));
    line("skip", std::to_string(p.skipLines));
    line("header", p.headerRow ? "yes" : "no");
    for (const auto& [column, field] : p.columns)
        line("column", column, fieldName(field));
    for (const auto& [word, kind] : p.typeWords)
        line("type", word, kindName(kind));
    line("date-order", dateOrderName(p.dateOrder));
    line("decimal", std::string_view(&p.decimalSymbol, 1));
    line("multiplier", p.priceMultiplier);
    return text;
}

// Starts from a default profile, so a setting that the text leaves out keeps its default. When a
// single setting is repeated the last one wins, while column and type lines add up in their order.
// `reason` is written only on failure.
std::optional<CsvProfile> profileFromText(std::string_view text, std::string& reason)
{
    CsvProfile p;
    size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its line break. `start` then ends up past the end of the text,
        // which stops the loop.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const std::vector<std::string> parts = splitTabs(line);
        const std::string& key = parts[0];
        // Each refusal reports the whole line and gives up what was read so far; no half-read
        // profile is returned.
        auto bad = [&] {
            reason = std::string(line);
            return std::nullopt;
        };
        // The number of parts is tested along with the key, so a known key with too few or too
        // many parts falls through to the refusal at the end.
        if (parts.size() == 2 && key == "encoding") {
            const auto e = encodingFromName(parts[1]);
            if (!e)
                return bad();
            p.encoding = *e;
        } else if (parts.size() == 2 && key == "delimiter") {
            if (parts[1] == "auto")
                p.delimiter = 0;
            else if (parts[1] == "tab")
                p.delimiter = '\t';
            else if (parts[1].size() == 1 && isDelimiterAllowed(parts[1][0]))
                p.delimiter = parts[1][0];
            else
                return bad();
        } else if (parts.size() == 2 && key == "skip") {
            // At most four digits and no sign, so the value lies between 0 and 9999 and std::stoi
            // cannot throw.
            if (parts[1].empty() || parts[1].size() > 4
                || !std::all_of(
                    parts[1].begin(), parts[1].end(), [](char c) { return c >= '0' && c <= '9'; }))
                return bad();
            p.skipLines = std::stoi(parts[1]);
        } else if (parts.size() == 2 && key == "header") {
            p.headerRow = parts[1] == "yes";
        } else if (parts.size() == 3 && key == "column") {
            // An empty third part reads as None, a column that holds nothing.
            const auto f = fieldFromName(parts[2]);
            if (!f)
                return bad();
            p.columns.emplace_back(parts[1], *f);
        } else if (parts.size() == 3 && key == "type") {
            const auto k = kindFromName(parts[2]);
            if (!k)
                return bad();
            p.typeWords.emplace_back(parts[1], *k);
        } else if (parts.size() == 2 && key == "date-order") {
            const auto o = dateOrderFromName(parts[1]);
            if (!o)
                return bad();
            p.dateOrder = *o;
        } else if (parts.size() == 2 && key == "decimal") {
            if (parts[1] != "." && parts[1] != ",")
                return bad();
            p.decimalSymbol = parts[1][0];
        } else if (parts.size() == 2 && key == "multiplier") {
            // Tested with '.' because buildPreview parses it that way. The text itself is kept, so
            // it is written back as it was typed.
            if (!parseNumberCell(parts[1], '.'))
                return bad();
            p.priceMultiplier = parts[1];
        } else {
            return bad();
        }
    }
    return p;
}

// Each preset starts from the defaults of CsvProfile, so the encoding is detected and a header row
// is expected in all of them.
const std::vector<CsvProfile>& csvPresets()
{
    static const std::vector<CsvProfile> presets = [] {
        std::vector<CsvProfile> list;
        {
            CsvProfile p;
            p.name = "tracker-activities";
            p.delimiter = ',';
            p.columns = { { "Date", CsvField::Date }, { "Code", CsvField::Symbol },
                { "Currency", CsvField::Currency }, { "Price", CsvField::Price },
                { "Quantity", CsvField::Quantity }, { "Action", CsvField::Type },
                { "Fee", CsvField::Commission }, { "Note", CsvField::Description } };
            p.typeWords = CsvProfile::defaultTypeWords();
            p.dateOrder = DateOrder::DayMonthYear;
            list.push_back(p);
        }
        {
            CsvProfile p;
            p.name = "broker-flex";
            p.delimiter = ',';
            p.columns = { { "CurrencyPrimary", CsvField::Currency }, { "Symbol", CsvField::Symbol },
                { "TradeDate", CsvField::Date }, { "Quantity", CsvField::Quantity },
                { "TradePrice", CsvField::Price }, { "Buy/Sell", CsvField::Type },
                { "IBCommission", CsvField::Commission }, { "NetCash", CsvField::Amount } };
            // Only these two words are known here, so any other type cell gives its row an unknown
            // type error.
            p.typeWords = { { "BUY", RowKind::Buy }, { "SELL", RowKind::Sell } };
            p.dateOrder = DateOrder::YearMonthDay;
            list.push_back(p);
        }
        {
            CsvProfile p;
            p.name = "broker-history-us";
            p.delimiter = ',';
            // The header is expected on the third line of the file.
            p.skipLines = 2;
            // Two columns hold commission: 9.95 in one and 0.05 in the other make 10.00 for the
            // row.
            p.columns = { { "Run Date", CsvField::Date }, { "Action", CsvField::Type },
                { "Symbol", CsvField::Symbol }, { "Security Description", CsvField::Description },
                { "Quantity", CsvField::Quantity }, { "Price", CsvField::Price },
                { "Commission", CsvField::Commission }, { "Fees", CsvField::Commission },
                { "Amount", CsvField::Amount } };
            p.typeWords = { { "YOU BOUGHT", RowKind::Buy }, { "YOU SOLD", RowKind::Sell },
                { "DIVIDEND RECEIVED", RowKind::Dividend } };
            p.dateOrder = DateOrder::MonthDayYear;
            list.push_back(p);
        }
        {
            CsvProfile p;
            p.name = "tracker-export-de";
            p.delimiter = ';';
            // No column holds the price, so readInto works it out from the amount, the commission
            // and the quantity. The umlauts are spelled as UTF-8 bytes, and one literal is split
            // because the "c" after it would otherwise be read as a further hex digit.
            p.columns = { { "Datum", CsvField::Date }, { "Typ", CsvField::Type },
                { "Wert", CsvField::Amount }, { "Buchungsw\xC3\xA4hrung", CsvField::Currency },
                { "Geb\xC3\xBChren", CsvField::Commission },
                { "St\xC3\xBC"
                  "ck",
                    CsvField::Quantity },
                { "Ticker-Symbol", CsvField::Symbol }, { "Wertpapiername", CsvField::Description } };
            // The last word is also the header of the commission column; the two uses do not meet,
            // since columns and type words are looked up in separate lists.
            p.typeWords = { { "Kauf", RowKind::Buy }, { "Verkauf", RowKind::Sell },
                { "Dividende", RowKind::Dividend }, { "Einlage", RowKind::Deposit },
                { "Entnahme", RowKind::Withdrawal }, { "Geb\xC3\xBChren", RowKind::Fee } };
            p.dateOrder = DateOrder::DayMonthYear;
            // The comma is free to mark decimals because this layout separates its cells with
            // semicolons.
            p.decimalSymbol = ',';
            list.push_back(p);
        }
        return list;
    }();
    return presets;
}

// The pointer leads into the shared preset list, so the caller does not own it; it is null when no
// preset has the name.
const CsvProfile* findPreset(std::string_view name)
{
    for (const CsvProfile& p : csvPresets())
        if (asciiEqualsNoCase(p.name, name))
            return &p;
    return nullptr;
}
