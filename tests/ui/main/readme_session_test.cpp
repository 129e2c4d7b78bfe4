// The command-line session of the README done in the portfolio window alone, compared with the
// same session run by bourselle-cli against the same local finance service.
#include "tests/ui/main/window_fixture.h"

#include "tests/ui/main/dialog_driver.h"

#include "testutil/message_lines.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/sell_dialog.h"
#include "ui/dialogs/stock_holding_page.h"
#include "ui/dialogs/stock_subpages.h"
#include "ui/main/actions.h"
#include "ui/main/holding_list_view.h"
#include "ui/widgets/fields.h"

#include <QDateEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QDate localDay(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).date();
}

// What bourselle-cli prints for `args` on the data folder `home`; the exit code goes to `code`.
std::string cliOutput(const QString& home, const QStringList& args, int* code = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"en_US.UTF-8"_s);
    env.remove(u"BOURSELLE_HOME"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BOURSELLE_CLI),
        QStringList { u"--home"_s, home, u"--now"_s, QString::number(kMonday1030) } + args);
    if (!p.waitForFinished(60000))
        p.kill();
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const std::string err = p.readAllStandardError().toStdString();
    if (!err.empty())
        qWarning("bourselle-cli %s: %s", qPrintable(args.join(u' ')), err.c_str());
    return p.readAllStandardOutput().toStdString();
}

// The database as bourselle-cli dumps it, with the dates of the positions as days: the pickers
// keep the time of day they started with, the command line takes midnight.
QJsonObject comparableDump(const QString& home)
{
    QJsonObject root
        = QJsonDocument::fromJson(QByteArray::fromStdString(cliOutput(home, { u"dump"_s }))).object();
    QJsonArray holdings;
    for (const QJsonValue& v : root[u"holdings"_s].toArray()) {
        QJsonObject o = v.toObject();
        for (const QString& key : { u"purchaseDate"_s, u"saleDate"_s }) {
            if (o.contains(key) && o[key].toInteger() != 0)
                o[key] = localDay(o[key].toInteger()).toString(Qt::ISODate);
        }
        holdings.append(o);
    }
    root[u"holdings"_s] = holdings;
    return root;
}

} // namespace

class ReadmeSessionTest : public QObject {
    Q_OBJECT
private slots:
    // The command-line session of the README, done with the window alone, ends with the
    // database the command line leaves behind.
    void readmeSessionThroughTheWindow()
    {
        WindowFixture f(true);
        f.cancelUndrivenDialogs = false;
        f.exportPath = f.home.file("portfolios.xml");
        // The program's start-up makes the backup folder; the command copies into it.
        QVERIFY(QDir().mkpath(QString::fromStdString(f.home.file("backup"))));
        // The command line below runs at the same fixed moment.
        f.database.setClock(f.clock);
        f.messages.script({ MessageSink::Answer::No }); // the welcome question
        CMainWindow* w = f.open();
        QTRY_COMPARE(f.messages.entries().size(), size_t(1));
        takeMessages(f.messages);

        // bc add-portfolio Growth
        QVERIFY(runThrough<CDlgPortfolio>(w, Action::NewPortfolio, [](CDlgPortfolio* d) {
            QTest::keyClicks(d->nameEdit(), u"Growth"_s);
            d->accept();
        }));
        QCOMPARE(w->currentPortfolioId(), 1);
        // bc add-position Growth ACME 100 25.50 --date 2024-01-02
        QVERIFY(runThrough<CDlgHolding>(w, Action::NewPosition, [](CDlgHolding* d) {
            CDlgStockHolding* s = d->securityPage();
            QTest::keyClicks(s->symbolEdit(), u"ACME"_s);
            QTest::keyClicks(s->quantityEdit(), u"100"_s);
            QTest::keyClicks(s->purchasePage()->priceEdit(), u"25.50"_s);
            s->purchasePage()->dateField()->setChecked(true);
            s->purchasePage()->dateField()->picker()->setDate(QDate(2024, 1, 2));
            d->accept();
        }));
        // bc add-position Growth CNTS 10 120
        QVERIFY(runThrough<CDlgHolding>(w, Action::NewPosition, [](CDlgHolding* d) {
            CDlgStockHolding* s = d->securityPage();
            QTest::keyClicks(s->symbolEdit(), u"CNTS"_s);
            QTest::keyClicks(s->quantityEdit(), u"10"_s);
            QTest::keyClicks(s->purchasePage()->priceEdit(), u"120"_s);
            d->accept();
        }));
        // bc add-cash Growth 1000 Savings
        QVERIFY(runThrough<CDlgHolding>(w, Action::NewPosition, [](CDlgHolding* d) {
            d->tabs()->setCurrentIndex(1);
            QTest::keyClicks(d->cashPage()->amountEdit(), u"1000"_s);
            QTest::keyClicks(d->cashPage()->descriptionEdit(), u"Savings"_s);
            d->accept();
        }));
        QCOMPARE(w->selectedIds(), std::vector<int32_t> { 3 });
        // bc update
        w->runCommand(Action::Update);
        QCOMPARE(takeMessages(f.messages), QStringList());
        QVERIFY(!labelOf(w, "marketLine")->text().isEmpty());
        // bc sell 1 40 60 --date 2025-06-02 (the held rest becomes position 4)
        listOf(w, CMainWindow::Held)->selectIds({ 1 });
        QVERIFY(runThrough<CDlgSellHolding>(w, Action::Sell, [](CDlgSellHolding* d) {
            QTest::keyClicks(d->quantityEdit(), u"40"_s);
            QTest::keyClicks(d->priceEdit(), u"60"_s);
            d->dateField()->setChecked(true);
            d->dateField()->picker()->setDate(QDate(2025, 6, 2));
            d->accept();
        }));
        QCOMPARE(w->selectedIds(), std::vector<int32_t> { 4 });
        // bc export ~/portfolios.xml && bc backup
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::Export);
        f.messages.script({ MessageSink::Answer::Yes });
        w->runCommand(Action::Backup);
        const QStringList said = takeMessages(f.messages);
        QVERIFY2(said.size() == 2, qPrintable(said.join(u"\n---\n"))); // the two questions, no failure
        QVERIFY(readFileBytes(f.exportPath).find("<BVPortfolio") != std::string::npos);
        QCOMPARE(
            readFileBytes(f.home.file("backup/Bourselle_1.db")), readFileBytes(f.home.file("Bourselle.db")));

