/*
 * Fetches pages over real sockets from a fake server on the loopback interface, then checks the
 * settings that decide which hosts requests go to. Most transport tests set a canned reply, fetch
 * it through a transport, and compare the result with what was sent. One test puts a provider on
 * top of the transport to see how failures reach its callers. The settings tests write a profile
 * in a temporary home, load or save it, and compare values or the exact file text.
 */
#include "base/messages.h"
#include "base/paths.h"
#include "fake_http_server.h"
#include "market/http_transport.h"
#include "market/service_settings.h"
#include "market/web_resource_provider.h"
#include "testutil/temp_home.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Status starts at -1 so that a 0 written by the transport can be told from a status that was left
// untouched.
struct Fetched {
    bool ok = false;
    int status = -1;
    std::string body;
    std::vector<size_t> chunkSizes;
    std::string reason;
};

// Uses a new transport for each call, so the reason belongs to this fetch alone. Chunks are copied
// as they arrive, because a string_view does not own its bytes; whatever came before a failure
// stays in body.
Fetched fetchUrl(const std::string& url, int timeoutMs = 5000)
{
    Fetched f;
    QtHttpTransport t;
    f.ok = t.get(
        url, timeoutMs,
        [&](std::string_view chunk) {
            f.body.append(chunk);
            f.chunkSizes.push_back(chunk.size());
        },
        &f.status);
    f.reason = t.lastError();
    return f;
}

// Listening on port 0 lets the system pick a free port. Once the listener is closed, connecting to
// that number is refused.
int refusedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    int port = s.serverPort();
    s.close();
    return port;
}

TEST(QtHttpTransport, ReadsTheBodyInChunks)
{
    FakeHttpServer server;
    // A line feed at every thousandth byte shows that line ends pass through unchanged. With
    // chunks of at most 4095 bytes, the 100000 bytes need at least 25 of them, so the body cannot
    // arrive in one piece.
    QByteArray body(100000, 'x');
    for (int i = 0; i < body.size(); i += 1000)
        body[i] = '\n';
    server.reply = FakeHttpServer::response(200, "text/csv", body);
    Fetched f = fetchUrl(server.url("/d/quotes.csv?s=A"));
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(200, f.status);
    EXPECT_EQ(body.toStdString(), f.body);
    for (size_t n : f.chunkSizes)
        EXPECT_LE(n, 4095u);
    ASSERT_EQ(1u, server.requests.size());
    // A find result of 0 means that the request opens with this line, with path and query kept as
    // given.
    EXPECT_EQ(0u, server.requests[0].find("GET /d/quotes.csv?s=A HTTP/1.1\r\n"));
}

TEST(QtHttpTransport, ErrorStatusesStillDeliverTheBody)
{
    struct Case {
        int status;
        QByteArray body;
    } cases[] = { { 500, "<html><body>Internal Server Error</body></html>" },
        { 404, "<html>Not found</html>" }, { 400, "Bad request" } };
    // The return value of get tells whether a complete answer came, not whether the server was
    // content. Callers must look at the status to tell an error page from the data they asked for.
    for (const Case& c : cases) {
        FakeHttpServer server;
        server.reply = FakeHttpServer::response(c.status, "text/html", c.body);
        Fetched f = fetchUrl(server.url("/x"));
        EXPECT_TRUE(f.ok) << c.status;
        EXPECT_EQ(c.status, f.status);
        EXPECT_EQ(c.body.toStdString(), f.body);
    }
}

