#include "ui/main/mainwindow.h"

CMainWindow::CMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Bourselle!"));
    resize(800, 560);
}
