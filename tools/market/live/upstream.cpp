#include "tools/market/live/upstream.h"

#include "market/service_settings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace live {

namespace {

    struct Running {
        QNetworkReply* reply = nullptr;
        QTimer timer;
        size_t index = 0;
        bool timedOut = false;
        bool tooLarge = false;
        bool active = true;
    };

} // namespace

std::string upstreamBaseUrl(const std::string& host)
{
    return (isLoopbackHost(host) ? "http://" : "https://") + host;
}

std::string encodeUpstreamValue(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

QtUpstreamClient::QtUpstreamClient()
{
    // Once, before any thread asks: the user's proxy settings apply to the public sources.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

std::vector<UpstreamReply> QtUpstreamClient::getAll(
    const std::vector<UpstreamRequest>& requests, int inFlight, int timeoutMs)
{
    std::vector<UpstreamReply> replies(requests.size());
    if (requests.empty())
        return replies;
    QNetworkAccessManager manager;
    QEventLoop loop;
    size_t next = 0;
    size_t done = 0;
    std::vector<std::unique_ptr<Running>> running;

    std::function<void()> startNext;
    auto finish = [&](Running* r) {
        UpstreamReply& out = replies[r->index];
        QNetworkReply* reply = r->reply;
        QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        out.timedOut = r->timedOut;
        out.status = code.isValid() ? code.toInt() : 0;
        if (!r->tooLarge && reply->isOpen()) {
            QByteArray rest = reply->readAll();
            out.body.append(rest.constData(), static_cast<size_t>(rest.size()));
        }
        int error = static_cast<int>(reply->error());
        bool transportFailure
            = error != 0 && (error < 200 || reply->error() == QNetworkReply::UnknownNetworkError);
        out.arrived = code.isValid() && !transportFailure && !r->timedOut && !r->tooLarge;
        out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
        out.retryAfter = reply->rawHeader("Retry-After").trimmed().toStdString();
        for (const auto& pair : reply->rawHeaderPairs()) {
            if (pair.first.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
                continue;
            for (const QByteArray& line : pair.second.split('\n')) {
                QByteArray nameValue = line.split(';').first().trimmed();
                if (nameValue.contains('='))
                    out.setCookies.push_back(nameValue.toStdString());
            }
        }
        r->timer.stop();
        r->active = false;
        r->reply = nullptr;
        reply->deleteLater();
        ++done;
        if (done == requests.size())
            loop.quit();
        else
            startNext();
    };
    startNext = [&] {
        while (next < requests.size()) {
            size_t active = 0;
            for (const auto& r : running)
                active += r->active;
            if (static_cast<int>(active) >= std::max(1, inFlight))
                return;
            const UpstreamRequest& req = requests[next];
            QUrl url(QString::fromStdString(req.url), QUrl::StrictMode);
            if (!url.isValid()
                || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
                ++next;
                ++done;
                if (done == requests.size())
                    loop.quit();
                continue;
            }
            QNetworkRequest request(url);
            request.setAttribute(
                QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            request.setMaximumRedirectsAllowed(3);
            request.setTransferTimeout(timeoutMs);
            for (const auto& [name, value] : req.headers)
                request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
            manager.setProxy(isLoopbackHost(url.host().toStdString())
                    ? QNetworkProxy(QNetworkProxy::NoProxy)
                    : QNetworkProxy(QNetworkProxy::DefaultProxy));
            auto r = std::make_unique<Running>();
            Running* raw = r.get();
            raw->index = next++;
            ++requests_;
            raw->reply = manager.get(request);
            raw->timer.setSingleShot(true);
            QObject::connect(&raw->timer, &QTimer::timeout, raw->reply, [raw] {
                raw->timedOut = true;
                raw->reply->abort();
            });
            raw->timer.start(timeoutMs);
            QObject::connect(raw->reply, &QNetworkReply::readyRead, raw->reply, [raw] {
                if (raw->reply->bytesAvailable() > kMaxBodyBytes) {
                    raw->tooLarge = true;
                    raw->reply->abort();
                }
            });
            QObject::connect(raw->reply, &QNetworkReply::finished, &loop, [raw, &finish] { finish(raw); });
            running.push_back(std::move(r));
        }
    };
    startNext();
    if (done < requests.size())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Replies still alive (none, unless the loop was left early) are aborted before the
    // manager goes.
    for (const auto& r : running)
        if (r->active && r->reply)
            r->reply->abort();
    return replies;
}

} // namespace live
