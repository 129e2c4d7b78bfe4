#include "app/web_browser.h"

#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace {

// What Qt logs on this thread while the browser is being started. Other threads' messages go on
// to the handler that was installed before.
thread_local QStringList* captured = nullptr;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (captured) {
        captured->append(text);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

bool openInBrowser(const std::string& url, std::string& reason)
{
    QStringList messages;
    captured = &messages;
    previousHandler = qInstallMessageHandler(captureMessage);
    const bool opened = QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    qInstallMessageHandler(previousHandler);
    captured = nullptr;
    reason = opened ? std::string() : messages.join(QLatin1Char('\n')).toStdString();
    return opened;
}
