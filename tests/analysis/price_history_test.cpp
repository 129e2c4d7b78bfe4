/*
 * Puts holdings into the fixture's database and splits, dividends and closes into its store, then
 * checks what the analysis functions derive from the two together. Most tests run the same way:
 * buy() makes a holding, learn() stores the history of its symbol, and events(), apply() or a
 * direct call works on both. The loading tests put FakeSource in place of a network source, and
 * two table tests need neither database nor store. Money in holdings and dividend entries is in
 * whole cents, closes and per-share amounts in the store are in millionths.
 */
#include "analysis/history_load.h"
#include "analysis/portfolio_events.h"
#include "analysis/value_on_day.h"

#include "analysis/linked_store_fixture.h"
#include "base/messages.h"
#include "testutil/table_rate_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The parse result is dereferenced unchecked, so pass valid ISO dates.
int32_t day(const char* iso)
{
    return *parseIsoDay(iso);
}

// A history source that answers from a table of closes and events and records what it was
// asked.
struct FakeSource : IHistorySource {
    struct Asked {
        std::string symbol;
        int32_t from, to;
        bool operator==(const Asked&) const = default;
    };
    std::map<std::string, std::map<int32_t, double>> closes;
    std::map<std::string, std::vector<CorporateEvent>> events;
    std::vector<Asked> asked;
    std::string failing; // a symbol whose requests fail

    // The request is logged before its outcome is decided, so failed and unknown requests count as
    // asked too. Failure wins over any closes the symbol has. Both ends of the range are
    // inclusive, and results are appended to out.
    Result fetchRange(
        const std::string& symbol, int32_t from, int32_t to, PriceRange& out, std::string& error) override
    {
        asked.push_back({ symbol, from, to });
        if (symbol == failing) {
            error = "no connection";
            return Result::Failed;
        }
        auto it = closes.find(symbol);
        if (it == closes.end())
            return Result::UnknownSymbol;
        for (const auto& [d, close] : it->second)
            if (d >= from && d <= to)
                out.bars.push_back({ d, close, close, close, close, close, 1000 });
        for (const CorporateEvent& e : events[symbol])
            if (e.day >= from && e.day <= to)
                out.events.push_back(e);
        return Result::Ok;
    }
};

// The new count comes first: 2, 1 turns one share into two, 1, 10 turns ten into one.
CorporateEvent split(const char* iso, int32_t to, int32_t from)
{
    CorporateEvent e;
    e.day = day(iso);
    e.split = true;
    e.splitTo = to;
    e.splitFrom = from;
    return e;
}

// Leaves the split flag at its default, by which learn() stores the event as a dividend. The
// amount is per share.
CorporateEvent dividend(const char* iso, double amount)
{
    CorporateEvent e;
    e.day = day(iso);
    e.amount = amount;
    return e;
}

struct History : LinkedStoreTest {

