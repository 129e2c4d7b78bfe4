/*
 * Asks the outside chart, quote and search services for market data and turns each reply into an
 * Outcome plus parsed values. A request must first be admitted by the source's gate; its reply is
 * then judged as a transfer and the body handed to the matching parser. The gate is told of failed
 * transfers as well as of what parsing a data answer showed. A default Outcome stands for success,
 * so it is filled in only when something else happened. The v7 quote source also keeps a cookie, a
 * crumb and a rest period between calls, under its mutex.
 */
#include "tools/market/live/sources.h"

namespace live {

namespace {

    std::vector<std::pair<std::string, std::string>> browserHeaders(
        const LiveSettings& s, const std::string& cookie = {})
    {
        std::vector<std::pair<std::string, std::string>> h = { { "User-Agent", s.userAgent },
            { "Accept", "application/json,text/plain,*/*" }, { "Accept-Language", "en-US,en;q=0.9" } };
        // Without a cookie the header is left out altogether rather than sent empty.
        if (!cookie.empty())
            h.emplace_back("Cookie", cookie);
        return h;
    }

    // Compares symbols without regard to ASCII case, so "brk-b" equals "BRK-B". The folding is
    // done by hand, so the process locale has no say in it; other bytes must match exactly.
    bool sameSymbol(const std::string& a, const std::string& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(a[i]) != lower(b[i]))
                return false;
        }
        return true;
    }

    Outcome failed(const char* source, Failure failure, const UpstreamReply* reply = nullptr)
    {
        return { Outcome::Failed, failure, failureReason(source, failure, reply) };
    }

    // A source the gate does not let through: a paused one names the failure that paused it.
    Outcome refusedBy(const SourceGate& gate, const char* source, Failure why)
    {
        if (why == Failure::Paused)
            return { Outcome::Failed, why, std::string(source) + ": " + gate.pauseText() };
        return failed(source, why);
    }

    // Passes a failed reply to the gate together with the wait the server asked for. The time is
    // in seconds, while the context's clock counts milliseconds, so callers divide by 1000.
    void record(SourceGate& gate, Failure f, const UpstreamReply& r, int64_t nowSeconds)
    {
        gate.recordFailure(f, retryAfterSeconds(r.retryAfter, nowSeconds), failureText(f, &r));
    }

    // Asks one request through the gate; the reply's judgement is recorded with the gate.
    bool askOne(SourceContext& c, SourceGate& gate, const char* source, const UpstreamRequest& request,
        UpstreamReply& reply, Outcome& outcome)
    {
        Failure refused = Failure::None;
        // A refused admission sends nothing and records nothing; the outcome only explains the
        // refusal.
        if (!gate.admit(1, refused)) {
            outcome = refusedBy(gate, source, refused);
            return false;
        }
        reply = c.client->getAll({ request }, 1, c.settings->timeoutMs).front();
        Failure f = judgeReply(reply);
        if (f != Failure::None) {
            record(gate, f, reply, c.clockMs() / 1000);
            outcome = failed(source, f, &reply);
            return false;
        }
        // Success is not recorded here: a reply that arrived well may still hold a useless body,
        // so the caller parses it first and then reports to the gate.
        return true;
    }

} // namespace

std::string failureReason(const char* source, Failure failure, const UpstreamReply* reply)
{
    return std::string(source) + ": " + failureText(failure, reply);
}

YahooChartSource::YahooChartSource(SourceContext context, SourceGate& gate)
    : context_(std::move(context))
    , gate_(gate)
{
}

