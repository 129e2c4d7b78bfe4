/*
 * Checks how typed form text becomes stored values, and which message, field and tab come back
 * when an entry is refused. The validators share one shape: they take raw text, return an empty
 * optional when the entry is accepted, and hand their values back through an output argument, with
 * money in whole cents. Position tests start from one valid entry, change a few fields and then
 * inspect the result or the filled record. A null locale means the plain amount form, while a
 * given locale adds its own grouping and decimal marks. Questions to the user go through a
 * callback, so the tests can answer Yes or No without a dialog.
 */
#include "view/forms.h"

#include "base/messages.h"
#include "data/holdings.h"
#include "view_test_env.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>

// Failures print the names of their fields and tabs.
void PrintTo(FormField field, std::ostream* os)
{
    *os << "FormField(" << formFieldName(field) << ')';
}

// gtest finds these overloads by argument-dependent lookup in the namespace of the enum, so moving
// them into the unnamed namespace below would hide them from it.
void PrintTo(FormTab tab, std::ostream* os)
{
    *os << "FormTab(" << formTabName(tab) << ')';
}

TEST(FormsTest, MoneyFieldText)
{
    // The input is in cents: 1250 reads as 12.50, and 7 is padded to two decimals. Zero gives an
    // empty text, so a field without an amount shows blank instead of 0.00.
    EXPECT_EQ(moneyFieldText(1250), "12.50");
    EXPECT_EQ(moneyFieldText(7), "0.07");
    EXPECT_EQ(moneyFieldText(0), "");
}

