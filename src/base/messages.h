// The numbered message texts that the user sees, each kept once.
#pragma once

#include <string>

// The text of a numbered message, or "" for an unknown number.
const char* messageText(int id);
// The message with its "%s" replaced by the argument (inserted as it is, never read as a format).
std::string formatMessage(int id, const std::string& argument);
// The message with its "%d" replaced by the number.
std::string formatMessage(int id, long long number);
// Replaces the first "%s" of the pattern by the argument.
std::string formatText(const std::string& pattern, const std::string& argument);

// Message numbers used in code, by name.
enum MessageId : int {
    kMsgCreateDatabaseFailed = 2048,
    kMsgOpenDatabaseFailed = 2049,
    kMsgPortfolioNameMissing = 2050,
    kMsgPortfolioExists = 2051,
    kMsgAddPortfolioFailed = 2052,
    kMsgModifyPortfolioFailed = 2055,
    kMsgSymbolMissing = 2056,
    kMsgMarginEquityRange = 2058,
    kMsgAddPositionFailed = 2059,
    kMsgPricePaidMissing = 2060,
    kMsgSharesMissing = 2061,
    kMsgPriceNegative = 2062,
    kMsgEquityNotMarginable = 2063,
    kMsgAmountMissing = 2068,
    kMsgDescriptionMissing = 2069,
    kMsgPositionGone = 2072,
    kMsgModifyPositionFailed = 2075,
    kMsgTooManyShares = 2102,
    kMsgNewSymbolMissing = 2107,
    kMsgBuyCommissionNegative = 2110,
    kMsgSaleCommissionNegative = 2111,
    kMsgSaleBeforePurchase = 2112,
    kMsgCashCannotBeSold = 2115,
    kMsgSellFailed = 2116,
    kMsgAlreadySold = 2117,
    kMsgNoShares = 2118,
    kMsgSoldQuantityRange = 2119,
    kMsgSalePriceInvalid = 2120,
    kMsgSoldFieldsMissing = 2121,
    kMsgUnsellFailed = 2124,
    kMsgBackupFolderFailed = 2126,
    kMsgNoBackupName = 2127,
    kMsgBackupCopyFailed = 2128,
    kMsgBackupConfirm = 2129,
    // Texts of our own, beyond the numbered table above.
    kMsgSymbolInvalid = 2201,
    kMsgUpdateSaveFailed = 2202,
    kMsgUpdateFailed = 2203,
    kMsgAlertCheckFailed = 2204,
    kMsgAlertStateUnreadable = 2205,
    kMsgLiveServiceUnavailable = 2206,
    kMsgSourceNotSaved = 2207,
};

// A failure message with the system's reason: the main text, then the reason on a line of its
// own (the command line prints both; a window shows the reason as the box's detail text).
struct FailureMessage {
    std::string text;
    std::string reason;
    // text, and when there is a reason, a line break and the reason.
    std::string joined() const { return reason.empty() ? text : text + "\n" + reason; }
};
