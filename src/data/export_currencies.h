// What the XML export says of currencies, in attributes an older reader ignores: a portfolio's
// base currency, a holding's currency where it is another, and a position's purchase rate.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct ExportCurrencies {
    std::map<int32_t, std::string> portfolioCurrency; // portfolio id -> "EUR"
    std::map<int32_t, std::string> holdingCurrency; // holding id -> "USD"
    std::map<int32_t, double> purchaseRate; // holding id -> units of base per unit of its currency
};
