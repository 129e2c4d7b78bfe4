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
    // cache there. `executable` empty: found beside the running program, in the build tree, or
    // on the PATH.
    explicit LiveServiceProcess(std::string dataFolder, std::string executable = {});
    ~LiveServiceProcess(); // stops the service when this object started it
    LiveServiceProcess(const LiveServiceProcess&) = delete;
    LiveServiceProcess& operator=(const LiveServiceProcess&) = delete;

    // Makes sure the live service answers on the settings' live port: one that already runs
    // there (started by the program or another command) is used; otherwise it is started with
    // the data folder.
    // Nothing to do for the simulated source. False with errorText() when it cannot be had.
    bool ensureRunning(const ServiceSettings& settings);
    // Stops the service if this object started it.
    void stop();
    bool startedHere() const;
    const std::string& errorText() const { return errorText_; }

    // What a running service says at "/bourselle/service" on the site host.
    enum class Probe { Nothing, Live, Simulated, Other };
    static Probe probe(int port, int timeoutMs = 2000);
    static std::string findExecutable();

private:
    std::string dataFolder_;
    std::string executable_;
    std::unique_ptr<QProcess> process_;
    std::string errorText_;
};
