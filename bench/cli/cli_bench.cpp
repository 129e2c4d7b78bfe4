// Whole command-line processes on the large database (large_database.h), each measured against
// its floor in the same iteration, so the ratios hold even on a machine busy with other work:
// - a writing command (add-cash) against reading the file, writing a copy, fsync and rename;
// - a reading command (portfolios) against `cat` of the file, and a reading command that loads
//   Qt (summary of one portfolio) against the same;
// - the peak resident memory of the two commands against the file size (the benchmark's own
//   peak, which the system counts in, stays below theirs: see writeLargeDatabase).
#include "base/file_handle.h"
#include "base/safe_save.h"
#include "large_database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ProcessRun {
    double seconds = 0; // wall time from spawn to exit
    double cpuSeconds = 0; // user and system time of the process
    double maxResidentMB = 0;
    int status = -1;
};

// Runs the program with its output sent to /dev/null.
ProcessRun run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ProcessRun result;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        struct rusage usage { };
        int status = 0;
        if (wait4(pid, &status, 0, &usage) == pid) {
            result.seconds = secondsSince(start);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            result.maxResidentMB = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// The least any writing command must do: read the file, write a copy beside it, fsync and
// rename (onto a second name, so the database itself stays as it is).
double copyFloor(const std::string& path, const std::string& copyPath)
{
    const Clock::time_point start = Clock::now();
    File in;
    std::string bytes;
    if (openExistingFile(path, FileAccess::Read, in) != FileOpenResult::Ok || !in.readAll(bytes))
        return -1;
    in.close();
    if (!saveFileSafely(copyPath, bytes))
        return -1;
    return secondsSince(start);
}

// Writes the large database from a child process. The peak resident memory the system reports
// for a started command also counts what its parent held when it started it, so the benchmark
// keeps the records and bytes of the database out of its own memory.
bool writeLargeDatabase(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(saveFileSafely(path, largeDatabaseBytes()) ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

void BM_CommandsOnLargeDatabase(benchmark::State& state)
{
    // BENCH_FOLDER keeps the database in that folder for profiling the commands by hand
    // (valgrind --tool=callgrind bourselle-cli --home FOLDER portfolios).
    QTemporaryDir home;
    const char* kept = std::getenv("BENCH_FOLDER");
    const std::string folder = kept && *kept ? std::string(kept) : home.path().toStdString();
    const std::string path = folder + "/Bourselle.db";
    const std::string copyPath = folder + "/copy.db";
    if (!writeLargeDatabase(path)) {
        state.SkipWithError("cannot write the database");
        return;
    }
    struct stat info { };
    ::stat(path.c_str(), &info);
    const double fileMB = double(info.st_size) / (1024.0 * 1024.0);

    const std::string cli = BOURSELLE_CLI_PATH;
    double floor = 0, cat = 0, writing = 0, reading = 0, summing = 0, writingCpu = 0, readingCpu = 0,
           peakMB = 0;
    for (auto _ : state) {
        const double f = copyFloor(path, copyPath);
        const ProcessRun c = run({ "cat", path });
        const ProcessRun w = run({ cli, "--home", folder, "add-cash", "Portfolio 1", "1.00", "bench" });
        const ProcessRun r = run({ cli, "--home", folder, "portfolios" });
        // A reading command that needs Qt (for its number formats): loaded with the program.
        const ProcessRun s = run({ cli, "--home", folder, "summary", "Portfolio 1" });
        if (f < 0 || c.status != 0 || w.status != 0 || r.status != 0 || s.status != 0) {
            state.SkipWithError("a command failed");
            return;
        }
        floor += f;
        cat += c.seconds;
        writing += w.seconds;
        reading += r.seconds;
        summing += s.seconds;
        writingCpu += w.cpuSeconds;
        readingCpu += r.cpuSeconds;
        peakMB = std::max({ peakMB, w.maxResidentMB, r.maxResidentMB });
        state.SetIterationTime(w.seconds);
    }
    const double n = double(state.iterations());
    state.counters["fileMB"] = fileMB;
    state.counters["floorMs"] = 1000 * floor / n;
    state.counters["catMs"] = 1000 * cat / n;
    state.counters["writeMs"] = 1000 * writing / n;
    state.counters["readMs"] = 1000 * reading / n;
    state.counters["writeCpuMs"] = 1000 * writingCpu / n;
    state.counters["readCpuMs"] = 1000 * readingCpu / n;
    state.counters["writeVsFloor"] = writing / floor;
    state.counters["readVsCat"] = reading / cat;
    state.counters["summaryMs"] = 1000 * summing / n;
    state.counters["summaryVsCat"] = summing / cat;
    state.counters["peakMB"] = peakMB;
    state.counters["peakVsFile"] = peakMB / fileMB;
}
BENCHMARK(BM_CommandsOnLargeDatabase)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
