/*
 * Runs a batch of GET requests side by side in the calling thread and blocks until every one has
 * an answer, a failure or a rejected URL. startNext() fills the free slots and send() issues one
 * request. finish() then either hands the slot to a redirect through followed() or stores the
 * result and starts the next request. The callbacks share the locals of getAll(), so they need
 * that call to be still running. The remaining functions build addresses, encode query values and
 * decide which redirects may be followed.
 */
#include "tools/market/live/upstream.h"

#include "market/service_settings.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace live {

namespace {

    struct Running {
        QNetworkRequest request; // the next one to send: the first, or where it was redirected
        QNetworkReply* reply = nullptr;
        QTimer timer;
        size_t index = 0;
        // Set before abort() is called, because abort() emits finished() and finish() then reads
        // the flag; tooLarge follows the same order.
        bool timedOut = false;
        bool tooLarge = false;
        QUrl current; // where the request goes now, after the redirects it followed
        QSet<QUrl> visited; // every place the request has been sent to
        int redirects = 0;
        bool redirectLoop = false;
        std::string redirectRefused;
        bool active = true;
    };

} // namespace

bool isAllowedRedirect(const std::string& from, const std::string& to)
{
    const QUrl a(QString::fromStdString(from));
    const QUrl b(QString::fromStdString(to));
    if (!a.isValid() || !b.isValid() || a.host().compare(b.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (isLoopbackHost(a.host().toStdString()))
        return a.scheme() == b.scheme() && a.port() == b.port();
    return b.scheme() == QLatin1String("https") && a.port(443) == b.port(443);
}

std::string upstreamBaseUrl(const std::string& host)
{
    return (isLoopbackHost(host) ? "http://" : "https://") + host;
}

std::string encodeUpstreamValue(const std::string& text)
{
    // Meant for a single value, not a whole query, since "&" and "=" are encoded too: "^GSPC"
    // becomes "%5EGSPC" and "EURUSD=X" becomes "EURUSD%3DX".
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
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
    // Held by pointer because the callbacks keep Running* while the vector grows. Finished entries
    // stay until the call returns: finish() can run inside the entry's own timer signal, where
    // destroying it would pull the timer away.
    std::vector<std::unique_ptr<Running>> running;

    // Declared ahead of their bodies because followed() calls send() and finish() calls
    // startNext().
    std::function<void()> startNext;
    std::function<void(Running*)> send;
    // Redirects are followed here, not by Qt: each one is judged first (isAllowedRedirect), and
    // a place already asked, or a fourth redirect, is a loop.
    auto followed = [&](Running* r, QNetworkReply* reply, int status) {
        if (r->timedOut || r->tooLarge || status < 300 || status > 399 || status == 304
            || !reply->hasRawHeader("Location"))
            return false;
        const QUrl target = r->current.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
        if (++r->redirects > kMaxRedirects || r->visited.contains(target)) {
            r->redirectLoop = true;
            return false;
        }
        if (!isAllowedRedirect(r->current.toString().toStdString(), target.toString().toStdString())) {
            r->redirectRefused = target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toStdString();
            return false;
        }
        // current has to change before send(), which picks the proxy from it. The request keeps
        // its headers, and the entry keeps its slot, index and running timer. The old reply is
        // deleted later because its finished() signal is still being delivered.
        r->current = target;
        r->visited.insert(target);
        r->request.setUrl(target);
        reply->deleteLater();
        send(r);
        return true;
    };
    auto finish = [&](Running* r) {
        UpstreamReply& out = replies[r->index];
        QNetworkReply* reply = r->reply;
        QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        out.status = code.isValid() ? code.toInt() : 0;
        if (followed(r, reply, out.status))
            return;
        out.timedOut = r->timedOut;
        out.redirectLoop = r->redirectLoop;
        out.redirectRefused = r->redirectRefused;
        if (!r->tooLarge && reply->isOpen()) {
            QByteArray rest = reply->readAll();
            out.body.append(rest.constData(), static_cast<size_t>(rest.size()));
        }
        // The reads on the way may not have seen it all at once; the whole body is what counts.
        if (out.body.size() > static_cast<size_t>(kMaxBodyBytes)) {
            r->tooLarge = true;
            out.body.clear();
        }
        out.tooLarge = r->tooLarge;
        int error = static_cast<int>(reply->error());
        // Qt reports HTTP error statuses with codes above 200, so a 404 (ContentNotFoundError,
        // 203) still counts as arrived with status 404; lower codes are network and proxy
        // failures.
        bool transportFailure
            = error != 0 && (error < 200 || reply->error() == QNetworkReply::UnknownNetworkError);
        out.arrived = code.isValid() && !transportFailure && !r->timedOut && !r->tooLarge && !out.redirectLoop
            && out.redirectRefused.empty();
        out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
        out.retryAfter = reply->rawHeader("Retry-After").trimmed().toStdString();
        for (const auto& pair : reply->rawHeaderPairs()) {
            if (pair.first.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
                continue;
            // Qt joins repeated Set-Cookie headers with line breaks: "A3=x; Path=/" and "B=y;
            // Secure" yield "A3=x" and "B=y", without their attributes.
            for (const QByteArray& line : pair.second.split('\n')) {
                QByteArray nameValue = line.split(';').first().trimmed();
                if (nameValue.contains('='))
                    out.setCookies.push_back(nameValue.toStdString());
            }
        }
        r->timer.stop();
        // Cleared before startNext(), which counts active entries and would otherwise find this
        // slot still taken.
        r->active = false;
        r->reply = nullptr;
        reply->deleteLater();
        ++done;
        if (done == requests.size())
            loop.quit();
        else
            startNext();
    };
    send = [&](Running* raw) {
        // The manager's proxy applies to requests made after it is set, so it is chosen anew
        // before every get().
        manager.setProxy(isLoopbackHost(raw->current.host().toStdString())
                ? QNetworkProxy(QNetworkProxy::NoProxy)
                : QNetworkProxy(QNetworkProxy::DefaultProxy));
        ++requests_;
        raw->reply = manager.get(raw->request);
        // The reply is the connection's context, so the connection ends with that reply, and a
        // redirect's send() connects the same timer to the new one.
        QObject::connect(&raw->timer, &QTimer::timeout, raw->reply, [raw] {
            raw->timedOut = true;
            raw->reply->abort();
        });
        QObject::connect(raw->reply, &QNetworkReply::readyRead, raw->reply, [raw] {
            // Nothing is read before finish(), so bytesAvailable() is all of the body received and
            // still held.
            if (raw->reply->bytesAvailable() > kMaxBodyBytes) {
                raw->tooLarge = true;
                raw->reply->abort();
            }
        });
        QObject::connect(raw->reply, &QNetworkReply::finished, &loop, [raw, &finish] { finish(raw); });
    };
    startNext = [&] {
        while (next < requests.size()) {
            size_t active = 0;
            for (const auto& r : running)
                active += r->active;
            // An inFlight of zero or less counts as one; otherwise nothing would start and the
            // loop would wait for ever.
            if (static_cast<int>(active) >= std::max(1, inFlight))
                return;
            const UpstreamRequest& req = requests[next];
            QUrl url(QString::fromStdString(req.url), QUrl::StrictMode);
            if (!url.isValid()
                || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
                ++next;
                // A rejected URL keeps its default reply (not arrived, status 0) and must count as
                // done, or the loop would wait for an answer that never comes.
                ++done;
                if (done == requests.size())
                    loop.quit();
                continue;
            }
            auto r = std::make_unique<Running>();
            Running* raw = r.get();
            raw->request.setUrl(url);
            raw->request.setAttribute(
                QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            // This limit restarts whenever data moves, so an answer that trickles in is bounded by
            // the timer below instead.
            raw->request.setTransferTimeout(timeoutMs);
            // Qt's own check of compressed answers fails them as unreadable at 10 MB; the size
            // limit applies to what the answer unpacks to, and names it.
            raw->request.setDecompressedSafetyCheckThreshold(-1);
            for (const auto& [name, value] : req.headers)
                raw->request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
            raw->index = next++;
            raw->current = url;
            raw->visited.insert(url);
            raw->timer.setSingleShot(true);
            // One time-out for the request and the redirects it follows.
            raw->timer.start(timeoutMs);
            running.push_back(std::move(r));
            send(raw);
        }
    };
    startNext();
    // If every URL was rejected, quit() came before exec() and had no effect, so the loop must not
    // be entered.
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
