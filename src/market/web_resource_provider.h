// The download-and-parse cycle shared by every market data provider.
#pragma once

#include "market/http_transport.h"
#include "market/service_settings.h"
#include "market/text_scan.h"

#include <string>
#include <string_view>

class CWebResourceProvider {
public:
    // `transport` is not owned; null means a fresh QtHttpTransport for every download.
    explicit CWebResourceProvider(IHttpTransport* transport = nullptr);
    virtual ~CWebResourceProvider() = default;
    CWebResourceProvider(const CWebResourceProvider&) = delete;
    CWebResourceProvider& operator=(const CWebResourceProvider&) = delete;

    // Produces the URL of the next page.
    virtual void buildUrl(std::string& url) = 0;
    // Asked after each parsed page; true fetches another one.
    virtual bool hasMorePages() { return false; }
    // Turns `content` into the provider's results.
    virtual void parse() { }

    // Runs the whole cycle; afterwards read isError(), errorText() and the results.
    void fetch();
    bool isError() const { return error_; }
    const std::string& errorText() const { return errorText_; }
    // The network's reason for the last failed download, kept apart from errorText(), whose
    // wording callers rely on; empty when there was none.
    const std::string& failureReason() const { return failureReason_; }
    // The HTTP status of the last page's answer; 0 when none arrived.
    int httpStatus() const { return httpStatus_; }

    // Downloads one URL into `content` (used by fetch).
    void download(const std::string& url);

    // The hosts the requests go to; until set, the built-in ones (no profile is read here: the
    // caller hands down the settings of its data folder).
    const ServiceSettings& settings() const { return settings_; }
    void setSettings(const ServiceSettings& settings) { settings_ = settings; }
    const std::string& url() const { return url_; }
    const std::string& content() const { return content_; }
    // Puts a document in place as if it had been downloaded, and rewinds; for parsing a text
    // that came from elsewhere.
    void setContent(std::string content)
    {
        content_ = std::move(content);
        position_ = 0;
    }
    int position() const { return position_; }

protected:
    void setError(const std::string& text)
    {
        error_ = true;
        errorText_ = text;
    }
    void clearError()
    {
        error_ = false;
        errorText_.clear();
        failureReason_.clear();
    }
    void clearErrorFlag() { error_ = false; }

    bool atMarker(std::string_view m) const { return textscan::atMarker(content_, position_, m); }
    bool skipPast(std::string_view m) { return textscan::skipPast(content_, position_, m); }
    bool skipPastNoCase(std::string_view m) { return textscan::skipPast(content_, position_, m, true); }
    bool readUntil(std::string_view m, std::string& out)
    {
        return textscan::readUntil(content_, position_, m, out);
    }
    bool readUntilNoCase(std::string_view m, std::string& out)
    {
        return textscan::readUntil(content_, position_, m, out, true);
    }
    bool readRest(std::string& out) const { return textscan::readRest(content_, position_, out); }

    IHttpTransport* transport() const { return transport_; }

    std::string failureReason_;
    int httpStatus_ = 0;
    std::string content_;
    int position_ = 0;
    std::string url_;

private:
    IHttpTransport* transport_; // not owned
    ServiceSettings settings_;
    bool error_ = false;
    std::string errorText_;
};

// True when the machine has a network interface up other than loopback, or when the simulated
// quote service is configured on this machine (then no outside network is needed).
bool isInternetConnected(const ServiceSettings& settings);

// Why the provider's last fetch failed, for the user: the live service's line when its answer
// was one ("Live market data unavailable: ..."), else the network's reason; may be empty.
std::string failureReasonOf(const CWebResourceProvider& provider);
// Whether an answer is the live service's failure, or came with a status that is not 2xx: a
// page that cannot be the document asked for, whatever it holds.
bool isFailureAnswer(const CWebResourceProvider& provider);

// The quote service's page of `symbol`, for the user's browser.
std::string quotePageUrl(const ServiceSettings& settings, const std::string& symbol);
// The maker's home page, for the user's browser.
std::string siteHomePageUrl(const ServiceSettings& settings);

// Percent-encodes text typed by the user for use in a query value (letters, digits and
// "-._~" stay; "^" of index symbols too, as the services expect it).
std::string encodeQueryValue(std::string_view text);
