// The live mode of the local finance service, started and stopped by the program and the
// command line themselves: with the live source, every request of the providers goes to
// "bourselle-market --live" on this machine, which answers it from today's public sources.
#pragma once

#include "market/service_settings.h"

#include <memory>
#include <string>
#include <utility>

class QProcess;

// The first line of every failure answer of the live service; the rest of the line names the
// source and the reason ("Yahoo v8 chart: rate-limited (HTTP 429)").
inline constexpr const char* kLiveFailurePrefix = "Live market data unavailable: ";
// That line (without the line end) when `content` is such an answer; empty otherwise.
std::string liveFailureLine(const std::string& content);

class LiveServiceProcess {
public:
    // A service started here is given `dataFolder`, so it reads the same profile and keeps its
    // cache there, and serves that folder only. `executable` empty: found beside the running
    // program, in the build tree, or on the PATH.
    explicit LiveServiceProcess(std::string dataFolder, std::string executable = {});
    ~LiveServiceProcess(); // stops the service when this object started it
    LiveServiceProcess(const LiveServiceProcess&) = delete;
    LiveServiceProcess& operator=(const LiveServiceProcess&) = delete;

    // Makes sure this data folder's live service answers on the settings' live port, and puts
    // its access key into `settings`. One that already runs there is used only when it proves
    // that it was started for this data folder (by the program or another command of it);
    // anything else on the port is named in errorText() and none of its answers are used.
    // Otherwise the service is started: it gets a fresh key on its standard input, which stays
    // open as long as this object, so the service ends with this process however it ends.
    // Nothing to do for the simulated source. False with errorText() when it cannot be had.
    bool ensureRunning(ServiceSettings& settings);
    // Stops the service if this object started it.
    void stop();
    bool startedHere() const;
    const std::string& errorText() const { return errorText_; }

    // What a running service says at "/bourselle/service" on the site host. LiveOurs: a live
    // service that answered the challenge for `key` and `dataFolder` (never without them).
    enum class Probe { Nothing, Live, LiveOurs, Simulated, Other };
    static Probe probe(
        int port, int timeoutMs = 2000, const std::string& key = {}, const std::string& dataFolder = {});
    static std::string findExecutable();

private:
    std::string dataFolder_;
    std::string executable_;
    // Whether the service on `port` is this folder's, by the key file: its key then. `fileKey`:
    // the key the file named for that port (empty: none), whatever answered.
    Probe probeOurs(int port, std::string& key, std::string* fileKey = nullptr) const;
    bool start(int port, ServiceSettings& settings);

    std::unique_ptr<QProcess> process_;
    std::string key_; // of the service started here
    int startedPort_ = 0;
    std::string errorText_;
};
