// The program's side of what its windows ask of it (see ui/main/program_tasks.h).
#pragma once

#include "base/data_folder.h"
#include "ui/main/program_tasks.h"

// Serves the windows' update, quote and backup requests behind the ProgramTasks interface. The
// data folder is its sole state, held by value so that backups don't depend on the caller's
// object; database, settings, clock and transport come in as arguments of the calls that need
// them.
class ProgramTaskRunner final : public ProgramTasks {
public:
    explicit ProgramTaskRunner(DataFolder folder);

    UpdateOutcome runUpdate(BVDatabase& database, BVDatabaseConn* connection, BVGeneralPrefs& prefs,
        const ServiceSettings& settings, const Clock& clock, IHttpTransport* transport, Store* store,
        const std::vector<std::string>& extraCurrencies) override;
    std::string fetchQuoteBarText(const std::string& typed, const ServiceSettings& settings,
        const QLocale& locale, IHttpTransport* transport) override;
    std::optional<std::string> nextBackupName(FailureMessage& failure) const override;
    std::optional<FailureMessage> backupTo(const std::string& target) const override;

private:
    DataFolder folder_;
};
