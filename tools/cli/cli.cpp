/*
 * Sets up and serves one run of a command: it opens the portfolio database for reading, or for
 * writing under the data-folder lock, and then looks up portfolios, holdings, preferences and
 * currencies for the commands. One of the two opening calls must succeed before db_ or conn_ is
 * used. Bad arguments leave as UsageError and other failures as CommandError, except that trouble
 * with the companion store during writing is only printed to standard error.
 */
#include "cli.h"

#include "analysis/holding_currencies_store.h"
#include "analysis/store_link.h"
#include "base/local_day.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "base/text.h"
#include "view/textformat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <ostream>
#include <vector>

Cli::Cli(std::ostream& out, DataFolder dataFolder, int64_t now, bool json)
    : out_(out)
    , dataFolder_(std::move(dataFolder))
    , clock_(now)
    , json_(json)
{
}

Cli::~Cli()
{
    // The link was built on both the database and the store, so it goes while they still exist.
    // The destructor is defined here because the header only declares StoreLink, and deleting it
    // needs the full type.
    storeLink_.reset();
}

BVGeneralPrefs& Cli::prefs()
{
    // Read when a command first needs them: most commands never do.
    if (!prefsLoaded_) {
        prefs_.setFile(dataFolder_.profilePath());
        prefs_.load();
        prefsLoaded_ = true;
    }
    return prefs_.general;
}

CellContext Cli::cells() const
{
    return CellContext(viewLocale(), clock_.now());
}

HoldingCurrencies Cli::currencies(int32_t portfolioId)
{
    // A store opened for writing is used as it is. When the file is missing, the store stays
    // closed and is passed on like that.
    if (!store_.isOpen())
        openStoreForReading();
    HoldingCurrencies out;
    const StoreStatus status
        = loadHoldingCurrencies(store_, portfolioId, viewLocale(), localDayOf(now()), out);
    if (!status.ok())
        throw CommandError(FailureMessage { messageText(kMsgCurrenciesUnreadable), status.reason }.joined());
    return out;
}

namespace {

// A pipe or a device in the database's place is refused before it is read: it would hang the
// command or feed it without end.
void refuseIfNotRegular(const std::string& path)
{
    // A missing path passes, because the callers deal with that case themselves.
    if (fileExists(path) && !isRegularFile(path))
        throw CommandError(formatMessage(kMsgDatabaseNotRegularFile, path));
}

} // namespace

void Cli::openForReading()
{
    std::string path = dataFolder_.databasePath();
    refuseIfNotRegular(path);
    if (!fileExists(path)) {
        // Nothing to read yet: read an empty database made in a temporary folder, so that a
        // reading command never writes into the data folder.
        emptyHome_ = std::make_unique<QTemporaryDir>();
        // The folder is a member because QTemporaryDir deletes it on destruction; it has to
        // outlast the database opened from it below.
        path = DataFolder(emptyHome_->path().toStdString()).databasePath();
        BVDatabase empty(path);
        if (empty.create() != BVDatabase::Ok)
            throw CommandError(formatMessage(kMsgCreateDatabaseFailed, path));
    }
    db_ = std::make_unique<BVDatabase>(path);
    db_->setClock(clock_);
    connect();
}

void Cli::openForWriting()
{
    // Named as the user calls it, whichever of its programs runs the command.
    lock_ = std::make_unique<InstanceLock>(dataFolder_.path(), "bourselle-cli");
    switch (lock_->tryAcquire()) {
    case InstanceLock::Result::Acquired:
        break;
    case InstanceLock::Result::HeldByOther: {
        // Without a usable process number, zero or less, the message gets an empty text in that
        // place.
        long pid = lock_->holderPid();
        throw CommandError(formatMessage(
            kMsgCliProgramRunning, pid > 0 ? formatMessage(kMsgCliProgramProcess, pid) : std::string()));
    }
    case InstanceLock::Result::Error:
        throw CommandError(formatMessage(kMsgCliLockFailed, lock_->errorText()));
    }
    // With the lock held no one else saves here: temporary files of saves are leftovers of
    // killed processes.
    removeSafeSaveLeftovers(dataFolder_.path());
    const std::string path = dataFolder_.databasePath();
    refuseIfNotRegular(path);
    db_ = std::make_unique<BVDatabase>(path);
    db_->setClock(clock_);
    // Results other than Failed are accepted because the file may well exist already;
    // openForReading() insists on Ok since its folder is new.
    if (db_->create() == BVDatabase::Failed)
        throw CommandError(formatMessage(kMsgCreateDatabaseFailed, path));
    connect();
    // Comes after connect(), because openStore() tells the link that the database is loaded.
    openStore();
}