TEST(QtHttpTransport, TransportFailures)
{
    {
        Fetched f = fetchUrl("http://127.0.0.1:" + std::to_string(refusedPort()) + "/x");
        EXPECT_FALSE(f.ok) << "connection refused";
        // Without an answer the status is set to 0; it does not keep the caller's earlier value.
        EXPECT_EQ(0, f.status);
        EXPECT_NE(std::string::npos, f.reason.find("refused")) << f.reason;
    }
    {
        FakeHttpServer server;
        // The last argument is the announced length: 100 bytes are promised but only the 9 of
        // "only half" are sent, so the early end must count as a failure.
        server.reply = FakeHttpServer::response(200, "text/plain", "only half", 100);
        Fetched f = fetchUrl(server.url("/x"));
        EXPECT_FALSE(f.ok) << "body shorter than announced";
    }
    {
        FakeHttpServer server;
        server.mode = FakeHttpServer::Mode::Stall;
        server.reply = QByteArray();
        QElapsedTimer timer;
        timer.start();
        // The fetch gives up after 300 ms. The check allows 5 seconds so that a slow machine does
        // not fail the test.
        Fetched f = fetchUrl(server.url("/x"), 300);
        EXPECT_FALSE(f.ok) << "no answer within the time-out";
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(messageText(kMsgServiceTimedOut), f.reason);
    }
    {
        FakeHttpServer server;
        server.mode = FakeHttpServer::Mode::Stall;
        server.reply = FakeHttpServer::response(200, "text/plain", "partial", 1000);
        Fetched f = fetchUrl(server.url("/x"), 300);
        EXPECT_FALSE(f.ok) << "stalls in the middle of the body";
        // Bytes that came before the stall have already been handed to the callback, so a caller
        // must discard its partial body when get returns false.
        EXPECT_EQ("partial", f.body);
    }
    for (const char* url : { "file:///etc/passwd", "ftp://127.0.0.1/x", "not a url", "" }) {
        Fetched f = fetchUrl(url);
        EXPECT_FALSE(f.ok) << url;
        EXPECT_EQ(messageText(kMsgNotHttpAddress), f.reason) << url;
    }
}

TEST(QtHttpTransport, OversizedBodyIsBrokenOff)
{
    FakeHttpServer server;
    server.reply = FakeHttpServer::response(200, "text/plain", QByteArray(20000, 'z'));
    // The constructor argument caps the body size. The callback may still have received data when
    // the cap is hit, but never more than the cap.
    QtHttpTransport small(10000);
    std::string body;
    int status = 0;
    EXPECT_FALSE(small.get(
        server.url("/x"), 5000, [&](std::string_view c) { body.append(c); }, &status));
    EXPECT_LE(body.size(), 10000u);
    EXPECT_EQ(formatMessage(kMsgAnswerTooLarge, 10000), small.lastError());
    // The cap is inclusive: a body of exactly 20000 bytes passes. The shared string is cleared
    // first because the callback appends to it.
    QtHttpTransport enough(20000);
    body.clear();
    EXPECT_TRUE(enough.get(
        server.url("/x"), 5000, [&](std::string_view c) { body.append(c); }, &status));
    EXPECT_EQ(20000u, body.size());
    EXPECT_EQ("", enough.lastError());
}

TEST(QtHttpTransport, LocalhostNamesDialLoopbackAndKeepTheHostHeader)
{
    FakeHttpServer server;
    // The server must still see the name and port that were asked for, although the connection
    // goes to the loopback address. Matching the line breaks on both sides proves that the header
    // holds nothing else.
    std::string host = "uk.finance.localhost:" + std::to_string(server.port());
    Fetched f = fetchUrl("http://" + host + "/q?s=^DJI&d=v1");
    EXPECT_TRUE(f.ok);
    ASSERT_EQ(1u, server.requests.size());
    EXPECT_NE(std::string::npos, server.requests[0].find("\r\nHost: " + host + "\r\n")) << server.requests[0];
}

TEST(QtHttpTransport, PendingEventsRunDuringTheDownload)
{
    FakeHttpServer server;
    server.reply = FakeHttpServer::response(200, "text/plain", QByteArray(50000, 'y'));
    int fired = 0;
    // A zero timer fires only when an event loop runs. It is queued before the fetch, so a count
    // of 1 shows that get processes events while it waits; other handlers can therefore run before
    // get returns.
    QTimer::singleShot(0, [&] { ++fired; });
    Fetched f = fetchUrl(server.url("/x"));
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(1, fired);
}

