// Desktop notifications: the freedesktop notification service on the session bus, else a
// message of the system tray, else a line in the status bar.
#pragma once

#include "view/alerts.h"

#include <QDBusConnection>
#include <QString>

#include <functional>

class QSystemTrayIcon;

class DesktopNotifier : public INotificationSink {
public:
    // How the last notification was delivered.
    enum class Route { None, NotificationService, TrayMessage, StatusBar };

    // `bus`: the session bus (a test hands its own). `tray`: a tray icon to show a message
    // with when the desktop has a tray (it is shown then), or null (not owned). `statusLine`: shows a text in
    // the window's status bar.
    DesktopNotifier(
        QDBusConnection bus, QSystemTrayIcon* tray, std::function<void(const QString&)> statusLine);

    void notify(const std::string& title, const std::string& body) override;

    Route lastRoute() const { return lastRoute_; }
    // The reason the notification service was not used last time, for a look in a debugger or
    // a test; empty when it was used.
    const QString& lastServiceError() const { return lastServiceError_; }

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

private:
    bool sendToService(const QString& title, const QString& body);

    QDBusConnection bus_;
    QSystemTrayIcon* tray_; // not owned
    std::function<void(const QString&)> statusLine_;
    Route lastRoute_ = Route::None;
    QString lastServiceError_;
};