// Fetches one chart per symbol. Both `out` and the returned outcomes run parallel to `symbols`, so
// one symbol's failure leaves the others' results in place.
std::vector<Outcome> YahooChartSource::charts(
    const std::vector<std::string>& symbols, const std::string& query, std::vector<ChartData>& out)
{
    out.assign(symbols.size(), ChartData());
    std::vector<Outcome> outcomes(symbols.size());
    Failure refused = Failure::None;
    // The whole batch is admitted or refused at once: five symbols ask for five requests, and a
    // refusal gives all five the same outcome with nothing sent.
    if (!gate_.admit(static_cast<int>(symbols.size()), refused)) {
        for (Outcome& o : outcomes)
            o = refusedBy(gate_, kName, refused);
        return outcomes;
    }
    std::vector<UpstreamRequest> requests;
    for (const std::string& symbol : symbols)
        requests.push_back({ upstreamBaseUrl(context_.settings->chartHost) + "/v8/finance/chart/"
                + encodeUpstreamValue(symbol) + "?" + query,
            browserHeaders(*context_.settings) });
    std::vector<UpstreamReply> replies
        = context_.client->getAll(requests, context_.settings->inFlight, context_.settings->timeoutMs);
    // Replies are matched to symbols by index alone, so requests must be built in the order of
    // `symbols`.
    for (size_t i = 0; i < symbols.size(); ++i) {
        const UpstreamReply& r = replies[i];
        Failure f = judgeReply(r);
        if (f != Failure::None) {
            record(gate_, f, r, context_.clockMs() / 1000);
            outcomes[i] = failed(kName, f, &r);
            continue;
        }
        switch (parseV8Chart(r.body, out[i])) {
        case ParseStatus::Ok:
            if (!sameSymbol(out[i].symbol, symbols[i])) {
                // An answer about another security (a mixed-up cache on the way) must not
                // price this one.
                gate_.recordFailure(Failure::BadAnswer);
                outcomes[i] = { Outcome::Refused, Failure::BadAnswer,
                    std::string(kName) + ": an answer for \"" + cleanName(out[i].symbol).substr(0, 32)
                        + "\" instead of " + symbols[i] };
                // Drops the other security's data, so a caller that reads `out` without looking at
                // the outcome finds no foreign prices.
                out[i] = ChartData();
                break;
            }
            gate_.recordSuccess();
            break;
        case ParseStatus::NotFound:
            // An unknown symbol is a proper answer from a working source, so it counts as a
            // success for the gate.
            gate_.recordSuccess();
            outcomes[i].status = Outcome::NotFound;
            break;
        case ParseStatus::Refused:
        case ParseStatus::Malformed:
            gate_.recordFailure(Failure::BadAnswer);
            outcomes[i] = failed(kName, Failure::BadAnswer, &r);
            break;
        }
    }
    return outcomes;
}

YahooQuoteSource::YahooQuoteSource(SourceContext context, SourceGate& gate)
    : context_(std::move(context))
    , gate_(gate)
{
}

bool YahooQuoteSource::coolingDown() const
{
    // quotes() holds this mutex through its network requests, so this call can wait until a
    // running quotes() is done.
    std::lock_guard lock(mutex_);
    return context_.clockMs() < coolDownUntilMs_;
}

Outcome YahooQuoteSource::fail(Failure failure, const UpstreamReply* reply)
{
    return failed(kName, failure, reply);
}

// Gets a fresh cookie, then a crumb asked for with that cookie. It changes shared session fields
// without locking, so the caller must hold the mutex, as quotes() does.
bool YahooQuoteSource::openSession(Outcome& outcome)
{
    // Both are cleared first and the crumb is stored last, so after any failure the crumb is empty
    // and the next quotes() that gets past the rest period opens a session again.
    cookie_.clear();
    crumb_.clear();
    Failure refused = Failure::None;
    if (!gate_.admit(1, refused)) {
        outcome = refusedBy(gate_, kName, refused);
        return false;
    }
    // The cookie host answers with an error status but sets the session cookie; only the
    // connection itself has to work.
    UpstreamReply cookieReply = context_.client
                                    ->getAll({ { upstreamBaseUrl(context_.settings->cookieHost) + "/",
                                                 browserHeaders(*context_.settings) } },
                                        1, context_.settings->timeoutMs)
                                    .front();
    if (!cookieReply.arrived) {
        outcome = fail(judgeReply(cookieReply), &cookieReply);
        return false;
    }
    // Joins the cookies into one header value: "a=1" and "b=2" become "a=1; b=2".
    for (const std::string& c : cookieReply.setCookies)
        cookie_ += (cookie_.empty() ? "" : "; ") + c;
    if (cookie_.empty()) {
        outcome = { Outcome::Failed, Failure::Unauthorized,
            std::string(kName) + ": no session cookie was given" };
        return false;
    }
    UpstreamReply crumbReply;
    if (!askOne(context_, gate_, kName,
            { upstreamBaseUrl(context_.settings->quoteHost) + "/v1/test/getcrumb",
                browserHeaders(*context_.settings, cookie_) },
            crumbReply, outcome))
        return false;
    std::string crumb = crumbReply.body;
    while (!crumb.empty() && (crumb.back() == '\n' || crumb.back() == '\r' || crumb.back() == ' '))
        crumb.pop_back();
    // Checks that the body looks like a crumb and not an HTML page, a JSON object or a sentence.
    // After the trailing trim, "abc\r\n" passes as "abc", "Too Many Requests" fails on its spaces,
    // and 65 characters are too many.
    if (crumb.empty() || crumb.size() > 64 || crumb.find_first_of("<{ \n") != std::string::npos) {
        outcome = fail(Failure::BadAnswer, &crumbReply);
        return false;
    }
    crumb_ = crumb;
    return true;
}

