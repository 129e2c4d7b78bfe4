/*
 * Checks what the user typed into the position, amount, sale, portfolio and symbol forms and
 * converts it into stored values. Each validate function tests its fields in a fixed order and
 * returns the first failure, with message, field and tab, or nullopt when all is accepted. Amounts
 * pass through readAmountField and are held as whole cents, signed while they are checked and
 * unsigned once stored. validatePosition fills its record while it goes, so the record is complete
 * only after nullopt; the other validators write their results after the last check.
 */
#include "view/forms.h"

#include "base/text.h"
#include "data/holdings.h"
#include "data/symbol_rule.h"
#include "view/textformat.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace {

FormFailure failure(MessageId messageId, FormField field, FormTab tab = FormTab::None)
{
    // The text is taken as stored, without arguments. A message with a value in it has to be
    // formatted separately, as validateSale does.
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

// What an amount field holds: nothing, an amount, or text in no accepted form.
enum class Typed { Empty, Amount, Malformed };

Typed readAmountField(const std::string& text, const QLocale* locale, int64_t& cents)
{
    // Cents start at 0, so an empty field reads as amount 0. Callers for which a missing amount is
    // an error therefore test the number and not Typed::Empty.
    cents = 0;
    if (trimBlanks(text).empty())
        return Typed::Empty;
    return readTypedMoney(text, locale, cents) ? Typed::Amount : Typed::Malformed;
}

FormFailure amountFormFailure(const QLocale* locale, FormField field, FormTab tab = FormTab::None)
{
    // The message is made for the same locale the field was read with, so it can describe the form
    // that is accepted there.
    return FormFailure { kMsgAmountForm, amountFormMessage(locale), field, tab };
}

// A target that is not given, or negative, counts as none: a negative one would wrap into an
// absurd stored amount.
std::optional<FormFailure> readTarget(
    const std::string& text, const QLocale* locale, FormField field, uint32_t& target)
{
    int64_t cents = 0;
    // On malformed text the target is left as it was; the caller stops at the failure and does not
    // use it.
    if (readAmountField(text, locale, cents) == Typed::Malformed)
        return amountFormFailure(locale, field, FormTab::Targets);
    target = cents > 0 ? static_cast<uint32_t>(cents) : 0;
    return std::nullopt;
}

// The pickers carry a time of day the user never sees, so a sale on the purchase day is compared
// by its local calendar day, never by the clock time.
bool isEarlierDay(int64_t a, int64_t b)
{
    // A purchase at 15:00 and a sale at 09:00 of the same day give false, although the sale's
    // timestamp is smaller.
    return QDateTime::fromSecsSinceEpoch(a).date() < QDateTime::fromSecsSinceEpoch(b).date();
}

} // namespace

int64_t readLeadingNumber(std::string_view text, bool* ok)
{
    // Reads blanks, then digits, and ignores what follows: " 12abc" gives 12. No sign is accepted,
    // so "-5" gives 0 with ok false. ok may be null.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        // Tested before each multiplication, so value cannot overflow. A number that is too long
        // gives 0 and ok false, not a cut-off value.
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
    // Zero becomes an empty field, which readAmountField reads back as 0, so the round trip keeps
    // the value.
    if (cents == 0)
        return {};
    char buf[32];
    // The two-digit padding matters: 1205 cents give "12.05", where plain digits would give
    // "12.5". The decimal sign is a point whatever the form's locale.
    std::snprintf(buf, sizeof buf, "%u.%02u", cents / 100, cents % 100);
    return buf;
}

