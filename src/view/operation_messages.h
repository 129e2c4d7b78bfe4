// What the user is told when a change of the database fails: one mapping for the windows, the
// dialogs and the command line, so every caller reports a result the same way.
#pragma once

#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/currency_failure.h"

#include <string>
#include <vector>

enum class UserOperation {
    AddPortfolio,
    ModifyPortfolio,
    DeletePortfolio,
    AddPosition,
    ModifyPosition,
    SellPosition,
    UnsellPositions,
    DeletePositions,
    CopyPositions,
    MovePositions,
    Export,
};

// The message for `operation` ending with `result`, with `subject` for its "%s" (the
// portfolio's name, the position's symbol or description, the export file). Empty for Ok and
// for results the user is not told about (unselling a position that is not sold or is gone).
std::string operationFailureMessage(
    UserOperation operation, BVDatabase::Result result, const std::string& subject = {});

// What an Update came to: shared by the windows and the command line.
struct UpdateOutcome {
    bool ok = false;
    bool newerVersion = false; // the weekly version check found a newer release
    bool saveFailed = false; // the quotes arrived but the database could not be saved
    std::string errorText; // why it failed: the provider's error, or the save's with the system's reason
    std::vector<RefusedQuote> refused; // quotes not taken (their stored quotes kept), of a success
    // After the quotes, which they never fail: quotes whose currency value was no currency code
    // (the symbol and the value given), currencies whose exchange rates could not be fetched or
    // stored, and why the quotes' currencies could not be stored (empty when they were).
    std::vector<RefusedQuote> unreadableCurrencies;
    std::vector<CurrencyFailure> rateFailures;
    std::string currencyStoreError;
    // Days whose exchange rate was refused as implausible (not stored), with the value.
    std::vector<CurrencyFailure> refusedRates;
};

// The message of a failed update: the update-failed text for a failed download, the
// save-failed text when saving failed; the reason is the outcome's error text.
FailureMessage updateFailureMessage(const UpdateOutcome& outcome);

// The warning after an Update that refused some quotes: the symbols in the text, one line per
// symbol with its reason as the reason. Empty text when none was refused.
FailureMessage refusedQuotesMessage(const UpdateOutcome& outcome);

// The warnings after an Update about currencies, in this order: the quotes whose currency was
// unreadable (symbols in the text, "SYMBOL: value" lines as the reason), the currencies of the
// quotes that could not be stored, the currencies whose rates could not be brought up to date,
// the currencies some of whose rates were refused as implausible (one "CODE: day and value" line
// each as the reason)
// ("EUR: reason" lines). Only those that apply; none for an Update without such trouble.
std::vector<FailureMessage> currencyMessages(const UpdateOutcome& outcome);

// "Updated: <market time>" or "Updated: (Market time not available)".
std::string marketLine(BVDatabase& database, BVDatabaseConn* connection);
// The market line after a failed update: the time of the last successful one, and that the
// last attempt failed.
std::string failedUpdateMarketLine(BVDatabase& database, BVDatabaseConn* connection);