// Fetches all symbols in one request, reusing the session of earlier calls. `out` is replaced only
// when the answer parses; on any other return, including an empty symbol list, it keeps what it
// held.
Outcome YahooQuoteSource::quotes(const std::vector<std::string>& symbols, std::vector<LiveQuote>& out)
{
    std::lock_guard lock(mutex_);
    if (context_.clockMs() < coolDownUntilMs_)
        return fail(Failure::Paused);
    if (symbols.empty())
        return {};
    std::string list;
    // Each symbol is encoded by itself and the commas are added bare, so a comma always separates
    // two symbols.
    for (const std::string& s : symbols)
        list += (list.empty() ? "" : ",") + encodeUpstreamValue(s);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Outcome outcome;
        if (crumb_.empty() && !openSession(outcome)) {
            // These failures mean no session is to be had for now, so the source rests. Others,
            // such as a refusal by the gate, return without starting a rest, and the next call may
            // try at once.
            if (outcome.failure == Failure::Unauthorized || outcome.failure == Failure::Blocked
                || outcome.failure == Failure::BadAnswer)
                coolDownUntilMs_ = context_.clockMs() + kCoolDownSeconds * 1000LL;
            return outcome;
        }
        UpstreamReply reply;
        // The crumb was issued for this cookie, so the two are sent together.
        const UpstreamRequest request { upstreamBaseUrl(context_.settings->quoteHost)
                + "/v7/finance/quote?symbols=" + list + "&crumb=" + encodeUpstreamValue(crumb_),
            browserHeaders(*context_.settings, cookie_) };
        bool ok = askOne(context_, gate_, kName, request, reply, outcome);
        ParseStatus parsed = ParseStatus::Malformed;
        std::vector<LiveQuote> quotes;
        if (ok)
            parsed = parseV7Quote(reply.body, quotes);
        if (ok && parsed == ParseStatus::Ok) {
            gate_.recordSuccess();
            out = std::move(quotes);
            return {};
        }
        // A stale crumb gives 401 (or a 200 that says "Unauthorized"): one fresh session, then
        // the source rests and v8 serves alone.
        if (outcome.failure == Failure::Unauthorized || (ok && parsed == ParseStatus::Refused)) {
            // An empty crumb is what makes the second pass open a new session. With a stale crumb,
            // pass 0 gets the 401, pass 1 asks with a new one, and a second 401 starts the rest
            // period.
            crumb_.clear();
            if (attempt == 0)
                continue;
            coolDownUntilMs_ = context_.clockMs() + kCoolDownSeconds * 1000LL;
            return fail(Failure::Unauthorized, &reply);
        }
        // The transfer went well but the body was neither quotes nor a refusal; a new session
        // would not help, so there is no second try.
        if (ok) {
            gate_.recordFailure(Failure::BadAnswer);
            return fail(Failure::BadAnswer, &reply);
        }
        return outcome;
    }
    return fail(Failure::Unauthorized);
}

YahooSearchSource::YahooSearchSource(SourceContext context, SourceGate& gate)
    : context_(std::move(context))
    , gate_(gate)
{
}