TEST(FormsTest, LeadingNumber)
{
    bool ok = false;
    // Leading blanks are skipped and reading stops at the first character that is no digit, so 42
    // comes back although letters follow. The form's quantity field is stricter and refuses
    // "15abc".
    EXPECT_EQ(readLeadingNumber("  42abc", &ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(readLeadingNumber("abc", &ok), 0);
    EXPECT_FALSE(ok);
    // A minus sign is not read as part of the number, so this fails just as text without digits
    // does.
    EXPECT_EQ(readLeadingNumber("-5", &ok), 0);
    EXPECT_FALSE(ok);
    // Twenty nines exceed even an unsigned 64-bit integer. Overflow is reported as a failure with
    // 0, not as a clamped or wrapped number.
    EXPECT_EQ(readLeadingNumber("99999999999999999999", &ok), 0);
    EXPECT_FALSE(ok);
}

namespace {

// A valid entry that the tests spoil one field at a time. The blanks around the symbol are
// deliberate: they must be trimmed before the symbol is checked and stored. Changing a value here
// shifts the expectations of the tests built on it.
PositionFields newPosition()
{
    PositionFields f;
    f.symbol = " msft ";
    f.quantity = "10";
    f.buyPrice = "25.5";
    return f;
}

} // namespace

// Rows with one bad field pin its message, field and tab; a row with two bad fields also pins
// which check comes first. The field and tab matter because they tell the caller where the mistake
// lies.
TEST(FormsTest, PositionChecksInOrder)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. A row that needs
        // outside data would not convert to it.
        void (*edit)(PositionFields&);
        int message; // 0: accepted, -1: silent failure
        FormField field;
        FormTab tab;
    };
    const Case cases[] = {
        { "accepted", [](PositionFields&) {}, 0, FormField::None, FormTab::None },
        { "watch only",
            [](PositionFields& f) {
                // Shares and price may both be blank. Clearing the quantity alone is refused
                // further down as a price without shares.
                f.quantity = "";
                f.buyPrice = "";
            },
            0, FormField::None, FormTab::None },
        { "blank symbol", [](PositionFields& f) { f.symbol = "  "; }, kMsgSymbolMissing, FormField::Symbol,
            FormTab::None },
        { "24-character symbol", [](PositionFields& f) { f.symbol = " ABCDEFGHIJKLMNOPQRSTUVWX "; }, 0,
            FormField::None, FormTab::None },
        { "25-character symbol", [](PositionFields& f) { f.symbol = "ABCDEFGHIJKLMNOPQRSTUVWXY"; },
            kMsgSymbolInvalid, FormField::Symbol, FormTab::None },
        { "symbol with a blank", [](PositionFields& f) { f.symbol = "BRK B"; }, kMsgSymbolInvalid,
            FormField::Symbol, FormTab::None },
        { "symbol with a control character", [](PositionFields& f) { f.symbol = "IB\x1bM"; },
            kMsgSymbolInvalid, FormField::Symbol, FormTab::None },
        { "a million shares", [](PositionFields& f) { f.quantity = "1000000"; }, 0, FormField::None,
            FormTab::None },
        { "too many shares",
            [](PositionFields& f) {
                // One above the million that the row before accepts. The price of -3 would be
                // refused by itself, so getting the share message shows that the quantity limit is
                // checked before the sign of the price.
                f.quantity = "1000001";
                f.buyPrice = "-3";
            },
            kMsgTooManyShares, FormField::Quantity, FormTab::None },
        { "text price is in no amount form", [](PositionFields& f) { f.buyPrice = "abc"; }, kMsgAmountForm,
            FormField::BuyPrice, FormTab::Purchase },
        { "quantity with a point", [](PositionFields& f) { f.quantity = "1.5"; }, kMsgQuantityNotWhole,
            FormField::Quantity, FormTab::None },
        { "quantity with letters", [](PositionFields& f) { f.quantity = "15abc"; }, kMsgQuantityNotWhole,
            FormField::Quantity, FormTab::None },
        { "quantity with blanks around", [](PositionFields& f) { f.quantity = " 15 "; }, 0, FormField::None,
            FormTab::None },
        { "commission in no amount form", [](PositionFields& f) { f.buyCommission = "9,95"; }, kMsgAmountForm,
            FormField::BuyCommission, FormTab::Purchase },
        { "target in no amount form", [](PositionFields& f) { f.sellTarget = "x"; }, kMsgAmountForm,
            FormField::SellTarget, FormTab::Targets },
        { "stop loss in no amount form", [](PositionFields& f) { f.stopLoss = "1..2"; }, kMsgAmountForm,
            FormField::StopLoss, FormTab::Targets },
        { "equity with a point", [](PositionFields& f) { f.equityPercent = "50.5"; }, kMsgEquityNotWhole,
            FormField::EquityPercent, FormTab::MarginEquity },
        { "negative price", [](PositionFields& f) { f.buyPrice = "-3"; }, kMsgPriceNegative,
            FormField::BuyPrice, FormTab::Purchase },
        { "negative commission", [](PositionFields& f) { f.buyCommission = "-1"; }, kMsgBuyCommissionNegative,
            FormField::BuyCommission, FormTab::Purchase },
        { "price without shares", [](PositionFields& f) { f.quantity = ""; }, kMsgSharesMissing,
            FormField::Quantity, FormTab::Purchase },
        { "marginable at 0%",
            [](PositionFields& f) {
                // Ticking marginable demands an equity above 0, so both "0" and a blank fail. The
                // upper limit holds without the tick too: 101 is refused on a position that is not
                // marginable.
                f.marginable = true;
                f.equityPercent = "0";
            },
            kMsgMarginEquityRange, FormField::EquityPercent, FormTab::MarginEquity },
        { "marginable without equity", [](PositionFields& f) { f.marginable = true; }, kMsgMarginEquityRange,
            FormField::EquityPercent, FormTab::MarginEquity },
        { "equity 101", [](PositionFields& f) { f.equityPercent = "101"; }, kMsgMarginEquityRange,
            FormField::EquityPercent, FormTab::MarginEquity },
        { "threshold with comma, plain form only", [](PositionFields& f) { f.threshold = "1,000"; },
            kMsgAmountForm, FormField::Threshold, FormTab::MarginEquity },
        { "negative threshold", [](PositionFields& f) { f.threshold = "-1"; }, -1, FormField::Threshold,
            FormTab::MarginEquity },
        { "equity not marginable, answered No",
            [](PositionFields& f) {
                // An equity without the marginable tick raises a question instead of an error. The
                // comment text "no" is a signal to the callback below, which then answers No.
                f.equityPercent = "50";
                f.comment = "no";
            },
            -1, FormField::EquityPercent, FormTab::MarginEquity },
    };
    for (const Case& c : cases) {
        // Fields and record are built anew for each row, so an edit cannot leak into the next one.
        PositionFields f = newPosition();
        c.edit(f);
        BVStockHoldingItem record;
        // Captures the fields by reference and so sees the row's edit. It says Yes to the one
        // expected question, unless the comment is "no"; another question would get No and make a
        // row meant to pass fail.
        auto ask = [&](MessageId id, const std::string&) {
            return id == kMsgEquityNotMarginable && f.comment != "no";
        };
        auto result = validatePosition(f, record, ask);
        // An accepted row has no result to look into, so the loop moves on before the lines below
        // dereference it.
        if (c.message == 0) {
            EXPECT_FALSE(result.has_value()) << c.what << ": " << (result ? result->message : "");
            continue;
        }
        // Has to be an ASSERT, since the next lines dereference the result. A failure here ends
        // the whole test, and later rows do not run.
        ASSERT_TRUE(result.has_value()) << c.what;
        // A silent failure carries message id 0, the number the table uses for accepted. That is
        // why the table marks it as -1 and maps it back here.
        EXPECT_EQ(result->messageId, c.message == -1 ? 0 : c.message) << c.what;
        // The amount message lists the accepted forms, which depend on the locale, so it is built
        // for the null locale the rows use. A silent failure must have an empty text.
        const std::string expected = c.message == -1 ? ""
            : c.message == kMsgAmountForm            ? amountFormMessage(nullptr)
                                                     : messageText(c.message);
        EXPECT_EQ(result->message, expected) << c.what;
        EXPECT_EQ(result->field, c.field) << c.what;
        EXPECT_EQ(result->tab, c.tab) << c.what;
    }
}

