#include "ui/common/desktop_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// A call to the service must never hold the window up for long.
constexpr int kCallTimeoutMs = 2000;

} // namespace

DesktopNotifier::DesktopNotifier(
    QDBusConnection bus, QSystemTrayIcon* tray, std::function<void(const QString&)> statusLine)
    : bus_(std::move(bus))
    , tray_(tray)
    , statusLine_(std::move(statusLine))
{
}

void DesktopNotifier::notify(const std::string& title, const std::string& body)
{
    const QString summary = QString::fromStdString(title);
    const QString text = QString::fromStdString(body);
    if (sendToService(summary, text)) {
        lastRoute_ = Route::NotificationService;
        return;
    }
    if (tray_ && QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
        // A message needs its icon in the tray.
        tray_->show();
        tray_->showMessage(summary, text, QSystemTrayIcon::Information);
        lastRoute_ = Route::TrayMessage;
        return;
    }
    if (statusLine_)
        statusLine_(summary + u"  "_s + text);
    lastRoute_ = Route::StatusBar;
}

bool DesktopNotifier::sendToService(const QString& title, const QString& body)
{
    lastServiceError_.clear();
    if (!bus_.isConnected()) {
        lastServiceError_ = u"no session bus"_s;
        return false;
    }
    const QString service = QLatin1StringView(kService);
    const QString path = QLatin1StringView(kPath);
    QDBusConnectionInterface* busInterface = bus_.interface();
    if (!busInterface || !busInterface->isServiceRegistered(service).value()) {
        // Services may be started on demand; ask the bus whether it knows how.
        if (!busInterface || !busInterface->activatableServiceNames().value().contains(service)) {
            lastServiceError_ = u"no notification service on the session bus"_s;
            return false;
        }
    }

    // Servers that understand markup in the body would read "<" and "&" in a symbol or a
    // portfolio name as markup; the texts are the user's, so they go as plain text.
    QString shownBody = body;
    QDBusMessage capabilities = QDBusMessage::createMethodCall(service, path, service, u"GetCapabilities"_s);
    const QDBusReply<QStringList> caps = bus_.call(capabilities, QDBus::Block, kCallTimeoutMs);
    if (caps.isValid() && caps.value().contains(u"body-markup"_s))
        shownBody = body.toHtmlEscaped();

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, u"Notify"_s);
    call << u"Bourselle"_s // app_name
         << 0u // replaces_id
         << u"io.github.bourselle.bourselle"_s // app_icon
         << title << shownBody << QStringList() // actions
         << QVariantMap { { u"desktop-entry"_s, u"io.github.bourselle.bourselle"_s } }
         << -1; // expire_timeout
    const QDBusReply<uint> reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) {
        lastServiceError_ = reply.error().message();
        return false;
    }
    return true;
}
