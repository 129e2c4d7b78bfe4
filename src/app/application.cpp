#include "app/application.h"

#include "base/paths.h"
#include "base/safe_save.h"

#include "analysis/store_link.h"
#include "app/web_browser.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "tasks/backup.h"
#include "ui/common/wheel_guard.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How long a start waits for the data folder: for a program that is still starting to listen,
// or for a command-line command to finish.
constexpr int kLockWaitMs = 5000;
// Between two looks at the lock and the program's socket.
constexpr int kLockPollMs = 100;

} // namespace

CBourselleApp::CBourselleApp(DataFolder dataFolder, MessageSink* messages)
    : folder_(std::move(dataFolder))
    , lock_(folder_.path())
    , alertState_(folder_.alertStatePath())
    , liveService_(folder_.path())
    , tasks_(folder_)
    , messages_(messages ? messages : &boxes_)
    , lockWaitMs_(kLockWaitMs)
{
    // Every window the program opens: a wheel scrolls the page, not the list under the pointer.
    if (auto* app = QCoreApplication::instance())
        installWheelFocusGuard(*app);
}

CBourselleApp::~CBourselleApp()
{
    mainWindow_.reset();
    storeLink_.reset();
    database_.reset();
}

CBourselleApp::Guard CBourselleApp::takeInstanceGuard()
{
    const QString name = SingleInstanceServer::serverName(folder_.path());
    if (lock_.tryAcquire() == InstanceLock::Result::HeldByOther) {
        // A program answers on its socket as soon as it holds the lock; a command-line command
        // never does, and lets go of the lock within moments. So: whichever comes first.
        QDeadlineTimer deadline(lockWaitMs_);
        for (;;) {
            if (activateRunningInstance(name, 0))
                return Guard::OtherRunning;
            if (lock_.tryAcquire() != InstanceLock::Result::HeldByOther)
                break;
            if (deadline.hasExpired()) {
                const long pid = lock_.holderPid();
                const std::string holder = lock_.holderName();
                messages_->error(pid > 0 && !holder.empty() ? formatMessage(kMsgDataFolderBusy, holder, pid)
                                                            : messageText(kMsgDataFolderBusyUnknown));
                return Guard::Busy;
            }
            QThread::msleep(
                static_cast<unsigned long>(std::min<qint64>(kLockPollMs, deadline.remainingTime())));
        }
    }
    // Holding the lock (or unable to use it at all, when the folder cannot be written; start-up
    // then reports the database it cannot create).
    if (lock_.isHeld()) {
        server_.listen(name);
        // Nobody else saves here now: a temporary file of a save is a leftover of a process
        // that was killed while saving.
        removeSafeSaveLeftovers(folder_.path());
    }
    QObject::connect(
        &server_, &SingleInstanceServer::activationRequested, &server_, [this] { raiseMainWindow(); });
    return Guard::First;
}

void CBourselleApp::loadPrefs()
{
    prefs_.setFile(folder_.profilePath());
    prefs_.load();
    services_ = ServiceSettings::load(folder_.profilePath());
    if (std::string error; !alertState_.load(&error))
        messages_->warning(messageText(kMsgAlertStateUnreadable), error);
}

void CBourselleApp::startMarketData()
{
    if (services_.source != ServiceSettings::Source::Live)
        return;
    if (!liveService_.ensureRunning(services_))
        messages_->warning(messageText(kMsgLiveServiceUnavailable), liveService_.errorText());
}

bool CBourselleApp::switchSource(ServiceSettings::Source source)
{
    if (source == services_.source)
        return true;
    if (!ServiceSettings::saveSource(source, folder_.profilePath())) {
        messages_->error(messageText(kMsgSourceNotSaved), folder_.profilePath());
        return false;
    }
    services_ = ServiceSettings::load(folder_.profilePath());
    bool ok = true;
    if (services_.source == ServiceSettings::Source::Live) {
        ok = liveService_.ensureRunning(services_);
        if (!ok)
            messages_->warning(messageText(kMsgLiveServiceUnavailable), liveService_.errorText());
    } else {
        liveService_.stop();
    }
    chartProvider_.setSettings(services_);
    if (shared_)
        shared_->services = services_;
    return ok;
}