Outcome YahooSearchSource::search(const std::string& text, std::vector<SearchHit>& out)
{
    UpstreamReply reply;
    Outcome outcome;
    const UpstreamRequest request { upstreamBaseUrl(context_.settings->quoteHost) + "/v1/finance/search?q="
            + encodeUpstreamValue(text) + "&quotesCount=100&newsCount=0&listsCount=0",
        browserHeaders(*context_.settings) };
    if (!askOne(context_, gate_, kName, request, reply, outcome))
        return outcome;
    // Any status but Ok counts as a bad answer here, NotFound included.
    if (parseV1Search(reply.body, out) != ParseStatus::Ok) {
        gate_.recordFailure(Failure::BadAnswer);
        return failed(kName, Failure::BadAnswer, &reply);
    }
    gate_.recordSuccess();
    return {};
}

KeyedQuoteSource::KeyedQuoteSource(Kind kind, SourceContext context, SourceGate& gate)
    : kind_(kind)
    , context_(std::move(context))
    , gate_(gate)
{
}

const char* KeyedQuoteSource::name() const
{
    switch (kind_) {
    case Kind::Finnhub:
        return "Finnhub";
    case Kind::AlphaVantage:
        return "Alpha Vantage";
    case Kind::TwelveData:
        return "Twelve Data";
    }
    return "keyed source";
}

// quote() does not check for a key itself, so ask this before calling it.
bool KeyedQuoteSource::configured() const
{
    const LiveSettings& s = *context_.settings;
    switch (kind_) {
    case Kind::Finnhub:
        return !s.finnhubKey.empty();
    case Kind::AlphaVantage:
        return !s.alphaVantageKey.empty();
    case Kind::TwelveData:
        return !s.twelveDataKey.empty();
    }
    return false;
}

// Asks one symbol of the service chosen by `kind_`. If the request fails, `out` is untouched; once
// a reply is accepted, `out` is reset before parsing.
Outcome KeyedQuoteSource::quote(const std::string& symbol, LiveQuote& out)
{
    const LiveSettings& s = *context_.settings;
    const std::string sym = encodeUpstreamValue(symbol);
    std::string url;
    switch (kind_) {
    case Kind::Finnhub:
        url = upstreamBaseUrl(s.finnhubHost) + "/api/v1/quote?symbol=" + sym + "&token=" + s.finnhubKey;
        break;
    case Kind::AlphaVantage:
        url = upstreamBaseUrl(s.alphaVantageHost) + "/query?function=GLOBAL_QUOTE&symbol=" + sym
            + "&apikey=" + s.alphaVantageKey;
        break;
    case Kind::TwelveData:
        url = upstreamBaseUrl(s.twelveDataHost) + "/quote?symbol=" + sym + "&apikey=" + s.twelveDataKey;
        break;
    }
    UpstreamReply reply;
    Outcome outcome;
    if (!askOne(context_, gate_, name(), { url, browserHeaders(s) }, reply, outcome))
        return outcome;
    out = LiveQuote();
    out.symbol = symbol;
    ParseStatus status = ParseStatus::Malformed;
    switch (kind_) {
    case Kind::Finnhub:
        status = parseFinnhubQuote(reply.body, out);
        break;
    case Kind::AlphaVantage:
        status = parseAlphaVantageQuote(reply.body, out);
        break;
    case Kind::TwelveData:
        status = parseTwelveDataQuote(reply.body, out);
        break;
    }
    // Set again after parsing, so the quote carries the symbol as the caller wrote it, whatever
    // the parser stored.
    out.symbol = symbol;
    switch (status) {
    case ParseStatus::Ok:
        gate_.recordSuccess();
        return {};
    case ParseStatus::NotFound:
        gate_.recordSuccess();
        return { Outcome::NotFound, Failure::None, {} };
    // The refusal came in the body of a reply that passed as a good transfer, so the gate first
    // hears of it here. A missing key told in the body is handled the same way.
    case ParseStatus::Refused:
        gate_.recordFailure(Failure::RateLimited);
        return failed(name(), Failure::RateLimited, &reply);
    case ParseStatus::Malformed:
        break;
    }
    gate_.recordFailure(Failure::BadAnswer);
    return failed(name(), Failure::BadAnswer, &reply);
}

} // namespace live
