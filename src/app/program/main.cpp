#include "app/application.h"
#include "base/data_folder.h"
#include "base/files.h"
#include "market/live_service.h"
#include "market/service_settings.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bourselle"));
    // The main window decides when the program ends (Exit), not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    // Ties the windows to the launcher and its icon in the desktop's task switcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.bourselle.bourselle"));
    // The icon theme's (installed) icon, else the one built in.
    QIcon builtIn;
    for (const char* size : { "32", "64", "256" })
        builtIn.addFile(QStringLiteral(":/icons/bourselle-%1.png").arg(QLatin1StringView(size)));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.bourselle.bourselle"), builtIn));
    const DataFolder dataFolder = DataFolder::fromEnvironment();
    if (std::string error; !dataFolder.prepare(&error)) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Bourselle"), QString::fromStdString(error));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    // With the live source (the profile's default), the live market service runs as long as the
    // program: started here unless one already answers on its port, stopped at the end. When it
    // cannot be had, the reason is told here and every download then fails with its own error.
    LiveServiceProcess liveService;
    if (!liveService.ensureRunning(ServiceSettings::load()))
        std::fprintf(stderr, "bourselle: %s\n", liveService.errorText().c_str());
    CBourselleApp bourselle(dataFolder);
    return bourselle.run();
}
