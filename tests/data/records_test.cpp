/*
 * Tests the position, cash, margin and portfolio records against byte strings written field by
 * field, so that a change in the stored layout shows up. A sample position and a builder that
 * takes a version number feed the position tests, which write the record, read older versions and
 * compare through one text form. Further tests derive prices, costs and sale values in exact
 * cents, read loosely formed decimal text, create records by class name and compare exported XML
 * as text.
 */
#include "data/lists.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>

namespace {

// The stored numbers differ from one another, so two swapped fields cannot go unnoticed.
// handBuiltPosition repeats them as literals, so a change is needed in both places. Prices are in
// cents: 15025 is 150.25.
BVStockHoldingItem samplePosition()
{
    BVStockHoldingItem p;
    p.id = 12;
    p.tag = 0;
    p.name = "IBM";
    p.portfolioId = 3;
    p.quoteId = 5;
    p.qty = 100;
    p.buyPricePerShare = 15025;
    p.buyCommision = 995;
    p.salePricePerShare = 16000;
    p.saleCommision = 1095;
    p.saleDate = 1300000000;
    p.perShareBuyTarget = 14000;
    p.perShareSellTarget = 17000;
    p.perShareStopLossTarget = 13000;
    p.marginable = true;
    p.mgnEquity = 50;
    p.mgnThreshold = 500;
    p.purchaseDate = 1299283200;
    p.comment = "first lot";
    return p;
}

// The members of the stored form, for comparisons that show both sides.
std::string describe(const BVStockHoldingItem& p)
{
    // The quote is not part of the stored form and is compared separately in the clone test. A new
    // stored member has to be added here too, or the comparisons will pass over it.
    return std::to_string(p.id) + "/" + std::to_string(p.tag) + "/" + p.name + "/"
        + std::to_string(p.portfolioId) + "/" + std::to_string(p.quoteId) + "/" + std::to_string(p.qty) + "/"
        + std::to_string(p.buyPricePerShare) + "/" + std::to_string(p.buyCommision) + "/"
        + std::to_string(p.salePricePerShare) + "/" + std::to_string(p.saleCommision) + "/"
        + std::to_string(p.saleDate) + "/" + std::to_string(p.perShareBuyTarget) + "/"
        + std::to_string(p.perShareSellTarget) + "/" + std::to_string(p.perShareStopLossTarget) + "/"
        + std::to_string(p.marginable) + "/" + std::to_string(p.mgnEquity) + "/"
        + std::to_string(p.mgnThreshold) + "/" + std::to_string(p.purchaseDate) + "/" + p.comment;
}

// A position record written member by member the way a program of stored version `v` did.
std::string handBuiltPosition(int32_t v, int32_t marginableValue)
{
    // Three headers, one per class level, carry the same name and version. The fields after them
    // are told apart by position alone, so the order of the writes matters.
    Archive a;
    a.header("SH", v);
    a.header("SH", v);
    a.header("SH", v);
    a.writeInt32(12);
    a.writeInt32(0);
    a.writeComplementedText("IBM");
    a.writeInt32(3); // portfolioId
    a.writeInt32(5); // quoteId
    a.writeUInt32(100);
    a.writeUInt32(15025);
    // These fields stand between the buy price and the buy target, not at the end, so an older
    // record differs in the middle.
    if (v >= 6) {
        a.writeUInt32(995);
        a.writeUInt32(16000);
        a.writeUInt32(1095);
        a.writeInt64(1300000000);
    }
    a.writeUInt32(14000);
    if (v >= 5) {
        a.writeUInt32(17000);
        a.writeUInt32(13000);
    }
    // Stored as a full 32-bit number, so a test can pass a value other than 0 and 1.
    a.writeInt32(marginableValue);
    a.writeInt32(50);
    a.writeUInt32(500);
    // Versions 2 and 3 give the same fields and differ just in the number in their headers.
    if (v >= 2)
        a.writeInt64(1299283200);
    // Unlike the name, the comment goes out as plain text.
    if (v >= 4)
        a.writeText("first lot");
    return a.bytes();
}

} // namespace

