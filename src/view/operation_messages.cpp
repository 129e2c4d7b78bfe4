/*
 * Turns the results of database operations and of updates into the texts shown to the user.
 * operationFailureMessage picks one text by operation and result, while the update functions read
 * an UpdateOutcome and pair a short message with the detailed reasons. The two market lines differ
 * only in their wording and share one helper for the time. An empty text or list means there is
 * nothing to report, so callers have to test for it before showing anything.
 */
#include "view/operation_messages.h"

#include "base/messages.h"

std::string operationFailureMessage(
    UserOperation operation, BVDatabase::Result result, const std::string& subject)
{
    if (result == BVDatabase::Ok)
        return {};
    // Only adding a portfolio, unselling and exporting look at the kind of failure; the others
    // give one text for every result but Ok. There is no default label, so a compiler that checks
    // enum switches can point out a new operation without a case.
    switch (operation) {
    case UserOperation::AddPortfolio:
        return formatMessage(
            result == BVDatabase::NameClash ? kMsgPortfolioExists : kMsgAddPortfolioFailed, subject);
    case UserOperation::ModifyPortfolio:
        return formatMessage(kMsgModifyPortfolioFailed, subject);
    case UserOperation::DeletePortfolio:
        return formatMessage(kMsgDeletePortfolioFailed, subject);
    case UserOperation::AddPosition:
        return formatMessage(kMsgAddPositionFailed, subject);
    case UserOperation::ModifyPosition:
        return messageText(kMsgModifyPositionFailed);
    case UserOperation::SellPosition:
        return messageText(kMsgSellFailed);
    case UserOperation::UnsellPositions:
        // Unselling a selection passes over what is not sold (or went away) without a word.
        if (result == BVDatabase::NotSold || result == BVDatabase::NotFound)
            return {};
        return messageText(kMsgUnsellFailed);
    case UserOperation::DeletePositions:
        return messageText(kMsgDeletePositionsFailed);
    case UserOperation::CopyPositions:
        return messageText(kMsgCopyPositionsFailed);
    case UserOperation::MovePositions:
        return messageText(kMsgMovePositionsFailed);
    case UserOperation::Export:
        if (result == BVDatabase::NotFound)
            return messageText(kMsgNoPortfoliosToExport);
        return formatMessage(kMsgExportFailed, subject);
    }
    return {};
}

// Does not look at `ok`: after a successful update it would still return the update-failed text,
// so call it for failures only.
FailureMessage updateFailureMessage(const UpdateOutcome& outcome)
{
    return FailureMessage { messageText(outcome.saveFailed ? kMsgUpdateSaveFailed : kMsgUpdateFailed),
        outcome.errorText };
}

FailureMessage refusedQuotesMessage(const UpdateOutcome& outcome)
{
    if (outcome.refused.empty())
        return {};
    std::string symbols;
    std::string reasons;
    // The separator goes in front of all entries but the first: refusals of AAA and BBB give "AAA,
    // BBB" as symbols and two lines of reasons.
    for (const RefusedQuote& r : outcome.refused) {
        symbols += (symbols.empty() ? "" : ", ") + r.symbol;
        reasons += (reasons.empty() ? "" : "\n") + r.symbol + ": " + r.reason;
    }
    return FailureMessage { formatMessage(kMsgQuotesRefused, symbols), reasons };
}

// The four checks are independent and one update can trigger them all. Their order here is the
// order in which the warnings are returned.
std::vector<FailureMessage> currencyMessages(const UpdateOutcome& outcome)
{
    std::vector<FailureMessage> out;
    if (!outcome.unreadableCurrencies.empty()) {
        std::string symbols;
        std::string values;
        for (const RefusedQuote& u : outcome.unreadableCurrencies) {
            symbols += (symbols.empty() ? "" : ", ") + u.symbol;
            // In this list `reason` carries the currency value that came with the quote. The
            // quotation marks make an empty or blank value visible.
            values += (values.empty() ? "" : "\n") + u.symbol + ": \"" + u.reason + "\"";
        }
        out.push_back({ formatMessage(kMsgCurrencyUnreadable, symbols), values });
    }
    if (!outcome.currencyStoreError.empty())
        out.push_back({ messageText(kMsgCurrencyStoreFailed), outcome.currencyStoreError });
    if (!outcome.rateFailures.empty()) {
        std::string currencies;
        std::string reasons;
        for (const CurrencyFailure& f : outcome.rateFailures) {
            currencies += (currencies.empty() ? "" : ", ") + f.currency;
            reasons += (reasons.empty() ? "" : "\n") + f.currency + ": " + f.reason;
        }
        out.push_back({ formatMessage(kMsgRatesFailed, currencies), reasons });
    }
    if (!outcome.refusedRates.empty()) {
        std::string currencies;
        std::string reasons;
        for (const CurrencyFailure& f : outcome.refusedRates) {
            // There can be several refused days for one currency, so its code is added once but
            // each reason is kept: EUR, EUR, CHF gives "EUR, CHF" and three lines. The search is
            // for a substring, which relies on no code being part of another.
            if (currencies.find(f.currency) == std::string::npos)
                currencies += (currencies.empty() ? "" : ", ") + f.currency;
            // The reason is used as it stands, without the currency put in front as for the
            // failures above.
            reasons += (reasons.empty() ? "" : "\n") + f.reason;
        }
        out.push_back({ formatMessage(kMsgRatesRefused, currencies), reasons });
    }
    return out;
}

namespace {

// Goes by the text alone: a time still empty after the call is replaced by the placeholder, so
// neither market line is left with a gap.
std::string marketTimeText(BVDatabase& database, BVDatabaseConn* connection)
{
    std::string time;
    database.getMarketTime(connection, time);
    return time.empty() ? std::string(messageText(kMsgMarketTimeMissing)) : time;
}

} // namespace

std::string marketLine(BVDatabase& database, BVDatabaseConn* connection)
{
    return formatMessage(kMsgMarketUpdated, marketTimeText(database, connection));
}

std::string failedUpdateMarketLine(BVDatabase& database, BVDatabaseConn* connection)
{
    return formatMessage(kMsgMarketUpdateFailed, marketTimeText(database, connection));
}