    // Price and commission are in cents: 10000 is 100.00 a share. The date is stored as a time,
    // the local midnight of the day.
    int32_t buy(const std::string& symbol, uint32_t qty, uint32_t priceCents, const char* iso,
        uint32_t commission = 0)
    {
        BVStockHoldingItem p;
        p.name = symbol;
        p.qty = qty;
        p.buyPricePerShare = priceCents;
        p.buyCommision = commission;
        p.purchaseDate = localMidnightOf(day(iso));
        int32_t id = 0;
        EXPECT_EQ(data.db.addStockHolding(data.conn, portfolio, p, id), BVDatabase::Ok);
        return id;
    }
    // Returns the id the database reports for the unsold shares, so that a test can go on with
    // that holding.
    int32_t sell(int32_t id, uint32_t qty, uint32_t priceCents, const char* iso)
    {
        int32_t rest = 0;
        EXPECT_EQ(data.db.sellHolding(data.conn, id, qty, priceCents, 0, localMidnightOf(day(iso)), rest),
            BVDatabase::Ok);
        return rest;
    }
    // Reads the holding afresh and copies it out, so the result outlives h and does not follow
    // later changes.
    BVStockHoldingItem position(int32_t id)
    {
        std::unique_ptr<BVHoldingItem> h;
        EXPECT_EQ(data.db.getHolding(data.conn, id, h), BVDatabase::Ok);
        BVStockHoldingItem copy;
        if (auto* p = dynamic_cast<BVStockHoldingItem*>(h.get()))
            p->copyStockTo(&copy);
        return copy;
    }
    // Writes the history straight into the store, without a source or the loader. Amounts become
    // integer millionths, rounded to nearest: 0.125 becomes 125000, a close of 110.0 becomes
    // 110000000. It returns void because ASSERT_TRUE needs that; a failure ends learn() but not
    // the test that called it.
    void learn(
        const std::string& symbol, std::vector<CorporateEvent> events, std::map<int32_t, double> closes = {})
    {
        std::vector<MarketEvent> stored;
        // The ratio goes in with from before to, the opposite order of split() and apply().
        for (const CorporateEvent& e : events)
            stored.push_back({ e.day, e.split ? MarketEventKind::Split : MarketEventKind::Dividend,
                std::llround(e.amount * 1e6), e.splitFrom, e.splitTo });
        std::vector<DailyClose> held;
        for (const auto& [d, c] : closes)
            held.push_back({ d, std::llround(c * 1e6) });
        ASSERT_TRUE(store.putHistory(symbol, held, stored, std::nullopt).ok());
    }
    // Derives everything anew on each call, so a sale, split or dismissal shows in the next call,
    // not in a result already held.
    PortfolioEvents events()
    {
        PortfolioEvents out;
        EXPECT_TRUE(portfolioEvents(data.db, data.conn, store, portfolio, out).ok());
        return out;
    }
    // Takes the split from its arguments, so a test can apply one that learn() never stored. Some
    // tests expect a refusal, so success is left to the caller to check.
    SplitApplyOutcome apply(const std::string& symbol, const char* iso, int32_t to, int32_t from)
    {
        return applySplit(data.db, data.conn, store, symbol, day(iso), to, from, portfolio, 1800000000);
    }
};

} // namespace

TEST_F(History, TwoForOneSplitDoublesTheSharesAtHalfThePriceAndASaleAfterwardsLeavesTheRest)
{
    const int32_t id = buy("ACME", 10, 10000, "2026-01-05");
    learn("ACME", { split("2026-03-02", 2, 1) });
    const PortfolioEvents before = events();
    ASSERT_EQ(before.splits.size(), 1u);
    EXPECT_EQ(before.splits[0].holdingIds, std::vector<int32_t> { id });
    EXPECT_EQ(formatMessage(kMsgSplitQuestionOne, "ACME", 2, 1, isoDayText(before.splits[0].day)),
        "ACME split 2:1 on 2026-03-02: apply to 1 position?");

    // 10 shares at 100.00 become 10 * 2 / 1 = 20 at 50.00. The total cost is the invariant,
    // 1000.00 before and after.
    const SplitApplyOutcome outcome = apply("ACME", "2026-03-02", 2, 1);
    ASSERT_TRUE(outcome.ok) << outcome.message << outcome.reason;
    EXPECT_EQ(outcome.applied, 1);
    BVStockHoldingItem p = position(id);
    EXPECT_EQ(p.qty, 20u);
    EXPECT_EQ(p.buyPricePerShare, 5000u);
    EXPECT_EQ(p.totalCost().toDouble(), 1000.0);

    // A sale afterwards: 5 @ 60 leaves 15 @ 50, and the rest is not offered the split again.
    const int32_t rest = sell(id, 5, 6000, "2026-04-01");
    ASSERT_NE(rest, 0);
    EXPECT_EQ(position(rest).qty, 15u);
    EXPECT_EQ(position(rest).buyPricePerShare, 5000u);
    EXPECT_TRUE(events().splits.empty());
    // One split applied to one holding yields two entries after the sale, since the rest counts as
    // split as well. Were that lost in the sale, the 15 shares would be offered the split again.
    EXPECT_EQ(events().appliedSplits.size(), 2u) << "the sold part and the held rest";
}

// The cost of 10 * 100.00 ends up on 10 * 1 / 10 = 1 share, so its price is 1000.00, or 100000
// cents.
TEST_F(History, ReverseSplitGivesOneShareAtTheWholeCost)
{
    const int32_t id = buy("DNB", 10, 10000, "2025-01-06");
    learn("DNB", { split("2025-06-16", 1, 10) });
    ASSERT_TRUE(apply("DNB", "2025-06-16", 1, 10).ok);
    EXPECT_EQ(position(id).qty, 1u);
    EXPECT_EQ(position(id).buyPricePerShare, 100000u);
}

