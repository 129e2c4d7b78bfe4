/*
 * Carries out a previewed import: the ticked, valid rows become one list of steps, the database
 * applies that list in a single call, and the store then logs the outcome. Steps refer to things
 * that do not exist yet by negative references, -(step index + 1), while positive ones are ids
 * already stored. The results come back by step index, which is how the log and the dividends
 * learn the new ids. Everything that can refuse the import is checked before the database call.
 * The two currency functions serve the choice of a new portfolio's base currency.
 */
#include "import/csv_commit.h"

#include "base/local_day.h"
#include "base/text.h"
#include "data/bvdatabase.h"
#include "data/currency.h"
#include "data/exchange_rates.h"
#include "import/sale_matching.h"

#include <algorithm>
#include <map>

std::optional<std::string> proposedBaseCurrency(const CsvPreview& preview)
{
    // The most named wins; on a tie the one named first.
    std::vector<std::pair<std::string, int>> counts;
    // Counting is done in the major unit: rows naming USD, GBX and GBP give USD 1 and GBP 2, so
    // GBP is proposed. Rows with an unknown currency are passed over.
    for (const PreviewRow& row : preview.rows) {
        if (!row.valid || row.currency.empty())
            continue;
        const std::optional<CurrencyUnit> unit = majorUnitOf(trimBlanks(row.currency));
        if (!unit || !isCurrencyCode(unit->code))
            continue;
        auto it = std::find_if(
            counts.begin(), counts.end(), [&](const auto& c) { return c.first == unit->code; });
        if (it == counts.end())
            counts.emplace_back(unit->code, 1);
        else
            ++it->second;
    }
    if (counts.empty())
        return std::nullopt;
    // max_element returns the first of equal maxima, and `counts` is in order of first mention,
    // which gives the tie rule.
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first;
}

std::optional<std::string> readBaseCurrency(std::string_view typed)
{
    // Both spellings have to be tested. "GBp" in upper case is the valid code GBP, so only the
    // text as typed shows that pence were meant; "GBX" is turned away because its major unit has
    // another code.
    const std::string text = trimBlanks(typed);
    const std::string code = asciiUpper(text);
    if (!isCurrencyCode(code))
        return std::nullopt;
    // "GBp" is pence as sources write it, "GBX" in any case too.
    for (const std::string& form : { text, code }) {
        const std::optional<CurrencyUnit> unit = majorUnitOf(form);
        if (!unit || unit->code != code || unit->minorDigits != 0)
            return std::nullopt;
    }
    return code;
}

