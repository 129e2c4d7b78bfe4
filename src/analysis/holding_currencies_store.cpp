/*
 * Gathers what the store knows of currencies into a HoldingCurrencies, and derives what an export
 * writes and which codes need rates. StoreCurrencyCache::load fills the object: the base first,
 * then the instruments' currencies, purchase rates and cash currencies, then a rate book that
 * queries the store lazily, pair by pair. Instruments, book and memos are shared between loads
 * until the store's change stamp moves. The book handed to the filled object holds a reference to
 * the store, so the store must outlive it.
 */
#include "analysis/holding_currencies_store.h"

#include "base/text.h"

#include <algorithm>
#include <set>

std::optional<double> StoreRateBook::rate(std::string_view base, std::string_view quote, int32_t day)
{
    auto key = std::make_pair(std::string(base), std::string(quote));
    auto found = series_.find(key);
    if (found == series_.end()) {
        std::vector<std::pair<int32_t, double>> series;
        // A failed read is remembered in failure_, and the series is cached as it came back, so
        // this book does not query the pair again.
        if (StoreStatus status = store_.exchangeRateSeries(base, quote, series); !status.ok())
            failure_ = status.reason;
        found = series_.emplace(std::move(key), std::move(series)).first;
    }
    const auto& series = found->second;
    // With rates on days 10, 12 and 15, day 14 finds the entry of 15 and steps back to 12; day 9
    // finds the first entry and has no rate. The series must be in day order.
    auto after = std::upper_bound(series.begin(), series.end(), day,
        [](int32_t d, const std::pair<int32_t, double>& entry) { return d < entry.first; });
    if (after == series.begin())
        return std::nullopt;
    return std::prev(after)->second;
}

std::string portfolioBaseCurrency(Store& store, int32_t portfolioId, const QLocale& locale)
{
    if (auto chosen = store.portfolioCurrency(portfolioId); chosen && isCurrencyCode(*chosen)) {
        // A minor unit stored before it was refused: the totals are in its major currency.
        return majorCodeOfMinorUnit(*chosen).value_or(*chosen);
    }
    return defaultBaseCurrency(locale);
}

StoreStatus loadHoldingCurrencies(
    Store& store, int32_t portfolioId, const QLocale& locale, int32_t today, HoldingCurrencies& out)
{
    StoreCurrencyCache once(store);
    return once.load(portfolioId, locale, today, out);
}

StoreStatus StoreCurrencyCache::load(
    int32_t portfolioId, const QLocale& locale, int32_t today, HoldingCurrencies& out)
{
    out = HoldingCurrencies(portfolioBaseCurrency(store_, portfolioId, locale));
    out.setToday(today);
    if (!store_.isOpen())
        return {};
    // The stamp is taken before the reads, so a change that moves it while they run makes the next
    // load read again.
    const uint64_t stamp = store_.changeStamp();
    if (!valid_ || stamp != stamp_) {
        // Cleared first so that a failed read leaves the cache invalid and the next load tries
        // again instead of using the older instruments.
        valid_ = false;
        std::map<std::string, std::string, std::less<>> stored;
        if (StoreStatus status = store_.instrumentCurrencies(stored); !status.ok())
            return status;
        auto instruments = std::make_shared<HoldingCurrencies::InstrumentCurrencies>();
        instruments->reserve(stored.size());
        // Symbols are keyed in upper case, and one whose code majorUnitOf does not know gets no
        // entry.
        for (const auto& [symbol, code] : stored) {
            if (auto unit = majorUnitOf(code))
                instruments->emplace(asciiUpper(symbol), unit->code);
        }
        instruments_ = std::move(instruments);
        // A new book drops the series read before the change, and the memos go with it because
        // they were worked out from those rates.
        book_ = std::make_shared<StoreRateBook>(store_);
        memos_.clear();
        stamp_ = stamp;
        valid_ = true;
    }
    std::map<int32_t, PurchaseRate> purchaseRates;
    std::map<int32_t, std::string> cash;
    if (StoreStatus status = store_.holdingCurrencies(portfolioId, purchaseRates, cash); !status.ok())
        return status;
    out.setInstrumentCurrencies(instruments_);
    for (const auto& [id, rate] : purchaseRates)
        out.setPurchaseRate(id, HoldingRate { rate.currency, rate.rate, rate.base });
    for (const auto& [id, code] : cash)
        out.setCashCurrency(id, code);
    // Memos are kept per base because the same currency has a different rate to each base.
    auto& memo = memos_[out.base()];
    if (!memo)
        memo = std::make_shared<HoldingCurrencies::RateMemo>();
    out.setRateBook(book_, memo);
    return {};
}

StoreStatus exportCurrencies(Store& store, BVDatabase& database, BVDatabaseConn* connection,
    int32_t portfolioId, const QLocale& locale, ExportCurrencies& out)
{
    out = ExportCurrencies {};
    if (!store.isOpen())
        return {};
    BVPortfolioItemList portfolios;
    database.getPortfolios(connection, portfolios);
    // The instruments' currencies are read once for every portfolio.
    StoreCurrencyCache cache(store);
    for (int i = 0; i < portfolios.count(); ++i) {
        const int32_t id = portfolios.portfolioAt(i)->id;
        if (portfolioId != 0 && id != portfolioId)
            continue;
        HoldingCurrencies currencies;
        if (StoreStatus status = cache.load(id, locale, 0, currencies); !status.ok())
            return status;
        // Holdings that cannot be read are the export's own failure, told by it right after.
        BVHoldingItemList holdings;
        if (database.getHoldings(connection, id, true, true, holdings) != BVDatabase::Ok)
            continue;
        bool mixed = store.portfolioCurrency(id).has_value();
        for (int j = 0; j < holdings.count(); ++j) {
            const BVHoldingItem& holding = *holdings.holdingAt(j);
            if (!currencies.isInBase(holding)) {
                out.holdingCurrency[holding.id] = currencies.currencyOf(holding);
                mixed = true;
            }
            if (auto rate = currencies.chosenPurchaseRate(holding))
                out.purchaseRate[holding.id] = *rate;
        }
        if (mixed)
            out.portfolioCurrency[id] = currencies.base();
    }
    return {};
}

std::vector<std::string> baseAndCashCurrencies(Store& store, BVDatabase& database, BVDatabaseConn* connection,
    const QLocale& locale, StoreStatus& status)
{
    status = {};
    // The set removes codes shared by several portfolios and gives the result its alphabetical
    // order.
    std::set<std::string> codes;
    BVPortfolioItemList portfolios;
    database.getPortfolios(connection, portfolios);
    for (int i = 0; i < portfolios.count(); ++i) {
        const int32_t id = portfolios.portfolioAt(i)->id;
        codes.insert(portfolioBaseCurrency(store, id, locale));
        std::map<int32_t, PurchaseRate> rates;
        std::map<int32_t, std::string> cash;
        if (store.isOpen()) {
            // A failed read does not end the loop: the other portfolios still add their codes, and
            // the status holds the last failure.
            if (StoreStatus read = store.holdingCurrencies(id, rates, cash); !read.ok())
                status = read;
        }
        for (const auto& [holding, code] : cash) {
            if (auto unit = majorUnitOf(code))
                codes.insert(unit->code);
        }
        // A purchase rate typed in an earlier base is carried over at that base's rates.
        for (const auto& [holding, rate] : rates) {
            if (auto unit = majorUnitOf(rate.base))
                codes.insert(unit->code);
        }
    }
    return { codes.begin(), codes.end() };
}
