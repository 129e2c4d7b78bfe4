// The summary panel lays out the view's figures itself: plain-text labels on a tinted band, the
// colours of the figures, and the note of positions without a price.
#include "ui/main/summary_panel.h"

#include "data/bvdatabase.h"
#include "testutil/fake_window.h"
#include "testutil/scripted_message_sink.h"
#include "testutil/temp_home.h"

#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Sets up one portfolio in a fresh database along with the panel under test. The name holds
// markup, which must never be read as rich text.
struct PanelFixture {
    PanelFixture()
        : database(home.file("Bourselle.db"))
    {
        database.create();
        connection = database.connect(&window);
        BVPortfolioItem p;
        p.name = "<b>P</b>";
        database.addPortfolio(connection, p);
        // addPortfolio writes the new id back into the item it was given.
        portfolio = p.id;
    }

    // The label showing exactly that text within the figures, or nullptr.
    QLabel* label(const QString& text) const
    {
        for (QLabel* l : panel.findChildren<QLabel*>())
            if (l->text() == text)
                return l;
        return nullptr;
    }

    // The order of these members matters: the database takes its path from home, and the panel
    // takes the database and the messages. They are destroyed in reverse, so the panel goes first.
    TempHome home;
    BVDatabase database;
    FakeWindow window;
    BVDatabaseConn* connection = nullptr;
    int32_t portfolio = 0;
    ScriptedMessageSink messages;
    SummaryPanel panel { database, messages };
};

QColor textColor(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class SummaryPanelTest : public QObject {
    Q_OBJECT
private slots:
    void heldFiguresOnTheirBand()
    {
        PanelFixture f;
        int32_t id = 0;
        QCOMPARE(
            f.database.addCashHolding(f.connection, f.portfolio, 100000, "<i>cash</i>", id), BVDatabase::Ok);
        QCOMPARE(f.database.addMarginHolding(f.connection, f.portfolio, 25050, "loan", id), BVDatabase::Ok);
        // The third argument picks held (true) or sold (false) positions; the fourth asks for the
        // selected ones only, listed in the last.
        QVERIFY(f.panel.refresh(f.connection, f.portfolio, true, false, {}));
        QVERIFY(f.panel.isTableShown());
        QVERIFY(!f.panel.isNoteShown());

        const QWidget* band = f.panel.findChild<QWidget*>(u"summaryFigures"_s);
        QVERIFY(band);
        QCOMPARE(band->palette().color(QPalette::Window), QColor(0xF5, 0xF5, 0xF5));
        // The first column two blanks from the edge, the others eleven from the figure before.
        QVERIFY(f.label(u"  Current Value:  "_s));
        QVERIFY(f.label(u"           Equity:  "_s));
        QVERIFY(f.label(u"           Margin Owed:  "_s));
        // Amounts are stored in hundredths: 25050 shows as 250.50 and 100000 as 1,000.00. The debt
        // is printed without a minus sign, and red marks it.
        const QLabel* owed = f.label(u"250.50"_s);
        QVERIFY(owed);
        QCOMPARE(textColor(owed), QColor(Qt::red));
        QCOMPARE(textColor(f.label(u"1,000.00"_s)), QColor(Qt::black));
        for (const QLabel* l : band->findChildren<QLabel*>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
        // shownText() gives one figure per line with single blanks, unlike the padded labels.
        QVERIFY(f.panel.shownText().find("Margin Owed: 250.50\n") != std::string::npos);
    }

    void soldBandAndToneOfAGain()
    {
        PanelFixture f;
        BVStockHoldingItem s;
        s.name = "IBM";
        s.qty = 10;
        s.buyPricePerShare = 1000;
        s.salePricePerShare = 1500;
        int32_t id = 0;
        QCOMPARE(f.database.addStockHolding(f.connection, f.portfolio, s, id), BVDatabase::Ok);
        QVERIFY(f.panel.refresh(f.connection, f.portfolio, false, false, {}));
        const QWidget* band = f.panel.findChild<QWidget*>(u"summaryFigures"_s);
        QCOMPARE(band->palette().color(QPalette::Window), QColor(0xF0, 0xFF, 0xF0));
        QVERIFY(f.label(u"  Net Proceeds:  "_s));
        // Ten shares bought at 10.00 and sold at 15.00 cost 100.00 and bring 150.00: a gain of
        // 50.00, or 50% of the cost.
        const QLabel* gain = f.label(u"50.00  (50.00%)"_s);
        QVERIFY2(gain, f.panel.shownText().c_str());
        QCOMPARE(textColor(gain), QColor(0x00, 0x64, 0x00));
        // The sold position has no price yet: the note says so below the figures.
        const QLabel* note = f.label(u"  1 position has no price yet and is not counted."_s);
        QVERIFY(note);
        // The panel itself is not shown in this test, so isVisible() would be false; isVisibleTo()
        // asks whether the note would appear along with the panel.
        QVERIFY(note->isVisibleTo(&f.panel));
        QCOMPARE(note->textFormat(), Qt::PlainText);
    }

    void selectionNoteAndGonePortfolio()
    {
        PanelFixture f;
        // Limited to a selection that is empty, the panel still refreshes with success but shows
        // its note in place of the table.
        QVERIFY(f.panel.refresh(f.connection, f.portfolio, true, true, {}));
        QVERIFY(f.panel.isNoteShown());
        QVERIFY(!f.panel.isTableShown());
        // Only one portfolio was added, so the next id does not exist. refresh() returns false,
        // and the panel must end up empty without a message.
        QVERIFY(!f.panel.refresh(f.connection, f.portfolio + 1, true, false, {}));
        QVERIFY(!f.panel.isTableShown());
        QCOMPARE(f.panel.shownText(), std::string());
        QVERIFY2(f.messages.texts().empty(), "a portfolio that went away is no error");
    }
};

QTEST_MAIN(SummaryPanelTest)
#include "summary_panel_test.moc"
