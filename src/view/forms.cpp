#include "view/forms.h"

#include "base/text.h"
#include "data/holdings.h"
#include "data/symbol_rule.h"
#include "view/textformat.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr int64_t kMaxStoredAmount = 0xFFFFFFFFLL;

FormFailure failure(MessageId messageId, FormField field, FormTab tab = FormTab::None)
{
    return FormFailure { messageId, messageText(messageId), field, tab };
}

// Typed text with a control character (see hasControlCharacter); `what` names the field.
FormFailure controlCharacter(const char* what, FormField field)
{
    return FormFailure { kMsgControlCharacter, formatMessage(kMsgControlCharacter, what), field,
        FormTab::None };
}

// A failure that shows no message: the field's text is only selected.
FormFailure silentFailure(FormField field, FormTab tab)
{
    return FormFailure { MessageId {}, std::string(), field, tab };
}

// Money fields whose failure only selects the text; invalid and negative amounts give 0 there.
uint32_t moneyOrZero(const std::string& text)
{
    int64_t cents = 0;
    return readMoney(text, cents) && cents > 0 ? static_cast<uint32_t>(cents) : 0;
}

// The pickers carry a time of day the user never sees, so a sale on the purchase day is compared
// by its local calendar day, never by the clock time.
bool isEarlierDay(int64_t a, int64_t b)
{
    return QDateTime::fromSecsSinceEpoch(a).date() < QDateTime::fromSecsSinceEpoch(b).date();
}

} // namespace

bool readMoney(std::string_view text, int64_t& cents)
{
    cents = 0;
    const std::string t = trimBlanks(text);
    // One decimal number: a minus only in front, digits with at most one point, at least one
    // digit. Read as digits, never through a double, so "20.33" is 2033 cents and not 2032.
    // The point is the separator whatever the user's locale (the text cannot hold another).
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative)
        ++i;
    int64_t value = 0;
    int fractionDigits = -1; // -1 before the point
    bool anyDigit = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.') {
            if (fractionDigits >= 0)
                return false;
            fractionDigits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            anyDigit = true;
            // Digits past the second decimal are cut off, but must still be digits.
            if (fractionDigits >= 2)
                continue;
            if (fractionDigits >= 0)
                ++fractionDigits;
            value = value * 10 + (c - '0');
            if (value > kMaxStoredAmount * 100) // far out of range: stop before it can overflow
                return false;
        } else {
            return false;
        }
    }
    if (!anyDigit)
        return false;
    for (int k = std::max(fractionDigits, 0); k < 2; ++k)
        value *= 10;
    if (value > kMaxStoredAmount)
        return false;
    cents = negative ? -value : value;
    return true;
}

int64_t readLeadingNumber(std::string_view text, bool* ok)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        if (value > 1'000'000'000'000LL) {
            if (ok)
                *ok = false;
            return 0;
        }
        value = value * 10 + (text[i] - '0');
    }
    if (ok)
        *ok = digits > 0;
    return value;
}

std::string moneyFieldText(uint32_t cents)
{
    if (cents == 0)
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%02u", cents / 100, cents % 100);
    return buf;
}

const char* formFieldName(FormField field)
{
    switch (field) {
    case FormField::None:
        return "";
    case FormField::Symbol:
        return "symbol";
    case FormField::Quantity:
        return "quantity";
    case FormField::BuyPrice:
        return "buyPrice";
    case FormField::BuyCommission:
        return "buyCommission";
    case FormField::PurchaseDate:
        return "purchaseDate";
    case FormField::EquityPercent:
        return "equityPercent";
    case FormField::Threshold:
        return "threshold";
    case FormField::SalePrice:
        return "salePrice";
    case FormField::SaleCommission:
        return "saleCommission";
    case FormField::Amount:
        return "amount";
    case FormField::Description:
        return "description";
    case FormField::Name:
        return "name";
    case FormField::Comment:
        return "comment";
    case FormField::NewSymbol:
        return "newSymbol";
    }
    return "";
}

