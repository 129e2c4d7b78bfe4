// Saves what the X server shows as a PNG: the smoke test and the documentation screenshots
// use it on an Xvfb display. Usage: bourselle-screen-grab OUT.png [WINDOW-TITLE-PREFIX]
// With a title prefix it waits (up to 20 s) for a window of that title to be mapped and saves
// only that window's area.
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The area of the first mapped window whose name starts with `prefix`, from xwininfo's tree
// listing; empty when there is none.
QRect findWindow(const QString& prefix)
{
    QProcess tree;
    tree.start(u"xwininfo"_s, { u"-root"_s, u"-tree"_s });
    if (!tree.waitForFinished(5000))
        return {};
    const QStringList lines = QString::fromLocal8Bit(tree.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        const qsizetype open = line.indexOf(u'"');
        const qsizetype close = line.indexOf(u'"', open + 1);
        if (open < 0 || close < 0 || !line.mid(open + 1, close - open - 1).startsWith(prefix))
            continue;
        // 0x400007 "Bourselle - Growth": ("bourselle" "bourselle")  1180x700+0+0  +20+20
        const QStringList parts = line.mid(close + 1).split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QString& size = parts[i];
            const qsizetype x = size.indexOf(u'x');
            const qsizetype plus = size.indexOf(u'+');
            if (x <= 0 || plus < x || !parts[i + 1].startsWith(u'+'))
                continue;
            const int w = size.left(x).toInt();
            const int h = size.mid(x + 1, plus - x - 1).toInt();
            const QStringList at = parts[i + 1].split(u'+', Qt::SkipEmptyParts);
            if (w > 50 && h > 50 && at.size() == 2)
                return QRect(at[0].toInt(), at[1].toInt(), w, h);
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [WINDOW-TITLE-PREFIX]\n", argv[0]);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    QRect area;
    if (argc >= 3) {
        for (int i = 0; i < 200 && area.isEmpty(); ++i) {
            area = findWindow(QString::fromLocal8Bit(argv[2]));
            if (area.isEmpty())
                QThread::msleep(100);
        }
        if (area.isEmpty()) {
            std::fprintf(stderr, "no window titled %s...\n", argv[2]);
            return 1;
        }
        QThread::msleep(1500); // let it finish painting
    }
    QPixmap shot = screen->grabWindow(0);
    if (!area.isEmpty())
        shot = shot.copy(area);
    return shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
