#include "base/messages.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

struct Entry {
    int id;
    const char* text;
};

// Sorted by id.
constexpr Entry kMessages[] = {
    {102, " No such ticker symbol \"%s\""},
    {104, " Unable to get quote - please check your internet connection"},
    {111, "Selected columns [Held]:"},
    {112, "Selected columns [Sold]:"},
    {114, "Chart"},
    {115, "Chart for %s"},
    {116, " %s (%s)  %s at %s  (%s, %s) "},
    {117, "%s (%s)  %s at %s  (%s, %s)  Vol: %s"},
    {118, "Edit Portfolio"},
    {128, " No securities matched \"%s\""},
    {129, " 1 security matched \"%s\""},
    {130, " %d securities matched \"%s\""},
    {134, "[%s]\n\nBourselle was unable to retrieve historical prices\nfor this security for the selected period."},
    {146, "of %d"},
    {2048, "[ %s ]\n\nBourselle was unable to create this database\nfile."},
    {2049, "An error occured while opening the Bourselle\ndatabase.  The database file may be corrupt."},
    {2050, "Please specify a portfolio name or click\nCancel to quit."},
    {2051, "\"%s\"\n\nThis portfolio already exists."},
    {2052, "\"%s\"\n\nBourselle was unable to add this portfolio."},
    {2055, "\"%s\"\n\nBourselle was unable to modify this portfolio."},
    {2056, "Please specify the position's symbol."},
    {2058, "Please specify a margin equity between\n1% and 100%."},
    {2059, "\"%s\"\n\nBourselle was unable to add this position."},
    {2060, "Please specify the price paid for this position."},
    {2061, "Please specify the number of shares purchased."},
    {2062, "The price paid cannot be negative."},
    {2063, "You have specified a margin equity for a\nnon-marginable security.  Is this OK?"},
    {2068, "Please specify an amount."},
    {2069, "Please specify a description."},
    {2070, "Please select the position you want to edit."},
    {2071, "Please select a single position."},
    {2072, "That position no longer exists."},
    {2075, "Bourselle was unable to modify this position."},
    {2082, "Please select a portfolio or click Cancel to quit."},
    {2085, "Please enter the text (at least 3 characters)\nyou want to search for."},
    {2089, "The text you're looking for contains a very common\nphrase and could take the search a long time to complete.\n\nDo you want to search anyway?"},
    {2093, "Please highlight the position you want to select."},
    {2094, "Please highlight the historical price you want\nto select."},
    {2095, "[ %s ]\n\nThis column is already selected.  Do you want to\nadd it anyway?"},
    {2096, "Are you sure you want to reset this portfolio's\nheld columns to Bourselle's defaults?"},
    {2097, "The selected columns list must contain at least\none column."},
    {2102, "The number of shares cannot exceed 1,000,000."},
    {2107, "Please specify the new symbol or click Cancel to quit."},
    {2108, "Please select the column you want to add."},
    {2109, "Are you sure you want to reset this portfolio's\nsold columns to Bourselle's defaults?"},
    {2110, "The buy commission cannot be a negative amount."},
    {2111, "The sale commission cannot be a negative amount."},
    {2112, "The position's sale date cannot precede its purchase date."},
    {2114, "Please select the position you want to sell."},
    {2115, "A cash or margin debt position cannot be sold."},
    {2116, "Bourselle was unable to mark the selected\nposition as sold."},
    {2117, "The selected position has already been sold."},
    {2118, "The selected position doesn't contain any shares."},
    {2119, "Please specify the number of shares sold\nas a quantity between 1 and %d."},
    {2120, "The per-share sale price is invalid or missing."},
    {2121, "A sold position's quantity, purchase price and\nsale price must be specified."},
    {2122, "Please select the position(s) you want to unsell."},
    {2123, "Are you sure you want to unsell the selected\nposition(s)?"},
    {2124, "Bourselle was unable to unsell all the\nselected position(s)."},
    {2125, "Are you sure you want to reset these options\nto Bourselle's defaults?"},
    {2126, "[ %s ]\n\nBourselle was unable to create this backup folder."},
    {2127, "[ %s ]\n\nBourselle was unable to backup its database to this folder."},
    {2128, "[ %s ]\n\nBourselle was unable to create this backup of its database."},
    {2129, "[ %s ]\n\nBourselle will save a backup copy of its database to this file."},
    {2201, "A symbol must be 1 to 24 characters long, without\nblanks or control characters."},
    {2202, "Bourselle fetched the quotes but was unable to save\nthem to its database."},
    {2203, "Bourselle was unable to update its database.\nPlease check that you are connected to the Internet."},
    {2204, "Bourselle updated its database but was unable to check\nyour price targets."},
    {2205, "Bourselle was unable to read which price alerts it has\nannounced. Alerts that are on will be announced again."},
    {2206, "Live market data is not available: the live market service\ncould not be started. Updates will fail until it runs."},
    {2207, "Bourselle was unable to store the choice of market data\nin its settings file."},
};

} // namespace

const char* messageText(int id)
{
    auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), id,
                               [](const Entry& e, int key) { return e.id < key; });
    return it != std::end(kMessages) && it->id == id ? it->text : "";
}

std::string formatMessage(int id, const std::string& argument)
{
    return formatText(messageText(id), argument);
}

std::string formatMessage(int id, long long number)
{
    std::string text = messageText(id);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
            out += std::to_string(number);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string formatText(const std::string& pattern, const std::string& argument)
{
    std::string out;
    bool used = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (!used && pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += argument;
            used = true;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