TEST(QtHttpTransport, DownloadToFile)
{
    TempHome home;
    FakeHttpServer server;
    server.reply = FakeHttpServer::response(200, "image/png", QByteArray("\x89PNG\r\n\x1a\n-image-", 15));
    QtHttpTransport t;
    std::string path = home.file("chart.png");
    EXPECT_TRUE(t.download(server.url("/chart"), path, 5000));
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n-image-", 15), readFileBytes(path));

    // Unlike get, download treats a 404 as a failure and leaves no file behind, so an error page
    // cannot be mistaken for a chart.
    FakeHttpServer missing;
    missing.reply = FakeHttpServer::response(404, "text/html", "<html>no chart</html>");
    std::string other = home.file("none.png");
    EXPECT_FALSE(t.download(missing.url("/chart"), other, 5000));
    EXPECT_FALSE(fileExists(other));

    EXPECT_FALSE(t.download("http://127.0.0.1:" + std::to_string(refusedPort()) + "/c", other, 5000));
    EXPECT_FALSE(fileExists(other));
}

// A provider over the real transport reports the fetch error with the URL.
class PlainProvider : public CWebResourceProvider {
public:
    using CWebResourceProvider::CWebResourceProvider;
    // The provider asks for its address through this hook, so changing target between fetches
    // points the same object elsewhere.
    void buildUrl(std::string& url) override { url = target; }
    std::string target;
};

TEST(QtHttpTransport, ProviderFetchError)
{
    PlainProvider p;
    p.target = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/x";
    p.fetch();
    EXPECT_TRUE(p.isError());
    EXPECT_EQ("Error fetching resource" + p.target, p.errorText());
    EXPECT_NE(std::string::npos, p.failureReason().find("refused")) << p.failureReason();

    // The same provider is used again on purpose: the refused connection must leave no error
    // behind. A 500 page is an answer, so it becomes content and not an error.
    FakeHttpServer server;
    server.reply = FakeHttpServer::response(500, "text/html", "<html>oops</html>");
    p.target = server.url("/x");
    p.fetch();
    EXPECT_FALSE(p.isError());
    EXPECT_EQ("<html>oops</html>", p.content());
    EXPECT_EQ("", p.failureReason()) << "a later answer clears the reason";
}

// ---------------------------------------------------------------- settings

TEST(ServiceSettings, DefaultsPointAtTheLiveService)
{
    TempHome home;
    // Nothing is written to the profile beforehand, so these values come from the defaults alone.
    ServiceSettings s = ServiceSettings::load(home.file("Bourselle.ini"));
    EXPECT_EQ(ServiceSettings::Source::Live, s.source);
    EXPECT_EQ("finance.localhost:47812", s.quoteHost);
    EXPECT_EQ("charts.localhost:47812", s.chartHost);
    EXPECT_EQ("bourselle.localhost:47812", s.siteHost);
    EXPECT_EQ(30000, s.timeoutMs);
}

TEST(ServiceSettings, SourceDecidesWhereRequestsGo)
{
    struct Case {
        const char* name;
        const char* section;
        ServiceSettings::Source source;
        const char* quoteHost;
    } cases[] = {
        { "simulated", "Source=simulated\nQuoteHost=q.localhost:9\n", ServiceSettings::Source::Simulated,
            "q.localhost:9" },
        { "simulated in capitals", "Source= Simulated \n", ServiceSettings::Source::Simulated,
            "finance.localhost:47811" },
        { "live with its port", "Source=live\nLivePort=5000\nQuoteHost=q.localhost:9\n",
            ServiceSettings::Source::Live, "finance.localhost:5000" },
        { "mistyped is live", "Source=simulatd\n", ServiceSettings::Source::Live, "finance.localhost:47812" },
        { "unusable port", "LivePort=70000\n", ServiceSettings::Source::Live, "finance.localhost:47812" },
    };
    // QuoteHost counts only for the simulated source; the live source builds its host from
    // LivePort, as the third row shows. Source is trimmed and compared without case, and an
    // unknown word means live. Port 70000 is above 65535, so the default port is used.
    for (const Case& c : cases) {
        TempHome home;
        writeFileBytes(home.file("Bourselle.ini"), std::string("[Services]\n") + c.section);
        ServiceSettings s = ServiceSettings::load(home.file("Bourselle.ini"));
        EXPECT_EQ(c.source, s.source) << c.name;
        EXPECT_EQ(c.quoteHost, s.quoteHost) << c.name;
    }
}

