// Feeds arbitrary requests to the local finance service's request answering (charts left out:
// they need QtGui, which the fuzz build does not have). Input: host, path and query separated
// by line feeds.
#include "tools/market/market_router.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static sim::Router router([] {
        sim::ServerConfig config;
        config.clock = [] { return int64_t(1797262200); };
        return config;
    }());
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t first = input.find('\n');
    size_t second = first == std::string::npos ? std::string::npos : input.find('\n', first + 1);
    std::string host = input.substr(0, first);
    std::string path = first == std::string::npos ? "/" : input.substr(first + 1, second - first - 1);
    std::string query = second == std::string::npos ? "" : input.substr(second + 1);
    sim::Response r = router.handle(host, path, query);
    if (r.status != 200 && r.status != 400 && r.status != 404)
        std::abort();
    return 0;
}