void Cli::openStore()
{
    // Only the program makes the store; a command changes one that is there.
    const std::string path = dataFolder_.storePath();
    const StoreStatus status = store_.open(path, StoreAccess::Write);
    if (status.failure == StoreFailure::Missing)
        return;
    if (!status.ok()) {
        std::cerr << FailureMessage { formatMessage(kMsgStoreOpenFailed, path), status.reason }.joined()
                  << '\n';
        return;
    }
    storeLink_ = std::make_unique<StoreLink>(*db_, store_);
    storeLink_->setDatabaseLoaded();
    // Prints instead of throwing, so a store change that fails does not break off the command
    // whose database change caused it.
    storeLink_->onFailure = [](const StoreStatus& failure) {
        std::cerr << FailureMessage { messageText(kMsgStoreChangeFailed), failure.reason }.joined() << '\n';
    };
}

void Cli::openStoreForReading()
{
    const std::string path = dataFolder_.storePath();
    const StoreStatus status = store_.open(path, StoreAccess::Read);
    // Unlike openStore(), any failure but a missing file ends the command here.
    if (!status.ok() && status.failure != StoreFailure::Missing)
        throw CommandError(
            FailureMessage { formatMessage(kMsgStoreOpenFailed, path), status.reason }.joined());
}

void Cli::connect()
{
    conn_ = db_->connect(&window_);
    if (!conn_)
        throw CommandError(messageText(kMsgOpenDatabaseFailed));
}

BVPortfolioItem Cli::portfolio(const std::string& idOrName)
{
    BVPortfolioItemList list;
    db_->getPortfolios(conn_, list);
    const bool numeric = !idOrName.empty() && std::all_of(idOrName.begin(), idOrName.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    // Ids are tried over the whole list before names, so "12" finds the portfolio with id 12 even
    // if an earlier one is named "12", and the name only counts when no id fits. Ids are compared
    // as text, so "007" does not find id 7.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < list.count(); ++i) {
            auto* p = itemAt<BVPortfolioItem>(list, i);
            if (pass == 0 ? (numeric && std::to_string(p->id) == idOrName)
                          : asciiEqualsNoCase(p->name, idOrName)) {
                BVPortfolioItem copy;
                copy.copyPortfolioFrom(p);
                return copy;
            }
        }
    }
    throw CommandError(formatMessage(kMsgCliNoSuchPortfolio, idOrName));
}

std::unique_ptr<BVHoldingItem> Cli::holding(const std::string& idText)
{
    const int64_t id = parseWholeNumber(idText, "holding id");
    std::unique_ptr<BVHoldingItem> out;
    // The range is checked before the cast, as parseWholeNumber() lets through up to 18 digits:
    // 4294967297 cut to 32 bits would become 1 and find another holding.
    if (id <= 0 || id > INT32_MAX || db_->getHolding(conn_, static_cast<int32_t>(id), out) != BVDatabase::Ok
        || !out)
        throw CommandError(messageText(kMsgPositionGone));
    return out;
}

void Cli::leaveRecordsToExit()
{
    if (!db_)
        return;
    // The vector is allocated and never deleted, so no destructor runs for it or its databases at
    // exit. Afterwards db_ and conn_ are null, and db() and conn() must not be used.
    static auto* const left = new std::vector<std::unique_ptr<BVDatabase>>();
    conn_ = nullptr;
    left->push_back(std::move(db_));
}

std::string Cli::withReason(const std::string& message) const
{
    const std::string reason = db_ ? db_->lastErrorText() : std::string();
    return FailureMessage { message, reason }.joined();
}

void Cli::printJson(const QJsonValue& value)
{
    // A JSON document holds an array or an object; any other value is converted to an empty object
    // and prints as such.
    QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    out_ << doc.toJson(QJsonDocument::Indented).toStdString();
}

int64_t parseWholeNumber(const std::string& text, const std::string& what)
{
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so stoll cannot overflow. Signs
    // and blanks are refused as well. The cast matters because isdigit is undefined for negative
    // char values.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        throw UsageError(formatMessage(kMsgCliNotWholeNumber, what, text));
    return std::stoll(text);
}

std::optional<std::string> optionalPortfolio(Args& args)
{
    // rest() takes every positional, so finish() can no longer notice a surplus one; it is refused
    // here instead.
    const std::vector<std::string> rest = args.rest();
    if (rest.size() > 1)
        throw UsageError(formatMessage(kMsgCliUnexpectedArgument, rest[1]));
    if (rest.empty())
        return std::nullopt;
    requireUtf8(rest.front(), "PORTFOLIO");
    return rest.front();
}

int64_t parseDate(const std::string& text)
{
    const QDate date = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    // The length check refuses text that goes on after the date, such as a time, which Qt's ISO
    // parsing can accept.
    if (!date.isValid() || text.size() != 10)
        throw UsageError(formatMessage(kMsgCliBadDate, text));
    // The result depends on the local time zone: in New York, 2011-03-05 gives 1299301200, five
    // hours after midnight UTC.
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}
