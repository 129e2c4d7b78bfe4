#include "base/data_folder.h"
#include "base/files.h"
#include "base/instance_lock.h"
#include "market/live_service.h"
#include "ui/main/mainwindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    const DataFolder dataFolder = DataFolder::fromEnvironment();
    // One program per data folder; the command-line companion checks the same lock before it
    // writes, so the two never overwrite each other's database.
    InstanceLock lock(dataFolder.path());
    if (lock.tryAcquire() == InstanceLock::Result::HeldByOther)
        return 0;
    // Holding the lock, nobody else saves the database now: a temporary file of a save is a
    // leftover of a process that was killed while saving.
    removeSafeSaveLeftovers(dataFolder.path());
    // With the live source (the profile's default), the live market service runs as long as the
    // program: started here unless one already answers on its port, stopped at the end. When it
    // cannot be had, the reason is told here and every download then fails with its own error.
    LiveServiceProcess liveService;
    if (!liveService.ensureRunning(ServiceSettings::load()))
        std::fprintf(stderr, "bourselle: %s\n", liveService.errorText().c_str());
    CMainWindow window;
    window.show();
    return app.exec();
}