TEST(FormsTest, PositionValuesWritten)
{
    PositionFields f = newPosition();
    // A fraction of a cent is not rounded up: 12.345 is expected as 1234 cents, not 1235.
    f.buyPrice = "12.345";
    f.buyCommission = "9.99";
    f.purchaseDate = 1000;
    f.sellTarget = "30";
    f.buyTarget = "-5"; // a negative target counts as none
    f.equityPercent = "50";
    f.threshold = "5";
    f.comment = " kept as typed ";
    BVStockHoldingItem record;
    // Counts the questions. An equity of 50 without the marginable tick must raise exactly one,
    // and Yes stores the equity while marginable stays false.
    int asked = 0;
    auto result = validatePosition(f, record, [&](MessageId, const std::string&) {
        ++asked;
        return true;
    });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(record.name, "msft");
    EXPECT_EQ(record.qty, 10u);
    EXPECT_EQ(record.buyPricePerShare, 1234u);
    EXPECT_EQ(record.buyCommision, 999u);
    EXPECT_EQ(record.purchaseDate, 1000);
    EXPECT_EQ(record.perShareSellTarget, 3000u);
    EXPECT_EQ(record.perShareBuyTarget, 0u);
    EXPECT_FALSE(record.marginable);
    EXPECT_EQ(record.mgnEquity, 50);
    EXPECT_EQ(record.mgnThreshold, 500u);
    // The comment keeps its outer blanks, unlike the symbol, which was trimmed to "msft".
    EXPECT_EQ(record.comment, " kept as typed ");
}

