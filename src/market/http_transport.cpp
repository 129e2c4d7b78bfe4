#include "market/http_transport.h"

#include "base/messages.h"
#include "base/safe_save.h"
#include "market/live_service.h"
#include "market/service_key.h"
#include "market/service_settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

struct QtHttpTransport::Session {
    QNetworkAccessManager manager;
};

QtHttpTransport::QtHttpTransport(qint64 maxBodyBytes)
    : session_(std::make_unique<Session>())
    , maxBodyBytes_(maxBodyBytes)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

QtHttpTransport::~QtHttpTransport() = default;

namespace {

// Builds the request. Names under ".localhost" are dialled on 127.0.0.1 without asking a
// resolver; the Host header keeps the name so one local server can tell the sites apart.
QNetworkRequest makeRequest(
    const std::string& url, int timeoutMs, const RequestHeaders& headers, QNetworkAccessManager& manager)
{
    QUrl target(QString::fromStdString(url), QUrl::TolerantMode);
    QNetworkRequest request;
    std::string hostHeader;
    QString host = target.host().toLower();
    if (host.endsWith(QStringLiteral(".localhost"))) {
        hostHeader = host.toStdString();
        if (target.port() != -1) {
            hostHeader += ':';
            hostHeader += std::to_string(target.port());
        }
        target.setHost(QStringLiteral("127.0.0.1"));
    }
    request.setUrl(target);
    if (!hostHeader.empty())
        request.setRawHeader("Host", QByteArray::fromStdString(hostHeader));
    for (const auto& [name, value] : headers)
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    request.setTransferTimeout(timeoutMs > 0 ? timeoutMs : ServiceSettings::kDefaultTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A loopback service must never be sent through the user's proxy.
    manager.setProxy(isLoopbackHost(target.host().toStdString())
            ? QNetworkProxy(QNetworkProxy::NoProxy)
            : QNetworkProxy(QNetworkProxy::DefaultProxy));
    return request;
}

// Errors below 200 are about the connection (refused, reset, time-out, proxy); the others
// carry an HTTP answer whose body still goes to the caller.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    int code = static_cast<int>(error);
    return code != 0 && (code < 200 || error == QNetworkReply::UnknownNetworkError);
}

// Runs the reply to its end, handing every piece of the body to `onChunk`.
bool runReply(QNetworkReply* reply, qint64 maxBodyBytes, const IHttpTransport::ChunkSink& onChunk,
    int* status, std::string& reason)
{
    QEventLoop loop;
    qint64 total = 0;
    bool tooLarge = false;
    auto drain = [&] {
        char buffer[QtHttpTransport::kChunkSize];
        while (!tooLarge && reply->bytesAvailable() > 0) {
            qint64 n = reply->read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            total += n;
            if (total > maxBodyBytes) {
                tooLarge = true;
                reply->abort();
                break;
            }
            onChunk(std::string_view(buffer, static_cast<size_t>(n)));
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::AllEvents);
    drain();
    QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status)
        *status = code.isValid() ? code.toInt() : 0;
    if (tooLarge) {
        reason = formatMessage(kMsgAnswerTooLarge, maxBodyBytes);
        return false;
    }
    if (!code.isValid() || isTransportFailure(reply->error())) {
        // Only the transfer time-out cancels a reply here; Qt's own words for it ("Operation
        // canceled") would mislead.
        reason = reply->error() == QNetworkReply::OperationCanceledError
            ? std::string(messageText(kMsgServiceTimedOut))
            : reply->errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

bool QtHttpTransport::get(const std::string& url, int timeoutMs, const ChunkSink& onChunk, int* status,
    const RequestHeaders& headers)
{
    if (status)
        *status = 0;
    lastError_.clear();
    QUrl check(QString::fromStdString(url), QUrl::TolerantMode);
    if (!check.isValid() || check.scheme() != QLatin1String("http")) {
        lastError_ = messageText(kMsgNotHttpAddress);
        return false;
    }
    QNetworkReply* reply = session_->manager.get(makeRequest(url, timeoutMs, headers, session_->manager));
    bool ok = runReply(reply, maxBodyBytes_, onChunk, status, lastError_);
    reply->deleteLater();
    return ok;
}

bool QtHttpTransport::download(
    const std::string& url, const std::string& path, int timeoutMs, const RequestHeaders& headers)
{
    std::string body;
    int status = 0;
    if (!get(
            url, timeoutMs, [&](std::string_view chunk) { body.append(chunk); }, &status, headers))
        return false;
    if (status < 200 || status > 299) {
        // The live service says what failed upstream; that is the reason to give.
        lastError_ = liveFailureLine(body);
        if (lastError_.empty())
            lastError_ = formatMessage(kMsgHttpStatus, status);
        return false;
    }
    if (!saveFileSafely(path, body)) {
        lastError_ = formatMessage(kMsgDownloadNotSaved, path);
        return false;
    }
    return true;
}

RequestHeaders serviceHeaders(const ServiceSettings& settings)
{
    if (settings.serviceKey.empty())
        return {};
    return { { kServiceKeyHeader, settings.serviceKey } };
}