TEST(ServiceSettings, SwitchingTheSourceKeepsTheOtherKeys)
{
    TempHome home;
    const std::string rest = "[General]\nMarket=3\n\n";
    writeFileBytes(home.file("Bourselle.ini"),
        rest + "[Services]\nQuoteHost=q.localhost:9\nFinnhubKey=abc\nTimeoutSeconds=7\n");
    ASSERT_TRUE(ServiceSettings::saveSource(ServiceSettings::Source::Simulated, home.file("Bourselle.ini")));
    // Switching to simulated also writes the chart and site hosts that the file lacked, with their
    // defaults. Keys may change their order, but the other section stays byte for byte.
    EXPECT_EQ(rest
            + "[Services]\nSource=simulated\nQuoteHost=q.localhost:9\nChartHost=charts.localhost:47811\n"
              "SiteHost=bourselle.localhost:47811\nTimeoutSeconds=7\nLivePort=47812\nFinnhubKey=abc\n",
        readFileBytes(home.file("Bourselle.ini")));
    ASSERT_TRUE(ServiceSettings::saveSource(ServiceSettings::Source::Live, home.file("Bourselle.ini")));
    // The host keys remain in the file although the live source does not use them. That is what
    // lets the next switch bring back q.localhost:9.
    EXPECT_EQ(rest
            + "[Services]\nSource=live\nTimeoutSeconds=7\nLivePort=47812\nQuoteHost=q.localhost:9\n"
              "ChartHost=charts.localhost:47811\nSiteHost=bourselle.localhost:47811\nFinnhubKey=abc\n",
        readFileBytes(home.file("Bourselle.ini")));
    ASSERT_TRUE(ServiceSettings::saveSource(ServiceSettings::Source::Simulated, home.file("Bourselle.ini")));
    EXPECT_EQ("q.localhost:9", ServiceSettings::load(home.file("Bourselle.ini")).quoteHost)
        << "the simulated hosts survive a round trip";
}