// The one position already had this split, so nothing is left to apply. 20 shares afterwards, not
// 40, show that the second call changed nothing.
TEST_F(History, ASplitIsNeverAppliedTwice)
{
    const int32_t id = buy("ACME", 10, 10000, "2026-01-05");
    learn("ACME", { split("2026-03-02", 2, 1) });
    ASSERT_TRUE(apply("ACME", "2026-03-02", 2, 1).ok);
    const SplitApplyOutcome again = apply("ACME", "2026-03-02", 2, 1);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, formatMessage(kMsgSplitNothingToApply, "ACME", "2026-03-02"));
    EXPECT_EQ(position(id).qty, 20u);
}

// A split is all or nothing across the positions of a symbol: 20 / 10 gives 2 whole shares, but 15
// / 10 gives 1.5, and that one position stops the change of both. The message names the holding
// that does not divide.
TEST_F(History, ASplitThatLeavesAFractionChangesNoPosition)
{
    const int32_t whole = buy("DNB", 20, 1000, "2025-01-06");
    const int32_t fraction = buy("DNB", 15, 1000, "2025-02-03");
    const SplitApplyOutcome outcome = apply("DNB", "2025-06-16", 1, 10);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, formatMessage(kMsgSplitNotWhole, fraction, 15, 1, 10));
    EXPECT_EQ(position(whole).qty, 20u);
    EXPECT_EQ(position(fraction).qty, 15u);
}

// All three holdings have 10 shares, so one touched wrongly would show 20. Held over the split
// means bought before its day and not sold before it: a purchase on the day itself is already at
// the new price, here 50.00 instead of 100.00.
TEST_F(History, ASplitTouchesOnlyPositionsHeldOverIt)
{
    const int32_t before = buy("ACME", 10, 10000, "2026-01-05");
    const int32_t after = buy("ACME", 10, 5000, "2026-03-02");
    const int32_t soldEarlier = buy("ACME", 10, 10000, "2026-01-05");
    sell(soldEarlier, 10, 11000, "2026-02-02");
    ASSERT_TRUE(apply("ACME", "2026-03-02", 2, 1).ok);
    EXPECT_EQ(position(before).qty, 20u);
    EXPECT_EQ(position(after).qty, 10u);
    EXPECT_EQ(position(soldEarlier).qty, 10u);
}

// A price in whole cents cannot carry every cost exactly, so the remainder goes to the commission.
// For 3 shares at 100.01 split 2:1 the cost is 30003 cents, 6 shares at 50.00 make 30000, and the
// missing 3 become commission.
TEST(SplitPosition, TotalCostAndProceedsStayExact)
{
    // The sale side has no expected price or commission, just the rule that its proceeds stay the
    // same. For a refused split the expected columns repeat the input, so a half-done change would
    // fail.
    struct Case {
        const char* name;
        uint32_t qty, price, commission, salePrice, saleCommission;
        int32_t to, from;
        bool ok;
        uint32_t newQty, newPrice, newCommission;
    } cases[] = {
        { "2:1 exact", 10, 10000, 995, 0, 0, 2, 1, true, 20, 5000, 995 },
        { "2:1 odd cents go to the commission", 3, 10001, 0, 0, 0, 2, 1, true, 6, 5000, 3 },
        { "3:2", 4, 999, 100, 0, 0, 3, 2, true, 6, 666, 100 },
        { "1:10", 10, 10000, 0, 0, 0, 1, 10, true, 1, 100000, 0 },
        { "1:10 of 15 is no whole number", 15, 10000, 0, 0, 0, 1, 10, false, 15, 10000, 0 },
        { "a sale's proceeds stay", 3, 10000, 0, 10001, 50, 2, 1, true, 6, 5000, 0 },
    };
    for (const Case& c : cases) {
        BVStockHoldingItem p;
        p.qty = c.qty;
        p.buyPricePerShare = c.price;
        p.buyCommision = c.commission;
        p.salePricePerShare = c.salePrice;
        p.saleCommision = c.saleCommission;
        // Both totals are taken before the call, since splitPosition() overwrites the fields they
        // are computed from.
        const double cost = p.totalCost().toDouble();
        const double proceeds = p.saleValue().toDouble();
        EXPECT_EQ(splitPosition(p, c.to, c.from), c.ok) << c.name;
        EXPECT_EQ(p.qty, c.newQty) << c.name;
        EXPECT_EQ(p.buyPricePerShare, c.newPrice) << c.name;
        EXPECT_EQ(p.buyCommision, c.newCommission) << c.name;
        EXPECT_EQ(p.totalCost().toDouble(), cost) << c.name;
        EXPECT_EQ(p.saleValue().toDouble(), proceeds) << c.name;
    }
}

