// Opening a web page where no browser can be started: false, and Qt's reason handed back
// instead of going to standard error.
#include "app/web_browser.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace {

QStringList logged;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logged.append(text);
}

} // namespace

class WebBrowserTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir emptyPath;

private slots:
    void initTestCase()
    {
        // No program to start a browser with: the search path is an empty folder and no browser
        // is named, so the test never opens one.
        QVERIFY(emptyPath.isValid());
        ::setenv("PATH", emptyPath.path().toLocal8Bit().constData(), 1);
        for (const char* name : { "BROWSER", "DEFAULT_BROWSER" })
            ::unsetenv(name);
    }

    void noBrowserGivesTheReasonInsteadOfLoggingIt()
    {
        const QtMessageHandler before = qInstallMessageHandler(recordMessage);
        logged.clear();
        const std::string url = "http://finance.localhost/q?s=ACME";
        std::string reason = "left over";
        const bool opened = openInBrowser(url, reason);
        const QStringList duringCall = logged;
        // Messages after the call go to the handler that was there before.
        qWarning("after");
        qInstallMessageHandler(before);

        QVERIFY(!opened);
        QVERIFY2(QString::fromStdString(reason).contains(QString::fromStdString(url)), reason.c_str());
        QCOMPARE(duringCall, QStringList());
        QCOMPARE(logged, QStringList { QStringLiteral("after") });
    }
};

QTEST_MAIN(WebBrowserTest)
#include "web_browser_test.moc"
