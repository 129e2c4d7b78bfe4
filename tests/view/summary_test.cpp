/*
 * Checks how holdings and quotes in a database become the portfolio summary. The fixture makes a
 * new database with one portfolio; a test adds positions, cash and margin, sets prices in the fake
 * quote service, calls updateQuotes to store them, and then reads the result as texts, as raw
 * totals or as a view with labels and tones. Prices have to be set before updateQuotes, and a
 * position that got none is left out of value and counted. Tests on tones and panel state need no
 * database and call the functions directly.
 */
#include "view/summary.h"

#include "base/messages.h"
#include "data/bvdatabase.h"
#include "testutil/fake_quote_service.h"
#include "testutil/fake_window.h"
#include "testutil/temp_home.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new object for each test, so no holdings or prices carry over from one test
// to the next.
class SummaryTest : public ::testing::Test {
protected:
    SummaryTest()
        : db(home.file("Bourselle.db"))
    {
        // The tables have to exist before the connection is used, and the portfolio before a
        // holding can be added to it. addPortfolio writes the new id into p.
        db.create();
        db.setClock(clock);
        conn = db.connect(&window);
        BVPortfolioItem p;
        p.name = "Growth";
        db.addPortfolio(conn, p);
        portfolio = p.id;
    }

    // Prices and the threshold are in cents, equity is a percentage. A sale price other than 0
    // makes the position a sold one, which moves it from the held view to the sold view.
    int32_t addPosition(const std::string& symbol, uint32_t qty, uint32_t buyPrice, uint32_t salePrice = 0,
        bool marginable = false, int32_t equity = 0, uint32_t threshold = 0)
    {
        BVStockHoldingItem s;
        s.name = symbol;
        s.qty = qty;
        s.buyPricePerShare = buyPrice;
        s.salePricePerShare = salePrice;
        s.marginable = marginable;
        s.mgnEquity = equity;
        s.mgnThreshold = threshold;
        int32_t id = 0;
        // EXPECT instead of ASSERT, because ASSERT can be used only in functions that return void.
        EXPECT_EQ(db.addStockHolding(conn, portfolio, s, id), BVDatabase::Ok);
        return id;
    }
    int32_t addCash(uint32_t amount)
    {
        int32_t id = 0;
        EXPECT_EQ(db.addCashHolding(conn, portfolio, amount, "cash", id), BVDatabase::Ok);
        return id;
    }
    // The debt is passed as a positive amount of cents.
    int32_t addMargin(uint32_t owed)
    {
        int32_t id = 0;
        EXPECT_EQ(db.addMarginHolding(conn, portfolio, owed, "loan", id), BVDatabase::Ok);
        return id;
    }
    // A failed ASSERT here ends this helper, not the test that called it.
    void updateQuotes() { ASSERT_EQ(db.updateQuotes(conn, quotes), BVDatabase::Ok); }

    // A null selection means everything in the view, whereas an empty vector selects nothing.
    SummaryTexts summary(bool heldView, const std::vector<int32_t>* selection = nullptr)
    {
        SummaryTexts texts;
        EXPECT_EQ(getPortfolioSummary(db, conn, portfolio, heldView, selection, englishLocale(), texts), 0);
        return texts;
    }

    // Takes the path totals, then view, so the tones come from amounts and not from the formatted
    // texts of summary().
    SummaryView view(bool heldView, const QLocale& locale = englishLocale())
    {
        PortfolioTotals totals;
        EXPECT_EQ(getPortfolioTotals(db, conn, portfolio, heldView, nullptr, totals), BVDatabase::Ok);
        return summaryView(totals, heldView, locale);
    }

    // Members are built in this order and destroyed in reverse. The database opens a file in home,
    // so home has to come first and is removed last.
    TempHome home;
    FixedClock clock { 1299283200 };
    BVDatabase db;
    FakeWindow window;
    BVDatabaseConn* conn = nullptr;
    int32_t portfolio = 0;
    FakeQuoteService quotes;
};

