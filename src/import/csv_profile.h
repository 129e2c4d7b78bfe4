// How a CSV file is read: a mapping profile. Presets ship for common layouts; profiles the
// user names are kept in the companion store as text.
#pragma once

#include "import/csv_values.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a column holds. Several columns may add up to the commission (a broker's commission and
// fees); every other field takes one column.
enum class CsvField { None, Date, Symbol, Type, Quantity, Price, Commission, Amount, Currency, Description };
// What a row becomes.
enum class RowKind { Buy, Sell, Deposit, Withdrawal, Dividend, Fee, Ignore };

// "date", "symbol", ... and back; "" for None.
const char* fieldName(CsvField field);
std::optional<CsvField> fieldFromName(std::string_view name);
// "buy", "sell", "deposit", "withdrawal", "dividend", "fee", "ignore" and back.
const char* kindName(RowKind kind);
std::optional<RowKind> kindFromName(std::string_view name);
// Every field and kind in the order the wizard offers them.
const std::vector<CsvField>& allFields();
const std::vector<RowKind>& allKinds();

struct CsvProfile {
    std::string name;
    TextEncoding encoding = TextEncoding::Auto;
    char delimiter = 0; // 0: detected
    int skipLines = 0; // lines before the header
    bool headerRow = true;
    // A header's text (without regard to ASCII case and blanks around it), or "#N" for the
    // N-th column (1 = the first), and what it holds.
    std::vector<std::pair<std::string, CsvField>> columns;
    // Type words (without regard to case; a word also matches the start of a longer cell,
    // "YOU BOUGHT" matches "YOU BOUGHT ACME WIDGETS CORP") and what they mean.
    std::vector<std::pair<std::string, RowKind>> typeWords;
    DateOrder dateOrder = DateOrder::Auto;
    char decimalSymbol = '.';
    std::string priceMultiplier = "1";

    // The field of column `index` with header text `header`.
    CsvField fieldOf(int index, std::string_view header) const;
    // The kind a type cell means, nullopt when no word matches (the longest matching word wins).
    std::optional<RowKind> kindOf(std::string_view typeCell) const;
    // The default words: buy, sell, deposit, withdrawal, dividend, fee (and a few synonyms).
    static std::vector<std::pair<std::string, RowKind>> defaultTypeWords();
};

// A mapping proposed from the header's words ("Ticker", "Qty", "Trade date", "Price (GBP)"),
// without regard to case, blanks, punctuation and a part in brackets: the column whose header
// is the field's likeliest word takes each field (several may be commission). Keys are the
// header texts as the file has them; an empty list when no header reads as a field.
std::vector<std::pair<std::string, CsvField>> proposeColumns(const std::vector<std::string>& header);

// The profile as text (one setting per line, fields separated by tabs) and back; nullopt with
// the reason for text that is not a profile.
std::string profileText(const CsvProfile& profile);
std::optional<CsvProfile> profileFromText(std::string_view text, std::string& reason);

// The presets for the layouts users bring most: "tracker-activities" (a web tracker's
// activities), "broker-flex" (a broker's flex query), "broker-history-us" (a US broker's
// history download) and "tracker-export-de" (a desktop tracker's German export).
const std::vector<CsvProfile>& csvPresets();
const CsvProfile* findPreset(std::string_view name);
