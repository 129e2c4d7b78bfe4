// What every portfolio window shares with the others, handed down by the application object.
// Nothing here is owned by the windows.
#pragma once

#include <functional>
#include <string>

#include "market/service_settings.h"

class AlertState;
class BVDatabase;
class BVPrefs;
class BigChartsChartProvider;
class CImportWizard;
class ChartWindowList;
class Clock;
class IHttpTransport;
class INotificationSink;
class MessageSink;
class ProgramTasks;
class QPrinter;
class QWidget;
class Store;

struct WindowShared {
    WindowShared(BVDatabase& db, BVPrefs& settings, MessageSink& sink, ChartWindowList& charts,
        BigChartsChartProvider& provider, const Clock& time, const ServiceSettings& hosts,
        ProgramTasks& program)
        : database(db)
        , prefs(settings)
        , messages(sink)
        , chartWindows(charts)
        , chartProvider(provider)
        , clock(time)
        , services(hosts)
        , tasks(program)
    {
    }

    BVDatabase& database;
    BVPrefs& prefs;
    MessageSink& messages;
    ChartWindowList& chartWindows;
    BigChartsChartProvider& chartProvider;
    const Clock& clock;
    // The finance service hosts (section "Services" of the profile).
    ServiceSettings services;
    // The Update, the quote bar's quote and the backup copy, carried out by the program.
    ProgramTasks& tasks;
    // The data folder, ending with "/".
    std::string dataFolder;
    // This run's private folder for chart pages and print files, ending with "/"; removed at exit.
    std::string temporaryFolder;
    // Null: a fresh Qt transport for every download.
    IHttpTransport* transport = nullptr;
    // Which price-target alerts were already announced ("Bourselle.alerts"), shared by every
    // window so a crossing is announced once. Null: no alerts are looked at after an Update.
    AlertState* alertState = nullptr;
    // The companion store (not owned; closed when it could not be opened): the import and the
    // dividends window write to it, the summary reads the recorded dividends.
    Store* store = nullptr;
    // Where the notification of a reached target goes. Null: the desktop's notification
    // service, else a message of the system tray, else the status bar of the updating window.
    INotificationSink* notifier = nullptr;
    // Whether the internet (or the configured local service) can be reached; read about once a
    // second by every window.
    std::function<bool()> connectionProbe;
    // The export's save-file dialog: the chosen path, or "" when cancelled. Empty: the
    // platform's dialog.
    std::function<std::string(const std::string& startFolder)> chooseExportFile;
    // Opens a web page in the user's browser; false, with the reason, when no browser could be
    // started. Tests record the address instead.
    std::function<bool(const std::string& url, std::string& reason)> openUrl;
    // The import's open-file dialog: the chosen path, or "" when cancelled. Empty: the
    // platform's dialog.
    std::function<std::string(const std::string& startFolder)> chooseImportFile;
    // Runs the CSV import wizard (modal); empty: exec().
    std::function<int(CImportWizard& wizard)> runImportWizard;
    // The print dialog: false when cancelled. Empty: Qt's print dialog.
    std::function<bool(QPrinter& printer, QWidget* parent)> choosePrinter;
    // The start-up disclaimer: whether it is to be shown again. Empty: the about box in
    // disclaimer mode.
    std::function<bool(QWidget* parent, bool showAgain)> runDisclaimer;
    // The Options dialog's choice of market data source, carried out by the application (it
    // owns the live service); it reports its own failures. Empty: the choice is not offered.
    std::function<bool(ServiceSettings::Source source)> switchSource;
};
