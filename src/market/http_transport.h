// The HTTP client behind every provider, and its QtNetwork implementation.
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ServiceSettings;

// Header fields sent with a request besides the transport's own: (name, value).
using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

class IHttpTransport {
public:
    using ChunkSink = std::function<void(std::string_view chunk)>;

    virtual ~IHttpTransport() = default;
    // GET `url`; hands the body to `onChunk` piece by piece while pending events are
    // dispatched. True when a response arrived completely, whatever its HTTP status (stored
    // in `status`); false when there was no answer, it broke off or it timed out.
    // `headers` go with the request (the live service's key).
    virtual bool get(const std::string& url, int timeoutMs, const ChunkSink& onChunk, int* status,
        const RequestHeaders& headers = {})
        = 0;
    // GET `url` into the file at `path` (written safely); true only for a complete 2xx answer.
    virtual bool download(
        const std::string& url, const std::string& path, int timeoutMs, const RequestHeaders& headers = {})
        = 0;
    // Why the last get or download failed, in the network's own words ("Connection refused");
    // empty when it did not fail or the transport cannot tell.
    virtual std::string lastError() const { return {}; }
};

// A transport over QtNetwork. Each object owns its own QNetworkAccessManager, so a transport
// made for one download is that download's session. Needs a QCoreApplication.
class QtHttpTransport : public IHttpTransport {
public:
    explicit QtHttpTransport(qint64 maxBodyBytes = kMaxBodyBytes);
    ~QtHttpTransport() override;

    bool get(const std::string& url, int timeoutMs, const ChunkSink& onChunk, int* status,
        const RequestHeaders& headers = {}) override;
    bool download(const std::string& url, const std::string& path, int timeoutMs,
        const RequestHeaders& headers = {}) override;
    std::string lastError() const override { return lastError_; }

    // Largest piece read at once.
    static constexpr int kChunkSize = 4095;
    // A body larger than this is broken off and the download fails: no answer of the
    // services comes near it, and an endless stream must not eat the memory.
    static constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

private:
    struct Session;
    std::unique_ptr<Session> session_;
    qint64 maxBodyBytes_;
    std::string lastError_;
};

// The headers every request to the hosts of `settings` carries: the live service's key when
// there is one.
RequestHeaders serviceHeaders(const ServiceSettings& settings);
