// Holdings in several currencies: the list's currency columns, the summary carried into the
// base currency, and what a missing rate does (the holding is left out, never counted 1:1).
#include "base/local_day.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "testutil/fake_quote_service.h"
#include "testutil/fake_window.h"
#include "testutil/table_rate_book.h"
#include "testutil/temp_home.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/holding_currencies.h"
#include "view/report.h"
#include "view/summary.h"
#include "view/textformat.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

namespace {

class CurrencyTest : public ::testing::Test {
protected:
    CurrencyTest()
        : db(home.file("Bourselle.db"))
        , currencies("EUR")
    {
        db.create();
        db.setClock(clock);
        conn = db.connect(&window);
        BVPortfolioItem p;
        p.name = "Abroad";
        db.addPortfolio(conn, p);
        portfolio = p.id;
        currencies.setToday(today);
        currencies.setRateBook(book);
    }

    int32_t addPosition(const std::string& symbol, uint32_t qty, uint32_t buyPrice, int64_t bought = 0)
    {
        BVStockHoldingItem s;
        s.name = symbol;
        s.qty = qty;
        s.buyPricePerShare = buyPrice;
        s.purchaseDate = bought;
        int32_t id = 0;
        EXPECT_EQ(db.addStockHolding(conn, portfolio, s, id), BVDatabase::Ok);
        return id;
    }
    int32_t addCash(uint32_t amount)
    {
        int32_t id = 0;
        EXPECT_EQ(db.addCashHolding(conn, portfolio, amount, "cash", id), BVDatabase::Ok);
        return id;
    }
    void updateQuotes() { ASSERT_EQ(db.updateQuotes(conn, quotes), BVDatabase::Ok); }

    std::string cell(int32_t id, int column)
    {
        BVHoldingItemList list;
        EXPECT_EQ(db.getHoldings(conn, portfolio, true, true, list), BVDatabase::Ok);
        const int at = list.find(id);
        if (at < 0)
            return "(no such holding)";
        CellContext context(englishLocale(), clock.now());
        context.currencies = &currencies;
        return cellText(*list.holdingAt(at), column, context);
    }
    SummaryTexts summary(const HoldingCurrencies* with)
    {
        SummaryTexts texts;
        EXPECT_EQ(getPortfolioSummary(db, conn, portfolio, true, nullptr, englishLocale(), texts, with), 0);
        return texts;
    }

    TempHome home;
    FixedClock clock { 1299283200 }; // 5 March 2011
    int32_t today = localDayOf(1299283200);
    BVDatabase db;
    FakeWindow window;
    BVDatabaseConn* conn = nullptr;
    int32_t portfolio = 0;
    FakeQuoteService quotes;
    std::shared_ptr<TableRateBook> book = std::make_shared<TableRateBook>();
    HoldingCurrencies currencies;
};

} // namespace

TEST_F(CurrencyTest, AGainInBaseCountsTheRateChangeAsWell)
{
    // Bought 100 at 150 USD when a dollar was 0.965 euro; now 151 USD at 0.941.
    const int64_t bought = clock.now() - 300 * 86400;
    const int32_t id = addPosition("AAPL", 100, 15000, bought);
    quotes.prices["AAPL"] = { "151.00", "+1.00" };
    updateQuotes();
    currencies.setInstrumentCurrency("AAPL", "USD");
    book->put("USD", "EUR", localDayOf(bought), 0.965);
    book->put("USD", "EUR", today, 0.941);

    EXPECT_EQ(cell(id, ColCurrency), "USD");
    EXPECT_EQ(cell(id, ColCurrentValue), "15,100.00") << "the list keeps the instrument's currency";
    EXPECT_EQ(cell(id, ColValueInBase), "14,209.10");
    EXPECT_EQ(cell(id, ColGainInBase), "-265.90") << "not +94.10";
    EXPECT_EQ(cell(id, ColCurrencyGain), "-360.00");

    const SummaryTexts s = summary(&currencies);
    EXPECT_EQ(s.currentValue, "14,209.10");
    EXPECT_EQ(s.gain.substr(0, s.gain.find("  (")), "-265.90");
    EXPECT_EQ(s.currency, formatMessage(kMsgSummaryBaseCurrency, std::string("EUR")));
    EXPECT_EQ(s.noRate, "");

    // A purchase rate the user set wins over the rate of the day.
    currencies.setPurchaseRate(id, HoldingRate { "USD", 0.9 });
    EXPECT_EQ(cell(id, ColGainInBase), "709.10");
}

