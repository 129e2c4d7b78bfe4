// Whether a newer release exists, from the maker's version document.
#pragma once

#include "market/web_resource_provider.h"

#include <string>

class KWUpgradeChecker : public CWebResourceProvider {
public:
    using CWebResourceProvider::CWebResourceProvider;

    // The running program's version, compared number by number.
    static constexpr int kMajor = 0;
    static constexpr int kMinor = 15;
    static constexpr int kEdit = 9;

    bool checkForNewVersion(const std::string& versionUrl, int major, int minor, int edit);
    // The maker's version document under the configured site host.
    std::string versionDocumentUrl() const;

    void buildUrl(std::string& url) override { url = versionUrl_; }
    void parse() override;

    bool newerAvailable = false;

    // Longest element text read; a longer one is a failed read.
    static constexpr size_t kMaxElementText = 255;

private:
    bool readElement(const char* open, const char* close, int& value);

    std::string versionUrl_;
    int major_ = 0;
    int minor_ = 0;
    int edit_ = 0;
};
