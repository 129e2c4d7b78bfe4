/*
 * Passes the windows' requests on to the free functions of the tasks layer, adding the data folder
 * for backups. A backup takes two calls: nextBackupName finds a free name, and backupTo copies to
 * the name it is given.
 */
#include "app/program_task_runner.h"

#include "tasks/backup.h"
#include "tasks/update_cycle.h"

ProgramTaskRunner::ProgramTaskRunner(DataFolder folder)
    : folder_(std::move(folder))
{
}

UpdateOutcome ProgramTaskRunner::runUpdate(BVDatabase& database, BVDatabaseConn* connection,
    BVGeneralPrefs& prefs, const ServiceSettings& settings, const Clock& clock, IHttpTransport* transport,
    Store* store, const std::vector<std::string>& extraCurrencies)
{
    // Without the leading :: the name would find this member, which would call itself without end.
    return ::runUpdate(database, connection, prefs, settings, clock, transport, store, extraCurrencies);
}

std::string ProgramTaskRunner::fetchQuoteBarText(const std::string& typed, const ServiceSettings& settings,
    const QLocale& locale, IHttpTransport* transport)
{
    return ::fetchQuoteBarText(typed, settings, locale, transport);
}

std::optional<std::string> ProgramTaskRunner::nextBackupName(FailureMessage& failure) const
{
    std::string target;
    if (findBackupFileName(folder_, target))
        return target;
    failure = FailureMessage { formatMessage(kMsgNoBackupName, folder_.backupFolder()), {} };
    return std::nullopt;
}

std::optional<FailureMessage> ProgramTaskRunner::backupTo(const std::string& target) const
{
    const BackupResult result = backupDatabaseTo(folder_, target);
    // A copied database can still return a message, that of the store's copy; nullopt means no
    // failure was reported.
    if (result.ok)
        return result.storeFailure;
    return FailureMessage { formatMessage(result.messageId, result.argument), result.reason };
}