// The printed report showed a negative Gain (base) and Currency gain in black, red in the
// window; and its total counted the cash row as a position.
TEST_F(CurrencyTest, TheReportShowsLossesInTheBaseInRedAndCountsPositionsOnly)
{
    const int64_t bought = clock.now() - 300 * 86400;
    const int32_t id = addPosition("AAPL", 100, 15000, bought);
    const int32_t cash = addCash(50000);
    quotes.prices["AAPL"] = { "151.00", "+1.00" };
    updateQuotes();
    currencies.setInstrumentCurrency("AAPL", "USD");
    book->put("USD", "EUR", localDayOf(bought), 0.965);
    book->put("USD", "EUR", today, 0.941);

    ReportInput input;
    input.portfolioId = portfolio;
    input.portfolioName = "Abroad";
    input.columns = { ColSymbol, ColGain, ColValueInBase, ColGainInBase, ColCurrencyGain };
    input.alternateRows = false;
    input.rowIds = { cash, id };
    CellContext context(englishLocale(), clock.now());
    context.currencies = &currencies;
    std::string doc;
    ASSERT_EQ(makeReport(db, conn, input, context, doc), BVDatabase::Ok);
    EXPECT_NE(doc.find("<td align=left>&nbsp;AAPL</td>\n"
                       "<td align=right>100.00&nbsp;</td>\n"
                       "<td align=right>14,209.10&nbsp;</td>\n"
                       "<td align=right><font color=red>-265.90</font>&nbsp;</td>\n"
                       "<td align=right><font color=red>-360.00</font>&nbsp;</td>\n"),
        std::string::npos)
        << doc;
    EXPECT_NE(doc.find("Total: 1 position(s)&nbsp;"), std::string::npos) << "the cash row is no position";
}

TEST_F(CurrencyTest, AHoldingWithoutARateIsLeftOutAndSaidSo)
{
    const int32_t yen = addPosition("7203.T", 100, 200000);
    const int32_t euros = addPosition("SAP.DE", 10, 10000);
    const int32_t dollars = addCash(50000);
    updateQuotes(); // every symbol trades at 12.34
    currencies.setInstrumentCurrency("7203.T", "JPY");
    currencies.setInstrumentCurrency("SAP.DE", "EUR");
    currencies.setCashCurrency(dollars, "USD");
    book->put("USD", "EUR", today - 3, 0.5); // the last rate before a weekend

    EXPECT_EQ(cell(yen, ColValueInBase), "no rate");
    EXPECT_EQ(cell(yen, ColGainInBase), "no rate");
    EXPECT_EQ(cell(euros, ColValueInBase), "123.40");
    EXPECT_EQ(cell(euros, ColCurrencyGain), "") << "a holding in the base has no currency gain";
    EXPECT_EQ(cell(dollars, ColCurrency), "USD");
    EXPECT_EQ(cell(dollars, ColValueInBase), "250.00");

    const SummaryTexts s = summary(&currencies);
    EXPECT_EQ(s.currentValue, "373.40") << "123.40 + 500 USD at 0.5; the yen never counted 1:1";
    EXPECT_EQ(s.noRate, formatMessage(kMsgSummaryOneNoRate, std::string("EUR")));

    // A rate only from a later day is no rate for today.
    book->put("JPY", "EUR", today + 1, 0.006);
    EXPECT_EQ(summary(&currencies).noRate, s.noRate);
}

TEST_F(CurrencyTest, OneCurrencyReadsExactlyAsWithoutCurrencies)
{
    const int32_t id = addPosition("IBM", 100, 12000);
    addCash(50000);
    quotes.prices["IBM"] = { "159.00", "-1.00" };
    updateQuotes();
    currencies.setInstrumentCurrency("IBM", "eur");
    EXPECT_EQ(cell(id, ColCurrency), "EUR");
    EXPECT_EQ(cell(id, ColCurrencyGain), "");

    const SummaryTexts with = summary(&currencies);
    const SummaryTexts without = summary(nullptr);
    EXPECT_EQ(with.currentValue, without.currentValue);
    EXPECT_EQ(with.change, without.change);
    EXPECT_EQ(with.gain, without.gain);
    EXPECT_EQ(with.equity, without.equity);
    EXPECT_EQ(with.currency, "") << "the base is named only when holdings are in several";
    EXPECT_EQ(with.noRate, "");
}