        // The same session on the command line, against the same service.
        QTemporaryDir cliHome;
        const QString cli = cliHome.path();
        writeFileBytes(cli.toStdString() + "/Bourselle.ini",
            "[Services]\nSource=simulated\nQuoteHost=" + f.services.quoteHost + "\nChartHost="
                + f.services.chartHost + "\nSiteHost=" + f.services.siteHost + "\nTimeoutSeconds=20\n");
        const QList<QStringList> session = {
            { u"add-portfolio"_s, u"Growth"_s },
            { u"add-position"_s, u"Growth"_s, u"ACME"_s, u"100"_s, u"25.50"_s, u"--date"_s, u"2024-01-02"_s },
            { u"add-position"_s, u"Growth"_s, u"CNTS"_s, u"10"_s, u"120"_s },
            { u"add-cash"_s, u"Growth"_s, u"1000"_s, u"Savings"_s },
            { u"update"_s },
            { u"sell"_s, u"1"_s, u"40"_s, u"60"_s, u"--date"_s, u"2025-06-02"_s },
        };
        for (const QStringList& args : session) {
            int code = -1;
            cliOutput(cli, args, &code);
            QVERIFY2(code == 0, qPrintable(args.join(u' ')));
        }

        const QString window = QString::fromStdString(f.home.path());
        for (const QStringList& args :
            { QStringList { u"portfolios"_s }, QStringList { u"holdings"_s, u"Growth"_s },
                QStringList { u"holdings"_s, u"Growth"_s, u"--sold"_s },
                QStringList { u"summary"_s, u"Growth"_s } }) {
            const std::string expected = cliOutput(cli, args);
            QVERIFY2(!expected.empty(), qPrintable(args.join(u' ')));
            QCOMPARE(QString::fromStdString(cliOutput(window, args)), QString::fromStdString(expected));
        }
        const QJsonObject windowDump = comparableDump(window);
        const QJsonObject cliDump = comparableDump(cli);
        QCOMPARE(windowDump[u"holdings"_s].toArray().size(), 4);
        // Both updates fetched prices: the comparison covers the quotes too.
        QCOMPARE(windowDump[u"quotes"_s].toArray().size(), 2);
        for (const QJsonValue& q : windowDump[u"quotes"_s].toArray())
            QVERIFY(!q[u"quote"_s][u"lastTrade"_s].toString().isEmpty());
        QVERIFY(!windowDump[u"marketTime"_s].toString().isEmpty());
        QCOMPARE(QJsonDocument(windowDump).toJson(), QJsonDocument(cliDump).toJson());
    }
};

QTEST_MAIN(ReadmeSessionTest)
#include "readme_session_test.moc"
