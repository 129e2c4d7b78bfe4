// The application object: runs the program's life in one pass and owns what the windows share
// (database, settings, data folder, chart provider, open chart windows, message boxes).
#pragma once

#include "app/program_task_runner.h"
#include "app/single_instance.h"
#include "base/clock.h"
#include "base/data_folder.h"
#include "base/instance_lock.h"
#include "market/chart_provider.h"
#include "market/live_service.h"
#include "market/service_settings.h"
#include "store/store.h"
#include "ui/common/chart_window_list.h"
#include "ui/common/message_box_sink.h"
#include "view/alerts.h"
#include "view/prefs.h"

#include <memory>
#include <string>

class BVDatabase;
class CMainWindow;
class MessageSink;
class StoreLink;
class WindowGroup;
struct WindowShared;

class CBourselleApp {
public:
    // `messages` (not owned) replaces the message boxes when given.
    explicit CBourselleApp(DataFolder dataFolder, MessageSink* messages = nullptr);
    ~CBourselleApp();
    CBourselleApp(const CBourselleApp&) = delete;
    CBourselleApp& operator=(const CBourselleApp&) = delete;

    // The whole life: single-instance check, settings, database, backup, the main window until
    // it exits, then the database and the lock are let go and the settings saved. The process's
    // exit code: 0, or 1 when start-up failed (also when the main window could not open the
    // database) or another process kept the data folder.
    int run();

    // ---- the steps of run, also for tests
    enum class Guard { First, OtherRunning, Busy };
    // Takes the data-folder lock. A program that holds it is asked to come to the front
    // (OtherRunning). Any other holder (a command-line command) is waited for up to the lock
    // wait; when it still holds the folder then, an error names it (Busy).
    Guard takeInstanceGuard();
    // How long a start waits for a holder of the lock that is not a program window.
    void setLockWait(int milliseconds) { lockWaitMs_ = milliseconds; }
    // The settings, and the memory of the alerts already announced (a warning when it cannot
    // be read: the alerts that are on are then announced once more).
    void loadPrefs();
    // With the live source, makes sure the live market service runs for the whole run. When it
    // cannot be had, a warning says why and the program goes on: every download then fails
    // with its own message, and the stored quotes stay.
    void startMarketData();
    // The Options dialog's choice of source: stored in the profile, the live service started or
    // stopped, and every window's requests sent to the new hosts. A failure is shown with its
    // reason; false then, and the source stays as it was when it could not be stored.
    bool switchSource(ServiceSettings::Source source);
    // Creates the database file when there is none (message 2048 on failure). A database path
    // that holds something other than a regular file (a pipe, a device, a folder) is refused
    // before anything reads it.
    bool openDatabase();
    // Opens the companion store, making it when missing (read-only when the data folder's lock
    // could not be taken). A failure is shown with its reason and the program goes on without
    // the store; a damaged or foreign file is renamed aside and a new store made.
    void openStore();
    // The start-up copy into the backup folder (messages 2126, 2127, 2128 on failure, the
    // system's reason as detail). After a failure the user may still open the database without
    // a backup: a question whose default is No; No (false) ends the start. The store's copy
    // beside it may fail on its own: a warning says why, the start goes on.
    bool backupDatabase();
    // Creates and starts the main window; the database must be open.
    CMainWindow* createMainWindow();
    // Lets go of the window, the database and the lock, then saves the settings unless the
    // first connection failed.
    void shutDown();

    BVDatabase* database() const { return database_.get(); }
    Store& store() { return store_; }
    BVPrefs& prefs() { return prefs_; }
    AlertState& alertState() { return alertState_; }
    ChartWindowList& chartWindows() { return chartWindows_; }
    BigChartsChartProvider& chartProvider() { return chartProvider_; }
    CMainWindow* mainWindow() const { return mainWindow_.get(); }
    // The portfolio windows (made with the main window).
    WindowGroup* windows() const { return windows_.get(); }
    WindowShared* shared() const { return shared_.get(); }
    const DataFolder& dataFolder() const { return folder_; }
    const ServiceSettings& services() const { return services_; }
    SingleInstanceServer& instanceServer() { return server_; }

    // Brings the main window (or the modal dialog over it) to the front, restored if minimised.
    void raiseMainWindow();

private:
    DataFolder folder_;
    InstanceLock lock_;
    SingleInstanceServer server_;
    BVPrefs prefs_;
    AlertState alertState_;
    ServiceSettings services_;
    LiveServiceProcess liveService_;
    std::unique_ptr<BVDatabase> database_;
    Store store_;
    std::unique_ptr<StoreLink> storeLink_; // goes before the database and the store
    BigChartsChartProvider chartProvider_;
    ChartWindowList chartWindows_;
    SystemClock clock_;
    ProgramTaskRunner tasks_;
    MessageBoxSink boxes_;
    MessageSink* messages_;
    int lockWaitMs_;
    std::unique_ptr<WindowShared> shared_;
    std::unique_ptr<WindowGroup> windows_;
    std::unique_ptr<CMainWindow> mainWindow_;
};
