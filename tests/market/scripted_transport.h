// A transport that answers from a script instead of the network, and records what it was asked.
#pragma once

#include "market/http_transport.h"

#include <map>
#include <string>
#include <vector>

class ScriptedTransport : public IHttpTransport {
public:
    struct Answer {
        bool ok = true;
        int status = 200;
        std::string body;
    };

    bool get(const std::string& url, int timeoutMs, const ChunkSink& onChunk, int* status,
        const RequestHeaders& = {}) override
    {
        urls.push_back(url);
        timeouts.push_back(timeoutMs);
        Answer a = fallback;
        if (!sequence.empty()) {
            a = sequence.front();
            sequence.erase(sequence.begin());
        } else if (auto it = byUrl.find(url); it != byUrl.end()) {
            a = it->second;
        }
        // Hand the body over in small pieces, as a network read would.
        for (size_t i = 0; i < a.body.size(); i += 7)
            onChunk(std::string_view(a.body).substr(i, 7));
        if (status)
            *status = a.ok ? a.status : 0;
        return a.ok;
    }
    bool download(const std::string& url, const std::string&, int, const RequestHeaders& = {}) override
    {
        urls.push_back(url);
        return fallback.ok;
    }

    std::vector<Answer> sequence; // answered first, in order
    std::map<std::string, Answer> byUrl;
    Answer fallback { false, 0, "" };
    std::vector<std::string> urls;
    std::vector<int> timeouts;
};