// The stored closes are on the basis after the split even for days before it, so the quantity has
// to be brought onto that basis unless the split was already applied to the position.
TEST_F(History, APastDayIsValuedOnTheBasisOfTheSplitAdjustedClose)
{
    // Buy 100 @ $2, then a 1:50 reverse split; the source's close of a day before the split,
    // adjusted for it, is $100: that day was worth $200, not $10,000.
    const int32_t id = buy("RVS", 100, 200, "2024-01-02");
    learn("RVS", { split("2024-06-03", 1, 50) },
        { { day("2024-03-01"), 100.0 }, { day("2024-07-01"), 110.0 } });
    EXPECT_EQ(positionValueOnDay(store, position(id), day("2024-03-01")), 20000);
    // A weekend takes the close of the Friday before.
    EXPECT_EQ(positionValueOnDay(store, position(id), day("2024-03-03")), 20000);
    // After the split, unapplied: still 2 shares on the closes' basis.
    EXPECT_EQ(positionValueOnDay(store, position(id), day("2024-07-01")), 22000);
    // Applied, the stored quantity is on that basis itself: the same values.
    ASSERT_TRUE(apply("RVS", "2024-06-03", 1, 50).ok);
    // From here the 2 stored shares count as they are: 2 * 100.00 = 20000 cents. Scaling them once
    // more would give 0.04 shares and 400 cents.
    EXPECT_EQ(position(id).qty, 2u);
    EXPECT_EQ(positionValueOnDay(store, position(id), day("2024-03-01")), 20000);
    EXPECT_EQ(positionValueOnDay(store, position(id), day("2024-07-01")), 22000);
    // Before the purchase it was not held.
    EXPECT_EQ(positionValueOnDay(store, position(id), day("2023-12-29")), std::nullopt);
}

TEST_F(History, DividendsAreSuggestedForTheSharesHeldAtTheCloseBeforeTheExDate)
{
    const int32_t first = buy("PAY", 100, 1000, "2025-01-06");
    const int32_t second = buy("PAY", 50, 1100, "2025-02-03");
    const int32_t soldOut = buy("PAY", 30, 1000, "2025-01-06");
    sell(soldOut, 30, 1200, "2025-03-03");
    learn("PAY", { dividend("2025-03-14", 0.125), split("2025-04-01", 2, 1), dividend("2025-06-13", 0.125) });
    const PortfolioEvents e = events();
    std::map<std::pair<int32_t, int32_t>, int64_t> suggested;
    for (const DividendSuggestion& d : e.dividends)
        suggested[{ d.holdingId, d.exDay }] = d.amountCents;
    // Amounts are on today's basis, as the sources give them (after the 2:1 split, a dividend of
    // 0.25 paid before it is 0.125), and the positions hold twice as many shares on that basis
    // until the split is applied to them.
    const std::map<std::pair<int32_t, int32_t>, int64_t> expected = {
        { { first, day("2025-03-14") }, 2500 },
        { { second, day("2025-03-14") }, 1250 },
        { { first, day("2025-06-13") }, 2500 },
        { { second, day("2025-06-13") }, 1250 },
    };
    // For the first position, 100 stored shares are 200 on today's basis, and 200 * 0.125 = 25.00,
    // or 2500 cents. That holds on both ex-dates, although the split falls between them.
    EXPECT_EQ(suggested, expected) << "the position sold out before the ex-date gets none";
}

