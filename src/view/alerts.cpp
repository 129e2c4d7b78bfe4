/*
 * Finds held positions whose alert is on and announces those that are new since the last look.
 * announceNewAlerts runs the whole path: collectAlerts reads each portfolio and its holdings,
 * alertsOf filters them, AlertState::update compares the result with the remembered map, the sink
 * is told, and the map is saved. The state should be loaded before that, since an empty map makes
 * each priced alert count as new.
 */
#include "view/alerts.h"

#include "base/file_handle.h"
#include "base/messages.h"
#include "base/safe_save.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "data/portfolio.h"
#include "view/columns.h"

#include <charconv>
#include <sstream>

namespace {

// The first line of the state file; a later format gets another number.
constexpr std::string_view kHeader = "Bourselle alerts 1";

} // namespace

// None, and any value outside the enumeration, ends up at the empty string after the switch.
std::string alertName(AlertKind kind)
{
    switch (kind) {
    case AlertKind::StopLoss:
        return "Stop loss";
    case AlertKind::SellTarget:
        return "Sell target";
    case AlertKind::BuyTarget:
        return "Buy target";
    case AlertKind::None:
        break;
    }
    return {};
}

AlertKind alertOf(const BVHoldingItem& holding, const CellContext& context)
{
    // The Alert column is the one definition of an alert.
    return cellValue(holding, ColAlert, context).alert;
}

std::vector<PositionAlert> alertsOf(const std::vector<const BVHoldingItem*>& held,
    const std::string& portfolioName, const CellContext& context)
{
    std::vector<PositionAlert> out;
    for (const BVHoldingItem* holding : held) {
        // Cash and margin entries fail the cast and are skipped, as are sold positions.
        const auto* position = dynamic_cast<const BVStockHoldingItem*>(holding);
        if (!position || position->isSold())
            continue;
        const AlertKind kind = alertOf(*position, context);
        if (kind == AlertKind::None)
            continue;
        // Holds its own copies of the texts, so an alert stays valid after the holdings list it
        // came from is gone.
        PositionAlert alert;
        alert.holdingId = position->id;
        alert.portfolioId = position->portfolioId;
        alert.portfolioName = portfolioName;
        alert.symbol = position->name;
        alert.kind = kind;
        // "N/A" and an empty trade are no price.
        if (cellValue(*position, ColTrade, context).sign > 0)
            alert.price = cellText(*position, ColTrade, context);
        out.push_back(std::move(alert));
    }
    return out;
}

// Appends to out without clearing it. After a failure out may already hold the alerts of
// portfolios read earlier, so callers should ignore it then. A portfolioId that matches no
// portfolio gives true and adds nothing.
bool collectAlerts(BVDatabase& database, BVDatabaseConn* connection, int32_t portfolioId,
    const CellContext& context, std::vector<PositionAlert>& out, std::string* error)
{
    BVPortfolioItemList portfolios;
    if (database.getPortfolios(connection, portfolios) != BVDatabase::Ok) {
        if (error)
            *error = messageText(kMsgAlertPortfoliosUnreadable);
        return false;
    }
    for (int i = 0; i < portfolios.count(); ++i) {
        const BVPortfolioItem* portfolio = portfolios.portfolioAt(i);
        if (portfolioId != 0 && portfolio->id != portfolioId)
            continue;
        BVHoldingItemList holdings;
        if (database.getHoldings(connection, portfolio->id, true, false, holdings) != BVDatabase::Ok) {
            if (error)
                *error = formatMessage(kMsgAlertPositionsUnreadable, portfolio->name);
            return false;
        }
        // These pointers come from holdings and are used only within this round, while that list
        // is alive.
        std::vector<const BVHoldingItem*> held;
        for (int j = 0; j < holdings.count(); ++j)
            held.push_back(holdings.holdingAt(j));
        for (PositionAlert& alert : alertsOf(held, portfolio->name, context))
            out.push_back(std::move(alert));
    }
    return true;
}

std::string notificationTitle(const PositionAlert& alert)
{
    return formatMessage(kMsgAlertReached, alert.symbol, alertName(alert.kind));
}

std::string notificationBody(const PositionAlert& alert)
{
    return formatMessage(kMsgAlertPrice, alert.price, alert.portfolioName);
}

AlertState::AlertState(std::string path)
    : path_(std::move(path))
{
}