const char* formTabName(FormTab tab)
{
    switch (tab) {
    case FormTab::None:
        return "";
    case FormTab::Purchase:
        return "Purchase";
    case FormTab::MarginEquity:
        return "Margin Equity";
    case FormTab::Sale:
        return "Sale";
    }
    return "";
}

std::optional<FormFailure> validatePosition(
    const PositionFields& f, BVStockHoldingItem& record, const AskQuestion& ask)
{
    const std::string symbol = trimBlanks(f.symbol);
    if (!f.editMode && symbol.empty())
        return failure(kMsgSymbolMissing, FormField::Symbol);
    if (!f.editMode && !isValidSymbol(symbol))
        return failure(kMsgSymbolInvalid, FormField::Symbol);

    const int64_t qty = readLeadingNumber(f.quantity);
    if (qty > 1'000'000)
        return failure(kMsgTooManyShares, FormField::Quantity);
    record.qty = static_cast<uint32_t>(qty);

    // Purchase.
    int64_t price = 0;
    readMoney(f.buyPrice, price);
    if (price < 0)
        return failure(kMsgPriceNegative, FormField::BuyPrice, FormTab::Purchase);
    int64_t commission = 0;
    readMoney(f.buyCommission, commission);
    if (commission < 0)
        return failure(kMsgBuyCommissionNegative, FormField::BuyCommission, FormTab::Purchase);
    record.buyPricePerShare = static_cast<uint32_t>(price);
    record.buyCommision = static_cast<uint32_t>(commission);
    record.purchaseDate = f.purchaseDate;

    // Targets: a negative target would wrap into an absurd stored amount, so it counts as none.
    record.perShareBuyTarget = moneyOrZero(f.buyTarget);
    record.perShareSellTarget = moneyOrZero(f.sellTarget);
    record.perShareStopLossTarget = moneyOrZero(f.stopLoss);

    // Margin equity.
    const std::string equityText = trimBlanks(f.equityPercent);
    const bool hasEquity = !equityText.empty();
    int64_t equity = 0;
    if (hasEquity) {
        bool ok = false;
        equity = readLeadingNumber(equityText, &ok);
        if (!ok || equity < 1 || equity > 100)
            return failure(kMsgMarginEquityRange, FormField::EquityPercent, FormTab::MarginEquity);
    }
    int64_t threshold = 0;
    if (!trimBlanks(f.threshold).empty() && (!readMoney(f.threshold, threshold) || threshold < 0))
        return silentFailure(FormField::Threshold, FormTab::MarginEquity);
    if (f.marginable && !hasEquity)
        return failure(kMsgMarginEquityRange, FormField::EquityPercent, FormTab::MarginEquity);
    if (!f.marginable && hasEquity
        && !(ask && ask(kMsgEquityNotMarginable, messageText(kMsgEquityNotMarginable))))
        return silentFailure(FormField::EquityPercent, FormTab::MarginEquity);
    record.marginable = f.marginable;
    record.mgnEquity = static_cast<int32_t>(equity);
    record.mgnThreshold = static_cast<uint32_t>(threshold);

    // Sale, only for a position that was sold when the editor opened.
    if (f.sold) {
        const uint32_t salePrice = moneyOrZero(f.salePrice);
        record.saleDate = f.saleDate;
        int64_t saleCommission = 0;
        readMoney(f.saleCommission, saleCommission);
        if (saleCommission < 0)
            return failure(kMsgSaleCommissionNegative, FormField::SaleCommission, FormTab::Sale);
        record.salePricePerShare = salePrice;
        record.saleCommision = static_cast<uint32_t>(saleCommission);
    }

    if (record.qty > 0 && record.buyPricePerShare == 0)
        return failure(kMsgPricePaidMissing, FormField::BuyPrice, FormTab::Purchase);
    if (record.buyPricePerShare > 0 && record.qty == 0)
        return failure(kMsgSharesMissing, FormField::Quantity, FormTab::Purchase);

    if (f.sold) {
        if ((record.qty == 0 && record.buyPricePerShare == 0) || record.salePricePerShare == 0) {
            const bool noPrice = record.buyPricePerShare == 0;
            return failure(kMsgSoldFieldsMissing, noPrice ? FormField::BuyPrice : FormField::SalePrice,
                noPrice ? FormTab::Purchase : FormTab::Sale);
        }
        if (record.saleDate != 0 && isEarlierDay(record.saleDate, record.purchaseDate))
            return failure(kMsgSaleBeforePurchase, FormField::PurchaseDate, FormTab::Purchase);
    }

    if (hasControlCharacter(f.comment))
        return controlCharacter("comment", FormField::Comment);
    record.comment = f.comment;
    if (!f.editMode)
        record.name = symbol;
    return std::nullopt;
}