const char* formFieldName(FormField field)
{
    // There is no default label, so a compiler can warn when a new field lacks its name. The
    // return below the switch covers values outside the enumeration.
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
    case FormField::BuyTarget:
        return "buyTarget";
    case FormField::SellTarget:
        return "sellTarget";
    case FormField::StopLoss:
        return "stopLoss";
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
    case FormTab::Targets:
        return "Targets";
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
    // In edit mode the symbol is neither checked here nor written at the end, so the record keeps
    // its name.
    const std::string symbol = trimBlanks(f.symbol);
    if (!f.editMode && symbol.empty())
        return failure(kMsgSymbolMissing, FormField::Symbol);
    if (!f.editMode && !isValidSymbol(symbol))
        return failure(kMsgSymbolInvalid, FormField::Symbol);

    // A quantity is whole shares: "1.5" is refused, never read as 1 or 15.
    int64_t qty = 0;
    // An empty quantity is allowed and stays 0. Whether 0 shares are acceptable is decided further
    // down, together with the price.
    if (!trimBlanks(f.quantity).empty() && !readWholeNumber(f.quantity, f.locale, qty))
        return failure(kMsgQuantityNotWhole, FormField::Quantity);
    // Exactly 1,000,000 shares still pass.
    if (qty > 1'000'000)
        return failure(kMsgTooManyShares, FormField::Quantity);
    record.qty = static_cast<uint32_t>(qty);

    // Purchase. An empty price or commission is 0; text in no amount form is refused.
    int64_t price = 0;
    if (readAmountField(f.buyPrice, f.locale, price) == Typed::Malformed)
        return amountFormFailure(f.locale, FormField::BuyPrice, FormTab::Purchase);
    // Negative amounts must be refused before the cast to an unsigned field: -1 cent would be
    // stored as 4294967295.
    if (price < 0)
        return failure(kMsgPriceNegative, FormField::BuyPrice, FormTab::Purchase);
    int64_t commission = 0;
    if (readAmountField(f.buyCommission, f.locale, commission) == Typed::Malformed)
        return amountFormFailure(f.locale, FormField::BuyCommission, FormTab::Purchase);
    if (commission < 0)
        return failure(kMsgBuyCommissionNegative, FormField::BuyCommission, FormTab::Purchase);
    record.buyPricePerShare = static_cast<uint32_t>(price);
    record.buyCommision = static_cast<uint32_t>(commission);
    record.purchaseDate = f.purchaseDate;

    // Targets.
    uint32_t buyTarget = 0, sellTarget = 0, stopLoss = 0;
    // The three targets are read into locals first, so the record receives all of them or none.
    if (auto bad = readTarget(f.buyTarget, f.locale, FormField::BuyTarget, buyTarget))
        return bad;
    if (auto bad = readTarget(f.sellTarget, f.locale, FormField::SellTarget, sellTarget))
        return bad;
    if (auto bad = readTarget(f.stopLoss, f.locale, FormField::StopLoss, stopLoss))
        return bad;
    record.perShareBuyTarget = buyTarget;
    record.perShareSellTarget = sellTarget;
    record.perShareStopLossTarget = stopLoss;

    // Margin equity: a whole percentage.
    const std::string equityText = trimBlanks(f.equityPercent);
    // Remembers whether a percentage was typed at all, since equity is 0 for an empty field and
    // the marginable rules below depend on the difference.
    const bool hasEquity = !equityText.empty();
    int64_t equity = 0;
    if (hasEquity) {
        // The percentage is read without the form's locale, unlike the quantity.
        if (!readWholeNumber(equityText, nullptr, equity))
            return failure(kMsgEquityNotWhole, FormField::EquityPercent, FormTab::MarginEquity);
        // A typed "0" is refused here; 1 and 100 are both accepted.
        if (equity < 1 || equity > 100)
            return failure(kMsgMarginEquityRange, FormField::EquityPercent, FormTab::MarginEquity);
    }
    int64_t threshold = 0;
    const Typed thresholdRead = readAmountField(f.threshold, f.locale, threshold);
    if (thresholdRead == Typed::Malformed)
        return amountFormFailure(f.locale, FormField::Threshold, FormTab::MarginEquity);
    // A negative threshold is refused without a message, while an empty one is stored as 0.
    if (threshold < 0)
        return silentFailure(FormField::Threshold, FormTab::MarginEquity);
    // A marginable position needs a percentage. An empty field gets the same message as one out of
    // range.
    if (f.marginable && !hasEquity)
        return failure(kMsgMarginEquityRange, FormField::EquityPercent, FormTab::MarginEquity);
    // A percentage on a position that is not marginable needs the user's consent. Without an ask
    // function the answer counts as no. After a yes the percentage is stored although marginable
    // is false. The question comes after the other margin checks, but the sale, price and comment
    // checks below can still fail after a yes.
    if (!f.marginable && hasEquity
        && !(ask && ask(kMsgEquityNotMarginable, messageText(kMsgEquityNotMarginable))))
        return silentFailure(FormField::EquityPercent, FormTab::MarginEquity);
    record.marginable = f.marginable;
    record.mgnEquity = static_cast<int32_t>(equity);
    record.mgnThreshold = static_cast<uint32_t>(threshold);

    // Sale, only for a position that was sold when the editor opened.
    if (f.sold) {
        int64_t salePrice = 0;
        if (readAmountField(f.salePrice, f.locale, salePrice) == Typed::Malformed)
            return amountFormFailure(f.locale, FormField::SalePrice, FormTab::Sale);
        record.saleDate = f.saleDate;
        int64_t saleCommission = 0;
        if (readAmountField(f.saleCommission, f.locale, saleCommission) == Typed::Malformed)
            return amountFormFailure(f.locale, FormField::SaleCommission, FormTab::Sale);
        if (saleCommission < 0)
            return failure(kMsgSaleCommissionNegative, FormField::SaleCommission, FormTab::Sale);
        // A negative sale price counts as none, as a missing one does.
        record.salePricePerShare = salePrice > 0 ? static_cast<uint32_t>(salePrice) : 0;
        record.saleCommision = static_cast<uint32_t>(saleCommission);
    }

    // Quantity and price belong together: 10 shares without a price fail here, a price without
    // shares fails next, and both at 0 pass for a position that is not sold.
    if (record.qty > 0 && record.buyPricePerShare == 0)
        return failure(kMsgPricePaidMissing, FormField::BuyPrice, FormTab::Purchase);
    if (record.buyPricePerShare > 0 && record.qty == 0)
        return failure(kMsgSharesMissing, FormField::Quantity, FormTab::Purchase);

    if (f.sold) {
        // After the two checks above, quantity and price are either both zero or both set. A sold
        // position needs them set and a sale price as well.
        if ((record.qty == 0 && record.buyPricePerShare == 0) || record.salePricePerShare == 0) {
            // Chooses the field to point at. With the purchase missing it is the buy price, even
            // if the sale price is missing too; with 100 shares bought at 12.05 and no sale price
            // it is the sale price.
            const bool noPrice = record.buyPricePerShare == 0;
            return failure(kMsgSoldFieldsMissing, noPrice ? FormField::BuyPrice : FormField::SalePrice,
                noPrice ? FormTab::Purchase : FormTab::Sale);
        }
        // A sale date of 0 counts as not given and skips the comparison. A sale on the purchase
        // day passes.
        if (record.saleDate != 0 && isEarlierDay(record.saleDate, record.purchaseDate))
            return failure(kMsgSaleBeforePurchase, FormField::PurchaseDate, FormTab::Purchase);
    }

    if (hasControlCharacter(f.comment))
        return controlCharacter("comment", FormField::Comment);
    // The comment is stored as typed, blanks at its ends included, unlike the portfolio comment,
    // which is trimmed.
    record.comment = f.comment;
    // A new position takes the trimmed symbol that was checked at the start.
    if (!f.editMode)
        record.name = symbol;
    return std::nullopt;
}