constexpr SummaryTone Plain = SummaryTone::Plain;
constexpr SummaryTone Red = SummaryTone::Red;
constexpr SummaryTone DarkGreen = SummaryTone::DarkGreen;

// The tone of the figure with that label ("Gain:"); Plain when there is none.
SummaryTone toneOf(const SummaryView& view, const std::string& label)
{
    for (const auto& column : view.columns)
        for (const SummaryFigure& figure : column)
            if (figure.label == label)
                return figure.tone;
    // Reports the failure here, so a misspelt label cannot pass as an expected Plain. The return
    // value merely satisfies the signature.
    ADD_FAILURE() << "no figure " << label;
    return Plain;
}

} // namespace

TEST_F(SummaryTest, CashOnlyPortfolio)
{
    addCash(100000);
    const SummaryTexts s = summary(true);
    EXPECT_EQ(s.currentValue, "1,000.00");
    EXPECT_EQ(s.change, "0.00  (0.00%)");
    // Cash counts as both value and cost, so the gain is 0, and a gain of 0 is shown without a
    // percentage. The change of 0 keeps its percentage because there is a value to divide by.
    EXPECT_EQ(s.gain, "0.00");
    EXPECT_EQ(s.equity, "1,000.00  (100.00%)");
    EXPECT_EQ(s.marginableEquity, "0.00");
    EXPECT_EQ(s.marginOwed, "0.00");
    EXPECT_EQ(s.marginAvailable, "0.00");
    const SummaryView expected { true,
        {
            {
                { "Current Value:", "1,000.00", Plain },
                { "Change:", "0.00  (0.00%)", Plain },
                { "Gain:", "0.00", Plain },
            },
            { { "Equity:", "1,000.00  (100.00%)", Plain } },
            {
                { "Marginable Equity:", "0.00", Plain },
                { "Margin Owed:", "0.00", Plain },
                { "Margin Available:", "0.00", Plain },
            },
        },
        "" };
    // Compares the grouping into columns, the order, labels, texts, tones and the note in one
    // step.
    EXPECT_EQ(view(true), expected);
}

TEST_F(SummaryTest, HeldPositionsWithChangeAndGain)
{
    addPosition("IBM", 100, 12000);
    addCash(50000);
    quotes.prices["IBM"] = { "159.00", "-1.00" };
    updateQuotes();
    const SummaryTexts s = summary(true);
    // V = 15,900 + 500, K = 12,000 + 500, D = -100.00
    EXPECT_EQ(s.currentValue, "16,400.00");
    // The percentage refers to the current value: -100 / 16,400 = -0.61%. The gain refers to the
    // cost including cash: 3,900 / 12,500 = 31.20%.
    EXPECT_EQ(s.change, "-100.00  (-0.61%)");
    EXPECT_EQ(s.gain, "3,900.00  (31.20%)");
    EXPECT_EQ(s.equity, "16,400.00  (100.00%)");
    const SummaryView v = view(true);
    EXPECT_EQ(toneOf(v, "Change:"), Red);
    EXPECT_EQ(toneOf(v, "Gain:"), Plain) << "a positive gain is plain in the held view";
}

TEST_F(SummaryTest, MarginDebtAboveTheValueLeavesOnlyTheCashAsEquity)
{
    addPosition("IBM", 10, 1000);
    addCash(10000);
    addMargin(50000);
    quotes.prices["IBM"] = { "20.00", "0.00" };
    updateQuotes();
    const SummaryTexts s = summary(true);
    EXPECT_EQ(s.currentValue, "300.00");
    EXPECT_EQ(s.marginOwed, "500.00");
    // The shares are worth 200.00 against a debt of 500.00. Their part of the equity stops at 0
    // instead of going to -300.00, which leaves the cash: 100 / 300 = 33.33%.
    EXPECT_EQ(s.equity, "100.00  (33.33%)");
    EXPECT_EQ(s.marginAvailable, "0.00");
    EXPECT_EQ(toneOf(view(true), "Margin Owed:"), Red);
}

