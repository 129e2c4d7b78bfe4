/*
 * Checks how miniMarkupToRichText() turns the program's small markup into HTML that Qt can draw.
 * One test compares the returned string, row by row, with a piece it must contain and a piece it
 * must not. The other sends a whole summary table through the translation into a QTextDocument and
 * reads the text a user would see.
 */
#include "ui/widgets/mini_markup.h"

#include "view/summary.h"

#include <QTextDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

class MiniMarkupTest : public QObject {
    Q_OBJECT
private slots:
    void translatesTheSubset_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("contains");
        QTest::addColumn<QString>("absent");
        // The width 4096 is turned into 100%, while the 50 in the next row is kept as a number.
        QTest::newRow("full width table")
            << u"<table width=4096 bgcolor=whitesmoke><tr><td>x</td></tr></table>"_s
            << u"<table width=\"100%\" bgcolor=\"whitesmoke\">"_s << u"4096"_s;
        QTest::newRow("cell width and align") << u"<table><tr><td width=50 align=right>a</td></tr></table>"_s
                                              << u"<td width=\"50\" align=\"right\""_s << QString();
        QTest::newRow("font becomes a span")
            << u"<font name=Tahoma size=13 color=red>-1.00</font>"_s
            << u"<span style=\"font-family:'Tahoma'; font-size:13px; color:red\">-1.00</span>"_s
            << u"<font"_s;
        QTest::newRow("blanks kept") << u"<td><font size=13>  Gain:  </font></td>"_s
                                     << u"&nbsp;&nbsp;Gain:&nbsp;&nbsp;"_s << QString();
        // Entities are not decoded: the ampersand of "&amp;" is itself escaped, so the reader sees
        // "&amp;" literally.
        QTest::newRow("text escaped")
            << u"<td><font>a &amp; b</font></td>"_s << u"a&nbsp;&amp;amp;&nbsp;b"_s << u"a & b"_s;
        QTest::newRow("unknown elements dropped")
            << u"<td><b>bold</b><img src=x></td>"_s << u"bold"_s << u"<b>"_s;
        // A refused colour costs only that attribute; the size beside it still gets through.
        QTest::newRow("attribute values checked")
            << u"<font color=\"red;background:url(x)\" size=13>t</font>"_s << u"font-size:13px"_s << u"url"_s;
        // Closing tags with nothing open are dropped, and the cell left open is closed at the end.
        QTest::newRow("unbalanced closing ignored")
            << u"</td></tr><td>x"_s << u"<td style=\"white-space:pre\">x</td>"_s << u"</tr>"_s;
    }
    void translatesTheSubset()
    {
        QFETCH(QString, markup);
        QFETCH(QString, contains);
        QFETCH(QString, absent);
        const QString html = miniMarkupToRichText(markup);
        QVERIFY2(html.contains(contains), qPrintable(html));
        // Every string contains the empty one, so a row without a forbidden piece has to skip this
        // check.
        if (!absent.isEmpty())
            QVERIFY2(!html.contains(absent), qPrintable(html));
    }

    void summaryTableRendersItsTexts()
    {
        SummaryTexts texts;
        texts.currentValue = "1,000.00";
        texts.change = "-5.00  (-0.50%)";
        texts.gain = "<b>0.00</b>";
        texts.equity = "1,000.00  (100.00%)";
        texts.marginableEquity = texts.marginOwed = texts.marginAvailable = "0.00";
        QTextDocument doc;
        doc.setHtml(miniMarkupToRichText(QString::fromStdString(summaryMarkup(texts, true))));
        const QString plain = doc.toPlainText();
        QVERIFY2(plain.contains(u"Current Value:"_s), qPrintable(plain));
        // Either kind of blank is accepted, since toPlainText() may give no-break spaces back as
        // ordinary ones.
        QVERIFY(plain.contains(u"-5.00\u00a0\u00a0(-0.50%)"_s) || plain.contains(u"-5.00  (-0.50%)"_s));
        // Markup slipped into a value adds nothing: only the known elements pass.
        QVERIFY(!doc.toHtml().contains(u"font-weight:700"_s));
        QVERIFY(plain.contains(u"Gain:  \n0.00"_s));
        QVERIFY(plain.contains(u"Margin Available:"_s));
    }
};

QTEST_MAIN(MiniMarkupTest)
#include "mini_markup_test.moc"
