#include "app/files.h"
#include "app/instance_lock.h"
#include "ui/main/mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // One program per data folder; the command-line companion checks the same lock before it
    // writes, so the two never overwrite each other's database.
    InstanceLock lock(programDirectory());
    if (lock.tryAcquire() == InstanceLock::Result::HeldByOther)
        return 0;
    CMainWindow window;
    window.show();
    return app.exec();
}