TEST_F(SummaryTest, MarginCollateralAndItsThreshold)
{
    struct Case {
        const char* name;
        uint32_t threshold;
        const char* marginable;
        const char* available;
    };
    const Case cases[] = {
        { "price above threshold", 1500, "1,000.00", "900.00" },
        { "price at threshold", 2000, "1,000.00", "900.00" },
        { "price below threshold", 2001, "0.00", "0.00" },
    };
    for (const Case& c : cases) {
        BVHoldingItemList held;
        // The cases share one database, so each round first removes what the last one added. A
        // margin entry left behind would raise the debt to 200.00 and spoil the expected 900.00.
        ASSERT_EQ(db.getHoldings(conn, portfolio, true, true, held), BVDatabase::Ok);
        // The ids come from the list read before, so deleting rows in the database does not shift
        // the index.
        for (int i = 0; i < held.count(); ++i)
            db.deleteHolding(conn, held.at(i)->id);
        // 100 shares x 20.00 x 50% give 1,000.00 of collateral, less 100.00 owed leaves 900.00. A
        // price equal to the threshold still counts; one cent below it the collateral drops to 0
        // and so does the amount available.
        addPosition("IBM", 100, 1000, 0, true, 50, c.threshold);
        // Has the same quantity, price and percentage as IBM, so it would double the collateral if
        // the marginable flag were ignored.
        addPosition("MSFT", 100, 1000, 0, false, 50, 0); // not marginable
        addMargin(10000);
        quotes.prices["IBM"] = { "20.00", "0.00" };
        quotes.prices["MSFT"] = { "20.00", "0.00" };
        updateQuotes();
        const SummaryTexts s = summary(true);
        EXPECT_EQ(s.marginableEquity, c.marginable) << c.name;
        EXPECT_EQ(s.marginAvailable, c.available) << c.name;
        // Comparing with the text "0.00" works here because the texts are made with the English
        // locale.
        EXPECT_EQ(
            toneOf(view(true), "Margin Available:"), std::string(c.available) == "0.00" ? Plain : DarkGreen)
            << c.name;
    }
}

TEST_F(SummaryTest, SoldViewColours)
{
    addPosition("IBM", 100, 12000, 15000); // sold at 150.00
    addPosition("MSFT", 10, 2000); // held: not in the sold view
    addCash(99900); // cash: held view only
    quotes.prices["IBM"] = { "159.00", "1.00" };
    quotes.prices["MSFT"] = { "25.00", "1.00" };
    // Sold positions get new prices too; the post-sale gain of 15,900 - 15,000 = 900.00 depends on
    // it.
    updateQuotes();
    const SummaryTexts s = summary(false);
    EXPECT_EQ(s.netProceeds, "15,000.00");
    EXPECT_EQ(s.gain, "3,000.00  (25.00%)");
    EXPECT_EQ(s.postSaleGain, "900.00") << "value now minus the proceeds";
    const SummaryView expected { false,
        { {
            { "Net Proceeds:", "15,000.00", Plain }, { "Gain:", "3,000.00  (25.00%)", DarkGreen },
            { "Post-Sale Gain:", "900.00", Red }, // the price rose after the sale
        } },
        "" };
    EXPECT_EQ(view(false), expected);
}

