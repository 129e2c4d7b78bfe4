// Today's sources, each behind its own small class: v8 chart (quotes and history, no session),
// v7 quote (batches with bid, ask and P/E, needs a cookie and a crumb), v1 search (look-ups),
// and the keyed quote sources used only when the user gave a key.
#pragma once

#include "tools/market/live/live_settings.h"
#include "tools/market/live/source_gate.h"
#include "tools/market/live/source_json.h"
#include "tools/market/live/upstream.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace live {

struct Outcome {
    // Refused: the source answered, but about something else than what was asked (a v8 chart
    // of another symbol); that symbol's answer is not taken, the others' are.
    enum Status { Ok, NotFound, Failed, Refused };
    Status status = Ok;
    Failure failure = Failure::None;
    std::string reason; // "<source>: <what went wrong>" when Failed or Refused
};

struct SourceContext {
    IUpstreamClient* client; // not owned
    const LiveSettings* settings; // not owned
    std::function<int64_t()> clockMs;
};

class YahooChartSource {
public:
    YahooChartSource(SourceContext context, SourceGate& gate);
    // One request per symbol, at most `inFlight` at a time; `query` is the part after "?"
    // (e.g. "range=3mo&interval=1d"). Outcomes and charts in the order of `symbols`.
    std::vector<Outcome> charts(
        const std::vector<std::string>& symbols, const std::string& query, std::vector<ChartData>& out);
    static constexpr const char* kName = "Yahoo v8 chart";

private:
    SourceContext context_;
    SourceGate& gate_;
};

class YahooQuoteSource {
public:
    YahooQuoteSource(SourceContext context, SourceGate& gate);
    // Ok: `out` holds the quotes of the symbols the source knows. Failed when no session can be
    // had, or the session was refused again after one fresh crumb; then the source rests for
    // kCoolDownSeconds and v8 serves alone.
    Outcome quotes(const std::vector<std::string>& symbols, std::vector<LiveQuote>& out);
    bool coolingDown() const;
    static constexpr int kCoolDownSeconds = 900;
    static constexpr const char* kName = "Yahoo v7 quote";

private:
    bool openSession(Outcome& failed);
    Outcome fail(Failure failure, const UpstreamReply* reply = nullptr);

    SourceContext context_;
    SourceGate& gate_;
    mutable std::mutex mutex_;
    std::string cookie_; // "A3=...; B=..."
    std::string crumb_;
    int64_t coolDownUntilMs_ = 0;
};

class YahooSearchSource {
public:
    YahooSearchSource(SourceContext context, SourceGate& gate);
    Outcome search(const std::string& text, std::vector<SearchHit>& out);
    static constexpr const char* kName = "Yahoo v1 search";

private:
    SourceContext context_;
    SourceGate& gate_;
};

class KeyedQuoteSource {
public:
    enum class Kind { Finnhub, AlphaVantage, TwelveData };
    KeyedQuoteSource(Kind kind, SourceContext context, SourceGate& gate);
    bool configured() const;
    Outcome quote(const std::string& symbol, LiveQuote& out);
    const char* name() const;

private:
    Kind kind_;
    SourceContext context_;
    SourceGate& gate_;
};

// "<source>: <failure>" for a reply judged a failure.
std::string failureReason(const char* source, Failure failure, const UpstreamReply* reply = nullptr);

} // namespace live