// Guards against amounts losing a cent through binary floating point: as doubles, 0.29 * 100 and
// 1.15 * 100 come out just below 29 and 115, so cutting off the fraction would store 28 and 114.
TEST(FormsTest, TypedAmountsAreStoredAsTyped)
{
    PositionFields f = newPosition();
    f.editMode = true;
    f.sold = true;
    f.buyPrice = "20.33";
    f.buyCommission = "9.95";
    f.buyTarget = "1.15";
    f.sellTarget = "0.29";
    // Digits may be missing on one side of the point: ".5" is 50 cents and "5." is 500.
    f.stopLoss = ".5";
    f.threshold = "5.";
    f.salePrice = "360.21";
    f.saleCommission = "9.75";
    BVStockHoldingItem record;
    // These fields raise no question, so no callback is needed.
    ASSERT_FALSE(validatePosition(f, record, nullptr).has_value());
    EXPECT_EQ(record.buyPricePerShare, 2033u);
    EXPECT_EQ(record.buyCommision, 995u);
    EXPECT_EQ(record.perShareBuyTarget, 115u);
    EXPECT_EQ(record.perShareSellTarget, 29u);
    EXPECT_EQ(record.perShareStopLossTarget, 50u);
    EXPECT_EQ(record.mgnThreshold, 500u);
    EXPECT_EQ(record.salePricePerShare, 36021u);
    EXPECT_EQ(record.saleCommision, 975u);

    uint32_t amount = 0;
    std::string description;
    ASSERT_FALSE(validateAmountEntry("617409.69", "cash", amount, description).has_value());
    EXPECT_EQ(amount, 61740969u);
    SaleAnswers sale;
    ASSERT_FALSE(validateSale(10, "10", "20.33", 0, "0.29", sale).has_value());
    EXPECT_EQ(sale.salePrice, 2033u);
    EXPECT_EQ(sale.saleCommission, 29u);
}

TEST(FormsTest, MalformedAmountsFailAsInvalidText)
{
    // A malformed price once read as 0 and was called missing; a malformed threshold failed
    // without a word. Both now say which form an amount takes.
    PositionFields f = newPosition();
    f.buyPrice = "5.5.5";
    BVStockHoldingItem record;
    auto r = validatePosition(f, record, nullptr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageId, kMsgAmountForm);
    EXPECT_EQ(r->field, FormField::BuyPrice);
    // Starts again from the valid entry. Otherwise the malformed price would still be refused and
    // hide the threshold.
    f = newPosition();
    f.threshold = "1-2";
    r = validatePosition(f, record, nullptr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageId, kMsgAmountForm);
    EXPECT_EQ(r->field, FormField::Threshold);
    // The sale price must be one amount.
    SaleAnswers sale;
    // Ten of ten shares is a valid quantity, which leaves the price as the reason for the refusal.
    r = validateSale(10, "10", "5.5.5", 0, "", sale);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageId, kMsgAmountForm);
    EXPECT_EQ(r->field, FormField::SalePrice);
}

TEST(FormsTest, FieldsTakeTheUsersGrouping)
{
    PositionFields f = newPosition();
    f.locale = &germanLocale();
    // A point followed by three digits is grouping here, giving 1000 shares. A quantity has no
    // decimals, so the text is not ambiguous as the same text is for a price further down.
    f.quantity = "1.000";
    f.buyPrice = "1.234,56";
    f.buyCommission = "9,95";
    f.sellTarget = "2.000,00";
    BVStockHoldingItem record;
    ASSERT_FALSE(validatePosition(f, record, nullptr).has_value());
    EXPECT_EQ(record.qty, 1000u);
    EXPECT_EQ(record.buyPricePerShare, 123456u);
    EXPECT_EQ(record.buyCommision, 995u);
    EXPECT_EQ(record.perShareSellTarget, 200000u);

    // "1.000" as a price is 1 or 1000: refused, with the forms that are taken.
    f.buyPrice = "1.000";
    auto r = validatePosition(f, record, nullptr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->message, "Please write the amount as 1234.56 or 1.234,56.");
    EXPECT_EQ(r->field, FormField::BuyPrice);

    uint32_t amount = 0;
    std::string description;
    // With the English locale the comma groups thousands, so "1,000" is 1000.00, or 100000 cents.
    // Without a locale the same text is refused as malformed.
    ASSERT_FALSE(validateAmountEntry("1,000", "cash", amount, description, &englishLocale()).has_value());
    EXPECT_EQ(amount, 100000u);
    SaleAnswers sale;
    // Quantity, price and commission all follow the locale. A single decimal digit means tenths:
    // "1,000.5" is 100050 cents.
    ASSERT_FALSE(validateSale(2000, "1,500", "1,000.5", 0, "1,000", sale, &englishLocale()).has_value());
    EXPECT_EQ(sale.qtySold, 1500u);
    EXPECT_EQ(sale.salePrice, 100050u);
    EXPECT_EQ(sale.saleCommission, 100000u);
}