TEST_F(SummaryTest, SelectionSubsets)
{
    const int32_t ibm = addPosition("IBM", 100, 1000);
    const int32_t msft = addPosition("MSFT", 10, 1000);
    const int32_t cash = addCash(100000);
    const int32_t loan = addMargin(5000);
    quotes.prices["IBM"] = { "20.00", "0.50" };
    quotes.prices["MSFT"] = { "30.00", "-1.00" };
    updateQuotes();
    struct Case {
        const char* name;
        std::vector<int32_t> selection;
        const char* value;
        const char* change;
        const char* owed;
    };
    // For both positions the value is 2,000 + 300 and the change 50 - 10 = 40, which is 1.74% of
    // 2,300. A loan adds to the amount owed but does not lower the current value. Without a value
    // the change has no percentage.
    const Case cases[] = {
        { "one position", { ibm }, "2,000.00", "50.00  (2.50%)", "0.00" },
        { "two positions", { ibm, msft }, "2,300.00", "40.00  (1.74%)", "0.00" },
        { "cash and loan", { cash, loan }, "1,000.00", "0.00  (0.00%)", "50.00" },
        { "nothing that exists", { 999 }, "0.00", "0.00", "0.00" },
        { "empty selection", {}, "0.00", "0.00", "0.00" },
    };
    for (const Case& c : cases) {
        const SummaryTexts s = summary(true, &c.selection);
        EXPECT_EQ(s.currentValue, c.value) << c.name;
        EXPECT_EQ(s.change, c.change) << c.name;
        EXPECT_EQ(s.marginOwed, c.owed) << c.name;
    }
    // 2,000 + 300 of shares and 1,000 of cash.
    EXPECT_EQ(summary(true).currentValue, "3,300.00") << "no selection: everything in the view";
}

TEST_F(SummaryTest, TotalsAndResults)
{
    addPosition("IBM", 100, 1000);
    quotes.prices["IBM"] = { "20.00", "0.50" };
    updateQuotes();
    PortfolioTotals totals;
    // This overload takes no connection and gives plain numbers as results: 0 for success, 3 for a
    // portfolio that does not exist.
    ASSERT_EQ(getPortfolioTotals(db, portfolio, true, nullptr, totals), 0);
    EXPECT_EQ(totals.value.totalCents(), 200000);
    EXPECT_EQ(totals.cost.totalCents(), 100000);
    EXPECT_EQ(totals.dayChange, 5000);
    // Nothing was sold, so there are no proceeds to take off and the figure equals the value.
    EXPECT_EQ(totals.valueLessSales.totalCents(), 200000);
    EXPECT_EQ(getPortfolioTotals(db, portfolio + 1, true, nullptr, totals), 3);

    SummaryTexts texts;
    EXPECT_EQ(getPortfolioSummary(db, conn, portfolio + 1, true, nullptr, englishLocale(), texts), 3);
    // A connection that did not come from db.connect. The portfolio is a valid one here, so the
    // result 1 is due to the connection alone.
    BVDatabaseConn stranger;
    EXPECT_EQ(getPortfolioSummary(db, &stranger, portfolio, true, nullptr, englishLocale(), texts), 1);
    EXPECT_EQ(getPortfolioSummary(db, conn, portfolio, true, nullptr, germanLocale(), texts), 0);
    EXPECT_EQ(texts.currentValue, "2.000,00");
}

TEST_F(SummaryTest, GainOfZeroCostAndLosses)
{
    // Read before anything is added: with value and cost both 0 there is nothing to divide by, so
    // the percentages are left out.
    const SummaryTexts empty = summary(true);
    EXPECT_EQ(empty.currentValue, "0.00");
    EXPECT_EQ(empty.change, "0.00") << "no percentage without a value";
    EXPECT_EQ(empty.gain, "0.00") << "plain gain when the cost is 0";
    EXPECT_EQ(empty.equity, "0.00");

    addPosition("IBM", 100, 3000);
    quotes.prices["IBM"] = { "20.00", "-0.50" };
    updateQuotes();
    const SummaryTexts s = summary(true);
    // The value is 2,000.00 and the cost 3,000.00, so the loss is 1,000 / 3,000 = 33.33% of the
    // cost, while the change is 50 / 2,000 = 2.50% of the value.
    EXPECT_EQ(s.gain, "-1,000.00  (-33.33%)");
    EXPECT_EQ(toneOf(view(true), "Gain:"), Red);
    EXPECT_EQ(s.change, "-50.00  (-2.50%)");
}

