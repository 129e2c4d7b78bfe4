/*
 * Runs the page cycle behind the market providers and builds some of the addresses used with it.
 * fetch() has the subclass build a URL, downloads it into content_, lets the subclass parse it
 * from position 0, and repeats while more pages are wanted. A failed download leaves its message,
 * reason and HTTP status behind for the free functions that explain failures.
 */
#include "market/web_resource_provider.h"

#include "base/messages.h"
#include "market/live_service.h"

#include <QByteArray>
#include <QNetworkInterface>

#include <memory>

CWebResourceProvider::CWebResourceProvider(IHttpTransport* transport)
    : transport_(transport)
{
}

void CWebResourceProvider::fetch()
{
    clearError();
    content_.clear();
    do {
        url_.clear();
        buildUrl(url_);
        position_ = 0;
        download(url_);
        // parse() runs after a failed download too, so an override that needs a page must check
        // isError() first.
        parse();
    } while (hasMorePages());
}

void CWebResourceProvider::download(const std::string& url)
{
    clearError();
    content_.clear();
    // Declared outside the block so that a transport made here lives until lastError() is read
    // below.
    std::unique_ptr<IHttpTransport> own;
    IHttpTransport* transport = transport_;
    if (!transport) {
        own = std::make_unique<QtHttpTransport>();
        transport = own.get();
    }
    if (!transport) {
        setError(messageText(kMsgErrorInit));
        return;
    }
    int status = 0;
    bool ok = transport->get(
        url, settings_.timeoutMs, [this](std::string_view chunk) { content_.append(chunk); }, &status,
        serviceHeaders(settings_));
    httpStatus_ = status;
    if (!ok) {
        setError(messageText(kMsgErrorFetching) + url);
        failureReason_ = transport->lastError();
    }
}

std::string failureReasonOf(const CWebResourceProvider& provider)
{
    std::string line = liveFailureLine(provider.content());
    return line.empty() ? provider.failureReason() : line;
}

bool isFailureAnswer(const CWebResourceProvider& provider)
{
    const int status = provider.httpStatus();
    // Status 0 means no answer arrived and does not count as a failure here; 404 does, and 204
    // does not unless the content holds the live service's failure line.
    return !liveFailureLine(provider.content()).empty() || (status != 0 && (status < 200 || status > 299));
}

bool isInternetConnected(const ServiceSettings& settings)
{
    // The simulated market on this machine needs no outside network; the live service does.
    if (settings.source != ServiceSettings::Source::Live && isLoopbackHost(settings.quoteHost))
        return true;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

std::string quotePageUrl(const ServiceSettings& settings, const std::string& symbol)
{
    // Encoding keeps the symbol inside its parameter: "A&B" is sent as "A%26B", while "^" stays as
    // it is.
    return serviceBaseUrl(settings.quoteHost) + "/q?s=" + encodeQueryValue(symbol);
}

std::string siteHomePageUrl(const ServiceSettings& settings)
{
    return serviceBaseUrl(settings.siteHost) + "/";
}

std::string encodeQueryValue(std::string_view text)
{
    // Bytes, not a QString: a symbol that is not UTF-8 is sent as it was typed.
    return QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()))
        .toPercentEncoding(QByteArrayLiteral("^"))
        .toStdString();
}