TEST(StockHoldingTest, WritesTheExactStoredForm)
{
    BVStockHoldingItem p = samplePosition();
    Archive out;
    ASSERT_EQ(p.serialize(out), kSerializeOk);
    EXPECT_EQ(out.bytes(), handBuiltPosition(6, 1));
    EXPECT_EQ(p.name, "IBM"); // complemented only while writing
}

TEST(StockHoldingTest, ReadsEveryStoredVersion)
{
    struct Case {
        const char* name;
        int32_t version;
    } cases[] = { { "v1", 1 }, { "v2", 2 }, { "v4", 4 }, { "v5", 5 }, { "v6", 6 } };
    for (const auto& c : cases) {
        BVStockHoldingItem expected = samplePosition();
        // Members a version lacks are expected as zero or empty. A v4 record has no buy
        // commission, sale fields, sell target or stop-loss target, but keeps its purchase date
        // and comment.
        if (c.version < 6) {
            expected.buyCommision = expected.salePricePerShare = expected.saleCommision = 0;
            expected.saleDate = 0;
        }
        if (c.version < 5)
            expected.perShareSellTarget = expected.perShareStopLossTarget = 0;
        if (c.version < 4)
            expected.comment.clear();
        if (c.version < 2)
            expected.purchaseDate = 0;

        std::string bytes = handBuiltPosition(c.version, 1);
        // Reading into a used record: every member the version lacks must be reset.
        BVStockHoldingItem back = samplePosition();
        back.comment = "stale";
        Archive in(bytes);
        ASSERT_EQ(back.serialize(in), kSerializeOk) << c.name;
        // Nothing may be left over: a reader that skipped or took a field wrongly for this version
        // would not end exactly here.
        EXPECT_EQ(in.remaining(), 0u) << c.name;
        EXPECT_EQ(describe(back), describe(expected)) << c.name;
    }
}

TEST(StockHoldingTest, AnyNonZeroMarginableReadsTrueAndWritesOne)
{
    // The 7 is read as true and written back as 1, so the bytes are not the ones that came in.
    std::string bytes = handBuiltPosition(6, 7);
    BVStockHoldingItem p;
    Archive in(bytes);
    ASSERT_EQ(p.serialize(in), kSerializeOk);
    EXPECT_TRUE(p.marginable);
    Archive out;
    ASSERT_EQ(p.serialize(out), kSerializeOk);
    EXPECT_EQ(out.bytes(), handBuiltPosition(6, 1));
}

TEST(StockHoldingTest, HeaderFailures)
{
    // The version 7 row uses the layout of version 6, so the header number alone has to cause the
    // refusal. It has its own result code, which lets a caller tell newer data from damaged data.
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    } cases[] = {
        { "newer version", handBuiltPosition(7, 1), kSerializeNewerVersion },
        { "cash record",
            [] {
                // A complete cash record, so the first class name, CH, is already wrong for a
                // position.
                BVCashHoldingItem c;
                Archive a;
                c.serialize(a);
                return a.bytes();
            }(),
            kSerializeError },
        { "truncated", handBuiltPosition(6, 1).substr(0, 40), kSerializeError },
        { "empty", "", kSerializeError },
    };
    for (const auto& c : cases) {
        BVStockHoldingItem p;
        Archive in(c.bytes);
        EXPECT_EQ(p.serialize(in), c.expected) << c.name;
    }
    // A second header that disagrees with the first is rejected too.
    std::string bytes = handBuiltPosition(6, 1);
    // A header takes 7 bytes: a length, SH and a 4-byte version. The second one starts at 7, so 8
    // is the S of its name.
    bytes[8] = 'X'; // class name of the holding-level header
    BVStockHoldingItem p;
    Archive in(bytes);
    EXPECT_EQ(p.serialize(in), kSerializeError);
}