TEST(SummaryPanelTest, WhatThePanelShows)
{
    struct Case {
        bool portfolio;
        bool selectedOnly;
        int selected;
        SummaryPanelState expected;
    };
    // Without a portfolio the panel is hidden whatever is selected. The note needs both the
    // checked box and an empty selection; with the box unchecked the number selected does not
    // matter.
    const Case cases[] = {
        { false, false, 3, SummaryPanelState::Hidden },
        { false, true, 0, SummaryPanelState::Hidden },
        { true, true, 0, SummaryPanelState::Note },
        { true, true, 2, SummaryPanelState::Table },
        { true, false, 0, SummaryPanelState::Table },
    };
    for (const Case& c : cases)
        EXPECT_EQ(summaryPanelState(c.portfolio, c.selectedOnly, c.selected), c.expected)
            << c.portfolio << c.selectedOnly << c.selected;
    EXPECT_EQ(std::string(messageText(kMsgSummarySelectionNote)),
        "To display the portfolio summary, select one or more positions or uncheck the \"For selected items "
        "only\" box.");
}

// Before the first Update every position was counted as worth 0, so the summary showed a loss
// of 100 % in red. A position without a price is left out, and the summary says how many are.
TEST_F(SummaryTest, PositionsWithoutAPriceAreLeftOutAndCounted)
{
    addPosition("IBM", 100, 12000);
    addPosition("MSFT", 10, 2000);
    addCash(50000);
    // No quotes were fetched yet. Both positions drop out with their cost as well, so cash alone
    // remains and the gain is 0 rather than a loss.
    SummaryTexts s = summary(true);
    EXPECT_EQ(s.currentValue, "500.00");
    EXPECT_EQ(s.change, "0.00  (0.00%)");
    EXPECT_EQ(s.gain, "0.00");
    EXPECT_EQ(toneOf(view(true), "Gain:"), Plain);
    EXPECT_EQ(s.equity, "500.00  (100.00%)");
    EXPECT_EQ(s.unpriced, "2 positions have no price yet and are not counted.");
    EXPECT_EQ(view(true).note, "2 positions have no price yet and are not counted.");

    // The service answers for IBM only.
    quotes.prices["IBM"] = { "159.00", "-1.00" };
    // A quote that is not a number leaves the position without a price, although the service did
    // answer.
    quotes.prices["MSFT"] = { "N/A", "N/A" };
    updateQuotes();
    s = summary(true);
    EXPECT_EQ(s.currentValue, "16,400.00");
    EXPECT_EQ(s.change, "-100.00  (-0.61%)");
    // If the 200.00 paid for MSFT stayed in the cost, the gain would be 3,700 / 12,700 = 29.13%.
    EXPECT_EQ(s.gain, "3,900.00  (31.20%)") << "IBM's gain on IBM's cost and the cash";
    EXPECT_EQ(s.unpriced, "1 position has no price yet and is not counted.");

    // With the last price known, 10 x 25.00 = 250.00 is added and the note becomes empty.
    quotes.prices["MSFT"] = { "25.00", "0.00" };
    updateQuotes();
    s = summary(true);
    EXPECT_EQ(s.currentValue, "16,650.00");
    EXPECT_EQ(s.unpriced, "");
    EXPECT_EQ(view(true).note, "");
}

// After an Update that answered "No such symbol" the position counted as worth nothing, its
// cost dropped too, and the summary did not say that anything was left out.
TEST_F(SummaryTest, UnknownSymbolIsLeftOutAndNamedInTheNote)
{
    addPosition("IBM", 100, 12000);
    addPosition("XYZZY", 10, 2000);
    addCash(50000);
    quotes.prices["IBM"] = { "159.00", "-1.00" };
    // The service answers that it does not know this symbol, which has to count the same as having
    // no price.
    quotes.unknown = { "XYZZY" };
    updateQuotes();
    const SummaryTexts s = summary(true);
    EXPECT_EQ(s.currentValue, "16,400.00");
    EXPECT_EQ(s.change, "-100.00  (-0.61%)");
    EXPECT_EQ(s.gain, "3,900.00  (31.20%)") << "IBM's gain on IBM's cost and the cash";
    EXPECT_EQ(s.unpriced, "1 position has no price yet and is not counted.");
    EXPECT_EQ(view(true).note, "1 position has no price yet and is not counted.");
}

