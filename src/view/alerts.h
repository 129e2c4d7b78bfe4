// Price-target alerts of held positions and the memory of which ones were already announced.
#pragma once

#include "view/cells.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BVDatabase;
class BVDatabaseConn;
class BVHoldingItem;

// "Stop loss", "Sell target", "Buy target"; empty for None.
std::string alertName(AlertKind kind);
AlertKind alertOf(const BVHoldingItem& holding, const CellContext& context);

// One held position whose alert is on.
struct PositionAlert {
    int32_t holdingId = 0;
    int32_t portfolioId = 0;
    std::string portfolioName;
    std::string symbol;
    AlertKind kind = AlertKind::None;
    std::string price; // the trade price as the list shows it; empty when the quote has none
};

// The positions among `held` whose alert is on, in list order.
std::vector<PositionAlert> alertsOf(const std::vector<const BVHoldingItem*>& held,
    const std::string& portfolioName, const CellContext& context);
// The held positions whose alert is on, of one portfolio (or of all when `portfolioId` is 0),
// portfolio by portfolio. False with a reason when the database cannot be read.
bool collectAlerts(BVDatabase& database, BVDatabaseConn* connection, int32_t portfolioId,
    const CellContext& context, std::vector<PositionAlert>& out, std::string* error = nullptr);

// Receives one desktop notification per newly reached target.
class INotificationSink {
public:
    virtual ~INotificationSink() = default;
    virtual void notify(const std::string& title, const std::string& body) = 0;
};

// "ACME: Sell target reached" and "Price 55.05 in portfolio Growth".
std::string notificationTitle(const PositionAlert& alert);
std::string notificationBody(const PositionAlert& alert);

// Which positions had which alert on when last looked at, kept in a small file beside the
// database (not inside it, so the database file format stays as it is). An alert announces
// itself once when it comes on; it stays quiet while it stays on, and announces itself again
// after it went off and came back (or when another target of the same position is reached).
class AlertState {
public:
    // `path`: DataFolder::alertStatePath().
    explicit AlertState(std::string path);

    // A missing file is an empty state. An unreadable or malformed file gives false with the
    // reason and leaves the state empty (so current alerts are announced once more).
    bool load(std::string* error = nullptr);
    // Safe save; the old file stays on failure.
    bool save(std::string* error = nullptr) const;

    // The alerts of `current` that were not on with the same target before; afterwards the
    // state holds exactly `current`. Alerts without a price are left out: a target cannot be
    // said to be reached before the quote has a trade price.
    std::vector<PositionAlert> update(const std::vector<PositionAlert>& current);

    const std::map<int32_t, AlertKind>& onAlerts() const { return on_; }

private:
    std::string path_;
    std::map<int32_t, AlertKind> on_;
};

// After a successful update: reads the alerts of every held position, sends one notification
// per newly reached target to `sink` (none when it is null, e.g. notifications turned off, yet
// the state still moves on, so turning them on again does not replay old crossings) and saves
// the state. Returns the newly reached ones; false in `ok` with the reason on failure.
std::vector<PositionAlert> announceNewAlerts(BVDatabase& database, BVDatabaseConn* connection,
    const CellContext& context, AlertState& state, INotificationSink* sink, std::string* error = nullptr,
    bool* ok = nullptr);
