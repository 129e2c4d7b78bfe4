#include "app/application.h"
#include "base/data_folder.h"
#include "base/files.h"
#include "market/live_service.h"
#include "market/service_settings.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bourselle"));
    // The main window decides when the program ends (Exit), not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    // With the live source (the profile's default), the live market service runs as long as the
    // program: started here unless one already answers on its port, stopped at the end. When it
    // cannot be had, the reason is told here and every download then fails with its own error.
    LiveServiceProcess liveService;
    if (!liveService.ensureRunning(ServiceSettings::load()))
        std::fprintf(stderr, "bourselle: %s\n", liveService.errorText().c_str());
    CBourselleApp bourselle(DataFolder::fromEnvironment());
    return bourselle.run();
}