TEST_F(SummaryTest, SoldPositionWithoutAPriceStillHasItsGain)
{
    addPosition("IBM", 100, 12000, 15000);
    // updateQuotes was not called, so the figures rest on the stored purchase and sale prices
    // alone.
    const SummaryTexts s = summary(false);
    EXPECT_EQ(s.netProceeds, "15,000.00");
    EXPECT_EQ(s.gain, "3,000.00  (25.00%)") << "proceeds less cost need no price";
    EXPECT_EQ(s.postSaleGain, "0.00") << "no price, so no change since the sale";
    EXPECT_EQ(s.unpriced, "1 position has no price yet and is not counted.");
    PortfolioTotals totals;
    ASSERT_EQ(getPortfolioTotals(db, portfolio, false, nullptr, totals), 0);
    // The position counts as unpriced although its proceeds and cost are in the totals: the note
    // concerns the value now, which is 0.
    EXPECT_EQ(totals.unpriced, 1);
    EXPECT_EQ(totals.value.totalCents(), 0);
    ASSERT_EQ(getPortfolioTotals(db, portfolio, true, nullptr, totals), 0);
    EXPECT_EQ(totals.unpriced, 0) << "the held view does not count sold positions";
}

// The colours were once decided on the texts: "0,00" is not "0.00", so in a decimal-comma locale
// a sold view without gain showed it in dark green and margin owed of nothing in red.
TEST(SummaryViewTest, TonesFollowTheAmountsInEveryLocale)
{
    auto money = [](int64_t cents) { return BVCurrency::fromTotalCents(cents); };
    struct Case {
        const char* name;
        bool heldView;
        PortfolioTotals totals;
        const char* label;
        SummaryTone expected;
    };
    PortfolioTotals soldEven;
    // Both amounts are 1,500.00, so the gain is exactly 0. The sold cases below start from this
    // one and move one field.
    soldEven.saleValue = soldEven.cost = money(150000);
    PortfolioTotals soldLoss = soldEven;
    soldLoss.saleValue = money(100000);
    PortfolioTotals soldGain = soldEven;
    // One cent more than the cost. The percentage rounds to 0.00, yet the gain is not zero and has
    // to be green.
    soldGain.saleValue = money(150001);
    PortfolioTotals fell = soldEven;
    fell.valueLessSales = money(-1000);
    PortfolioTotals rose = soldEven;
    rose.valueLessSales = money(1);
    PortfolioTotals heldLoss;
    heldLoss.value = money(500);
    heldLoss.cost = money(1000);
    heldLoss.dayChange = -1;
    PortfolioTotals heldGain = heldLoss;
    heldGain.value = money(1500);
    heldGain.dayChange = 1;
    PortfolioTotals owing;
    owing.marginDebt = money(1);
    // Collateral of 3 cents less 1 cent owed leaves 2 cents available, so both margin figures have
    // a colour.
    owing.collateral = money(3);
    PortfolioTotals settled;
    const Case cases[] = {
        { "sold even", false, soldEven, "Gain:", Plain },
        { "sold at a loss", false, soldLoss, "Gain:", Red },
        { "sold at a gain", false, soldGain, "Gain:", DarkGreen },
        { "no change since the sale", false, soldEven, "Post-Sale Gain:", Plain },
        { "fell since the sale", false, fell, "Post-Sale Gain:", Plain },
        { "rose since the sale", false, rose, "Post-Sale Gain:", Red },
        { "held at a loss", true, heldLoss, "Gain:", Red },
        { "held at a gain", true, heldGain, "Gain:", Plain },
        { "a falling day", true, heldLoss, "Change:", Red },
        { "a rising day", true, heldGain, "Change:", Plain },
        { "margin owed", true, owing, "Margin Owed:", Red },
        { "margin available", true, owing, "Margin Available:", DarkGreen },
        { "nothing owed", true, settled, "Margin Owed:", Plain },
        { "nothing available", true, settled, "Margin Available:", Plain },
    };
    // The same tone is expected in both languages, which fails if a tone depends on how the number
    // is written.
    for (const Case& c : cases)
        for (const QLocale& locale : { englishLocale(), germanLocale() })
            EXPECT_EQ(toneOf(summaryView(c.totals, c.heldView, locale), c.label), c.expected)
                << c.name << " in " << locale.name().toStdString();
    // Makes sure the German locale really changes the text: the first figure of the sold view is
    // the net proceeds.
    EXPECT_EQ(summaryView(soldEven, false, germanLocale()).columns[0][0].text, "1.500,00");
}