TEST_F(History, RecordedAndDismissedDividendsAreNotSuggestedAgain)
{
    const int32_t id = buy("PAY", 100, 1000, "2025-01-06");
    learn("PAY", { dividend("2025-03-14", 0.25), dividend("2025-06-13", 0.25) });
    ASSERT_EQ(events().dividends.size(), 2u);
    std::string message;
    DividendEntry entry { id, day("2025-03-14"), 2500, 375, 50, day("2025-03-28") };
    ASSERT_TRUE(recordDividend(data.db, data.conn, store, entry, false, message).ok()) << message;
    // A second new entry for the same holding and ex-date is refused; passing true further down
    // marks an edit, which may replace the recorded one.
    EXPECT_FALSE(recordDividend(data.db, data.conn, store, entry, false, message).ok());
    EXPECT_EQ(message, messageText(kMsgDividendDuplicate));
    // The changed tax makes the replacement visible: the net becomes 2500 - 400 - 50 = 2050
    // instead of 2075.
    entry.taxCents = 400;
    EXPECT_TRUE(recordDividend(data.db, data.conn, store, entry, true, message).ok()) << "an edit replaces";
    ASSERT_TRUE(store.dismissDividend(id, portfolio, day("2025-06-13")).ok());
    const PortfolioEvents e = events();
    EXPECT_TRUE(e.dividends.empty());
    ASSERT_EQ(e.recordedDividends.size(), 1u);
    EXPECT_EQ(e.recordedDividends[0].dividend.netCents(), 2500 - 400 - 50);
    EXPECT_EQ(recordedDividendsTotal(data.db, data.conn, store, portfolio), (DividendsTotal { 2050, 0 }));
}

// The summary's Dividends line once added dollars to pounds. A dividend of a position in another
// currency counts at the rate of its pay day (its ex-date when no pay day is known); one whose
// day has no rate is left out and counted.
TEST_F(History, RecordedDividendsCountInTheBaseAtThePayDaysRates)
{
    const int32_t id = buy("PAY", 100, 1000, "2025-01-06");
    learn(
        "PAY", { dividend("2025-03-14", 0.25), dividend("2025-06-13", 0.25), dividend("2025-09-12", 0.25) });
    std::string message;
    // A pay day of 0 means none was given, which sends the second dividend to its ex-date for the
    // rate.
    for (const DividendEntry& entry :
        { DividendEntry { id, day("2025-03-14"), 2500, 375, 50, day("2025-03-28") },
            DividendEntry { id, day("2025-06-13"), 2500, 0, 0, 0 },
            DividendEntry { id, day("2025-09-12"), 2500, 0, 0, day("2025-09-26") } })
        ASSERT_TRUE(recordDividend(data.db, data.conn, store, entry, false, message).ok()) << message;
    auto book = std::make_shared<TableRateBook>();
    // This rate comes three days after the pay day of 28 March and must not be used backwards. If
    // it were, 20.75 * 0.8 = 16.60 would be added and nothing counted as left out.
    book->put("USD", "GBP", day("2025-03-31"), 0.8); // after the first pay day
    book->put("USD", "GBP", day("2025-06-13"), 0.75); // the second's ex-date, no pay day given
    book->put("USD", "GBP", day("2025-09-26"), 0.7); // the third's pay day
    HoldingCurrencies currencies("GBP");
    currencies.setRateBook(book);
    currencies.setInstrumentCurrency("PAY", "USD");
    // 25.00 at 0.75 and 25.00 at 0.7; the first (20.75 net) has no rate on its pay day.
    EXPECT_EQ(recordedDividendsTotal(data.db, data.conn, store, portfolio, &currencies),
        (DividendsTotal { 1875 + 1750, 1 }));
    // Without the currencies no rate is needed, so the first dividend counts again: 2500 - 375 -
    // 50 = 2075, plus twice 2500, with none left out.
    EXPECT_EQ(
        recordedDividendsTotal(data.db, data.conn, store, portfolio), (DividendsTotal { 2075 + 5000, 0 }))
        << "one currency: added as they are";
}

