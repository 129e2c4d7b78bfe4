#include "app/application.h"
#include "app/files.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bourselle"));
    // The main window decides when the program ends (Exit), not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    CBourselleApp bourselle(programDirectory());
    return bourselle.run();
}
