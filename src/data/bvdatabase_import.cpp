// The database's batch of import changes, saved once.
#include "data/bvdatabase.h"
#include "data/bvdatabase_operation.h"
#include "data/symbol_rule.h"

#include <map>
#include <set>

namespace {

// The name a new portfolio takes: its own, or with " (2)", " (3)", ... when that is taken.
template <typename Taken> std::string freeName(const std::string& name, Taken taken)
{
    // A name that is free is kept as it is. When "Main" and "Main (2)" are both taken, the loop
    // tries 2, then 3, and returns "Main (3)".
    if (!taken(name))
        return name;
    for (int n = 2;; ++n) {
        std::string candidate = name + " (" + std::to_string(n) + ")";
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace

// The steps run in order on the live records, so a later step can build on an earlier one: a
// positive reference is a stored id, a negative one points at an earlier step of this batch. Each
// case fills its entry in results and notes which portfolio it changed. Purging, stamping and the
// single save wait until the last step has succeeded. After a failure the entries already filled
// name records that were taken back, so results count only with Ok.
BVDatabase::Result BVDatabase::applyImport(
    BVDatabaseConn* connection, const std::vector<ImportStep>& steps, std::vector<ImportStepResult>& results)
{
    // Sized before the first return, since the lookups below test a step index against this size.
    results.assign(steps.size(), ImportStepResult {});
    Operation op(*this, connection, true);
    if (!op.allowed())
        return Failed;
    if (steps.empty())
        return Ok;
    // Every step is carried out on the records; the first that cannot be takes all back by
    // reading the file again, which still holds the state before the batch.
    std::map<int32_t, int32_t> heldPartOfLot; // lot -> the holding that holds its unsold shares
    std::set<int32_t> touched;
    std::vector<int32_t> addedPortfolios;
    // Turns a step's portfolio reference into a stored id, or 0 when there is none. Reference -1
    // means step 0 and -3 means step 2; the step must be one that adds a portfolio.
    auto portfolioOf = [&](int32_t ref) -> int32_t {
        if (ref > 0)
            return findPortfolio(ref) ? ref : 0;
        // Widened to 64 bits so that the lowest int32 value can be negated. Reference 0 gives -1,
        // which becomes a huge size_t and fails the bound test.
        const size_t step = size_t(-(int64_t(ref) + 1));
        return step < results.size() && steps[step].kind == ImportStep::AddPortfolio ? results[step].id : 0;
    };
    // Finds the holding that now has the unsold shares of a lot. The map is asked first, because
    // after a partial sale the lot's own id belongs to the sold part.
    auto lotHolding = [&](int32_t ref) -> int32_t {
        if (auto it = heldPartOfLot.find(ref); it != heldPartOfLot.end())
            return it->second;
        if (ref > 0)
            return ref;
        const size_t step = size_t(-(int64_t(ref) + 1));
        return step < results.size() && steps[step].kind == ImportStep::AddStock ? results[step].id : 0;
    };
    auto fail = [&](Result result) {
        revertToFile();
        return result;
    };

    for (size_t i = 0; i < steps.size(); ++i) {
        const ImportStep& step = steps[i];
        ImportStepResult& result = results[i];
        switch (step.kind) {
        case ImportStep::AddPortfolio: {
            if (!nextIdAvailable(lastPortfolioId_))
                return fail(Failed);
            auto copy = std::make_unique<BVPortfolioItem>();
            step.newPortfolio.copyPortfolioTo(copy.get());
            // The clash test also sees portfolios added earlier in this batch, so two new ones
            // called "Main" become "Main" and "Main (2)".
            copy->name
                = freeName(step.newPortfolio.name, [this](const std::string& n) { return nameClash(n, 0); });
            copy->id = ++lastPortfolioId_;
            result.id = copy->id;
            result.portfolioName = copy->name;
            addedPortfolios.push_back(copy->id);
            portfolios_.add(std::move(copy));
            break;
        }
        case ImportStep::AddStock: {
            const int32_t portfolioId = portfolioOf(step.portfolio);
            if (portfolioId == 0)
                return fail(NotFound);
            const BVStockHoldingItem& p = step.position;
            // The cast turns a negative mgnEquity into a huge number, so one comparison refuses
            // both ends of the range. A sale date of 0 skips the date test.
            if (!isValidSymbol(p.name) || static_cast<uint32_t>(p.mgnEquity) > 100
                || (p.saleDate > 0 && p.saleDate < p.purchaseDate))
                return fail(Failed);
            if (!nextIdAvailable(lastHoldingId_) || !quoteIdAvailableFor(p.name))
                return fail(Failed);
            BVStockInfoItem* record = findOrCreateQuote(p.name);
            auto stored = std::make_unique<BVStockHoldingItem>();
            p.copyEnteredValuesTo(*stored);
            stored->portfolioId = portfolioId;
            stored->quoteId = record->id;
            // Takes the cache's spelling of the symbol, not the one in the step.
            stored->name = record->name;
            ++record->refCount;
            stored->id = ++lastHoldingId_;
            result.id = stored->id;
            holdings_.add(std::move(stored));
            touched.insert(portfolioId);
            break;
        }
        case ImportStep::AddCash:
        case ImportStep::AddMargin: {
            const int32_t portfolioId = portfolioOf(step.portfolio);
            if (portfolioId == 0)
                return fail(NotFound);
            if (!nextIdAvailable(lastHoldingId_))
                return fail(Failed);
            std::unique_ptr<BVAmountHoldingItem> entry;
            if (step.kind == ImportStep::AddCash)
                entry = std::make_unique<BVCashHoldingItem>();
            else
                entry = std::make_unique<BVMarginHoldingItem>();
            entry->portfolioId = portfolioId;
            entry->name = step.description;
            entry->setAmountCents(step.amount);
            entry->id = ++lastHoldingId_;
            result.id = entry->id;
            holdings_.add(std::move(entry));
            touched.insert(portfolioId);
            break;
        }
        case ImportStep::Sell: {
            const int32_t id = lotHolding(step.lot);
            auto* position = dynamic_cast<BVStockHoldingItem*>(findHolding(id));
            if (!position)
                return fail(NotFound);
            if (position->isSold())
                return fail(AlreadySold);
            if (step.qty == 0 || step.qty > position->qty || step.price == 0
                || (step.date > 0 && step.date < position->purchaseDate))
                return fail(Failed);
            // The sold part keeps the record and its id, and the rest becomes a new holding.
            // Selling 30 of the 100 shares in lot 12 leaves 12 with 30 sold; the new id holds 70,
            // and the next sale from lot 12 goes there.
            if (step.qty < position->qty) {
                if (!nextIdAvailable(lastHoldingId_))
                    return fail(Failed);
                // As a sale in the window: the rest takes its share of the buy commission
                // rounded down, the sold part the remainder.
                auto rest = std::make_unique<BVStockHoldingItem>();
                // Copied before the sale values are set below, so the rest stays unsold.
                position->copyStockTo(rest.get());
                rest->qty = position->qty - step.qty;
                // Needs the full quantity, so position->qty is reduced only later. With commission
                // 999 and 33 of 100 shares sold, the rest takes 999 * 67 / 100 = 669 and the sold
                // part keeps 330, so no cent is lost. The 64-bit product cannot overflow.
                const uint32_t restCommission
                    = static_cast<uint32_t>(uint64_t(position->buyCommision) * rest->qty / position->qty);
                rest->buyCommision = restCommission;
                position->buyCommision -= restCommission;
                rest->id = ++lastHoldingId_;
                result.rest = rest->id;
                holdings_.add(std::move(rest));
                heldPartOfLot[step.lot] = result.rest;
            } else {
                // Nothing is left to sell, so a later sale from this lot gets 0 instead of the
                // sold holding.
                heldPartOfLot[step.lot] = 0;
            }
            position->salePricePerShare = step.price;
            position->qty = step.qty;
            position->saleCommision = step.commission;
            position->saleDate = step.date;
            result.id = id;
            touched.insert(position->portfolioId);
            break;
        }
        case ImportStep::Unsell: {
            auto* position = dynamic_cast<BVStockHoldingItem*>(findHolding(step.holding));
            if (!position)
                return fail(NotFound);
            if (!position->isSold())
                return fail(NotSold);
            // Here lot is the plain id of a held rest to merge back, the reverse of the split: 30
            // and 70 shares become 100 again and the commissions add up. Naming the sold holding
            // itself ends in AlreadySold.
            if (step.lot != 0) {
                auto* rest = dynamic_cast<BVStockHoldingItem*>(findHolding(step.lot));
                if (!rest)
                    return fail(NotFound);
                if (rest->isSold())
                    return fail(AlreadySold);
                position->qty += rest->qty;
                position->buyCommision += rest->buyCommision;
                holdings_.remove(rest->id);
            }
            position->salePricePerShare = 0;
            position->saleCommision = 0;
            position->saleDate = 0;
            result.id = step.holding;
            touched.insert(position->portfolioId);
            break;
        }
        case ImportStep::Remove: {
            BVHoldingItem* h = findHolding(step.holding);
            if (!h)
                return fail(NotFound);
            // Noted before the removal, because h must not be used once its record has left the
            // list.
            touched.insert(h->portfolioId);
            holdings_.remove(step.holding);
            result.id = step.holding;
            break;
        }
        }
    }
    // Runs after all steps, so a symbol whose last position is removed by one step and added again
    // by a later one keeps its cached quote.
    purgeUnusedQuotes();
    // New portfolios leave the set, so they keep their imported modified time and get no second
    // event.
    for (int32_t id : addedPortfolios)
        touched.erase(id);
    for (int32_t id : touched)
        touch(id);
    // One event per portfolio instead of one per holding (holding id 0): a window refills its
    // lists once, however many rows the import brought.
    std::vector<BVDatabaseEvent> events;
    for (int32_t id : addedPortfolios)
        events.emplace_back(id, 0, BVDatabaseEvent::PortfolioAdded);
    for (int32_t id : touched)
        events.emplace_back(id, 0, BVDatabaseEvent::HoldingChanged);
    return finishChange(op, addedPortfolios.empty() ? NotifyHoldings : NotifyPortfolios, events);
}
