// A stand-in for the program: starts the live service of a data folder on a port through
// LiveServiceProcess, says "ready" (or why not) and then waits to be ended, however that is.
//   live_starter FOLDER PORT MARKET-EXECUTABLE
#include "market/live_service.h"
#include "market/service_settings.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    ServiceSettings settings;
    settings.source = ServiceSettings::Source::Live;
    settings.livePort = std::atoi(argv[2]);
    LiveServiceProcess live(argv[1], argv[3]);
    if (!live.ensureRunning(settings)) {
        std::printf("failed: %s\n", live.errorText().c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