TEST(StockHoldingTest, CloneCopiesEveryMemberAndTheQuote)
{
    BVStockHoldingItem p = samplePosition();
    p.quote.edit().symbol = "IBM";
    p.quote.edit().lastTrade = "161.25";
    auto c = p.clone();
    auto* copy = dynamic_cast<BVStockHoldingItem*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(describe(*copy), describe(p));
    EXPECT_EQ(copy->quote, p.quote);
    EXPECT_FALSE(p.copyStockTo(nullptr));
    BVCashHoldingItem cash;
    // Copying to null or to another record class is reported by the return value.
    EXPECT_FALSE(p.copyTo(&cash));
    EXPECT_EQ(p.kind(), 0);
}

TEST(StockHoldingTest, DerivedAmounts)
{
    // The buy and sale figures set in the loop are the same for all rows: 20.00 plus 1.00
    // commission, and 5.10 less 1.00. So 10 shares cost 201.00 and sell for 50.00.
    struct Case {
        const char* name;
        const char* exchange;
        const char* lastTrade;
        const char* previousClose;
        const char* change;
        const char* changePercent;
        uint32_t qty;
        uint32_t priceCents;
        int64_t valueCents;
        int64_t costCents;
        int64_t saleCents;
        int64_t dayChange;
        int32_t percent;
    } cases[] = {
        { "plain", "NYSE", "20.50", "20.00", "+0.50", "+2.50%", 10, 2050, 20500, 20100, 5000, 500, 250 },
        // 19.99 lies just below itself as a double; the quote still means 19.99 exactly.
        { "falls back to previous close", "NYSE", "", "19.99", "", "", 10, 1999, 19990, 20100, 5000, 0, 0 },
        { "negative change", "NYSE", "10", "", "-0.335", "-1.25%", 300, 1000, 300000, 600100, 152900, -10050,
            -125 },
        { "N/A price", "NYSE", "N/A", "12", "N/A", "N/A", 10, 0, 0, 20100, 5000, 0, 0 },
        // The price-based amounts need a quote; cost and proceeds were typed.
        { "unknown symbol", "N/A", "20.50", "", "+0.50", "+1.25%", 10, 0, 0, 20100, 5000, 0, 125 },
        { "exact quote keeps its cent", "NYSE", "0.29", "", "0", "0%", 3, 29, 87, 6100, 1430, 0, 0 },
        { "fraction of a cent is cut off", "NYSE", "12.345", "", "0", "0%", 3, 1234, 3703, 6100, 1430, 0, 0 },
    };
    for (const auto& c : cases) {
        BVStockHoldingItem p;
        p.quote.edit().exchange = c.exchange;
        p.quote.edit().lastTrade = c.lastTrade;
        p.quote.edit().previousClose = c.previousClose;
        p.quote.edit().change = c.change;
        p.quote.edit().changePercent = c.changePercent;
        p.qty = c.qty;
        p.buyPricePerShare = 2000;
        p.buyCommision = 100;
        p.salePricePerShare = 510;
        p.saleCommision = 100;
        // An empty last trade falls back to the previous close, but N/A does not: that row gives 0
        // although the close is 12. An exchange of N/A gives 0 too.
        EXPECT_EQ(p.currentPriceCents(), c.priceCents) << c.name;
        // The product is formed before it is cut to cents: 12.345 x 3 is 37.035, so 3703, whereas
        // the cut price 1234 x 3 would give 3702.
        EXPECT_EQ(p.currentValue().totalCents(), c.valueCents) << c.name;
        EXPECT_EQ(p.totalCost().totalCents(), c.costCents) << c.name;
        EXPECT_EQ(p.saleValue().totalCents(), c.saleCents) << c.name;
        // The same goes for the change: -0.335 x 300 is -100.50, or -10050 cents. Going to whole
        // cents first would give -9900 or -10200.
        EXPECT_EQ(p.dayChangeCents(), c.dayChange) << c.name;
        // In hundredths of a percent, so +2.50% is 250. It is still read when the exchange is N/A,
        // unlike the price and the day change.
        EXPECT_EQ(p.changePercentHundredths(), c.percent) << c.name;
    }
}

