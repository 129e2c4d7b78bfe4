// Notifications over a real session bus: the test starts its own dbus-daemon with a private
// configuration (nothing can be activated on it) and a tiny fake notification service.
#include "ui/common/desktop_notifier.h"

#include <QDBusConnection>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

// The freedesktop notification service, reduced to what the notifier calls. It lives on its
// own thread: the notifier's calls block the calling thread until the answer comes.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Notify() fills this by position, so the order of the members must match the braces there:
    // the four strings, then replaces, timeout and hints.
    struct Call {
        QString app, icon, summary, body;
        uint replaces = 0;
        int timeout = 0;
        QVariantMap hints;
    };
    // Read on the service thread without the lock, so it must be set before that thread starts.
    bool markup = false;

    // Called from the test's thread while Notify() may append on the service thread. The lock
    // covers the copying, and the caller then works on its own list.
    QList<Call> calls()
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

public slots:
    // The slot names are the D-Bus method names, capitals included, because the object is exported
    // by its slots. "body-markup" tells the client that the body is read as markup and needs
    // escaping.
    QStringList GetCapabilities()
    {
        return markup ? QStringList { u"body"_s, u"body-markup"_s } : QStringList { u"body"_s };
    }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
        const QString& body, const QStringList& /*actions*/, const QVariantMap& hints, int timeout)
    {
        QMutexLocker lock(&mutex_);
        calls_.append(Call { app, icon, summary, body, replaces, timeout, hints });
        // The size after appending serves as the notification's id: 1 for the first call, and so
        // not 0, which the protocol does not allow as an id.
        return static_cast<uint>(calls_.size());
    }

private:
    QMutex mutex_;
    QList<Call> calls_;
};

// Every test gets a bus of its own from init(), so a service name registered in one test cannot be
// found by the next.
class DesktopNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messageArrivesAtTheService_data();
    void messageArrivesAtTheService();
    void withoutAServiceTheStatusBarTellsIt();
    void withoutABusTheStatusBarTellsIt();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    // Qt keeps connections by name and hands back the existing one when a name is used again. The
    // counter keeps them apart: the first data row gets service1 and client2, the second service3
    // and client4.
    int connections_ = 0;
    QDBusConnection connect(const QString& what)
    {
        const QString name = what + QString::number(++connections_);
        return QDBusConnection::connectToBus(address_, name);
    }
};

// Runs before each test and each data row. The folder is shared by them all, and the configuration
// is written over each time.
void DesktopNotifierTest::init()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(dir_.isValid());
    const QString config = dir_.filePath(u"bus.conf"_s);
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The daemon makes its socket in the temporary folder under a name of its own choosing, which
    // is why the address has to be read back from it. The policy lets any client own a name, as
    // the fake service must.
    file.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:dir="
        + dir_.path().toUtf8()
        + "</listen><auth>EXTERNAL</auth>"
          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"));
    file.close();
    // Without forking, the daemon stays the direct child of this QProcess, so cleanup() can end
    // it. Its address is printed on descriptor 1, the output read below.
    daemon_.start(
        daemon, { u"--config-file="_s + config, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s });
    QVERIFY2(daemon_.waitForReadyRead(10000), qPrintable(QString::fromUtf8(daemon_.readAllStandardError())));
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
}

void DesktopNotifierTest::cleanup()
{
    // After a skip in init() no daemon was started and there is nothing to stop.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        // A daemon that ignores the polite request for five seconds is killed, so that none
        // outlives the test.
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
}

void DesktopNotifierTest::messageArrivesAtTheService_data()
{
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("expectedBody");
    // The same alert is sent to both servers. A server without markup would show "&lt;" literally,
    // so there the text must arrive untouched.
    QTest::newRow("plain-text server") << false << u"Price 55.05 in portfolio <Growth & Co>"_s;
    QTest::newRow("markup server: the user's text escaped")
        << true << u"Price 55.05 in portfolio &lt;Growth &amp; Co&gt;"_s;
}

