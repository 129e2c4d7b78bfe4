// What the record dialogs know of currencies, and the currency combo box they share. The
// currencies live in the companion store; without a writable one the dialogs offer no choice
// and every record reads as it always did.
#pragma once

#include "view/holding_currencies.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QWidget;
class Store;

struct DialogCurrencies {
    // False without a writable companion store: the currency fields are disabled.
    bool available = false;
    // The portfolio's base currency (its chosen one, else the locale's default).
    std::string base = "USD";
    // The day a position without a purchase date is priced on (days since 1970-01-01).
    int32_t today = 0;
    // The major currency of a symbol's instrument; nothing while no source has told it.
    std::function<std::optional<std::string>(const std::string& symbol)> instrumentCurrency;
    // Units of the base per unit of `currency` on a day; nothing without a rate.
    std::function<std::optional<double>(const std::string& currency, int32_t day)> rateToBase;
};

// The currencies of `portfolioId` as the store holds them (0: a portfolio still to be made,
// whose base is the locale's default). A null, closed or read-only store, or one that cannot be
// read, gives the unavailable answer.
DialogCurrencies dialogCurrencies(Store* store, int32_t portfolioId, int32_t today);

// An editable combo box listing common ISO codes; whatever else is typed is kept as typed.
QComboBox* newCurrencyCombo(QWidget* parent);
// Shows `code` in the combo, adding it to the list when it is not there.
void showCurrency(QComboBox* combo, const std::string& code);
// Enables a currency field, or disables it with a tooltip saying why.
void offerCurrencyField(QWidget* field, bool available);

// A rate as the rate field shows it: a point and at most six decimals, no trailing zeros.
QString rateText(double rate);