TEST(StockHoldingTest, CostsAndSaleValuesAreExactCents)
{
    // Results are compared as text because the last one exceeds a signed 64-bit count of cents:
    // with m = 2^32 - 1, m x m + m is m x 2^32, or 18446744069414584320.
    struct Case {
        const char* name;
        uint32_t qty, price, commission;
        const char* expected;
    } cases[] = {
        { "25.50 x 100 + 9.95", 100, 2550, 995, "2559.95" },
        { "360.21 x 1,714 + 9.75", 1714, 36021, 975, "617409.69" },
        { "20.33 x 617", 617, 2033, 0, "12543.61" },
        { "past 2^32 units", 1'000'000, 576826, 0, "5768260000.00" },
        { "largest stored fields", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, "184467440694145843.20" },
    };
    for (const auto& c : cases) {
        BVStockHoldingItem p;
        p.qty = c.qty;
        p.buyPricePerShare = c.price;
        p.buyCommision = c.commission;
        EXPECT_EQ(p.totalCost().decimalText(), c.expected) << c.name;
        // The same figures as a sale: price x qty less the commission.
        p.salePricePerShare = c.price;
        p.saleCommision = 0;
        // Taking the buy commission off again leaves price times quantity, which a sale without
        // commission must equal. In the first row that is 2559.95 - 9.95 = 2550.00.
        BVCurrency expected = p.totalCost();
        expected.subtract(BVCurrency::fromCents(c.commission));
        EXPECT_EQ(p.saleValue().decimalText(), expected.decimalText()) << c.name;
    }
}

