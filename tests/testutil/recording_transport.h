// The real HTTP transport with a record of every URL that goes through it.
#pragma once

#include "market/http_transport.h"

#include <string>
#include <vector>

class RecordingTransport : public IHttpTransport {
public:
    bool get(const std::string& url, int timeoutMs, const ChunkSink& onChunk, int* status,
        const RequestHeaders& headers) override
    {
        urls.push_back(url);
        return inner.get(url, timeoutMs, onChunk, status, headers);
    }
    bool download(const std::string& url, const std::string& path, int timeoutMs,
        const RequestHeaders& headers) override
    {
        urls.push_back(url);
        return inner.download(url, path, timeoutMs, headers);
    }
    // How many of the URLs asked for contain `part`.
    int countWith(const std::string& part) const
    {
        int n = 0;
        for (const std::string& u : urls)
            n += u.find(part) != std::string::npos;
        return n;
    }

    QtHttpTransport inner;
    std::vector<std::string> urls;
};
