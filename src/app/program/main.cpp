#include "app/application.h"
#include "base/data_folder.h"
#include "base/files.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bourselle"));
    // The main window decides when the program ends (Exit), not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    CBourselleApp bourselle(DataFolder::fromEnvironment());
    return bourselle.run();
}
