// A currency something could not be done for (its exchange rates fetched, its code read), and
// why. Shared by the rate fetcher, the Update's outcome and their messages.
#pragma once

#include <string>

struct CurrencyFailure {
    std::string currency; // the code, or the text a source gave where a code belonged
    std::string reason;
    bool operator==(const CurrencyFailure&) const = default;
};
