// The checks of the record-editing dialogs, as plain functions of the field texts, so that the
// dialogs and the command-line companion apply the same rules and report the same messages.
#pragma once

#include "base/messages.h"
#include "base/money_locale.h"

#include <QLocale>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class BVStockHoldingItem;

// A whole number from the field's leading digits (after leading blanks); 0 without digits.
// `ok` is false when there are no leading digits or the number is too large.
int64_t readLeadingNumber(std::string_view text, bool* ok = nullptr);

// An amount in cents as the fields show it: "12.50"; empty for 0.
std::string moneyFieldText(uint32_t cents);

// The field a failed check points at. Each dialog maps these to its own widgets.
enum class FormField {
    None,
    // The position editor.
    Symbol,
    Quantity,
    BuyPrice,
    BuyCommission,
    PurchaseDate,
    BuyTarget,
    SellTarget,
    StopLoss,
    EquityPercent,
    Threshold,
    SalePrice,
    SaleCommission,
    // The cash and margin-debt pages.
    Amount,
    Description,
    // The portfolio dialog.
    Name,
    // The comment of a position or a portfolio.
    Comment,
    // The change-symbol dialog.
    NewSymbol,
};

// The page of the position editor to show for a failure; None leaves the current page.
enum class FormTab {
    None,
    Purchase,
    Targets,
    MarginEquity,
    Sale,
};

// Stable names ("buyPrice", "Purchase") for messages that name a field, and for test output.
const char* formFieldName(FormField field);
const char* formTabName(FormTab tab);

// The first failure of a check: the message to show (empty, with no id, when the failure is
// silent, as for a negative threshold or a No to the margin question), the field to select and
// focus, and the tab to show.
struct FormFailure {
    MessageId messageId {};
    std::string message;
    FormField field = FormField::None;
    FormTab tab = FormTab::None;
};

// Answers a Yes/No question by its message name; true for Yes.
using AskQuestion = std::function<bool(MessageId messageId, const std::string& text)>;

// The texts and states of the position editor's security page and its sub-pages.
struct PositionFields {
    bool editMode = false; // editing an existing position: the symbol is not read
    bool sold = false; // the position was sold when the page opened: the sale page is checked
    std::string symbol;
    std::string quantity;
    std::string comment;
    std::string buyPrice;
    int64_t purchaseDate = 0; // the picker's value when its box is checked, else 0
    std::string buyCommission;
    std::string buyTarget;
    std::string sellTarget;
    std::string stopLoss;
    bool marginable = false;
    std::string equityPercent;
    std::string threshold;
    std::string salePrice;
    int64_t saleDate = 0;
    std::string saleCommission;
    // The user's number form, accepted beside the plain one (see readTypedMoney); none: the
    // plain form only. Not owned.
    const QLocale* locale = nullptr;
};

// Checks the fields in the editor's order and writes them into `record`. Fields written by the
// steps before a failure stay written (the record is a working copy).
std::optional<FormFailure> validatePosition(
    const PositionFields& fields, BVStockHoldingItem& record, const AskQuestion& ask);

// The cash and margin-debt pages: amount above 0 and a non-blank description. `locale` as in
// PositionFields.
std::optional<FormFailure> validateAmountEntry(const std::string& amountText,
    const std::string& descriptionText, uint32_t& amount, std::string& description,
    const QLocale* locale = nullptr);

struct SaleAnswers {
    uint32_t qtySold = 0;
    uint32_t salePrice = 0;
    uint32_t saleCommission = 0;
    int64_t saleDate = 0;
};

// The sell dialog: a whole quantity 1..held, price above 0, commission empty or not negative.
// `locale` as in PositionFields.
std::optional<FormFailure> validateSale(uint32_t heldQty, const std::string& quantityText,
    const std::string& priceText, int64_t saleDate, const std::string& commissionText, SaleAnswers& out,
    const QLocale* locale = nullptr);

// The portfolio dialog: non-blank name; both texts trimmed.
std::optional<FormFailure> validatePortfolioFields(
    const std::string& nameText, const std::string& commentText, std::string& name, std::string& comment);

// The change-symbol dialog: a non-blank new symbol, trimmed, that follows the symbol rule.
std::optional<FormFailure> validateNewSymbol(const std::string& text, std::string& symbol);
