// Where the finance services live: hosts (host[:port]) and the transfer time-out.
#pragma once

#include <string>

struct ServiceSettings {
    static constexpr int kDefaultPort = 47811;
    static constexpr int kDefaultTimeoutMs = 30000;

    std::string quoteHost = "finance.localhost:47811";
    std::string chartHost = "charts.localhost:47811";
    std::string siteHost = "bourselle.localhost:47811";
    int timeoutMs = kDefaultTimeoutMs;

    // Reads the "Services" section of the profile beside the program; missing or unusable
    // values keep their defaults.
    static ServiceSettings load();
    // Writes the "Services" section; false when the profile could not be written.
    bool save() const;

    // Keeps only host names of letters, digits, '.', '-' and an optional ":port", so a setting
    // can never change the path or scheme of a request.
    static bool isValidHost(const std::string& host);
};

// "http://" + host; the host is taken as it is (it was checked when the settings were read).
std::string serviceBaseUrl(const std::string& host);

// True when `host` (host[:port]) names this machine: "localhost", "*.localhost", 127.x.x.x, ::1.
bool isLoopbackHost(const std::string& host);