std::optional<FormFailure> validateAmountEntry(const std::string& amountText,
    const std::string& descriptionText, uint32_t& amount, std::string& description, const QLocale* locale)
{
    int64_t cents = 0;
    const Typed read = readAmountField(amountText, locale, cents);
    if (read == Typed::Malformed)
        return amountFormFailure(locale, FormField::Amount);
    // An empty field, "0" and a negative amount all end here with the same message, because an
    // empty field reads as 0 cents.
    if (cents <= 0)
        return failure(kMsgAmountMissing, FormField::Amount);
    std::string trimmed = trimBlanks(descriptionText);
    if (trimmed.empty())
        return failure(kMsgDescriptionMissing, FormField::Description);
    // The trimmed text is tested, since that is what gets stored.
    if (hasControlCharacter(trimmed))
        return controlCharacter("description", FormField::Description);
    description = std::move(trimmed);
    amount = static_cast<uint32_t>(cents);
    return std::nullopt;
}

std::optional<FormFailure> validateSale(uint32_t heldQty, const std::string& quantityText,
    const std::string& priceText, int64_t saleDate, const std::string& commissionText, SaleAnswers& out,
    const QLocale* locale)
{
    int64_t qty = 0;
    // An empty quantity is let through as 0 so that the range check below reports it, with the
    // number of shares held.
    if (!trimBlanks(quantityText).empty() && !readWholeNumber(quantityText, locale, qty))
        return failure(kMsgQuantityNotWhole, FormField::Quantity);
    // At least one share and at most all held ones can be sold. With heldQty 50, 50 passes and 51
    // fails; with heldQty 0 nothing passes.
    if (qty < 1 || qty > static_cast<int64_t>(heldQty)) {
        FormFailure f = failure(kMsgSoldQuantityRange, FormField::Quantity);
        // Replaces the unformatted text from failure() with one that names the held quantity.
        f.message = formatMessage(kMsgSoldQuantityRange, static_cast<long long>(heldQty));
        return f;
    }
    int64_t price = 0;
    if (readAmountField(priceText, locale, price) == Typed::Malformed)
        return amountFormFailure(locale, FormField::SalePrice);
    // A sale needs a price above 0, so an empty field is refused too. An empty commission, in
    // contrast, counts as 0.
    if (price <= 0)
        return failure(kMsgSalePriceInvalid, FormField::SalePrice);
    int64_t commission = 0;
    if (readAmountField(commissionText, locale, commission) == Typed::Malformed)
        return amountFormFailure(locale, FormField::SaleCommission);
    if (commission < 0)
        return failure(kMsgSaleCommissionNegative, FormField::SaleCommission);
    // The answers are written only now, so out keeps its old contents after a failure. The range
    // checks above make the casts from signed values free of negatives. The date is passed on
    // unchecked.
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
    // An empty comment is accepted; only the name is required.
    std::string trimmedComment = trimBlanks(commentText);
    if (hasControlCharacter(trimmedComment))
        return controlCharacter("comment", FormField::Comment);
    // Both outputs are written after both checks, so a bad comment does not leave a new name
    // behind.
    name = std::move(trimmed);
    comment = std::move(trimmedComment);
    return std::nullopt;
}

std::optional<FormFailure> validateNewSymbol(const std::string& text, std::string& symbol)
{
    std::string trimmed = trimBlanks(text);
    if (trimmed.empty())
        return failure(kMsgNewSymbolMissing, FormField::NewSymbol);
    // The same symbol rule and message as for a new position, reported on this form's own field.
    // symbol changes only when the text passes.
    if (!isValidSymbol(trimmed))
        return failure(kMsgSymbolInvalid, FormField::NewSymbol);
    symbol = std::move(trimmed);
    return std::nullopt;
}