TEST(FormsTest, SoldPositionEdits)
{
    PositionFields f = newPosition();
    f.editMode = true;
    f.sold = true;
    // A blank symbol does not stop an edit: the checks below reach the sale fields, and the last
    // one accepts the entry with the symbol still blank.
    f.symbol = "";
    f.purchaseDate = 2000;
    f.salePrice = "30";
    f.saleDate = 3000;
    f.saleCommission = "1";
    // Takes back the price set above, so a sold position is left with a date and a commission but
    // no price.
    f.salePrice = "";
    BVStockHoldingItem record;
    auto r = validatePosition(f, record, nullptr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageId, kMsgSoldFieldsMissing);
    EXPECT_EQ(r->tab, FormTab::Sale);

    f.salePrice = "30";
    // This is -85400, which lies 87400 seconds before the purchase at 2000. That is more than 24
    // hours, so it falls on an earlier day whatever the zone's offset. The error points to the
    // Purchase tab, not to Sale.
    f.saleDate = 1000 - 86400;
    r = validatePosition(f, record, nullptr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageId, kMsgSaleBeforePurchase);
    EXPECT_EQ(r->tab, FormTab::Purchase);

    // The date is put right first, because the date error would otherwise come back before the
    // commission is looked at.
    f.saleDate = 3000;
    f.saleCommission = "-2";
    r = validatePosition(f, record, nullptr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageId, kMsgSaleCommissionNegative);

    // An unsold position never checks its sale fields.
    f.sold = false;
    // The commission is still -2 from the step before, so acceptance shows that the sale checks
    // were skipped.
    r = validatePosition(f, record, nullptr);
    EXPECT_FALSE(r.has_value());
}

// The pickers keep a time of day the user never sees: a sale on the purchase day passes even when
// its hidden clock time is earlier; a sale on the day before is refused.
TEST(FormsTest, SaleDateComparedByLocalCalendarDay)
{
    // QDateTime reads the date and time in the machine's local zone, so the rows mean the same
    // calendar days wherever the test runs. Fixed epoch seconds could fall on either side of
    // midnight.
    auto local = [](int day, int hour, int minute) {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute)).toSecsSinceEpoch();
    };
    struct Case {
        const char* name;
        int64_t purchase;
        int64_t sale;
        bool refused;
    } cases[] = {
        { "same day, earlier clock time", local(5, 15, 0), local(5, 9, 0), false },
        { "same day, same time", local(5, 15, 0), local(5, 15, 0), false },
        { "day before, later clock time", local(5, 9, 0), local(4, 23, 59), true },
        { "day after, earlier clock time", local(5, 15, 0), local(6, 0, 1), false },
        { "no sale date", local(5, 15, 0), 0, false },
    };
    for (const Case& c : cases) {
        PositionFields f = newPosition();
        f.editMode = true;
        f.sold = true;
        f.purchaseDate = c.purchase;
        f.salePrice = "30";
        // A sale date of 0 means none was given. It must pass, although as a time it lies in 1970,
        // long before the purchase.
        f.saleDate = c.sale;
        BVStockHoldingItem record;
        auto r = validatePosition(f, record, nullptr);
        // The distance in time does not decide: a sale six hours early on the same day passes,
        // while one nine hours and a minute early is refused because midnight lies between.
        EXPECT_EQ(r.has_value(), c.refused) << c.name;
        if (r) {
            EXPECT_EQ(r->messageId, kMsgSaleBeforePurchase) << c.name;
        }
    }
}

