#include "base/data_folder.h"
#include "base/instance_lock.h"
#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QMessageBox>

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
    CMainWindow window;
    window.show();
    return app.exec();
}