void DesktopNotifierTest::messageArrivesAtTheService()
{
    QFETCH(bool, markup);
    QFETCH(QString, expectedBody);

    FakeNotifications fake;
    fake.markup = markup;
    QThread serviceThread;
    // Moved before the thread starts, so its slots run there while the test's thread is blocked in
    // notify().
    fake.moveToThread(&serviceThread);
    serviceThread.start();
    QDBusConnection serviceBus = connect(u"service"_s);
    QVERIFY(serviceBus.isConnected());
    // The object is registered before the name, so whoever finds the service also finds the object
    // behind it.
    QVERIFY(serviceBus.registerObject(
        QLatin1StringView(DesktopNotifier::kPath), &fake, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(QLatin1StringView(DesktopNotifier::kService)));

    QStringList statusLines;
    // A second connection to the same bus, so the call really travels through the daemon instead
    // of staying within one connection.
    DesktopNotifier notifier(connect(u"client"_s), nullptr, [&](const QString& t) { statusLines << t; });
    PositionAlert alert;
    alert.symbol = "ACME";
    alert.kind = AlertKind::SellTarget;
    alert.price = "55.05";
    alert.portfolioName = "<Growth & Co>";
    notifier.notify(notificationTitle(alert), notificationBody(alert));

    // Checked first because a failed call leaves its reason here, which explains more than a wrong
    // route does.
    QCOMPARE(notifier.lastServiceError(), QString());
    QCOMPARE(notifier.lastRoute(), DesktopNotifier::Route::NotificationService);
    QCOMPARE(statusLines, QStringList());
    const auto calls = fake.calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].app, u"Bourselle"_s);
    QCOMPARE(calls[0].summary, u"ACME: Sell target reached"_s);
    QCOMPARE(calls[0].body, expectedBody);
    QCOMPARE(calls[0].icon, u"io.github.bourselle.bourselle"_s);
    // In the notification protocol 0 means a new notification that replaces none, and a timeout of
    // -1 leaves the duration to the server.
    QCOMPARE(calls[0].replaces, 0u);
    QCOMPARE(calls[0].timeout, -1);
    QCOMPARE(calls[0].hints.value(u"desktop-entry"_s).toString(), u"io.github.bourselle.bourselle"_s);

    serviceBus.unregisterObject(QLatin1StringView(DesktopNotifier::kPath));
    serviceBus.unregisterService(QLatin1StringView(DesktopNotifier::kService));
    // The thread must have finished before its QThread object is destroyed at the end of this
    // function.
    serviceThread.quit();
    serviceThread.wait();
}

void DesktopNotifierTest::withoutAServiceTheStatusBarTellsIt()
{
    QStringList statusLines;
    // The bus works but nobody owns the service's name, so the call fails with an error and the
    // message takes the other route.
    DesktopNotifier notifier(connect(u"client"_s), nullptr, [&](const QString& t) { statusLines << t; });
    notifier.notify("ACME: Stop loss reached", "Price 9.00 in portfolio Growth");
    QCOMPARE(notifier.lastRoute(), DesktopNotifier::Route::StatusBar);
    QVERIFY(!notifier.lastServiceError().isEmpty());
    // Title and body become one status line, joined by two spaces.
    QCOMPARE(statusLines, QStringList { u"ACME: Stop loss reached  Price 9.00 in portfolio Growth"_s });
}

void DesktopNotifierTest::withoutABusTheStatusBarTellsIt()
{
    QStringList statusLines;
    // Naming a connection that was never opened gives a disconnected one. The notifier then
    // reports its own text, not an error from a bus.
    DesktopNotifier notifier(
        QDBusConnection(u"never connected"_s), nullptr, [&](const QString& t) { statusLines << t; });
    notifier.notify("ACME: Buy target reached", "Price 1.00 in portfolio Growth");
    QCOMPARE(notifier.lastRoute(), DesktopNotifier::Route::StatusBar);
    QCOMPARE(notifier.lastServiceError(), u"no session bus"_s);
    QCOMPARE(statusLines.size(), 1);
}

QTEST_MAIN(DesktopNotifierTest)
#include "desktop_notifier_test.moc"
