#include "app/application.h"
#include "base/data_folder.h"
#include "base/safe_save.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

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
    CBourselleApp bourselle(dataFolder);
    return bourselle.run();
}
