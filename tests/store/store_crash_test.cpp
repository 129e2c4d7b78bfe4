#include "store/store.h"

#include "base/paths.h"
#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

// The closes of the three symbols: every one the same generation, 300 days each.
int64_t generationOf(Store& store, std::string& problem)
{
    int64_t generation = -1;
    for (const char* symbol : { "AAA", "BBB", "CCC" }) {
        std::vector<DailyClose> closes;
        if (!store.dailyCloses(symbol, 0, 1000, closes).ok() || closes.size() != 300) {
            problem = std::string(symbol) + " has " + std::to_string(closes.size()) + " closes";
            return -1;
        }
        for (const DailyClose& close : closes) {
            if (generation == -1)
                generation = close.closeMicros;
            if (close.closeMicros != generation) {
                problem = std::string(symbol) + " mixes generations " + std::to_string(generation) + " and "
                    + std::to_string(close.closeMicros);
                return -1;
            }
        }
    }
    return generation;
}

} // namespace

// Each round starts the writer, kills it after a random time (often inside a commit), and
// checks that the store is sound and holds the last reported generation or the one after it,
// never a mixture.
TEST(StoreCrashTest, KilledWritesLeaveASoundStoreWithTheOldOrTheNewState)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    {
        Store store;
        ASSERT_TRUE(store.open(path, StoreAccess::Create).ok());
        std::vector<SymbolCloses> batch;
        for (const char* symbol : { "AAA", "BBB", "CCC" })
            batch.push_back({ symbol, std::vector<DailyClose>(300) });
        for (auto& series : batch)
            for (int32_t day = 0; day < 300; ++day)
                series.closes[day] = { day, 0 };
        ASSERT_TRUE(store.putDailyCloses(batch).ok());
    }
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 60'000);
    int64_t expected = 0;
    int midWrite = 0;
    constexpr int kKills = 120;
    for (int round = 0; round < kKills; ++round) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(STORE_CRASH_WRITER, STORE_CRASH_WRITER, path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The writer may only end by the kill; anything else is a failure of its own.
        ASSERT_TRUE(WIFSIGNALED(status))
            << "round " << round << ", seed " << seed << ": exit " << WEXITSTATUS(status);
        std::string reported;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            reported.append(buffer, static_cast<size_t>(n));
        ::close(out[0]);
        int64_t last = expected;
        if (const size_t end = reported.rfind('\n'); end != std::string::npos) {
            const size_t start = reported.rfind('\n', end - 1);
            last = std::stoll(reported.substr(start == std::string::npos ? 0 : start + 1));
        }
        if (fileExists(path + "-journal"))
            ++midWrite;

        // Opening for writing plays back the journal a killed commit left.
        Store store;
        const StoreStatus opened = store.open(path, StoreAccess::Write);
        ASSERT_TRUE(opened.ok()) << "round " << round << ", seed " << seed << ": " << opened.reason;
        ASSERT_EQ(store.integrityCheck(), "ok") << "round " << round << ", seed " << seed;
        std::string problem;
        const int64_t generation = generationOf(store, problem);
        ASSERT_GE(generation, 0) << "round " << round << ", seed " << seed << ": " << problem;
        EXPECT_TRUE(generation == last || generation == last + 1)
            << "round " << round << ", seed " << seed << ": found " << generation << ", last committed "
            << last;
        expected = generation;
    }
    // Most kills should land inside a transaction; print how many did for the record.
    std::cout << kKills << " kills, " << midWrite << " left a journal behind, " << expected
              << " generations written\n";
}