std::optional<FormFailure> validateAmountEntry(const std::string& amountText,
    const std::string& descriptionText, uint32_t& amount, std::string& description)
{
    int64_t cents = 0;
    if (!readMoney(amountText, cents) || cents <= 0)
        return failure(kMsgAmountMissing, FormField::Amount);
    std::string trimmed = trimBlanks(descriptionText);
    if (trimmed.empty())
        return failure(kMsgDescriptionMissing, FormField::Description);
    if (hasControlCharacter(trimmed))
        return controlCharacter("description", FormField::Description);
    description = std::move(trimmed);
    amount = static_cast<uint32_t>(cents);
    return std::nullopt;
}

std::optional<FormFailure> validateSale(uint32_t heldQty, const std::string& quantityText,
    const std::string& priceText, int64_t saleDate, const std::string& commissionText, SaleAnswers& out)
{
    bool ok = false;
    const int64_t qty = readLeadingNumber(quantityText, &ok);
    if (!ok || qty < 1 || qty > static_cast<int64_t>(heldQty)) {
        FormFailure f = failure(kMsgSoldQuantityRange, FormField::Quantity);
        f.message = formatMessage(kMsgSoldQuantityRange, static_cast<long long>(heldQty));
        return f;
    }
    int64_t price = 0;
    if (!readMoney(priceText, price) || price <= 0)
        return failure(kMsgSalePriceInvalid, FormField::SalePrice);
    int64_t commission = 0;
    if (!trimBlanks(commissionText).empty() && (!readMoney(commissionText, commission) || commission < 0))
        return failure(kMsgSaleCommissionNegative, FormField::SaleCommission);
    out.qtySold = static_cast<uint32_t>(qty);
    out.salePrice = static_cast<uint32_t>(price);
    out.saleCommission = static_cast<uint32_t>(commission);
    out.saleDate = saleDate;
    return std::nullopt;
}

std::optional<FormFailure> validatePortfolioFields(
    const std::string& nameText, const std::string& commentText, std::string& name, std::string& comment)
{
    std::string trimmed = trimBlanks(nameText);
    if (trimmed.empty())
        return failure(kMsgPortfolioNameMissing, FormField::Name);
    if (hasControlCharacter(trimmed))
        return controlCharacter("name", FormField::Name);
    std::string trimmedComment = trimBlanks(commentText);
    if (hasControlCharacter(trimmedComment))
        return controlCharacter("comment", FormField::Comment);
    name = std::move(trimmed);
    comment = std::move(trimmedComment);
    return std::nullopt;
}

std::optional<FormFailure> validateNewSymbol(const std::string& text, std::string& symbol)
{
    std::string trimmed = trimBlanks(text);
    if (trimmed.empty())
        return failure(kMsgNewSymbolMissing, FormField::NewSymbol);
    if (!isValidSymbol(trimmed))
        return failure(kMsgSymbolInvalid, FormField::NewSymbol);
    symbol = std::move(trimmed);
    return std::nullopt;
}