// Each case in the table breaks one rule and expects its message. The first shows where holding
// begins: an ex-date on the very day of purchase is refused, since the shares were not held at the
// close before it.
TEST_F(History, DividendEntriesAreChecked)
{
    const int32_t id = buy("PAY", 100, 1000, "2025-01-06");
    const struct {
        const char* name;
        DividendEntry entry;
        MessageId message;
    } cases[] = {
        { "ex-date before the purchase", { id, day("2025-01-06"), 100, 0, 0, 0 }, kMsgDividendNotHeld },
        { "no amount", { id, day("2025-03-14"), 0, 0, 0, 0 }, kMsgDividendAmount },
        { "tax and fee above the amount", { id, day("2025-03-14"), 100, 60, 41, 0 }, kMsgDividendWithheld },
        { "negative fee", { id, day("2025-03-14"), 100, 0, -1, 0 }, kMsgDividendWithheld },
        { "paid before the ex-date", { id, day("2025-03-14"), 100, 0, 0, day("2025-03-13") },
            kMsgDividendPayBeforeEx },
        { "no such position", { 999, day("2025-03-14"), 100, 0, 0, 0 }, kMsgPositionGone },
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkDividend(data.db, data.conn, c.entry), messageText(c.message)) << c.name;
    // The boundary of the withholding rule: 60 + 40 takes the whole 100 and is accepted, while 60
    // + 41 above is refused.
    EXPECT_EQ(checkDividend(data.db, data.conn, { id, day("2025-03-14"), 100, 60, 40, 0 }), "");
}

TEST_F(History, ADividendAfterAFullSaleIsNotSuggested)
{
    const int32_t id = buy("PAY", 100, 1000, "2025-01-06");
    sell(id, 100, 1200, "2025-03-10");
    learn("PAY", { dividend("2025-03-14", 0.25) });
    EXPECT_TRUE(events().dividends.empty());
}

