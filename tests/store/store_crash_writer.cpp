// Writes generation after generation into the store named on its command line, until it is
// killed: every generation replaces the closes of three symbols in one transaction, and its
// number goes to standard output once committed. The crash test kills it at random moments.
#include "store/store.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Store store;
    if (!store.open(argv[1], StoreAccess::Write).ok())
        return 1;
    std::vector<DailyClose> current;
    if (!store.dailyCloses("AAA", 0, 1000, current).ok() || current.empty())
        return 1;
    for (int64_t generation = current.front().closeMicros + 1;; ++generation) {
        std::vector<SymbolCloses> batch;
        for (const char* symbol : { "AAA", "BBB", "CCC" }) {
            SymbolCloses series { symbol, {} };
            for (int32_t day = 0; day < 300; ++day)
                series.closes.push_back({ day, generation });
            batch.push_back(std::move(series));
        }
        if (!store.putDailyCloses(batch).ok())
            return 1;
        const std::string line = std::to_string(generation) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 1;
    }
}