// 4,294,967,295 shares at 42,949,672.95 (a record older imports took) cost more cents than 64
// signed bits hold: the base gain once came out as a wrapped number. Such a position is left out
// and named; totals that grow beyond 64 bits are not shown at all.
TEST_F(SummaryTest, AmountsBeyondSixtyFourBitsAreNeverWrapped)
{
    // The product is about 1.8e19 cents, while a signed 64-bit number ends near 9.2e18. Storing
    // such a position still succeeds; it is the summary that leaves it out.
    addPosition("HUGE", 4294967295u, 4294967295u);
    addCash(50000);
    quotes.prices["HUGE"] = { "42949672.95", "0.00" };
    updateQuotes();
    SummaryTexts s = summary(true);
    EXPECT_EQ(s.currentValue, "500.00");
    EXPECT_EQ(s.gain, "0.00");
    EXPECT_EQ(s.tooLarge, "1 position(s) are too large to be added up and are not counted.");
    EXPECT_EQ(view(true).note, s.tooLarge);

    // Each of these fits, their sum does not.
    for (const char* symbol : { "BIGA", "BIGB", "BIGC" }) {
        // Each is worth about 4.3e18 cents. Two of them still fit with 8.6e18, the third brings
        // the sum to 12.9e18.
        addPosition(symbol, 4294967295u, 1000000000u);
        quotes.prices[symbol] = { "10000000.00", "1.00" };
    }
    updateQuotes();
    s = summary(true);
    const std::string figures[] = { s.currentValue, s.change, s.gain, s.equity, s.marginableEquity,
        s.marginOwed, s.marginAvailable, s.netProceeds, s.postSaleGain };
    // Once a sum overflows, the figures become empty instead of showing a part of the total, and
    // the note about single positions gives way to one about the totals.
    for (const std::string& figure : figures)
        EXPECT_EQ(figure, "");
    EXPECT_EQ(s.tooLarge, "The totals are too large to be shown.");

    BVCurrency most = BVCurrency::fromTotalCents(INT64_MAX);
    EXPECT_EQ(most.exactCents(), INT64_MAX);
    most.add(BVCurrency::fromCents(1));
    // exactCents has no value after an overflow, so a caller can tell it from a real INT64_MAX,
    // which totalCents alone cannot show.
    EXPECT_EQ(most.exactCents(), std::nullopt);
    EXPECT_EQ(most.totalCents(), INT64_MAX) << "saturated, not wrapped";
    EXPECT_FALSE(fitsOnePosition(4294967295u, 4294967295u));
    // 1,000,000 x 4,294,967,295 is about 4.3e15, far below the limit: a large price alone does not
    // rule a position out.
    EXPECT_TRUE(fitsOnePosition(1000000, 4294967295u, 4294967295u));
}