TEST(FormsTest, AmountEntries)
{
    struct Case {
        const char* amount;
        const char* description;
        int message;
    };
    // Zero, negative and blank amounts count as missing, while text that is no number gets the
    // message on amount forms. One cent is the smallest amount and is accepted.
    const Case cases[] = {
        { "0", "x", kMsgAmountMissing },
        { "", "x", kMsgAmountMissing },
        { "-5", "x", kMsgAmountMissing },
        { "12a", "x", kMsgAmountForm },
        { "1,000", "x", kMsgAmountForm }, // the plain form only without a locale
        { "   ", "x", kMsgAmountMissing },
        { "0.01", "   ", kMsgDescriptionMissing },
        { "0.01", " Savings ", 0 },
    };
    for (const Case& c : cases) {
        uint32_t amount = 0;
        std::string description;
        auto r = validateAmountEntry(c.amount, c.description, amount, description);
        EXPECT_EQ(r ? r->messageId : 0, c.message) << c.amount << "/" << c.description;
        if (!r) {
            // These values can be fixed because a single row is accepted. Another accepted row
            // with a different amount or description would need its own expected columns. The
            // description comes back trimmed.
            EXPECT_EQ(amount, 1u);
            EXPECT_EQ(description, "Savings");
        }
    }
}

TEST(FormsTest, Sale)
{
    struct Case {
        const char* qty;
        const char* price;
        const char* commission;
        int message;
    };
    // With 100 shares held, 1 and 100 are the accepted ends, and 0, 101 and a blank fall outside.
    // A price of 0.001 is well formed but less than a cent, so it is refused like a price of zero.
    // A blank commission is allowed.
    const Case cases[] = {
        { "1", "10", "", 0 },
        { "100", "10", "0", 0 },
        { "0", "10", "", kMsgSoldQuantityRange },
        { "101", "10", "", kMsgSoldQuantityRange },
        { "", "10", "", kMsgSoldQuantityRange },
        { "5", "0", "", kMsgSalePriceInvalid },
        { "5", "", "", kMsgSalePriceInvalid },
        { "5", "0.001", "", kMsgSalePriceInvalid },
        { "5", "10", "-1", kMsgSaleCommissionNegative },
        { "1.5", "10", "", kMsgQuantityNotWhole },
        { "5abc", "10", "", kMsgQuantityNotWhole },
        { "5", "ten", "", kMsgAmountForm },
        { "5", "10", "abc", kMsgAmountForm },
    };
    for (const Case& c : cases) {
        SaleAnswers answers;
        auto r = validateSale(100, c.qty, c.price, 0, c.commission, answers);
        EXPECT_EQ(r ? r->messageId : 0, c.message) << c.qty << "/" << c.price << "/" << c.commission;
        // The upper bound in the text comes from the number of shares held, passed as 100 above.
        if (r && r->messageId == kMsgSoldQuantityRange) {
            EXPECT_EQ(
                r->message, "Please specify the number of shares sold\nas a quantity between 1 and 100.");
        }
    }
}

TEST(FormsTest, PortfolioAndSymbol)
{
    std::string name, comment, symbol;
    auto r = validatePortfolioFields("   ", "x", name, comment);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageId, kMsgPortfolioNameMissing);
    // A comment of blanks alone is accepted and stored as empty, since the portfolio comment is
    // trimmed, unlike a position's.
    EXPECT_FALSE(validatePortfolioFields(" Growth ", "   ", name, comment).has_value());
    EXPECT_EQ(name, "Growth");
    EXPECT_EQ(comment, "");
    r = validateNewSymbol("  ", symbol);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageId, kMsgNewSymbolMissing);
    EXPECT_FALSE(validateNewSymbol(" IBM ", symbol).has_value());
    EXPECT_EQ(symbol, "IBM");
    // The same symbol rules as for a position: no blank inside, at most 24 characters (this one
    // has 25) and no control character, here a tab.
    for (const char* bad : { "BRK B", "ABCDEFGHIJKLMNOPQRSTUVWXY", "IBM\tX" }) {
        r = validateNewSymbol(bad, symbol);
        ASSERT_TRUE(r.has_value()) << bad;
        EXPECT_EQ(r->messageId, kMsgSymbolInvalid) << bad;
        EXPECT_EQ(r->field, FormField::NewSymbol) << bad;
        // Still the value from the accepted call above: a refusal leaves the output as it was.
        EXPECT_EQ(symbol, "IBM") << bad;
    }
}