TEST(StockHoldingTest, QuoteProductsKeepWholeCents)
{
    BVStockHoldingItem p;
    p.quote.edit().exchange = "NYSE";
    p.quote.edit().lastTrade = "5768.26";
    p.quote.edit().change = "-0.29";
    p.qty = 1'000'000;
    EXPECT_EQ(p.currentValue().decimalText(), "5768260000.00");
    EXPECT_EQ(p.dayChangeCents(), -29'000'000);
    // As a double, 1.15 x 100 falls just below 115, so simply cutting it to whole cents would give
    // 1.14.
    p.quote.edit().lastTrade = "1.15";
    p.qty = 1;
    EXPECT_EQ(p.currentValue().decimalText(), "1.15");
    // 4,000,000 shares changing by 10.00: beyond 32-bit cents, which used to saturate.
    p.quote.edit().change = "10";
    p.qty = 4'000'000;
    // 4,000,000 x 1000 cents is 4,000,000,000, above the signed 32-bit limit of 2,147,483,647.
    EXPECT_EQ(p.dayChangeCents(), 4'000'000'000LL);
}

TEST(StockHoldingTest, SaleValueBelowCommissionIsNegative)
{
    BVStockHoldingItem p;
    p.qty = 1;
    p.salePricePerShare = 100;
    p.saleCommision = 250;
    // 1.00 less 2.50 is -1.50. The price and commission are stored unsigned, so subtracting them
    // as they are would wrap to a huge amount.
    EXPECT_EQ(p.saleValue().totalCents(), -150);
    EXPECT_TRUE(p.saleValue().negative);
}

TEST(ReadDecimalNumberTest, LenientConversion)
{
    // The leading number counts and the rest is ignored: a comma ends it, so 1,234.5 gives 1, and
    // an exponent without digits is dropped. Text without a number gives 0, as do two signs in a
    // row.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        { "", 0 },
        { "N/A", 0 },
        { "12.5", 12.5 },
        { "  +3.25abc", 3.25 },
        { "\t-0.5", -0.5 },
        { "1e3", 1000 },
        { "2.5e", 2.5 },
        { ".75", 0.75 },
        { "--5", 0 },
        { "+-5", 0 },
        { "-", 0 },
        { "1,234.5", 1 },
        { "1e-999", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(readDecimalNumber(c.text), c.value) << "'" << c.text << "'";
    // Too small a number becomes 0, but too large a one becomes infinity, so a caller may get a
    // value that is not finite.
    EXPECT_TRUE(std::isinf(readDecimalNumber("1e999")));
}

TEST(AmountHoldingTest, ValuesAndRoundTrip)
{
    BVCashHoldingItem cash;
    cash.id = 4;
    cash.name = "Money market";
    cash.portfolioId = 2;
    cash.amount = 1234567;
    BVMarginHoldingItem debt;
    debt.id = 5;
    debt.name = "";
    debt.portfolioId = 2;
    debt.amountOwed = 1234567;

    EXPECT_EQ(cash.currentValue().totalCents(), 1234567);
    EXPECT_EQ(cash.totalCost().totalCents(), 1234567);
    // The amount owed comes back positive, so the sign does not tell a debt from cash; kind does.
    // A debt has no cost, while cash costs what it is worth.
    EXPECT_EQ(debt.currentValue().totalCents(), 1234567);
    EXPECT_EQ(debt.totalCost().totalCents(), 0);
    EXPECT_EQ(cash.kind(), 1);
    EXPECT_EQ(debt.kind(), 2);
    EXPECT_EQ(cash.dayChangeCents(), 0);
    EXPECT_EQ(debt.changePercentHundredths(), 0);

    Archive expected;
    // The same three levels as a position, with a single amount as the record's own part.
    expected.header("CH", 1);
    expected.header("CH", 1);
    expected.header("CH", 1);
    expected.writeInt32(4);
    expected.writeInt32(0);
    expected.writeComplementedText("Money market");
    expected.writeInt32(2);
    expected.writeUInt32(1234567);
    Archive out;
    ASSERT_EQ(cash.serialize(out), kSerializeOk);
    EXPECT_EQ(out.bytes(), expected.bytes());

    BVCashHoldingItem cashBack;
    Archive in(out.bytes());
    ASSERT_EQ(cashBack.serialize(in), kSerializeOk);
    EXPECT_EQ(cashBack.name, "Money market");
    EXPECT_EQ(cashBack.amount, 1234567u);
    EXPECT_EQ(cashBack.portfolioId, 2);
    EXPECT_EQ(cashBack.id, 4);

    Archive debtOut;
    ASSERT_EQ(debt.serialize(debtOut), kSerializeOk);
    BVMarginHoldingItem debtBack;
    Archive debtIn(debtOut.bytes());
    ASSERT_EQ(debtBack.serialize(debtIn), kSerializeOk);
    EXPECT_EQ(debtBack.amountOwed, 1234567u);
    EXPECT_EQ(debtBack.name, "");

    // A margin record where a cash record is expected.
    BVCashHoldingItem wrong;
    Archive wrongIn(debtOut.bytes());
    EXPECT_EQ(wrong.serialize(wrongIn), kSerializeError);

    auto c = cash.clone();
    auto* cashCopy = dynamic_cast<BVCashHoldingItem*>(c.get());
    ASSERT_NE(cashCopy, nullptr);
    EXPECT_EQ(cashCopy->amount, 1234567u);
    EXPECT_EQ(cashCopy->portfolioId, 2);
    EXPECT_FALSE(cash.copyTo(&debt));
    // The refused copy must not have touched its target.
    EXPECT_EQ(debt.amountOwed, 1234567u);
}

TEST(PortfolioTest, RoundTripWithCodePageBytes)
{
    BVPortfolioItem p;
    p.id = 7;
    p.name = "Retraite \xE9t\xE9"; // 8-bit code page bytes, not UTF-8
    p.comment = "long \xFF term";
    p.create = 1299283200;
    p.modified = 1299283260;

    Archive expected;
    // Two levels, not the three of a holding. The portfolio's comment is complemented as well,
    // unlike that of a position.
    expected.header("P", 1);
    expected.header("P", 1);
    expected.writeInt32(7);
    expected.writeInt32(0);
    expected.writeComplementedText(p.name);
    expected.writeComplementedText(p.comment);
    expected.writeInt64(1299283200);
    expected.writeInt64(1299283260);
    Archive out;
    ASSERT_EQ(p.serialize(out), kSerializeOk);
    EXPECT_EQ(out.bytes(), expected.bytes());

    BVPortfolioItem back;
    Archive in(out.bytes());
    ASSERT_EQ(back.serialize(in), kSerializeOk);
    // The bytes must come back as they were, with no conversion to UTF-8 on the way.
    EXPECT_EQ(back.name, p.name);
    EXPECT_EQ(back.comment, p.comment);
    EXPECT_EQ(back.create, p.create);
    EXPECT_EQ(back.modified, p.modified);

    auto c = p.clone();
    auto* copy = dynamic_cast<BVPortfolioItem*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->comment, p.comment);
    EXPECT_EQ(copy->modified, p.modified);
    EXPECT_FALSE(p.copyPortfolioTo(nullptr));
}

TEST(ItemFactoryTest, MakesEachRecordByExactName)
{
    struct Case {
        const char* name;
        // Null where no record may be made; the row with sh shows that upper and lower case
        // differ.
        const char* madeClass;
    } cases[] = { { "P", "P" }, { "SI", "SI" }, { "SH", "SH" }, { "CH", "CH" }, { "MH", "MH" },
        { "sh", nullptr }, { "XX", nullptr }, { "", nullptr } };
    for (const auto& c : cases) {
        auto item = BVItemFactory::shared().create(c.name);
        if (!c.madeClass) {
            EXPECT_EQ(item, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->className(), c.madeClass) << c.name;
    }
    BVPortfolioItemList portfolios;
    BVHoldingItemList holdings;
    BVStockInfoItemList quotes;
    // A list's name is part of its stored header and reading refuses a different one, so changing
    // one of these names would shut out data already stored.
    EXPECT_EQ(portfolios.className(), "PIList");
    EXPECT_EQ(holdings.className(), "HIList");
    EXPECT_EQ(quotes.className(), "SIIList");
}

TEST(ExportElementTest, AttributesInOrder)
{
    // The elements made below belong to this document, so it has to live until they are printed.
    tinyxml2::XMLDocument doc;
    BVStockHoldingItem p = samplePosition();
    BVCashHoldingItem cash;
    cash.amount = 1234567;
    // Cash and margin records export their name as the comment attribute, while a position exports
    // it as symbol. The ampersand must come out escaped.
    cash.name = "A & B";
    BVMarginHoldingItem debt;
    debt.amountOwed = 250;
    BVPortfolioItem folio;
    folio.name = "Growth";
    folio.create = 1299283200;
    folio.modified = -1; // low 32 bits, unsigned

    struct Case {
        const char* name;
        tinyxml2::XMLElement* element;
        // The order of the attributes is part of the text and is not the stored order: saleDate
        // follows purchaseDate here. id, portfolioId and quoteId are not exported.
        const char* expected;
    } cases[] = {
        { "position", p.toXml(doc),
            "<BVStock version=\"6\" symbol=\"IBM\" qty=\"100\" buyPricePerShare=\"15025\" "
            "buyCommision=\"995\" "
            "salePricePerShare=\"16000\" saleCommision=\"1095\" perShareBuyTarget=\"14000\" "
            "perShareSellTarget=\"17000\" perShareStopLossTarget=\"13000\" marginable=\"1\" mgnEquity=\"50\" "
            "mgnThreshold=\"500\" purchaseDate=\"1299283200\" saleDate=\"1300000000\" comment=\"first "
            "lot\"/>\n" },
        { "cash", cash.toXml(doc), "<BVCash version=\"1\" amount=\"1234567\" comment=\"A &amp; B\"/>\n" },
        { "margin", debt.toXml(doc), "<BVMargin version=\"1\" amountOwed=\"250\" comment=\"\"/>\n" },
        { "portfolio", folio.toXml(doc),
            "<BVPortfolio version=\"1\" name=\"Growth\" create=\"1299283200\" modified=\"4294967295\" "
            "comment=\"\"/>\n" },
    };
    for (const auto& c : cases) {
        // A printer collects all it prints, so each element gets a new one.
        tinyxml2::XMLPrinter printer;
        c.element->Accept(&printer);
        EXPECT_EQ(std::string(printer.CStr()), c.expected) << c.name;
    }
}