CsvCommitResult commitImport(BVDatabase& db, BVDatabaseConn* connection, Store& store,
    const CsvPreview& preview, const ImportContext& context, const ImportTarget& target,
    const std::string& source, const std::string& profileName, int64_t now)
{
    CsvCommitResult result;
    const std::string file = source;
    if (!preview.problem.empty()) {
        result.failure = { formatMessage(kMsgImportFailed, file), preview.problem };
        return result;
    }
    if (target.portfolioId == 0 && !target.baseCurrency.empty() && !readBaseCurrency(target.baseCurrency)) {
        result.failure = { formatMessage(kMsgImportFailed, file),
            formatMessage(kMsgImportBadBaseCurrency, target.baseCurrency) };
        return result;
    }
    // Tested before the database is touched, so a store that cannot take the log stops the import
    // while nothing has changed.
    if (!store.isWritable()) {
        result.failure = { formatMessage(kMsgImportFailed, file),
            formatMessage(kMsgImportNeedsStore, messageText(kMsgStoreReasonNotOpen)) };
        return result;
    }
    // The matching is worked out again from the rows as they are ticked now; the preview keeps
    // only its verdicts, not the lots chosen.
    const SaleMatch m = matchAll(preview.rows, context);

    std::vector<ImportStep> steps;
    int32_t portfolioRef = target.portfolioId;
    if (target.portfolioId == 0) {
        ImportStep add;
        add.kind = ImportStep::AddPortfolio;
        add.newPortfolio.name = target.newPortfolioName;
        add.newPortfolio.create = now;
        add.newPortfolio.modified = now;
        steps.push_back(std::move(add));
        // Refers to step 0, the portfolio added just above: -(0 + 1).
        portfolioRef = -1;
    }
    // Lots of the file get their step once their buy is planned.
    std::vector<int32_t> lotRef(m.lots.size(), 0);
    // SIZE_MAX as row marks a lot that is already stored, so its holding id can be used at once.
    for (size_t k = 0; k < m.lots.size(); ++k)
        if (m.lots[k].row == SIZE_MAX)
            lotRef[k] = m.lots[k].ref;
    std::map<size_t, size_t> lotOfRow;
    for (size_t k = 0; k < m.lots.size(); ++k)
        if (m.lots[k].row != SIZE_MAX)
            lotOfRow[m.lots[k].row] = k;

    struct RowSteps {
        size_t row;
        std::vector<size_t> steps;
    };
    std::vector<RowSteps> done;
    struct PendingDividend {
        size_t row;
        size_t lot;
    };
    std::vector<PendingDividend> dividends;
    // Follows the matching order, not the file order: a sale reads lotRef of its lots, and a lot
    // of the file gets its reference only when its buy has had its turn.
    for (size_t i : m.order) {
        const PreviewRow& row = preview.rows[i];
        if (!row.ticked || !row.valid)
            continue;
        RowSteps made { i, {} };
        switch (row.kind) {
        case RowKind::Buy: {
            ImportStep s;
            s.kind = ImportStep::AddStock;
            s.portfolio = portfolioRef;
            s.position.name = row.symbol;
            s.position.qty = row.qty;
            s.position.buyPricePerShare = row.price;
            s.position.buyCommision = row.commission;
            s.position.purchaseDate = localMidnightOf(row.day);
            s.position.comment = row.description;
            // Must be taken before the step is appended. With a new portfolio as step 0, the first
            // buy is step 1 and gets -2.
            lotRef[lotOfRow.at(i)] = -static_cast<int32_t>(steps.size()) - 1;
            made.steps.push_back(steps.size());
            steps.push_back(std::move(s));
            break;
        }
        case RowKind::Sell: {
            if (m.pieces[i].empty())
                continue;
            // The commission goes with the first lot sold; the others carry none.
            bool first = true;
            for (const SalePiece& piece : m.pieces[i]) {
                ImportStep s;
                s.kind = ImportStep::Sell;
                s.lot = lotRef[piece.lot];
                s.qty = piece.qty;
                s.price = row.price;
                s.commission = first ? row.commission : 0;
                // A stored lot may carry a time of day. One bought at 15:30 and sold the same day
                // would otherwise be sold at midnight, before its purchase.
                s.date = std::max(localMidnightOf(row.day), m.lots[piece.lot].purchaseDate);
                first = false;
                made.steps.push_back(steps.size());
                steps.push_back(std::move(s));
            }
            break;
        }
        case RowKind::Deposit: {
            ImportStep s;
            s.kind = ImportStep::AddCash;
            s.portfolio = portfolioRef;
            s.amount = static_cast<uint32_t>(row.amount);
            // The cash step is given no date, so without a description the day is kept as its
            // text.
            s.description = row.description.empty() ? isoDayText(row.day) : row.description;
            made.steps.push_back(steps.size());
            steps.push_back(std::move(s));
            break;
        }
        case RowKind::Dividend:
            // A dividend makes no database step. It waits with its lot until the holding's id is
            // known from the results.
            if (std::optional<size_t> lot = dividendLot(m, row))
                dividends.push_back({ i, *lot });
            else
                continue;
            break;
        default:
            break;
        }
        done.push_back(std::move(made));
    }

    std::vector<ImportStepResult> results;
    const BVDatabase::Result r = db.applyImport(connection, steps, results);
    if (r != BVDatabase::Ok) {
        result.failure = { formatMessage(kMsgImportFailed, file), db.lastErrorText() };
        return result;
    }
    // For a new portfolio, step 0 was the one that added it, so its result holds the id.
    result.portfolioId = target.portfolioId ? target.portfolioId : results[0].id;
    if (target.portfolioId == 0)
        result.portfolioName = results[0].portfolioName;
    else {
        BVPortfolioItem p;
        db.getPortfolio(connection, target.portfolioId, p);
        result.portfolioName = p.name;
    }
    result.added = static_cast<int>(done.size());
    result.skipped = static_cast<int>(preview.rows.size()) - result.added;

    ImportRecord record;
    record.entry.portfolioId = result.portfolioId;
    record.entry.time = now;
    record.entry.source = source;
    record.entry.added = result.added;
    record.entry.skipped = result.skipped;
    record.entry.note = profileName;
    record.fileDigest = preview.fileDigest;
    if (target.portfolioId == 0 && !target.baseCurrency.empty()) {
        record.portfolioCurrency = target.baseCurrency;
        for (size_t s = 0; s < steps.size(); ++s)
            if (steps[s].kind == ImportStep::AddCash)
                record.cashCurrencies.emplace_back(results[s].id, target.baseCurrency);
    }
    // The rows were collected in carry-out order; the log lists them in file order.
    std::sort(done.begin(), done.end(), [](const RowSteps& a, const RowSteps& b) { return a.row < b.row; });
    for (const RowSteps& d : done)
        record.rows.push_back({ preview.rows[d.row].line, preview.rows[d.row].fingerprint });
    // Changes are logged in step order. The step that adds a portfolio leaves no change entry.
    for (size_t s = 0; s < steps.size(); ++s) {
        switch (steps[s].kind) {
        case ImportStep::AddStock:
        case ImportStep::AddCash:
            record.changes.push_back({ ImportChangeKind::Added, results[s].id, 0 });
            break;
        case ImportStep::Sell:
            record.changes.push_back({ ImportChangeKind::Sold, results[s].id, results[s].rest });
            break;
        default:
            break;
        }
    }
    std::vector<ImportDividend> paid;
    for (const PendingDividend& d : dividends) {
        const PreviewRow& row = preview.rows[d.row];
        int32_t ref = lotRef[d.lot];
        // Turns a negative reference back into its step: -2 gives results[1].
        const int32_t holding = ref > 0 ? ref : results[size_t(-(int64_t(ref) + 1))].id;
        DividendReceived dividend;
        dividend.day = row.day;
        dividend.amountCents = row.amount;
        dividend.currency = row.currency;
        paid.push_back({ holding, result.portfolioId, dividend });
    }
    // The database save already stands here, so a failure goes to logFailure and ok() stays true.
    if (StoreStatus status = store.recordImport(record, paid); !status.ok())
        result.logFailure = status.reason;
    return result;
}
