/*
 * Turns quote texts into numbers, moves position, cash and margin-debt records through an Archive,
 * copies them and works out their money figures. A stored record is nested: a class level puts
 * down its own header, then calls the level beneath it, then adds its own members, and the same
 * calls serve reading and writing. Costs and sale proceeds stay in integer cents, while figures
 * that depend on a quote go through readDecimalNumber and doubles.
 */
#include "data/holdings.h"

#include <charconv>
#include <cmath>
#include <limits>

// Blanks and the sign are taken by hand because from_chars accepts neither leading blanks nor '+'.
// " +1.25%" gives 1.25: parsing ends at the '%'.
double readDecimalNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars takes its own '-'; a second sign is not a number.
    if (i >= text.size() || text[i] == '+' || text[i] == '-')
        return 0;
    double value = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond double: an exponent with "-" underflows to 0, anything else overflows.
        std::string_view number(text.data() + i, size_t(end - (text.data() + i)));
        // "1e-999" has '-' right after the 'e' and becomes 0; "1e999" becomes infinity.
        size_t e = number.find_first_of("eE");
        value = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-'
            ? 0.0
            : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        // The text does not start with a number, as with "N/A".
        return 0;
    }
    // The sign goes on last, so it also reaches an infinity: "-1e999" gives minus infinity.
    return negative ? -value : value;
}