TEST_F(History, LoadingAsksOnlyForTheDaysNotHeldAndLearnsSplitsIntoWhatItHeld)
{
    buy("ACME", 10, 10000, "2026-01-05");
    FakeSource source;
    source.closes["ACME"] = { { day("2026-01-05"), 100.0 }, { day("2026-02-02"), 104.0 } };
    const std::vector<HeldSymbol> symbols = heldSymbols(data.db, data.conn, portfolio);
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].firstDay, day("2026-01-05"));
    std::vector<HistoryProgress> seen;
    // The callback is told the progress and returns whether to go on. One symbol gives two
    // reports, the last with done at 1.
    HistoryLoadOutcome outcome
        = loadHistory(store, source, symbols, day("2026-02-03"), [&](const HistoryProgress& p) {
              seen.push_back(p);
              return true;
          });
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.closes, 2);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back().done, 1);

    // A month later the split of 2 March has come: only the new days are asked for, and the
    // closes held before it go onto its basis.
    source.closes["ACME"][day("2026-03-02")] = 53.0;
    // The source keeps giving 100.0 and 104.0 for the old days, so halved closes in the store must
    // come from the loader's own adjustment and not from asking again.
    source.events["ACME"] = { split("2026-03-02", 2, 1) };
    outcome = loadHistory(store, source, symbols, day("2026-03-03"));
    ASSERT_TRUE(outcome.ok());
    // 3 February is in both requests: it was not over on the day of the first load, so it does not
    // count as held.
    const std::vector<FakeSource::Asked> asked = {
        { "ACME", day("2026-01-05"), day("2026-02-03") },
        { "ACME", day("2026-02-03"), day("2026-03-03") },
    };
    EXPECT_EQ(source.asked, asked) << "today is asked again until it is over, nothing else";
    std::vector<DailyClose> closes;
    ASSERT_TRUE(store.dailyCloses("ACME", day("2026-01-01"), day("2026-03-31"), closes).ok());
    // In millionths: 100.0 and 104.0 are halved by the 2:1 split, while the 53.0 of the split day
    // itself is already on the new basis.
    const std::vector<DailyClose> expected = { { day("2026-01-05"), 50000000 },
        { day("2026-02-02"), 52000000 }, { day("2026-03-02"), 53000000 } };
    EXPECT_EQ(closes, expected);

    // A load of the same day asks for that day alone; one cancelled asks for nothing.
    source.asked.clear();
    // The callback is asked before the first request goes out, so refusing at once leaves the log
    // empty.
    outcome = loadHistory(
        store, source, symbols, day("2026-03-03"), [](const HistoryProgress&) { return false; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(source.asked.empty());
}

// The symbols meet the three results of the source: GONE has no closes and is unknown, SLOW has
// some but is set to fail, ACME succeeds. An unknown symbol is listed by name, a failure with the
// source's error text.
TEST_F(History, AnUnknownOrFailingSymbolDoesNotStopTheOthers)
{
    buy("GONE", 1, 100, "2026-01-05");
    buy("SLOW", 1, 100, "2026-01-05");
    buy("ACME", 1, 100, "2026-01-05");
    FakeSource source;
    source.closes["ACME"] = { { day("2026-01-05"), 100.0 } };
    source.closes["SLOW"] = { { day("2026-01-05"), 10.0 } };
    source.failing = "SLOW";
    const HistoryLoadOutcome outcome
        = loadHistory(store, source, heldSymbols(data.db, data.conn, portfolio), day("2026-01-07"));
    EXPECT_EQ(outcome.unknown, std::vector<std::string> { "GONE" });
    EXPECT_EQ(outcome.failures, std::vector<std::string> { "SLOW: no connection" });
    EXPECT_EQ(outcome.closes, 1);
    // A failed range must leave no coverage behind, or its days would pass for held and stay
    // without closes.
    std::vector<DayRange> held;
    ASSERT_TRUE(store.historyCoverage("SLOW", held).ok());
    EXPECT_TRUE(held.empty()) << "a failed range is asked again next time";
}

// Ranges include both ends, so holding 12 to 15 out of 10 to 20 leaves 16 to 20 and 10 to 11. Held
// ranges outside the span do not matter, and a span that ends before it starts has no gaps.
TEST(MissingRanges, AreTheGapsNewestFirst)
{
    const struct {
        const char* name;
        std::vector<DayRange> held;
        int32_t from, to;
        std::vector<DayRange> missing;
    } cases[] = {
        { "nothing held", {}, 10, 20, { { 10, 20 } } },
        { "all held", { { 5, 25 } }, 10, 20, {} },
        { "head and tail", { { 12, 15 } }, 10, 20, { { 16, 20 }, { 10, 11 } } },
        { "two gaps", { { 10, 11 }, { 14, 15 } }, 10, 20, { { 16, 20 }, { 12, 13 } } },
        { "held beyond both ends", { { 1, 3 }, { 30, 40 } }, 10, 20, { { 10, 20 } } },
        { "an empty span", {}, 20, 10, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(missingRanges(c.held, c.from, c.to), c.missing) << c.name;
}

// A suggestion made on the split-adjusted basis showed "Shares 100" where 50 were held that day:
// it now also gives the shares and the per-share amount as they were then, whether the split
// that came later was applied to the position or not.
TEST_F(History, ASuggestionShowsTheSharesAsHeldOnItsDay)
{
    // The money is the same on either basis: 100 * 0.125 and 50 * 0.25 both give 12.50. After the
    // split's day 100 shares are held, even while the stored quantity is still 50 because the
    // split was not applied.
    const struct {
        const char* name;
        const char* symbol;
        const char* exDate;
        bool splitApplied;
        double basisShares; // on the closes' basis (today's)
        double heldShares;
        double perShareHeld;
        int64_t amountCents;
    } cases[] = {
        { "before the split, not applied", "PAYA", "2025-03-14", false, 100, 50, 0.25, 1250 },
        { "before the split, applied", "PAYB", "2025-03-14", true, 100, 50, 0.25, 1250 },
        { "after the split, not applied", "PAYC", "2025-06-13", false, 100, 100, 0.125, 1250 },
        { "after the split, applied", "PAYD", "2025-06-13", true, 100, 100, 0.125, 1250 },
    };
    // Each case has its own symbol because all share one portfolio, and a split applied for one
    // must not touch another.
    for (const auto& c : cases) {
        const int32_t id = buy(c.symbol, 50, 1000, "2025-01-06");
        // Today's source: the dividend of 0.25 paid before the 2:1 split reads 0.125.
        learn(c.symbol, { dividend(c.exDate, 0.125), split("2025-04-01", 2, 1) });
        if (c.splitApplied) {
            ASSERT_TRUE(apply(c.symbol, "2025-04-01", 2, 1).ok) << c.name;
        }
        const PortfolioEvents e = events();
        // Suggestions of earlier cases are still in the list, so this one is picked by its
        // holding.
        const auto d = std::find_if(e.dividends.begin(), e.dividends.end(),
            [&](const DividendSuggestion& s) { return s.holdingId == id; });
        ASSERT_NE(d, e.dividends.end()) << c.name;
        EXPECT_DOUBLE_EQ(d->shares, c.basisShares) << c.name;
        EXPECT_DOUBLE_EQ(d->sharesHeld, c.heldShares) << c.name;
        EXPECT_DOUBLE_EQ(d->perShareHeld, c.perShareHeld) << c.name;
        EXPECT_EQ(d->amountCents, c.amountCents) << c.name;
        // What the user knows the position by: bought 2025-01-06, its quantity as stored now.
        EXPECT_EQ(d->position, (PositionKey { id, day("2025-01-06"), c.splitApplied ? 100u : 50u }))
            << c.name;
    }
}

// Dismissed dividends were gone for good: they are listed apart and can be suggested again.
TEST_F(History, DismissedDividendsAreListedAndCanBeRestored)
{
    const int32_t id = buy("PAY", 100, 1000, "2025-01-06");
    learn("PAY", { dividend("2025-03-14", 0.25), dividend("2025-06-13", 0.25) });
    ASSERT_TRUE(store.dismissDividend(id, portfolio, day("2025-06-13")).ok());
    PortfolioEvents e = events();
    ASSERT_EQ(e.dividends.size(), 1u);
    ASSERT_EQ(e.dismissedDividends.size(), 1u);
    EXPECT_EQ(e.dismissedDividends[0].exDay, day("2025-06-13"));
    // A dismissed dividend is still worked out in full: 100 * 0.25 = 25.00.
    EXPECT_EQ(e.dismissedDividends[0].amountCents, 2500);

    std::string message;
    ASSERT_TRUE(restoreDividend(data.db, data.conn, store, id, day("2025-06-13"), message).ok()) << message;
    e = events();
    EXPECT_EQ(e.dividends.size(), 2u);
    EXPECT_TRUE(e.dismissedDividends.empty());
    // Not dismissed (any more), or no such position: refused with its reason.
    EXPECT_FALSE(restoreDividend(data.db, data.conn, store, id, day("2025-06-13"), message).ok());
    EXPECT_EQ(message, messageText(kMsgDividendNotDismissed));
    // Holding 999 has no dismissed dividend either, so this message shows that a missing position
    // takes precedence.
    EXPECT_FALSE(restoreDividend(data.db, data.conn, store, 999, day("2025-06-13"), message).ok());
    EXPECT_EQ(message, messageText(kMsgPositionGone));
}

// The pay date defaulted to the ex-date: now it stays unknown until it is given.
TEST_F(History, APayDateNotGivenStaysUnknown)
{
    const int32_t id = buy("PAY", 100, 1000, "2025-01-06");
    learn("PAY", { dividend("2025-03-14", 0.25), dividend("2025-06-13", 0.25) });
    std::string message;
    ASSERT_TRUE(
        recordDividend(data.db, data.conn, store, { id, day("2025-03-14"), 2500, 0, 0, 0 }, false, message)
            .ok())
        << message;
    ASSERT_TRUE(recordDividend(
        data.db, data.conn, store, { id, day("2025-06-13"), 2500, 0, 0, day("2025-06-27") }, false, message)
                    .ok())
        << message;
    const PortfolioEvents e = events();
    // The indices below rely on the March dividend coming first, and on both entries being there.
    ASSERT_EQ(e.recordedDividends.size(), 2u);
    // The flag tells a given day from a substituted one, since payDay is filled either way.
    EXPECT_FALSE(e.recordedDividends[0].dividend.payDayKnown);
    // Who needs a day (the performance, at the pay day's rate) takes the ex-date.
    EXPECT_EQ(e.recordedDividends[0].dividend.payDay, day("2025-03-14"));
    EXPECT_TRUE(e.recordedDividends[1].dividend.payDayKnown);
    EXPECT_EQ(e.recordedDividends[1].dividend.payDay, day("2025-06-27"));
}