bool AlertState::load(std::string* error)
{
    // Cleared before anything can fail, so every early return leaves an empty state.
    on_.clear();
    File file;
    const FileOpenResult opened = openExistingFile(path_, FileAccess::Read, file);
    if (opened == FileOpenResult::Missing)
        return true;
    std::string bytes;
    if (opened != FileOpenResult::Ok || !file.readAll(bytes)) {
        if (error)
            *error = formatMessage(kMsgAlertFileUnreadable, path_);
        return false;
    }
    std::istringstream in(bytes);
    std::string line;
    // Lines are collected here and moved into on_ only after the last one was accepted; one bad
    // line therefore discards the whole file instead of leaving half a state.
    std::map<int32_t, AlertKind> read;
    bool first = true;
    // A file of zero bytes never enters the loop and counts as an empty state. A first line other
    // than the header falls through to the error below.
    while (std::getline(in, line)) {
        if (first) {
            first = false;
            if (line == kHeader)
                continue;
        } else {
            // "<holding id> <kind 1..3>"
            int32_t id = 0;
            int kind = 0;
            const char* begin = line.data();
            const char* end = begin + line.size();
            // from_chars skips no blanks and reports numbers out of range, so the form is strict:
            // "17 2" is holding 17 with SellTarget, while "17  2", "17 4", "0 2" or a blank line
            // make the file invalid. For a repeated id the last line wins.
            auto idEnd = std::from_chars(begin, end, id);
            if (idEnd.ec == std::errc() && idEnd.ptr < end && *idEnd.ptr == ' ') {
                auto kindEnd = std::from_chars(idEnd.ptr + 1, end, kind);
                if (kindEnd.ec == std::errc() && kindEnd.ptr == end && id > 0 && kind >= 1 && kind <= 3) {
                    read[id] = static_cast<AlertKind>(kind);
                    continue;
                }
            }
        }
        if (error)
            *error = formatMessage(kMsgAlertFileInvalid, path_);
        return false;
    }
    if (first && !bytes.empty()) {
        if (error)
            *error = formatMessage(kMsgAlertFileInvalid, path_);
        return false;
    }
    on_ = std::move(read);
    return true;
}

// Writes the form load reads, in order of holding id. The numbers of AlertKind are thus part of
// the file format and must not be reassigned. update never stores None, so each kind written lies
// within the 1 to 3 that load accepts.
bool AlertState::save(std::string* error) const
{
    std::string bytes(kHeader);
    bytes += '\n';
    for (const auto& [id, kind] : on_)
        bytes += std::to_string(id) + ' ' + std::to_string(static_cast<int>(kind)) + '\n';
    return saveFileSafely(path_, bytes, error);
}

std::vector<PositionAlert> AlertState::update(const std::vector<PositionAlert>& current)
{
    std::vector<PositionAlert> fresh;
    // Built apart from on_, because each alert must be compared with the state before this call. A
    // position missing from current is not carried over, which is what lets its alert be announced
    // again later.
    std::map<int32_t, AlertKind> now;
    for (const PositionAlert& alert : current) {
        // An alert without a price is also dropped from the state, so it counts as new once it has
        // one.
        if (alert.kind == AlertKind::None || alert.price.empty())
            continue;
        now[alert.holdingId] = alert.kind;
        auto before = on_.find(alert.holdingId);
        // With 17 remembered as SellTarget, 17 with SellTarget stays quiet and 17 with StopLoss is
        // new.
        if (before == on_.end() || before->second != alert.kind)
            fresh.push_back(alert);
    }
    on_ = std::move(now);
    return fresh;
}

std::vector<PositionAlert> announceNewAlerts(BVDatabase& database, BVDatabaseConn* connection,
    const CellContext& context, AlertState& state, INotificationSink* sink, std::string* error, bool* ok)
{
    // Set to false first, so that each early return reports failure without further care.
    if (ok)
        *ok = false;
    std::vector<PositionAlert> current;
    // When reading fails, the state is neither changed nor saved; a partial list would make unread
    // positions look as if their alerts had gone off.
    if (!collectAlerts(database, connection, 0, context, current, error))
        return {};
    std::vector<PositionAlert> fresh = state.update(current);
    if (sink)
        for (const PositionAlert& alert : fresh)
            sink->notify(notificationTitle(alert), notificationBody(alert));
    // Notifications are already out at this point, so the new alerts are returned even when saving
    // fails. The state in memory has moved on, but a later load from the old file can announce
    // them again.
    if (!state.save(error))
        return fresh;
    if (ok)
        *ok = true;
    return fresh;
}