TEST(ServiceSettings, SavedInTheServicesSectionOnly)
{
    TempHome home;
    const std::string general = "; preferences\n[General]\nMarket=28\nColumns=1,2, 3\n";
    writeFileBytes(home.file("Bourselle.ini"),
        general + "\n[Services]\nQuoteHost=old.example\nStale=1\n\n[Other]\nKey=\"a b\"\n");
    // A newly constructed object has the simulated source, as the saved text below shows, whereas
    // loading an absent profile gives the live one.
    ServiceSettings s;
    s.quoteHost = "quotes.example.org";
    s.chartHost = "127.0.0.1:8080";
    s.siteHost = "site.localhost:9";
    // The object holds milliseconds and the profile whole seconds, so 12000 is stored as 12.
    s.timeoutMs = 12000;
    ASSERT_TRUE(s.save(home.file("Bourselle.ini")));
    ServiceSettings back = ServiceSettings::load(home.file("Bourselle.ini"));
    EXPECT_EQ(s.quoteHost, back.quoteHost);
    EXPECT_EQ(s.chartHost, back.chartHost);
    EXPECT_EQ(s.siteHost, back.siteHost);
    EXPECT_EQ(12000, back.timeoutMs);
    // The one profile writer keeps the other sections' keys and comments (a ";" comment becomes
    // a "#" one) and the blank lines between sections.
    const std::string saved = readFileBytes(home.file("Bourselle.ini"));
    // The section is rewritten in its old place between the others, and the Stale key is gone from
    // it.
    EXPECT_EQ("#; preferences\n\n[General]\nMarket=28\nColumns=1,2, 3\n\n[Services]\nSource=simulated\n"
              "QuoteHost=quotes.example.org\nChartHost=127.0.0.1:8080\nSiteHost=site.localhost:9\n"
              "TimeoutSeconds=12\nLivePort=47812\n\n[Other]\nKey=\"a b\"\n",
        saved);
    // The first save turned the ";" comment into a "#" one; the second must not add another mark.
    ASSERT_TRUE(s.save(home.file("Bourselle.ini")));
    EXPECT_EQ(saved, readFileBytes(home.file("Bourselle.ini"))) << "saving again changes nothing";

    // A profile without the section gets it appended; a new profile holds only it.
    writeFileBytes(home.file("Bourselle.ini"), "[General]\nMarket=3");
    // The profile written here has no line feed at its end, so the writer has to finish that line
    // before adding a blank one and the section.
    ASSERT_TRUE(s.save(home.file("Bourselle.ini")));
    EXPECT_EQ(0u,
        readFileBytes(home.file("Bourselle.ini"))
            .find("[General]\nMarket=3\n\n[Services]\nSource=simulated\nQuoteHost="));
    deleteFile(home.file("Bourselle.ini"));
    ASSERT_TRUE(s.save(home.file("Bourselle.ini")));
    EXPECT_EQ(0u, readFileBytes(home.file("Bourselle.ini")).find("[Services]\n"));

    ServiceSettings bad = s;
    bad.quoteHost = "x/y";
    // A host with a slash is refused when saving, just as loading ignores one.
    EXPECT_FALSE(bad.save(home.file("Bourselle.ini")));
}

TEST(ServiceSettings, UnusableValuesKeepTheDefaults)
{
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        { "path in host", "evil.example/x?y=" },
        { "user info", "user@evil.example" },
        { "space", "a b" },
        { "scheme", "http://x" },
        { "port out of range", "x:70000" },
        { "empty port", "x:" },
        { "empty", "" },
    };
    for (const Case& c : cases) {
        TempHome home;
        // The source must be simulated, since the live one would ignore QuoteHost and the rows
        // would prove nothing. The quotes mark where the value starts and ends, even when it is
        // empty. The zero time-out is rejected in the same way and falls back to 30000 ms.
        writeFileBytes(home.file("Bourselle.ini"),
            std::string("[Services]\nSource=simulated\nQuoteHost=\"") + c.value + "\"\nTimeoutSeconds=0\n");
        ServiceSettings s = ServiceSettings::load(home.file("Bourselle.ini"));
        EXPECT_EQ("finance.localhost:47811", s.quoteHost) << c.name;
        EXPECT_EQ(30000, s.timeoutMs) << c.name;
    }
}

TEST(ServiceSettings, LoopbackHosts)
{
    struct Case {
        const char* host;
        bool loopback;
    } cases[]
        = { { "localhost", true }, { "finance.localhost:47811", true }, { "uk.finance.LOCALHOST", true },
              { "127.0.0.1:80", true }, { "127.1.2.3", true }, { "localhost.example.org", false },
              { "quotes.example.org", false }, { "10.0.0.1", false }, { "mylocalhost", false } };
    // Case and port do not matter, and every 127.x.x.x address in the table counts. For names,
    // localhost must be the whole last label: "mylocalhost" lacks the dot, and
    // "localhost.example.org" has it in the wrong place.
    for (const Case& c : cases)
        EXPECT_EQ(c.loopback, isLoopbackHost(c.host)) << c.host;

    ServiceSettings local;
    EXPECT_TRUE(isInternetConnected(local));
}

} // namespace
