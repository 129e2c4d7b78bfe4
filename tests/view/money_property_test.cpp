// Every money figure of the lists and of the summary, for seeded random portfolios, against
// the same figure computed with integers and written the same way. Quantities and stored
// prices cover the whole 32-bit range, so products far beyond 2^32 units are checked too.
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "testutil/database_file.h"
#include "testutil/temp_home.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/summary.h"
#include "view/textformat.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <random>

namespace {

// Exact reference sums, far wider than any figure under test.
using WideCents = __int128;

// The product of two such values is close to 2^64, which is why the reference sums need more than
// 64 bits.
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
// The seeds run from 1 to this number, and each one stands for one portfolio.
constexpr int kCases = 3000;

// Writes cents as units with two decimals, without floating point. The digits are collected from
// the last to the first and then reversed: -5 gives "5", is padded to "500", reversed to "005" and
// ends as "-0.05".
std::string decimal(WideCents value)
{
    const bool negative = value < 0;
    unsigned __int128 m
        = negative ? static_cast<unsigned __int128>(-value) : static_cast<unsigned __int128>(value);
    std::string digits;
    // The body runs at least once, so that zero also yields a digit.
    do {
        digits += static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    // Three digits leave one in front of the decimal point, so zero becomes "0.00" rather than
    // ".00".
    while (digits.size() < 3)
        digits += '0';
    std::reverse(digits.begin(), digits.end());
    digits.insert(digits.size() - 2, ".");
    return negative ? "-" + digits : digits;
}

// "%04.2f" of the amount, in the locale's form.
std::string money(WideCents value)
{
    // The locale step adds the grouping: 255995 cents become "2559.95" and then "2,559.95".
    return formatLocaleNumber(decimal(value), englishLocale());
}

// The part of a summary text before its percentage.
std::string amountPart(const std::string& text)
{
    // When there is no percentage, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find("  ("));
}

// One generated holding, with its prices and commissions in cents. Zero has a meaning of its own:
// a sale of 0 marks a position that is still held, and a target of 0 means that none is set.
struct Position {
    uint32_t qty = 0;
    uint32_t buy = 0, buyCommission = 0, sale = 0, saleCommission = 0;
    uint32_t buyTarget = 0, sellTarget = 0, stopLoss = 0;
    bool marginable = false;
    int32_t equity = 0;
    uint32_t threshold = 0;
    int64_t trade = 0; // quote price in cents
    int64_t change = 0; // quote change in cents

    // One factor is widened before the multiplication, because a product formed in 32 or 64 bits
    // could wrap before it reached the result. The methods below do the same. A commission counts
    // once per position, not per share, and proceeds turn negative when the sale commission
    // exceeds the sale.
    WideCents value() const { return WideCents(trade) * qty; }
    WideCents cost() const { return WideCents(buy) * qty + buyCommission; }
    WideCents proceeds() const { return WideCents(sale) * qty - saleCommission; }
};

// databaseFile numbers the entries in the order positions, cash, debts, and the test relies on
// that to find a position again from its holding id.
struct Portfolio {
    std::vector<Position> positions;
    std::vector<uint32_t> cash;
    std::vector<uint32_t> debts;
};

// The engine is seeded explicitly, so with the same standard library a seed number from a failure
// message produces the same portfolio again.
class Random {
public:
    explicit Random(uint64_t seed)
        : engine_(seed)
    {
    }
    // Both bounds are included, and low must not exceed high.
    uint64_t between(uint64_t low, uint64_t high)
    {
        return std::uniform_int_distribution<uint64_t>(low, high)(engine_);
    }
    bool chance(int percent) { return between(1, 100) <= uint64_t(percent); }
    // Amounts of every size: cents, ordinary prices, and the top of the stored range.
    uint32_t amount()
    {
        // The ranges all start at 1, so the result is never zero. Callers that want an unset
        // amount choose the zero themselves.
        switch (between(0, 3)) {
        case 0:
            return uint32_t(between(1, 99));
        case 1:
            return uint32_t(between(1, 100'000));
        case 2:
            return uint32_t(between(1, 10'000'000));
        default:
            return uint32_t(between(1, kMax32));
        }
    }
    uint32_t quantity()
    {
        // About a quarter of the positions have no shares, which exercises the cells that go blank
        // or show zero in that case.
        switch (between(0, 3)) {
        case 0:
            return 0;
        case 1:
            return uint32_t(between(1, 1000));
        case 2:
            return uint32_t(between(1, 1'000'000));
        default:
            return uint32_t(between(1, kMax32));
        }
    }

private:
    std::mt19937_64 engine_;
};

// The values come from one sequence of draws, so adding, removing or moving a draw changes what
// the seeds produce from there on.
Portfolio randomPortfolio(uint64_t seed)
{
    Random r(seed);
    Portfolio p;
    const int count = int(r.between(1, 6));
    for (int i = 0; i < count; ++i) {
        Position s;
        s.qty = r.quantity();
        s.buy = r.chance(90) ? r.amount() : 0;
        s.buyCommission = r.chance(60) ? r.amount() : 0;
        // amount() never returns zero, so this branch is what makes a position sold. A position
        // that is still held keeps a sale commission of zero as well, and its proceeds are
        // therefore exactly zero.
        if (r.chance(40)) {
            s.sale = r.amount();
            s.saleCommission = r.chance(60) ? r.amount() : 0;
        }
        s.buyTarget = r.chance(40) ? r.amount() : 0;
        s.sellTarget = r.chance(40) ? r.amount() : 0;
        s.stopLoss = r.chance(40) ? r.amount() : 0;
        s.marginable = r.chance(50);
        s.equity = int32_t(r.between(0, 100));
        // A threshold of zero lets every price count, since the generated price is at least one
        // cent.
        s.threshold = r.chance(50) ? uint32_t(r.between(0, 200'000)) : 0;
        // The quote price times the quantity is a floating-point product; it stays where a
        // double still holds every cent, as every real holding does.
        const uint64_t qty = std::max<uint64_t>(s.qty, 1);
        // The limit of 10^15 cents lies below 2^53, up to which a double holds every integer. With
        // the largest quantity the price is at most 232830 cents; with one share the 32-bit limit
        // applies. A quantity of zero was raised to 1 to keep the division valid.
        s.trade = int64_t(r.between(1, std::min<uint64_t>(kMax32, 1'000'000'000'000'000ULL / qty)));
        // The change never exceeds the price, so the previous close written later, price minus
        // change, cannot be negative. The second limit keeps change times quantity within 10^14
        // cents.
        const uint64_t swing = std::min<uint64_t>(uint64_t(s.trade), 100'000'000'000'000ULL / qty);
        s.change = int64_t(r.between(0, swing)) * (r.chance(50) ? -1 : 1);
        p.positions.push_back(s);
    }
    // The count is drawn once, in the initialiser, and then counted down. A draw in the loop
    // condition would be repeated on every pass.
    for (int i = int(r.between(0, 2)); i > 0; --i)
        p.cash.push_back(r.amount());
    for (int i = int(r.between(0, 2)); i > 0; --i)
        p.debts.push_back(r.amount());
    return p;
}

// The database file of one portfolio (id 1) with the positions (ids 1..n, each with its own
// quote record), then the cash and margin-debt entries.
std::string databaseFile(const Portfolio& p)
{
    BVStockInfoItemList quotes;
    BVPortfolioItemList portfolios;
    BVHoldingItemList holdings;
    auto folio = std::make_unique<BVPortfolioItem>();
    folio->id = 1;
    folio->name = "P";
    portfolios.add(std::move(folio));
    int32_t id = 0;
    for (const Position& s : p.positions) {
        ++id;
        auto quote = std::make_unique<BVStockInfoItem>();
        quote->id = id;
        // The assignment runs from right to left and gives the record and its quote the same text,
        // such as "S1".
        quote->name = quote->info.edit().symbol = "S" + std::to_string(id);
        quote->info.edit().exchange = "NYSE";
        quote->info.edit().lastTrade = decimal(s.trade);
        // Derived from the other two figures, so that close plus change gives the last trade.
        quote->info.edit().previousClose = decimal(s.trade - s.change);
        // decimal() writes the minus itself. A gain needs its plus added, and an unchanged price
        // has no sign.
        quote->info.edit().change = (s.change > 0 ? "+" : "") + decimal(s.change);
        quote->info.edit().changePercent = "+1.00%";
        // Exactly one holding refers to each quote record.
        quote->refCount = 1;
        quotes.add(std::move(quote));
        auto h = std::make_unique<BVStockHoldingItem>();
        h->id = id;
        h->portfolioId = 1;
        h->quoteId = id;
        h->qty = s.qty;
        h->buyPricePerShare = s.buy;
        h->buyCommision = s.buyCommission;
        h->salePricePerShare = s.sale;
        h->saleCommision = s.saleCommission;
        h->perShareBuyTarget = s.buyTarget;
        h->perShareSellTarget = s.sellTarget;
        h->perShareStopLossTarget = s.stopLoss;
        h->marginable = s.marginable;
        h->mgnEquity = s.equity;
        h->mgnThreshold = s.threshold;
        holdings.add(std::move(h));
    }
    // Taken before the cash and debt entries raise id further. With 3 positions, 1 cash entry and
    // 1 debt, this stays 3 while id ends at 5.
    const int32_t quoteCount = id;
    for (uint32_t amount : p.cash) {
        auto c = std::make_unique<BVCashHoldingItem>();
        c->id = ++id;
        c->portfolioId = 1;
        c->amount = amount;
        holdings.add(std::move(c));
    }
    for (uint32_t owed : p.debts) {
        auto m = std::make_unique<BVMarginHoldingItem>();
        m->id = ++id;
        m->portfolioId = 1;
        m->amountOwed = owed;
        holdings.add(std::move(m));
    }
    // The order of the writes is the layout of the file. The three numbers before the lists are
    // the last ids given to quotes, portfolios and holdings, in the same order as the lists that
    // follow.
    Archive a;
    a.header("BVDB", 1);
    a.writeInt32(0);
    a.writeComplementedText("");
    a.writeComplementedText("");
    a.writeInt32(quoteCount);
    a.writeInt32(1);
    a.writeInt32(id);
    quotes.serialize(a);
    portfolios.serialize(a);
    holdings.serialize(a);
    return a.bytes();
}

// "+0.05", "-1.50", "0.00" for a distance in cents.
std::string signedDistance(WideCents d)
{
    // The narrowing loses nothing here, because both prices fit 32 bits and so their difference
    // fits 64 bits easily.
    return withSign(formatSignedCents(int64_t(d)), double(d));
}

// The money cells a position shows, by column, computed with integers.
std::map<int, std::string> expectedCells(const Position& s)
{
    // The sale price alone decides whether a row counts as sold, even with no shares. A cost, and
    // therefore a gain, needs both a quantity and a purchase price.
    const bool sold = s.sale != 0;
    const bool bought = s.qty > 0 && s.buy > 0;
    std::map<int, std::string> cells;
    cells[9] = s.qty > 0 && !sold ? money(s.value()) : "";
    cells[10] = s.qty > 0 ? money(WideCents(s.change) * s.qty) : "";
    cells[12] = s.qty > 0 ? money(s.buy) : "";
    // This is a difference per share, so it is shown without shares too and leaves the commission
    // out.
    cells[13] = s.buy != 0 ? formatLocaleNumber(formatSignedCents(s.trade - s.buy), englishLocale()) : "";
    cells[14] = bought ? money(s.cost()) : "";
    // A sold position is measured by its proceeds, a held one by its market value. For 100 shares
    // bought at 120.00 plus 9.95 and quoted at 159.00 this is 1590000 - 1200995 = 389005 cents, or
    // "3,890.05".
    cells[15] = bought ? money((sold ? s.proceeds() : s.value()) - s.cost()) : "";
    // The distance from a target is in the column right after the target itself, so 17 is followed
    // by 18, 37 by 38 and 39 by 40.
    const std::pair<int, uint32_t> targets[]
        = { { 17, s.buyTarget }, { 37, s.sellTarget }, { 39, s.stopLoss } };
    for (const auto& [column, target] : targets) {
        cells[column] = target != 0 ? money(target) : "";
        cells[column + 1] = target != 0 ? signedDistance(WideCents(s.trade) - target) : "";
    }
    const std::pair<int, uint32_t> percentTargets[] = { { 59, s.sellTarget }, { 60, s.buyTarget } };
    for (const auto& [column, target] : percentTargets) {
        // The percentage is taken of the target, not of the price. At 159.00 with a target of
        // 170.00 the distance is -1100 cents, and -1100 * 100 / 17000 is about -6.47.
        const WideCents d = WideCents(s.trade) - target;
        cells[column] = target != 0 ? signedDistance(d) + "  ("
                + withSign(formatFixed(double(d) * 100 / double(target)) + "%", double(d)) + ")"
                                    : "";
    }
    cells[66] = s.qty > 0 && s.sale != 0 ? money(s.sale) : "";
    cells[67] = s.qty > 0 && s.saleCommission != 0 ? money(s.saleCommission) : "";
    cells[68] = s.qty > 0 && s.buyCommission != 0 ? money(s.buyCommission) : "";
    // A sold row without shares counts as unmoved, so its cell shows a zero instead of staying
    // blank.
    const WideCents afterSale = s.qty > 0 ? WideCents(s.trade) - s.sale : 0;
    cells[71] = sold ? (afterSale > 0 ? "+" : "") + formatSignedCents(int64_t(afterSale)) : "";
    // Without shares the formula would leave minus the commission, so zero is used instead. Column
    // 72 then shows zero, while column 73 stays blank, as it does when the commission uses up the
    // whole sale.
    const WideCents proceeds = s.qty > 0 ? s.proceeds() : 0;
    cells[72] = sold ? money(s.qty > 0 ? s.value() - proceeds : 0) : "";
    cells[73] = sold && proceeds > 0 ? money(proceeds) : "";
    // A negative zero is shown unsigned in every cell.
    for (auto& [column, text] : cells)
        if (text.rfind("-0.00", 0) == 0)
            text = replaceAll(text, "-0.00", "0.00");
    return cells;
}

struct Totals {
    WideCents value = 0, cost = 0, change = 0, equity = 0, collateral = 0, debt = 0, sales = 0, cash = 0;
    int leftOut = 0; // positions whose amounts do not fit 64 bits of cents
    bool tooLarge = false; // a total went beyond 64 bits of cents on the way
};

// Whether an amount fits the 64 bits of cents the totals are kept in (either sign).
bool fitsCents(WideCents amount)
{
    // The range is symmetric, so the lowest 64-bit value, which has no positive counterpart,
    // counts as not fitting.
    constexpr WideCents kMost = std::numeric_limits<int64_t>::max();
    return amount <= kMost && amount >= -kMost;
}

Totals expectedTotals(const Portfolio& p, bool heldView)
{
    Totals t;
    // The check follows every addition, not just the last. A total that leaves the range and comes
    // back is still flagged.
    auto add = [&t](WideCents& total, WideCents amount) {
        total += amount;
        if (!fitsCents(total))
            t.tooLarge = true;
    };
    for (const Position& s : p.positions) {
        // Skips sold positions in the held view and held positions in the sold view.
        if ((s.sale != 0) == heldView)
            continue;
        // One amount that does not fit removes the position from all totals, so value, cost and
        // proceeds cover the same set of positions.
        if (!fitsCents(s.value()) || !fitsCents(s.cost()) || !fitsCents(s.proceeds())) {
            ++t.leftOut;
            continue;
        }
        add(t.value, s.value());
        add(t.cost, s.cost());
        add(t.change, WideCents(s.change) * s.qty);
        // Proceeds and collateral exclude each other. The collateral is rounded down to whole
        // cents for each position before it is added: 50 percent of 105 cents gives 52.
        if (s.sale != 0)
            add(t.sales, s.proceeds());
        else if (s.marginable && s.qty != 0 && s.buy != 0 && s.trade >= s.threshold)
            add(t.collateral, s.value() * s.equity / 100);
    }
    if (heldView) {
        // Cash raises value and cost alike, so it never shows up as a gain.
        for (uint32_t amount : p.cash) {
            add(t.value, amount);
            add(t.cost, amount);
            add(t.cash, amount);
        }
        for (uint32_t owed : p.debts)
            add(t.debt, owed);
    }
    // Equity does not go negative. With a value of 500, a debt of 700 and cash of 200 it is 200.
    // In the sold view debt and cash are zero, so it equals the value.
    t.equity = t.value > t.debt ? t.value - t.debt : t.cash;
    return t;
}

class MoneyPropertyTest : public ::testing::Test {
protected:
    TempHome home;
};

} // namespace

TEST_F(MoneyPropertyTest, EveryMoneyFigureEqualsItsIntegerComputation)
{
    // The fixed time keeps the results independent of the day the test runs.
    const CellContext context(englishLocale(), newYorkDate(2011, 3, 5, 12));
    const std::string path = home.file("Bourselle.db");
    for (uint64_t seed = 1; seed <= kCases; ++seed) {
        const Portfolio p = randomPortfolio(seed);
        {
            // The inner block closes the stream, so the bytes are in the file before the database
            // opens it. Truncating removes what a longer file of the previous seed would leave
            // behind.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << databaseFile(p);
        }
        BVDatabase db(path);
        FakeWindow window;
        BVDatabaseConn* conn = db.connect(&window);
        ASSERT_NE(conn, nullptr) << "seed " << seed;

        for (const bool heldView : { true, false }) {
            const std::string where = "seed " + std::to_string(seed) + (heldView ? " held" : " sold");
            BVHoldingItemList list;
            ASSERT_EQ(db.getHoldings(conn, 1, heldView, !heldView, list), BVDatabase::Ok) << where;
            for (int i = 0; i < list.count(); ++i) {
                const auto* h = itemAt<BVHoldingItem>(list, i);
                const std::string row = where + " holding " + std::to_string(h->id);
                if (h->kind() == BVHoldingItem::Stock) {
                    // Ids start at 1 and positions are numbered first, which makes id - 1 the
                    // index. An id outside the positions makes at() throw.
                    const Position& s = p.positions.at(size_t(h->id - 1));
                    for (const auto& [column, text] : expectedCells(s))
                        EXPECT_EQ(cellText(*h, column, context), text) << row << " column " << column;
                } else if (h->kind() == BVHoldingItem::Cash) {
                    EXPECT_EQ(cellText(*h, ColCurrentValue, context),
                        money(static_cast<const BVCashHoldingItem*>(h)->amount))
                        << row;
                } else {
                    // The debt is widened before it is negated below, because negating an unsigned
                    // 32-bit value would wrap to a large positive one.
                    const uint32_t owed = static_cast<const BVMarginHoldingItem*>(h)->amountOwed;
                    EXPECT_EQ(cellText(*h, ColCurrentValue, context), money(-WideCents(owed))) << row;
                }
            }

            const Totals t = expectedTotals(p, heldView);
            SummaryTexts s;
            // The call has to return 0 for oversized totals as well; those are reported through
            // the tooLarge text.
            ASSERT_EQ(getPortfolioSummary(db, conn, 1, heldView, nullptr, englishLocale(), s), 0) << where;
            if (t.tooLarge) {
                // Nothing is shown rather than a figure that wrapped.
                EXPECT_EQ(s.tooLarge, messageText(kMsgTotalsTooLarge)) << where;
                EXPECT_EQ(s.currentValue, "") << where;
                EXPECT_EQ(s.gain, "") << where;
                // Leaves only the rest of this view's summary checks; the other view is still
                // tested.
                continue;
            }
            EXPECT_EQ(s.tooLarge, t.leftOut > 0 ? formatMessage(kMsgSummaryTooLarge, t.leftOut) : "")
                << where;
            EXPECT_EQ(s.currentValue, money(t.value)) << where;
            EXPECT_EQ(amountPart(s.change), money(t.change)) << where;
            // The held view compares market value with cost, the sold view what the sales brought
            // in.
            const WideCents gain = (heldView ? t.value : t.sales) - t.cost;
            EXPECT_EQ(amountPart(s.gain), t.cost != 0 && gain == 0 ? "0.00" : money(gain)) << where;
            // The two texts differ exactly when a percentage follows the amount, which requires a
            // cost to divide by and a gain other than zero.
            EXPECT_EQ(s.gain != amountPart(s.gain), t.cost != 0 && gain != 0) << where << ": " << s.gain;
            EXPECT_EQ(amountPart(s.equity), money(t.equity)) << where;
            EXPECT_EQ(s.equity != amountPart(s.equity), t.value > 0) << where << ": " << s.equity;
            EXPECT_EQ(s.marginableEquity, money(t.collateral)) << where;
            EXPECT_EQ(s.marginOwed, money(t.debt)) << where;
            EXPECT_EQ(s.marginAvailable, money(t.collateral > t.debt ? t.collateral - t.debt : 0)) << where;
            EXPECT_EQ(s.netProceeds, money(t.sales)) << where;
            // No sales are counted in the held view, so there this equals the current value.
            EXPECT_EQ(s.postSaleGain, money(t.value - t.sales)) << where;
        }
        if (HasFailure())
            break; // one seed's failures tell the story
    }
}

// The cases that were seen wrong, kept by name.
TEST_F(MoneyPropertyTest, ReportedAmountsShowWhatWasTyped)
{
    const CellContext context(englishLocale(), newYorkDate(2011, 3, 5, 12));
    struct Case {
        const char* name;
        uint32_t qty, buy, commission;
        const char* totalPaid;
    };
    // Prices are in cents. The first case is 100 * 2550 + 995 = 255995. The last is (2^32 - 1) *
    // 2^32, which still fits an unsigned 64-bit integer but not a signed one.
    const Case cases[] = {
        { "25.50 x 100 + 9.95", 100, 2550, 995, "2,559.95" },
        { "360.21 x 1,714 + 9.75", 1714, 36021, 975, "617,409.69" },
        { "5,768.26 x 1,000,000 does not wrap at 2^32 units", 1'000'000, 576826, 0, "5,768,260,000.00" },
        { "the largest stored quantity and price", kMax32, kMax32, kMax32, "184,467,440,694,145,843.20" },
    };
    for (const Case& c : cases) {
        BVStockHoldingItem p;
        // The holding exists only in memory and its quote gets no price, since the total paid
        // depends on quantity, purchase price and commission alone.
        p.quote.edit().exchange = "NYSE";
        p.qty = c.qty;
        p.buyPricePerShare = c.buy;
        p.buyCommision = c.commission;
        EXPECT_EQ(cellText(p, ColTotalPaid, context), c.totalPaid) << c.name;
    }
}