namespace {

// Truncation toward zero into a 32-bit range; NaN gives 0 and out-of-range values saturate
// instead of being undefined.
int32_t truncateToInt32(double x)
{
    // NaN can arrive here, since from_chars reads the text "nan" as a number.
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    // Both limits are exact in a double, so the cast only sees values between them: -123.9 becomes
    // -123.
    return static_cast<int32_t>(x);
}

// The unsigned counterpart: negative values become 0 instead of wrapping to a large number.
uint32_t truncateToUInt32(double x)
{
    if (std::isnan(x) || x <= 0)
        return 0;
    if (x >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(x);
}

} // namespace

// ---- BVHoldingItem

int BVHoldingItem::serialize(Archive& archive)
{
    return guardSerialize([&] {
        if (int r = archive.header(className(), version()); r != kSerializeOk)
            return r;
        // This part writes a second header before id, tag and name. readPresentVersion relies on
        // the same order, with portfolioId last.
        int r = serializeItemPart(archive, true);
        if (r != kSerializeOk)
            return r;
        archive.io(portfolioId);
        return int(kSerializeOk);
    });
}

bool BVHoldingItem::copyHoldingTo(BVHoldingItem* other) const
{
    // The qualified call is needed: a plain copyTo is virtual and would lead from a position back
    // through copyStockTo to this method without end.
    if (!other || !Item::copyTo(other))
        return false;
    other->portfolioId = portfolioId;
    return true;
}

bool BVHoldingItem::copyHoldingFrom(const BVHoldingItem* other)
{
    return other && other->copyHoldingTo(this);
}

// ---- BVStockHoldingItem

int BVStockHoldingItem::serialize(Archive& archive)
{
    return guardSerialize([&] {
        // On a match the whole position has been read, so the path by levels must not run as well.
        if (readPresentVersion(archive))
            return int(kSerializeOk);
        int32_t v = 0;
        if (int r = archive.header(className(), version(), &v); r != kSerializeOk)
            return r;
        if (int r = BVHoldingItem::serialize(archive); r != kSerializeOk)
            return r;
        // Writing uses the present layout whatever v holds; v only matters for choosing how to
        // read.
        if (archive.isWriting() || v >= 6) {
            ioPresentFields(archive);
            return int(kSerializeOk);
        }
        // Older versions lack some fields; they become 0 / empty.
        int32_t flag = 0;
        // The order of these reads is the layout of versions 1 to 5 and has to stay as it is. A
        // version 3 record, for example, has a purchase date but no comment, and its sell and
        // stop-loss targets become 0.
        archive.io(quoteId);
        archive.io(qty);
        archive.io(buyPricePerShare);
        // Set explicitly, so that reading into an object already in use leaves no old values
        // behind.
        buyCommision = salePricePerShare = saleCommision = 0;
        saleDate = 0;
        archive.io(perShareBuyTarget);
        if (v >= 5) {
            archive.io(perShareSellTarget);
            archive.io(perShareStopLossTarget);
        } else {
            perShareSellTarget = perShareStopLossTarget = 0;
        }
        archive.io(flag);
        marginable = flag != 0;
        archive.io(mgnEquity);
        archive.io(mgnThreshold);
        if (v >= 2)
            archive.io(purchaseDate);
        else
            purchaseDate = 0;
        if (v >= 4)
            archive.ioText(comment);
        else
            comment.clear();
        return int(kSerializeOk);
    });
}

bool BVStockHoldingItem::readPresentVersion(Archive& archive)
{
    static_assert(kVersion == 6, "the headers below name the present version");
    // Each level of the class writes a header with the class name and version: a position
    // starts with the same seven bytes three times. Nearly every position of a file is of the
    // present version; reading those without going through the levels halves the cost of a
    // large file.
    static constexpr char kHeaders[] = "\x02SH\x06\0\0\0\x02SH\x06\0\0\0\x02SH\x06\0\0\0";
    // The length is passed explicitly because the literal contains zero bytes, at which a plain C
    // string would end. sizeof counts 22 with the closing zero, which leaves the 21 bytes of three
    // headers.
    if (!archive.skipIfNext(std::string_view(kHeaders, sizeof kHeaders - 1)))
        return false;
    // From here the fields follow as the levels would read them with their headers gone. A change
    // to serializeItemPart or to the holding level must be repeated here, or the two ways of
    // reading drift apart.
    archive.ioFields(id, tag);
    archive.readComplementedText(name);
    archive.io(portfolioId);
    ioPresentFields(archive);
    return true;
}

// Serves both directions, so this one list fixes the stored order. A member added to it changes
// the layout and needs a new version, with the present layout kept as a case for older files.
void BVStockHoldingItem::ioPresentFields(Archive& archive)
{
    // The bool travels as a 32-bit integer: writing sends the value set here, reading replaces it,
    // and the assignment after the call then takes effect.
    int32_t flag = marginable ? 1 : 0;
    archive.ioFields(quoteId, qty, buyPricePerShare, buyCommision, salePricePerShare, saleCommision, saleDate,
        perShareBuyTarget, perShareSellTarget, perShareStopLossTarget, flag, mgnEquity, mgnThreshold,
        purchaseDate);
    marginable = flag != 0;
    archive.ioText(comment);
}

bool BVStockHoldingItem::copyTo(Item* other) const
{
    // The cast gives null for any other kind of item, which copyStockTo answers with false.
    return copyStockTo(dynamic_cast<BVStockHoldingItem*>(other));
}

bool BVStockHoldingItem::copyStockTo(BVStockHoldingItem* other) const
{
    if (!other || !copyHoldingTo(other))
        return false;
    copyEnteredValuesTo(*other);
    // The quote and its record id go together, so the copy does not pair one symbol's quote with
    // another's id.
    other->quoteId = quoteId;
    other->quote = quote;
    return true;
}

// The list is kept by hand: a new entered member must be added here, and in ioPresentFields too if
// it is to be stored.
void BVStockHoldingItem::copyEnteredValuesTo(BVStockHoldingItem& other) const
{
    other.qty = qty;
    other.buyPricePerShare = buyPricePerShare;
    other.buyCommision = buyCommision;
    other.salePricePerShare = salePricePerShare;
    other.saleCommision = saleCommision;
    other.perShareBuyTarget = perShareBuyTarget;
    other.perShareSellTarget = perShareSellTarget;
    other.perShareStopLossTarget = perShareStopLossTarget;
    other.marginable = marginable;
    other.mgnEquity = mgnEquity;
    other.mgnThreshold = mgnThreshold;
    other.purchaseDate = purchaseDate;
    other.saleDate = saleDate;
    other.comment = comment;
}

bool BVStockHoldingItem::copyStockFrom(const BVStockHoldingItem* other)
{
    return other && other->copyStockTo(this);
}

std::unique_ptr<Item> BVStockHoldingItem::clone() const
{
    // The clone carries the same id as the original, so an ItemList holding the original refuses
    // it unless that id is 0.
    auto item = std::make_unique<BVStockHoldingItem>();
    copyStockTo(item.get());
    return item;
}

double BVStockHoldingItem::currentPrice() const
{
    // Only an empty lastTrade falls back to previousClose; one that is filled but holds no number
    // gives a price of 0.
    return readDecimalNumber(quote->lastTrade.empty() ? quote->previousClose : quote->lastTrade);
}

uint32_t BVStockHoldingItem::currentPriceCents() const
{
    if (isUnknownSymbol())
        return 0;
    // In doubles 1.15 * 100 is 114.99999999999999, which a bare cast would cut to 114, so
    // wholeCents comes before the truncation.
    return truncateToUInt32(static_cast<double>(wholeCents(currentPrice() * 100)));
}

BVCurrency BVStockHoldingItem::currentValue() const
{
    // The quantity below multiplies the unrounded price: 1000 shares at 0.125 are worth 12500
    // cents, not 1000 times the 12 cents of currentPriceCents.
    if (isUnknownSymbol())
        return BVCurrency();
    // The one money figure that really is a floating-point product: the quote's price text
    // times the quantity, taken as whole cents when within rounding error of them.
    return BVCurrency::fromDoubleCents(currentPrice() * 100 * double(qty));
}

// Products of stored 32-bit fields in 64 bits: (2^32 - 1)^2 + (2^32 - 1) still fits, so no
// quantity and price can wrap.
BVCurrency BVStockHoldingItem::totalCost() const
{
    // Widening the first operand makes the product 64 bits wide: 50000 cents times 100000 shares
    // is 5000000000, too much for 32 bits.
    return BVCurrency::fromMagnitude(uint64_t(buyPricePerShare) * qty + buyCommision, false);
}

BVCurrency BVStockHoldingItem::saleValue() const
{
    // The larger side is always the one subtracted from, as unsigned values would wrap. Proceeds
    // of 500 with a commission of 700 give a magnitude of 200, marked negative.
    const uint64_t proceeds = uint64_t(salePricePerShare) * qty;
    // A commission above the proceeds leaves a loss.
    return proceeds >= saleCommision ? BVCurrency::fromMagnitude(proceeds - saleCommision, false)
                                     : BVCurrency::fromMagnitude(saleCommision - proceeds, true);
}

// The sign comes from the change text: "-0.25" on 40 shares gives -1000 cents.
int64_t BVStockHoldingItem::dayChangeCents() const
{
    if (isUnknownSymbol())
        return 0;
    // The quote's change times the quantity: a floating-point product, taken as whole cents.
    return wholeCents(readDecimalNumber(quote->change) * double(qty) * 100);
}

int32_t BVStockHoldingItem::changePercentHundredths() const
{
    std::string text;
    // A '%' after the digits would end the number anyway; one before them would make
    // readDecimalNumber return 0. "+1.25%" gives 125.
    for (char c : quote->changePercent)
        if (c != '%')
            text += c;
    return truncateToInt32(readDecimalNumber(text) * 100);
}

// ---- cash and margin debt

int BVAmountHoldingItem::serialize(Archive& archive)
{
    return guardSerialize([&] {
        if (int r = archive.header(className(), version()); r != kSerializeOk)
            return r;
        if (int r = BVHoldingItem::serialize(archive); r != kSerializeOk)
            return r;
        // amountRef picks the member of the derived class, so cash and margin debt share this one
        // layout.
        archive.io(amountRef());
        return int(kSerializeOk);
    });
}

bool BVAmountHoldingItem::copyAmountTo(BVAmountHoldingItem* other) const
{
    // Cash and margin debt share this base type, so the kind is compared to keep a debt from being
    // copied into cash. The test precedes copyHoldingTo, so a refused target stays unchanged.
    if (!other || other->kind() != kind() || !copyHoldingTo(other))
        return false;
    other->amountRef() = amountCents();
    return true;
}

bool BVAmountHoldingItem::copyAmountFrom(const BVAmountHoldingItem* other)
{
    return other && other->copyAmountTo(this);
}

bool BVCashHoldingItem::copyTo(Item* other) const
{
    return copyAmountTo(dynamic_cast<BVCashHoldingItem*>(other));
}

std::unique_ptr<Item> BVCashHoldingItem::clone() const
{
    auto item = std::make_unique<BVCashHoldingItem>();
    copyAmountTo(item.get());
    return item;
}

bool BVMarginHoldingItem::copyTo(Item* other) const
{
    // A cash entry fails this cast and the copy returns false.
    return copyAmountTo(dynamic_cast<BVMarginHoldingItem*>(other));
}

std::unique_ptr<Item> BVMarginHoldingItem::clone() const
{
    auto item = std::make_unique<BVMarginHoldingItem>();
    copyAmountTo(item.get());
    return item;
}
