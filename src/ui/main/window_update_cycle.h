// The portfolio window's dealings with time and the quote service: the connection watch (a
// read of the connection once a second; the probe has no signal to follow), the "Update"
// command with its weekly version check, the market line and the status bar. It reaches the
// window through the PortfolioWindow interface only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class DesktopNotifier;
class INotificationSink;
class PortfolioWindow;
class QSystemTrayIcon;
class QTimer;

class WindowUpdateCycle {
public:
    explicit WindowUpdateCycle(PortfolioWindow& window);
    ~WindowUpdateCycle();

    // The connection watch, from the window's start until it leaves the database.
    void startWatching();
    void stopWatching();
    // Reads the connection now and, when it changed, shows it in the status bar and refreshes
    // the command states.
    void checkConnection();
    bool isConnected() const { return connected_; }

    // "Update": refreshes every stored quote; ignored while the window already downloads.
    void update();
    // "Updated: ..." from the database; the market text follows from the second refresh on.
    void refreshMarketLine();
    // The connection text, then "  |  " and the market text when there is one, then
    // "  |  Last update failed" after a failed update until one succeeds.
    QString statusText() const;
    // Puts statusText() into the status bar.
    void showStatus();

private:
    // After a successful update: one notification per newly reached price target.
    void announceAlerts();
    // The notifier of the settings, or this window's desktop notifier.
    INotificationSink& notifier();

    PortfolioWindow& window_;
    QTimer* watch_ = nullptr; // owned by the window
    std::unique_ptr<DesktopNotifier> desktopNotifier_;
    QPointer<QSystemTrayIcon> tray_;
    // The notifications of this update that went to the status bar.
    QStringList statusNotes_;
    bool connected_ = false;
    bool firstDisplay_ = true;
    // The last Update of this window failed and no update has succeeded since.
    bool lastUpdateFailed_ = false;
    QString connectionText_;
    QString marketText_;
};
