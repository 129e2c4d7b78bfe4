#include "base/data_folder.h"
#include "base/instance_lock.h"
#include "market/live_service.h"
#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Ties the windows to the launcher and its icon in the desktop's task switcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.bourselle.bourselle"));
    const DataFolder dataFolder = DataFolder::fromEnvironment();
    if (std::string error; !dataFolder.prepare(&error)) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Bourselle"), QString::fromStdString(error));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    // One program per data folder; the command-line companion checks the same lock before it
    // writes, so the two never overwrite each other's database.
    InstanceLock lock(dataFolder.path());
    if (lock.tryAcquire() == InstanceLock::Result::HeldByOther)
        return 0;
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