bool CBourselleApp::openDatabase()
{
    const std::string path = folder_.databasePath();
    // A pipe would hang the start for good and a device (a link to /dev/zero) would be copied
    // without end by the backup.
    if (fileExists(path) && !isRegularFile(path)) {
        messages_->error(formatMessage(kMsgDatabaseNotRegularFile, path));
        return false;
    }
    database_ = std::make_unique<BVDatabase>(path);
    if (database_->create() == BVDatabase::Failed) {
        messages_->error(formatMessage(kMsgCreateDatabaseFailed, path));
        database_.reset();
        return false;
    }
    return true;
}

void CBourselleApp::openStore()
{
    const std::string path = folder_.storePath();
    // Only the holder of the data folder's lock writes the store.
    const StoreStatus status = store_.open(path, lock_.isHeld() ? StoreAccess::Create : StoreAccess::Read);
    if (!status.setAsidePath.empty())
        messages_->warning(formatMessage(kMsgStoreSetAside, path, status.setAsidePath), status.reason);
    else if (!status.ok() && status.failure != StoreFailure::Missing)
        messages_->warning(formatMessage(kMsgStoreOpenFailed, path), status.reason);
    storeLink_ = std::make_unique<StoreLink>(*database_, store_);
    storeLink_->onFailure = [this](const StoreStatus& failure) {
        messages_->warning(messageText(kMsgStoreChangeFailed), failure.reason);
    };
}

bool CBourselleApp::backupDatabase()
{
    const BackupResult result = ::backupDatabase(folder_);
    if (result.ok) {
        if (result.storeFailure)
            messages_->warning(result.storeFailure->text, result.storeFailure->reason);
        return true;
    }
    messages_->error(formatMessage(result.messageId, result.argument), result.reason);
    // A full disk must not keep the user from the portfolios; the copy is a safety the user
    // may choose to go without, for this start.
    return messages_->question(messageText(kMsgOpenWithoutBackup), MessageSink::Answer::No)
        == MessageSink::Answer::Yes;
}

CMainWindow* CBourselleApp::createMainWindow()
{
    shared_ = std::make_unique<WindowShared>(
        *database_, prefs_, *messages_, chartWindows_, chartProvider_, clock_, services_, tasks_);
    shared_->dataFolder = folder_.path();
    // Chart pages, images and print files of this run live in a private folder that goes with
    // the run; nothing in the data folder is ever deleted as "temporary".
    shared_->temporaryFolder = folder_.temporaryFolder();
    shared_->alertState = &alertState_;
    shared_->store = &store_;
    shared_->openUrl = openInBrowser;
    shared_->switchSource = [this](ServiceSettings::Source source) { return switchSource(source); };
    chartProvider_.setSettings(services_);
    windows_ = std::make_unique<WindowGroup>(*shared_, CMainWindow::secondaryWindowFactory(*shared_));
    mainWindow_ = std::make_unique<CMainWindow>(*shared_, *windows_);
    // The window's connection has read the file: the store may now tell current rows from
    // rows of holdings that another program deleted.
    if (storeLink_ && !mainWindow_->startFailed())
        storeLink_->setDatabaseLoaded();
    return mainWindow_.get();
}

void CBourselleApp::raiseMainWindow()
{
    CMainWindow* window = mainWindow_.get();
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void CBourselleApp::shutDown()
{
    const bool failed = mainWindow_ && mainWindow_->startFailed();
    mainWindow_.reset();
    // Windows that closed themselves are deleted now, while what they refer to still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windows_.reset();
    shared_.reset();
    storeLink_.reset();
    database_.reset();
    store_.close();
    server_.close();
    liveService_.stop();
    lock_.release();
    if (!failed)
        prefs_.save();
}

int CBourselleApp::run()
{
    switch (takeInstanceGuard()) {
    case Guard::First:
        break;
    case Guard::OtherRunning:
        return 0;
    case Guard::Busy:
        return 1;
    }
    loadPrefs();
    if (!openDatabase())
        return 1;
    openStore();
    if (!backupDatabase())
        return 1;
    // Only once the start cannot fail any more: the live service keeps its key in the data
    // folder, and a start that ends here would leave nothing for it to serve.
    startMarketData();
    CMainWindow* window = createMainWindow();
    QEventLoop loop;
    QObject::connect(windows_.get(), &WindowGroup::exited, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    // The window closes itself when it cannot open the database, after saying so.
    const bool failed = window->startFailed();
    shutDown();
    return failed ? 1 : 0;
}
