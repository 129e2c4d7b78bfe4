// bourselle-market: the local finance service. Answers the quote service, chart service and
// maker's-site requests from a simulated market, on 127.0.0.1 only.
#include "base/data_folder.h"
#include "base/messages.h"
#include "market/service_key.h"
#include "tools/market/chart_image.h"
#include "tools/market/live/live_backend.h"
#include "tools/market/market_server.h"

#include <QGuiApplication>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

// Tenths of a second a stopping service waits for the requests it is answering.
constexpr int kStopGraceSteps = 20;

void onSignal(int)
{
    stopRequested = 1;
}

void usage()
{
    std::fputs(messageText(kMsgMarketUsage), stderr);
}

bool parseInt(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    out = v;
    return true;
}

// The live mode's access key: the first line of the standard input, which the starter keeps
// open. Read byte by byte so nothing after the line is taken from the pipe.
std::string readKeyLine()
{
    std::string line;
    char c = 0;
    while (line.size() <= 256 && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Every idle connection holds a descriptor until its time-out; the usual soft limit of 1,024
// would make the accept loop wait long before that.
void raiseDescriptorLimit()
{
    struct rlimit limit { };
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Charts are drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    sim::ServerConfig config;
    long port = 47811;
    bool liveMode = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long value = 0;
        if (arg == "--port" && next && parseInt(next, 0, 65535, value)) {
            port = value;
            ++i;
        } else if (arg == "--quote-host" && next) {
            config.quoteHost = argv[++i];
        } else if (arg == "--chart-host" && next) {
            config.chartHost = argv[++i];
        } else if (arg == "--site-host" && next) {
            config.siteHost = argv[++i];
        } else if (arg == "--version" && next
            && std::sscanf(
                   next, "%d.%d.%d", &config.version.major, &config.version.minor, &config.version.edit)
                == 3) {
            ++i;
        } else if (arg == "--live") {
            liveMode = true;
        } else if (arg == "--time" && next && parseInt(next, 0, 4102444800L, value)) {
            int64_t fixed = value;
            config.clock = [fixed] { return fixed; };
            ++i;
        } else {
            usage();
            return 2;
        }
    }

    // The live mode reads the program's profile and keeps its history cache in its data folder.
    const DataFolder folder = DataFolder::fromEnvironment();
    if (liveMode) {
        // The live mode spends the user's request budgets and keys on today's sources: it answers
        // only whoever started it (who knows the key) and ends with its starter, when the pipe
        // that brought the key closes, however the starter ended.
        config.accessKey = readKeyLine();
        if (!isServiceToken(config.accessKey)) {
            std::fprintf(stderr, "%s\n", messageText(kMsgMarketLiveKeyMissing));
            return 2;
        }
        config.servedFolder = folder.path();
        std::thread([] {
            char buffer[256];
            ssize_t n = 0;
            while ((n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) { }
            stopRequested = 1;
        }).detach();
    }
    raiseDescriptorLimit();
    // The live mode's upstream client lives as long as the server that uses it.
    live::QtUpstreamClient upstream;
    if (liveMode)
        config.live = std::make_shared<live::LiveBackend>(live::LiveSettings::load(folder.profilePath()),
            upstream, config.clock, folder.path(), sim::drawSeriesChart);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Besides the pipe's end, the starter's death shows in a new parent: the pipe alone would
    // keep the service if a child of the starter had inherited its other end.
    const pid_t starter = ::getppid();
    sim::MarketServer server(config);
    int bound = server.start(static_cast<int>(port));
    if (bound < 0) {
        std::fprintf(stderr, "%s\n", formatMessage(kMsgMarketCannotListen, port).c_str());
        return 1;
    }
    std::printf("bourselle-market%s listening on 127.0.0.1:%d\n", liveMode ? " (live)" : "", bound);
    std::fflush(stdout);

    // Polled rather than pause(): a signal between the test and pause() would be lost.
    while (!stopRequested && !(liveMode && ::getppid() != starter))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The key file goes first, while the port is still held: a process of the data folder that
    // finds the file finds this service, and one that finds nothing on the port finds no file.
    if (liveMode)
        removeServiceKeyFile(folder.path(), config.accessKey);
    // Requests still waiting for a source (up to its time-out, LiveTimeoutSeconds) have nobody
    // left to answer: the service ends without them after a short grace, and the sockets close
    // with the process.
    std::atomic<bool> stopped { false };
    std::thread stopper([&] {
        server.stop();
        stopped = true;
    });
    for (int i = 0; i < kStopGraceSteps && !stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!stopped) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    stopper.join();
    return 0;
}