// Typed names, comments and descriptions may hold tabs and line feeds, never another C0 control
// character (one such character made the export unreadable), in the dialogs and the command
// line alike.
TEST(FormsTest, ControlCharactersInTypedTextAreRefused)
{
    struct Case {
        const char* what;
        std::string text;
        bool refused;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x01b"
    // would be the one character 0x1b. The accented row has bytes above 0x7f, which are negative
    // where char is signed and must not be mistaken for control characters.
    const Case texts[] = {
        { "plain", "Growth fund", false },
        { "accented",
            "Fonds d\xc3\xa9"
            "fensif",
            false },
        { "tab", "a\tb", false },
        { "line feed", "a\nb", false },
        { "start of heading",
            "a\x01"
            "b",
            true },
        { "escape", "\x1b[31mred", true },
        { "carriage return", "a\rb", true },
        { "bell at the end", "ding\x07", true },
        { "unit separator", "a\x1f", true },
        { "delete is no C0 character", "a\x7f", false },
    };
    const std::string kControl = "contains a control character";
    for (const Case& c : texts) {
        // Fresh strings for each row, so an empty name afterwards proves that refused text was not
        // written out.
        std::string name, comment;
        auto r = validatePortfolioFields("N " + c.text, "", name, comment);
        EXPECT_EQ(r.has_value(), c.refused) << "portfolio name, " << c.what;
        if (r) {
            EXPECT_EQ(r->messageId, kMsgControlCharacter) << c.what;
            EXPECT_EQ(r->message, "The name contains a control character.\nPlease remove it.") << c.what;
            EXPECT_EQ(r->field, FormField::Name) << c.what;
            EXPECT_EQ(name, "") << c.what;
        }
        // The name is valid now, so a refusal must come from the comment, and its message must say
        // so.
        r = validatePortfolioFields("Name", "C " + c.text, name, comment);
        EXPECT_EQ(r.has_value(), c.refused) << "portfolio comment, " << c.what;
        if (r) {
            EXPECT_EQ(r->message, "The comment contains a control character.\nPlease remove it.") << c.what;
            EXPECT_EQ(r->field, FormField::Comment) << c.what;
        }

        uint32_t amount = 0;
        std::string description;
        r = validateAmountEntry("1", "D " + c.text, amount, description);
        EXPECT_EQ(r.has_value(), c.refused) << "description, " << c.what;
        if (r) {
            EXPECT_EQ(r->message, "The description contains a control character.\nPlease remove it.")
                << c.what;
            EXPECT_EQ(r->field, FormField::Description) << c.what;
            EXPECT_EQ(description, "") << c.what;
        }

        PositionFields fields;
        fields.symbol = "IBM";
        fields.quantity = "1";
        fields.buyPrice = "10";
        fields.comment = c.text;
        BVStockHoldingItem record;
        r = validatePosition(fields, record, nullptr);
        EXPECT_EQ(r.has_value(), c.refused) << "position comment, " << c.what;
        if (r) {
            // Only the shared part of the message is compared for positions, so the wording around
            // it is not fixed here.
            EXPECT_NE(r->message.find(kControl), std::string::npos) << c.what;
            EXPECT_EQ(r->field, FormField::Comment) << c.what;
            EXPECT_EQ(r->tab, FormTab::None) << c.what;
            EXPECT_EQ(record.comment, "") << c.what;
        } else {
            // Accepted text must arrive byte for byte, tabs and line feeds included.
            EXPECT_EQ(record.comment, c.text) << c.what;
        }
    }
}
