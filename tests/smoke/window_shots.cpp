// The screenshots of the documentation: the program's own application object and windows on a
// real X server, on the data folder named by BOURSELLE_HOME (prepared by prepare_demo.sh).
// Saves OUT-FOLDER/main-window.png (after an Update), secondary-window.png and sold-view.png.
// Usage: bourselle-window-shots OUT-FOLDER
#include "app/application.h"
#include "tests/ui/main/window_widgets.h"
#include "ui/main/actions.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_group.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

bool shoot(QWidget* window, const QString& path)
{
    window->raise();
    window->activateWindow();
    QTest::qWait(1200); // let the X server and the window finish painting
    const QRect area = window->frameGeometry();
    const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool ok = shot.save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    CBourselleApp bourselle(DataFolder::fromEnvironment());
    if (bourselle.takeInstanceGuard() != CBourselleApp::Guard::First)
        return 1;
    bourselle.loadPrefs();
    if (!bourselle.openDatabase() || !bourselle.backupDatabase())
        return 1;
    // As the program's start does: the Update keeps the quotes' currencies and rates there.
    bourselle.openStore();
    CMainWindow* main = bourselle.createMainWindow();
    QSignalSpy started(main, &CMainWindow::started);
    if (!started.wait(10000))
        return 1;
    main->runCommand(Action::Update);
    bool ok = shoot(main, out + u"/main-window.png"_s);

    CMainWindow* second = newWindowOf(main);
    QSignalSpy secondStarted(second, &CMainWindow::started);
    secondStarted.wait(10000);
    second->resize(900, 420);
    second->move(main->x() + 60, main->y() + 120);
    second->showPortfolio(2);
    ok = shoot(second, out + u"/secondary-window.png"_s) && ok;
    second->group().close(second);

    viewTabsOf(main)->setCurrentIndex(CMainWindow::Sold);
    ok = shoot(main, out + u"/sold-view.png"_s) && ok;
    viewTabsOf(main)->setCurrentIndex(CMainWindow::Held);
    main->group().exit();
    bourselle.shutDown();
    return ok ? 0 : 1;
}
