// Where the finance services live: hosts (host[:port]) and the transfer time-out.
#pragma once

#include <string>

struct ServiceSettings {
    static constexpr int kDefaultPort = 47811;
    static constexpr int kDefaultLivePort = 47812;
    static constexpr int kDefaultTimeoutMs = 30000;

    // Where prices come from: today's public sources, through the live mode of the local
    // finance service that the program and the command line start themselves, or the
    // simulated market (or any other service answering the same requests) at the hosts below.
    enum class Source { Live, Simulated };

    // The hosts the requests go to. With the live source, load() points them at the live
    // service on this machine.
    std::string quoteHost = "finance.localhost:47811";
    std::string chartHost = "charts.localhost:47811";
    std::string siteHost = "bourselle.localhost:47811";
    int timeoutMs = kDefaultTimeoutMs;
    // Settings made in code send their requests to the hosts they name; a profile without the
    // key "Source" means live.
    Source source = Source::Simulated;
    int livePort = kDefaultLivePort;
    // The live service's access key, sent with every request to the hosts above. Set by
    // LiveServiceProcess once it has the service of this data folder; never read from or
    // written to the profile. Empty for the simulated source.
    std::string serviceKey;

    // Reads the "Services" section of the profile at `profilePath` (the data folder's); missing
    // or unusable values keep their defaults.
    static ServiceSettings load(const std::string& profilePath);
    // Writes the "Services" section; false when the profile could not be written. With the live
    // source the host keys already in the profile are kept (the hosts above are the live
    // service's then).
    bool save(const std::string& profilePath) const;
    // Changes only the key "Source" (the rest of the profile stays as it is).
    static bool saveSource(Source source, const std::string& profilePath);
    // "live" or "simulated", as the profile writes it.
    static const char* sourceName(Source source);

    // Keeps only host names of letters, digits, '.', '-' and an optional ":port", so a setting
    // can never change the path or scheme of a request.
    static bool isValidHost(const std::string& host);
};

// "http://" + host; the host is taken as it is (it was checked when the settings were read).
std::string serviceBaseUrl(const std::string& host);

// True when `host` (host[:port]) names this machine: "localhost", "*.localhost", 127.x.x.x, ::1.
bool isLoopbackHost(const std::string& host);