// Converted totals stay exact: the summary's value is the sum of each holding's value carried
// into the base and rounded once, to the cent, whatever the amounts and rates. Three holdings of
// 37 US cents are 34 euro cents each (34.31), 102 together, where converting their sum would
// give 103 (102.93).
TEST_F(CurrencyTest, ConvertedTotalsAreTheSumOfOnceRoundedAmounts)
{
    book->put("USD", "EUR", today, 0.92731);
    book->put("GBP", "EUR", today, 1.16842);
    book->put("CHF", "EUR", today, 1.04411);
    const struct {
        const char* currency;
        uint32_t qty;
        const char* trade;
        int64_t inBase; // qty x trade x rate, rounded half away from zero, worked out by hand
    } holdings[] = {
        { "EUR", 1, "0.01", 1 },
        { "USD", 37, "19.99", 68587 }, // 68,586.62953
        { "GBP", 100000, "49999.99", 584209883158 }, // exactly 584,209,883,158
        { "CHF", 12345, "1234.57", 1591303687 }, // 1,591,303,686.69315
        { "USD", 99999, "0.03", 278190 }, // 278,190.21807
        { "GBP", 7, "25000.00", 20447350 },
        { "CHF", 1, "0.01", 1 }, // 1.04411
        { "USD", 1, "0.37", 34 },
        { "USD", 1, "0.37", 34 },
        { "USD", 1, "0.37", 34 },
    };
    int64_t sum = 0;
    for (size_t i = 0; i < std::size(holdings); ++i) {
        const std::string symbol = "S" + std::to_string(i);
        addPosition(symbol, holdings[i].qty, 100);
        quotes.prices[symbol] = { holdings[i].trade, "+0.00" };
        currencies.setInstrumentCurrency(symbol, holdings[i].currency);
        sum += holdings[i].inBase;
    }
    EXPECT_EQ(sum, 585821981076) << "the table adds up";
    updateQuotes();
    PortfolioTotals totals;
    ASSERT_EQ(getPortfolioTotals(db, conn, portfolio, true, nullptr, totals, &currencies), BVDatabase::Ok);
    EXPECT_EQ(totals.value.totalCents(), 585821981076);
    EXPECT_EQ(totals.noRate, 0);
}

// A purchase rate typed as euros per dollar was read as yen per dollar once the portfolio's base
// became JPY (a gain of millions of "yen" on a cost of thousands). The rate keeps its base and
// is carried into the new one at the rate of the purchase day; without that rate there is no
// purchase rate, never a misread one.
TEST_F(CurrencyTest, APurchaseRateKeepsTheBaseItWasTypedIn)
{
    const int64_t bought = clock.now() - 300 * 86400;
    const int32_t id = addPosition("AAPL", 100, 15000, bought);
    quotes.prices["AAPL"] = { "151.00", "+1.00" };
    updateQuotes();
    const struct {
        const char* name;
        std::string base; // the portfolio's base now
        HoldingRate rate;
        bool carried; // EUR into JPY on the purchase day is held
        std::string gainInBase;
        std::optional<double> chosen;
    } cases[] = {
        { "the base it was typed in", "EUR", { "USD", 0.9, "EUR" }, false, "709.10", 0.9 },
        { "the base changed, carried at the purchase day's rate", "JPY", { "USD", 0.9, "EUR" }, true,
            "105,000.00", 144.0 },
        { "the base changed, no rate to carry it", "JPY", { "USD", 0.9, "EUR" }, false, "no rate",
            std::nullopt },
        { "a rate kept before rates named their base", "JPY", { "USD", 0.9, "" }, false, "2,251,500.00",
            0.9 },
    };
    for (const auto& c : cases) {
        book = std::make_shared<TableRateBook>();
        book->put("USD", "EUR", today, 0.941);
        book->put("USD", "JPY", today, 150.0);
        if (c.carried)
            book->put("EUR", "JPY", localDayOf(bought), 160.0);
        currencies = HoldingCurrencies(c.base);
        currencies.setToday(today);
        currencies.setRateBook(book);
        currencies.setInstrumentCurrency("AAPL", "USD");
        currencies.setPurchaseRate(id, c.rate);
        EXPECT_EQ(cell(id, ColGainInBase), c.gainInBase) << c.name;
        BVHoldingItemList list;
        ASSERT_EQ(db.getHoldings(conn, portfolio, true, false, list), BVDatabase::Ok);
        EXPECT_EQ(currencies.chosenPurchaseRate(*list.holdingAt(0)), c.chosen) << c.name;
    }
}

// The Dividends line added dollars to pounds. Each dividend now counts at the rate of its pay
// day, as the performance window counts it; one without a rate is left out and said so.
TEST_F(CurrencyTest, DividendsCountInTheBaseAtThePayDaysRates)
{
    PortfolioTotals totals;
    totals.currency = "GBP";
    totals.dividends = DividendsTotal { 4840, 1 };
    const SummaryTexts s = summaryTexts(totals, true, englishLocale());
    EXPECT_EQ(s.dividends, "48.40");
    EXPECT_EQ(s.dividendsNoRate, "1 dividend(s) have no exchange rate to GBP and are not counted.");
    const SummaryView v = summaryView(totals, true, englishLocale());
    ASSERT_FALSE(v.columns.empty());
    EXPECT_EQ(
        v.columns.back(), (std::vector<SummaryFigure> { { "Dividends:", "48.40", SummaryTone::Plain } }));
    EXPECT_NE(v.note.find(s.dividendsNoRate), std::string::npos) << v.note;

    totals.dividends.reset();
    const SummaryView without = summaryView(totals, true, englishLocale());
    EXPECT_EQ(without.columns.size(), v.columns.size() - 1) << "no dividends, no line";
    EXPECT_EQ(summaryTexts(totals, true, englishLocale()).dividends, "");
}
