// The program's long tips: escaped, and wrapped at a readable width where a plain-text tip ran
// on one line across the screen (the time-weighted return's was 1,340 pixels wide).
#include "base/messages.h"
#include "ui/common/tool_tip.h"

#include <QLabel>
#include <QToolTip>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QLabel* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}

} // namespace

class ToolTipTest : public QObject {
    Q_OBJECT
private slots:
    void textIsEscapedAndKeepsItsLineBreaks_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("tip");
        QTest::newRow("empty: no tip") << QString() << QString();
        QTest::newRow("plain words") << u"Gain since the start"_s << u"Gain since the start"_s;
        QTest::newRow("markup shows as typed")
            << u"a <b>bold</b> & \"more\""_s << u"a &lt;b&gt;bold&lt;/b&gt; &amp; &quot;more&quot;"_s;
        QTest::newRow("a line break stays one") << u"first\nsecond"_s << u"first<br>second"_s;
    }
    void textIsEscapedAndKeepsItsLineBreaks()
    {
        QFETCH(QString, plain);
        QFETCH(QString, tip);
        // The text of the tip, inside the one cell that sets its width.
        const QString made = toolTipText(plain);
        const qsizetype from = made.indexOf(u"<td>"_s), to = made.lastIndexOf(u"</td>"_s);
        QCOMPARE(from < 0 ? made : made.mid(from + 4, to - from - 4), tip);
    }

    void longTipsWrapAtAReadableWidth_data()
    {
        QTest::addColumn<int>("id");
        for (int id : { int(kMsgTipTimeWeighted), int(kMsgTipTimeWeightedYearly), int(kMsgTipInternalRate),
                 int(kMsgCompanionStoreUnavailable) })
            QTest::newRow(messageText(id)) << id;
    }
    void longTipsWrapAtAReadableWidth()
    {
        QFETCH(int, id);
        QWidget owner;
        owner.resize(200, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QString plain = QString::fromUtf8(messageText(id));
        QToolTip::showText(owner.mapToGlobal(QPoint(10, 10)), toolTipText(plain), &owner);
        QLabel* tip = nullptr;
        QTRY_VERIFY((tip = shownTip()) != nullptr);
        const int oneLine = tip->fontMetrics().horizontalAdvance(plain);
        // Wrapped: narrower than its one line, within about eighty characters, more lines high.
        QVERIFY2(tip->width() < oneLine, qPrintable(u"%1 of %2"_s.arg(tip->width()).arg(oneLine)));
        QVERIFY2(tip->width() <= tip->fontMetrics().averageCharWidth() * 90,
            qPrintable(QString::number(tip->width())));
        // Not a narrow column either: lines of fifty characters or more.
        QVERIFY2(tip->width() >= tip->fontMetrics().averageCharWidth() * 50,
            qPrintable(
                u"%1 for %2 characters"_s.arg(tip->width()).arg(tip->fontMetrics().averageCharWidth())));
        QVERIFY(tip->height() > tip->fontMetrics().height() * 2);
        QToolTip::hideText();
    }

    void aShortTipStaysOneLine()
    {
        QWidget owner;
        owner.resize(200, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QToolTip::showText(
            owner.mapToGlobal(QPoint(10, 10)), toolTipText(u"Gain since the start, in the base"_s), &owner);
        QLabel* tip = nullptr;
        QTRY_VERIFY((tip = shownTip()) != nullptr);
        QVERIFY2(tip->height() < tip->fontMetrics().height() * 2, qPrintable(QString::number(tip->height())));
        QToolTip::hideText();
    }
};

QTEST_MAIN(ToolTipTest)
#include "tool_tip_test.moc"
