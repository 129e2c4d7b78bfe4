#include "app/application.h"

#include "base/files.h"

#include "app/backup.h"
#include "app/web_browser.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_shared.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>

using namespace Qt::StringLiterals;

namespace {

// How long a second start waits for a first one that is still starting.
constexpr int kActivationWaitMs = 5000;

} // namespace

CBourselleApp::CBourselleApp(DataFolder dataFolder, MessageSink* messages)
    : folder_(std::move(dataFolder))
    , lock_(folder_.path())
    , alertState_(folder_.alertStatePath())
    , liveService_(folder_.path())
    , tasks_(folder_)
    , messages_(messages ? messages : &boxes_)
{
}

CBourselleApp::~CBourselleApp()
{
    mainWindow_.reset();
    database_.reset();
}

CBourselleApp::Guard CBourselleApp::takeInstanceGuard()
{
    const QString name = SingleInstanceServer::serverName(folder_.path());
    if (lock_.tryAcquire() == InstanceLock::Result::HeldByOther) {
        // The other program may still be starting: wait a bounded time for it to listen.
        activateRunningInstance(name, kActivationWaitMs);
        return Guard::OtherRunning;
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
    database_ = std::make_unique<BVDatabase>(path);
    if (database_->create() == BVDatabase::Failed) {
        messages_->error(formatMessage(kMsgCreateDatabaseFailed, path));
        database_.reset();
        return false;
    }
    return true;
}

bool CBourselleApp::backupDatabase()
{
    const BackupResult result = ::backupDatabase(folder_);
    if (!result.ok)
        messages_->error(formatMessage(result.messageId, result.argument), result.reason);
    return result.ok;
}

CMainWindow* CBourselleApp::createMainWindow()
{
    shared_ = std::make_unique<WindowShared>(*database_, prefs_, *messages_, chartWindows_, chartProvider_,
        SystemClock::shared(), services_, tasks_);
    shared_->dataFolder = folder_.path();
    // Chart pages, images and print files of this run live in a private folder that goes with
    // the run; nothing in the data folder is ever deleted as "temporary".
    shared_->temporaryFolder = folder_.temporaryFolder();
    shared_->alertState = &alertState_;
    shared_->openUrl = openInBrowser;
    shared_->switchSource = [this](ServiceSettings::Source source) { return switchSource(source); };
    chartProvider_.setSettings(services_);
    mainWindow_ = std::make_unique<CMainWindow>(*shared_);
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
    shared_.reset();
    database_.reset();
    server_.close();
    liveService_.stop();
    lock_.release();
    if (!failed)
        prefs_.save();
}

int CBourselleApp::run()
{
    if (takeInstanceGuard() == Guard::OtherRunning)
        return 0;
    loadPrefs();
    startMarketData();
    if (!openDatabase())
        return 1;
    if (!backupDatabase())
        return 1;
    CMainWindow* window = createMainWindow();
    QEventLoop loop;
    QObject::connect(window, &CMainWindow::exited, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    shutDown();
    return 0;
}
